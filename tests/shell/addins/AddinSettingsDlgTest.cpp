// The add-in settings dialog over three add-ins, the second of which failed
// to load; and an add-in held back since it ended a start, switched on again there.
#include "tests/shell/addins/AddinAppFixture.h"

#include "platform/registry/AppProfile.h"
#include "automation/AddinSettingsDlg.h"
#include "tests/support/FileBytes.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <dlfcn.h>

namespace {

class AddinSettingsDlgTest : public AddinAppFixture {
protected:
    void SetUp() override
    {
        StartWith({0, 4, 0}); // the library refuses the second class
        ASSERT_EQ(theAddinManager.GetAddinCount(), 3);
        const char* names[] = {"One", "Two", "One"};
        for (int i = 0; i < 3; ++i)
            theAddinManager.m_arrAddins[size_t(i)].m_strName = QString::fromLatin1(names[i]);
    }

    void Select(CAddinSettingsDlg& dialog, int line)
    {
        QListWidget* list = dialog.AddinList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(line)).center());
    }
};

TEST_F(AddinSettingsDlgTest, LinesInformationAndFlags)
{
    CAddinSettingsDlg dialog(m_Frame);
    dialog.OnInitDialog();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60000));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Addin Settings"));
    EXPECT_FALSE(dialog.BuiltinCheck()->isVisible());
    ASSERT_EQ(dialog.AddinList()->count(), 3);
    std::vector<Qt::CheckState> checks;
    for (int i = 0; i < 3; ++i)
        checks.push_back(dialog.AddinList()->item(i)->checkState());
    EXPECT_EQ(checks, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked}));
    const QString note = dialog.FileEdit()->toPlainText();
    EXPECT_TRUE(note.startsWith(QStringLiteral("*NB: Addin Settings Will Take Effect in the Next Application ")));
    EXPECT_TRUE(note.contains(QStringLiteral("Restart.You can scroll using keyboard or copy the text here ")));
    EXPECT_TRUE(note.endsWith(QStringLiteral("using the Context menu as well.. ")));

    // Information: a selection first; the failed add-in has nobody to ask.
    QTest::mouseClick(dialog.InformationButton(), Qt::LeftButton);
    EXPECT_EQ(tvtest::MessageBoxes().Texts(),
              QStringList{QStringLiteral("Please Select an Item and Then Click the Addin Infomation Button..")});
    Select(dialog, 1);
    QTest::mouseClick(dialog.InformationButton(), Qt::LeftButton);
    EXPECT_TRUE(tvtest::TestAddinEvents().isEmpty());
    Select(dialog, 2);
    QTest::mouseClick(dialog.InformationButton(), Qt::LeftButton);
    EXPECT_EQ(tvtest::TestAddinEvents(), QStringList{"2:About"});

    // Unchecking the second "One" switches the first add-in of that name.
    dialog.AddinList()->item(2)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("button1")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(theAddinManager.m_arrAddins[0].m_bLoaded, 0);
    EXPECT_EQ(theAddinManager.m_arrAddins[2].m_bLoaded, 1);
    // The hidden check box writes back the value it read.
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt(QStringLiteral("DefaultSettings"),
                                                QStringLiteral("LoadBuiltinExperiments"), -1),
              0);
}

TEST_F(AddinSettingsDlgTest, FileThatServesTheAddin)
{
    const auto text = [](int session) { return CAddinSettingsDlg::AddinFileText(session); };
    // An ordinary in-process server: its path as registered.
    EXPECT_EQ(text(0), QStringLiteral(TV_TEST_ADDIN_PATH));

    // A server run by a runtime: the "CodeBase" value.
    CAddinInfo& second = theAddinManager.m_arrAddins[1];
    {
        CRegKey key;
        key.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(second.m_clsid) +
                                          QStringLiteral("\\InprocServer32"));
        key.SetStringValue(QString(), QStringLiteral("MSCOREE.DLL"));
        key.SetStringValue(QStringLiteral("CodeBase"), QStringLiteral("file:///Opt/Addins/Managed.dll"));
    }
    EXPECT_EQ(text(1), QStringLiteral("file:///Opt/Addins/Managed.dll"));

    // No registration: the text names the class id.
    CLSID unknown{};
    GuidFromString(QStringLiteral("{0F0F0F0F-1111-4222-8333-444455556666}"), unknown);
    second.m_clsid = unknown;
    EXPECT_EQ(text(1), QStringLiteral("Addin File Path Not Found.. | CLSID : {0F0F0F0F-1111-4222-8333-444455556666}"));

    // A module handle given by the add-in: the library that holds it.
    void* lib = dlopen(TV_TEST_ADDIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    second.m_lInstanceHandle = int64_t(reinterpret_cast<intptr_t>(dlsym(lib, "TestAddinJournal")));
    dlclose(lib);
    EXPECT_EQ(text(1), QStringLiteral(TV_TEST_ADDIN_PATH));
}

TEST_F(AddinSettingsDlgTest, CancelChangesNothing)
{
    CAddinSettingsDlg dialog(m_Frame);
    dialog.m_bShowBuiltinOption = 1;
    dialog.OnInitDialog();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60000));
    EXPECT_TRUE(dialog.BuiltinCheck()->isVisible());
    dialog.BuiltinCheck()->setChecked(true);
    dialog.AddinList()->item(0)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("button2")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(theAddinManager.m_arrAddins[0].m_bLoaded, 1);
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt(QStringLiteral("DefaultSettings"),
                                                QStringLiteral("LoadBuiltinExperiments"), -1),
              -1);
}

using HeldBackAddinTest = AddinAppFixture;

// A start that ended while the second add-in was loading left its mark.
TEST_F(HeldBackAddinTest, AnAddinThatEndedALoadIsHeldBackNamedOnceAndSwitchedOnInTheDialog)
{
    tvtest::EmptyAppProfile();
    tvtest::ClearAddinClasses();
    const CLSID sound = tvtest::TestAddinClass(1), ended = tvtest::TestAddinClass(2);
    for (const CLSID& clsid : {sound, ended})
        tvtest::RegisterAddinClass(clsid, TV_TEST_ADDIN_PATH);
    // No process has that number (the kernel's largest is far below it).
    QDir().mkpath(QFileInfo(CAddinManager::LoadingMarkFile()).absolutePath());
    tvtest::WriteFileBytes(CAddinManager::LoadingMarkFile(), (GuidToString(ended) + QStringLiteral(" 999999999")).toLatin1());
    const auto start = [&] {
        tvtest::MessageBoxes().Clear();
        ASSERT_NO_FATAL_FAILURE(StartApp({QStringLiteral("-dde")}));
        ASSERT_EQ(theAddinManager.GetAddinCount(), 2);
        EXPECT_NE(theAddinManager.m_arrAddins[0].m_pAddin, nullptr);
        EXPECT_FALSE(theAddinManager.IsHeldBack(0));
    };
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(theAddinManager.m_arrAddins[1].m_pAddin, nullptr);
    EXPECT_TRUE(theAddinManager.IsHeldBack(1));
    // Said once the start is over.
    ASSERT_TRUE(QTest::qWaitFor([] { return tvtest::MessageBoxes().Count() > 0; }, 10000));
    EXPECT_EQ(tvtest::MessageBoxes().Texts(), QStringList{CAddinManager::HeldBackText(ended)});
    EXPECT_TRUE(CAddinManager::HeldBackText(ended).contains(GuidToString(ended)));
    EXPECT_FALSE(QFileInfo::exists(CAddinManager::LoadingMarkFile()));
    StopApp();

    // Once told is enough: the next start holds it back silently.
    ASSERT_NO_FATAL_FAILURE(start());
    QCoreApplication::processEvents();
    EXPECT_TRUE(theAddinManager.IsHeldBack(1));
    EXPECT_TRUE(tvtest::MessageBoxes().Texts().isEmpty()) << tvtest::MessageBoxes().Texts().join(u'|').toStdString();

    {
        CAddinSettingsDlg dialog(m_Frame);
        dialog.OnInitDialog();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_EQ(dialog.AddinList()->count(), 2);
        QListWidgetItem* line = dialog.AddinList()->item(1);
        EXPECT_EQ(line->text(), CAddinSettingsDlg::HeldBackLineText(ended));
        EXPECT_EQ(line->checkState(), Qt::Unchecked);
        line->setCheckState(Qt::Checked);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("button1")), Qt::LeftButton);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        // What the frame's opener does after OK.
        theAddinManager.SaveAddinSettings();
    }
    StopApp();

    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(theAddinManager.IsHeldBack(1));
    EXPECT_NE(theAddinManager.m_arrAddins[1].m_pAddin, nullptr);
}

} // namespace
