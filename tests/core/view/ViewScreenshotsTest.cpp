// Pictures of the view in each drawing model, for a person to look at: set
// TV_SCREENSHOT_DIR to keep them (otherwise they go to a temporary folder).

#include "tests/core/view/ViewFixture.h"

#include "core/SimulationRun.h"

#include <QDir>
#include <QTest>

using namespace tvviewtest;

namespace {

// Each picture is checked for content and then written to disk.
class ScreenshotTest : public ViewFixture {
protected:
    void Save(const QString& name)
    {
        // Frame processes pending events before grabbing, so each picture follows the commands
        // sent before it.
        const QImage image = Frame();
        ASSERT_FALSE(image.isNull());
        // Something besides the black background is drawn.
        EXPECT_LT(Pixels(image, qRgb(0, 0, 0), 0), image.width() * image.height()) << qPrintable(name);
        // An unset variable and an empty one both read as empty here, so either falls back to a
        // temporary folder.
        QString dir = qEnvironmentVariable("TV_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = tvtest::NewTempDir(QStringLiteral("shots"));
        // mkpath also creates missing parent folders, and it does no harm when the folder already
        // exists.
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(ScreenshotTest, EachModelOfANewDocument)
{
    // At 480 by 360 the centre is (240, 180), which is the point the drags below start from.
    view->resize(480, 360);
    QCoreApplication::processEvents();
    const struct {
        int id;
        const char* name;
    } models[] = {{ID_BUTTON_WIRE_FRAME, "3d-wire-frame"},
                  {ID_BUTTON_SOLID_OBJECT, "3d-solid"},
                  {ID_BUTTON_POINTS, "3d-points"},
                  {ID_BUTTON_SILHOUETTE, "3d-silhouette"}};
    for (const auto& m : models) {
        view->OnCommand(m.id);
        Save(QString::fromLatin1(m.name));
    }
    // The sphere is selected again before the 2D picture, so the later pictures use the same
    // geometry as the first ones.
    view->OnCommand(ID_BUTTON_GEOMETRY_CYLENDRICAL);
    view->OnCommand(ID_BUTTON_WIRE_FRAME);
    Save(QStringLiteral("3d-cylinder-wire-frame"));
    view->OnCommand(ID_BUTTON_GEOMETRY_SPHERE);
    view->OnCommand(ID_BUTTON_2D_VIEW);
    Save(QStringLiteral("2d"));
    view->OnCommand(ID_BUTTON_3D_VIEW);
    // The indices are positions in the combo that FillExperimentCombo filled, so they depend on
    // which entries are listed.
    ChooseExperiment(0);
    Save(QStringLiteral("idle"));
    ChooseExperiment(1);
    // Waiting for 400 points ensures the run picture shows a path that has grown.
    ASSERT_TRUE(RunUntilPath(400));
    Save(QStringLiteral("run"));
    // A drag with Ctrl shows the fixed-axes guides.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(240, 180));
    // The picture is taken while the button is still held, before the release below.
    QTest::mouseMove(view.get(), QPoint(300, 200));
    Save(QStringLiteral("ctrl-drag-guides"));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(300, 200));
    QTest::keyClick(view.get(), Qt::Key_Space);
    // This plain drag starts at the centre and moves 40 pixels left and 30 pixels up.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(240, 180));
    QTest::mouseMove(view.get(), QPoint(200, 150));
    Save(QStringLiteral("arcball-rim"));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(200, 150));
}

} // namespace
