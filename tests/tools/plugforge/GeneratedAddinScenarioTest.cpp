// A project the add-in wizard writes is what an author starts from: built
// outside the source tree against the program's build folder as its README
// says, registered with tarvelin-regaddin, it loads in the program, brings its
// ribbon tab, and its button says hello in the Results list.
#include "AddinProjectWriter.h"

#include "automation/AddinManager.h"
#include "platform/ribbon/RibbonBar.h"
#include "shell/OutputList.h"
#include "shell/OutputWnd.h"
#include "tests/support/AppProfileReset.h"
#include "tests/support/AppWindowTest.h"

#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

int RunRegAddin(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TV_REGADDIN_PATH), args);
    return p.waitForFinished(30000) ? p.exitCode() : -1;
}

// Empty when cmake succeeded, else its output.
QString RunCMake(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TV_CMAKE_COMMAND), args);
    const bool done = p.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitCode() == 0 ? QString() : output + QStringLiteral("\nfailed: ") + args.join(u' ');
}

class GeneratedAddinScenario : public tvtest::AppWindowTest {
protected:
    GeneratedAddinScenario() : AppWindowTest(QStringLiteral("forged")) {}
    void TearDown() override
    {
        AppWindowTest::TearDown();
        if (!m_Library.isEmpty()) {
            EXPECT_EQ(RunRegAddin({QStringLiteral("-u"), m_Library}), 0);
        }
    }
    QString m_Library;
};

TEST_F(GeneratedAddinScenario, BuildsAgainstTheBuildFolderLoadsAndSaysHello)
{
    tvtest::EmptyAppProfile();
    const CAddinProject project{QStringLiteral("hello_lab"), QStringLiteral("CHelloLab"),
                                m_Dir + QStringLiteral("/hello_lab")};
    QString error;
    ASSERT_TRUE(WriteAddinProject(project, false, &error)) << error.toStdString();
    const QString build = project.Folder + QStringLiteral("/build");
    ASSERT_EQ(RunCMake({"-S", project.Folder, "-B", build, "-DCMAKE_PREFIX_PATH=" TV_BINARY_DIR}), QString());
    ASSERT_EQ(RunCMake({"--build", build}), QString());
    const QString library = build + QStringLiteral("/hello_lab.so");
    ASSERT_TRUE(QFileInfo::exists(library));
    ASSERT_EQ(RunRegAddin({library}), 0);
    m_Library = library;

    StartApp();
    ASSERT_EQ(theAddinManager.GetAddinCount(), 1);
    EXPECT_NE(theAddinManager.m_arrAddins[0].m_pAddin, nullptr);
    EXPECT_EQ(theAddinManager.m_arrAddins[0].m_strName, u"hello_lab");

    CMFCRibbonBar* ribbon = m_Frame->GetRibbonBar();
    tvtest::ClickRibbonTab(ribbon, QStringLiteral("hello_lab"));
    QWidget* hello = ribbon->ElementWidget(theAddinManager.GetCommandIDFromCtrlID("hello_lab.hello"));
    ASSERT_NE(hello, nullptr);
    // The button is its group's one control: a click in the middle of the
    // group's face, above the group's name, reaches it where the window puts
    // it, as the user's click does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hello->isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* group = hello->parentWidget();
    auto* name = group->findChild<QLabel*>(QStringLiteral("RibbonPanelLabel"));
    ASSERT_NE(name, nullptr);
    const QPoint middle = group->mapTo(m_Frame, QPoint(group->width() / 2, name->y() / 2));
    EXPECT_EQ(m_Frame->childAt(middle), hello);
    QTest::mouseClick(m_Frame->windowHandle(), Qt::LeftButton, {}, middle);
    COutputList* results = m_Frame->GetOutputPane()->GetResultList();
    const QString hi = QStringLiteral("Hello from hello_lab!");
    QTest::qWaitFor([&] { return results->GetCount() > 0 && results->GetText(results->GetCount() - 1) == hi; }, 5000);
    EXPECT_EQ(results->GetText(results->GetCount() - 1), hi);
}

} // namespace
