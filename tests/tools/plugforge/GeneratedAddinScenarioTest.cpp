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
    QTest::mouseClick(hello, Qt::LeftButton);
    COutputList* results = m_Frame->GetOutputPane()->GetResultList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return results->GetCount() > 0; }, 60000));
    EXPECT_EQ(results->GetText(results->GetCount() - 1), QStringLiteral("Hello from hello_lab!"));
}

} // namespace
