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
#include "tests/support/TestEnvironment.h"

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
    QTest::qWaitFor([&] { return results->GetCount() > 0 && results->GetText(results->GetCount() - 1) == hi; }, 60000);
    EXPECT_EQ(results->GetText(results->GetCount() - 1), hi);
}

// Whatever name the wizard accepts, the project builds: names of the SDK, Qt, the standard
// library and of the generated code itself, for the class and for the add-in. One project folder
// and one build folder serve the whole table, as an author renaming an add-in would use them; it
// is built with this build folder's generator (the scenario above uses CMake's default one).
TEST(GeneratedAddinNames, EveryProjectWithANameTheWizardAcceptsBuilds)
{
    const QString folder = tvtest::NewTempDir(QStringLiteral("names")) + QStringLiteral("/project");
    const QString build = folder + QStringLiteral("/build");
    const struct {
        const char* name;
        const char* className;
    } cases[] = {
        {"hello_lab", "std"},
        {"hello_lab", "QString"},
        {"hello_lab", "HRESULT"},
        {"hello_lab", "CComBSTR"},
        {"hello_lab", "IMainWindow"},
        {"hello_lab", "S_OK"},
        {"hello_lab", "kCustomUI"},
        {"hello_lab", "SayHello"},
        {"hello_lab", "CTarvelinAddin"},
        {"hello_lab", "tvaddin"},
        // The generated code's own names.
        {"hello_lab", "hello_lab_addin"},
        {"hello_lab", "hello_lab_addin_support"},
        {"hello_lab", "CustomUI"},
        // The add-in's name becomes a namespace, a CMake project and a target.
        {"std", "CStd"},
        {"QString", "QString"},
        {"my-lab", "CMyLab"},
    };
    bool configured = false;
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name), className = QString::fromLatin1(c.className);
        SCOPED_TRACE(c.name + std::string(" / ") + c.className);
        ASSERT_EQ(CheckAddinName(name), QString());
        ASSERT_EQ(CheckClassName(className), QString());
        QString error;
        ASSERT_TRUE(WriteAddinProject({name, className, folder}, true, &error)) << error.toStdString();
        if (!configured) {
            ASSERT_EQ(RunCMake({"-S", folder, "-B", build, "-G", TV_CMAKE_GENERATOR, "-DCMAKE_PREFIX_PATH=" TV_BINARY_DIR}),
                      QString());
            configured = true;
        }
        // The changed CMakeLists.txt configures the build folder again by itself.
        EXPECT_EQ(RunCMake({"--build", build}), QString());
        EXPECT_TRUE(QFileInfo::exists(build + u'/' + name + QStringLiteral(".so")));
    }
}

} // namespace
