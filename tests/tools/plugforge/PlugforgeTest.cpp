// The add-in project wizard: the names it accepts, the project it writes and
// where it refuses to write, and its dialog driven as a user drives it.
#include "AddinProjectWriter.h"
#include "PlugforgeDialog.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Reads a generated file as UTF-8 text so the checks below can search it with contains.
QString Text(const QString& path) { return QString::fromUtf8(tvtest::ReadFileBytes(path)); }

// Each row states whether CheckAddinName and CheckClassName accept the text, and the two rules
// differ: "Hello-Lab2" is a valid add-in name but not an identifier, while "_lab" is an identifier
// but an add-in name must start with a letter.
TEST(PlugforgeNames, NamesAndClassNames)
{
    const struct {
        const char* text;
        bool name, className;
    } cases[] = {
        {"hello_lab", true, true},
        {"Hello-Lab2", true, false},
        {"CHelloLab", true, true},
        {"", false, false},
        {"2lab", false, false},
        {"_lab", false, true},
        {"my lab", false, false},
        {"../lab", false, false},
        {"lab/x", false, false},
        {"lab.so", false, false},
        {"class", true, false},
        {"CTarvelinAddin", true, true},
        // Names of the SDK, Qt and the standard library are the user's to take: the class
        // stands in a namespace of its own and its code reaches for them through "::".
        {"QString", true, true},
        {"std", true, true},
        {"HRESULT", true, true},
        {"main", true, true},
        {"final", true, true},
        // Macros of the headers and the members of the base class are not.
        {"TRUE", true, false},
        {"STDMETHODCALLTYPE", true, false},
        {"emit", true, false},
        {"errno", true, false},
        {"OnInitialize", true, false},
        {"m_pApp", true, false},
        {"AddCommand", true, false},
        // The add-in's name is its CMake target too.
        {"all", false, true},
        {"clean", false, true},
        {"_Lab", false, false},
        {"my__lab", true, false},
        {"l\u00e4b", false, false},
    };
    // An empty result means accepted, so isEmpty() is compared with the expected flag, and the
    // row's text is printed on a mismatch.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CheckAddinName(text).isEmpty(), c.name) << c.text;
        EXPECT_EQ(CheckClassName(text).isEmpty(), c.className) << c.text;
    }
    // 65 letters is one past the limit, because the name pattern allows a first letter plus at
    // most 63 more.
    EXPECT_TRUE(CheckAddinName(QString(65, u'a')).size() > 0);
    // Traced: "C", then h is raised as the first kept character, "ello" is kept, '-' raises l,
    // "ab" is kept, and '_' raises 2, which stays 2. That gives "CHelloLab2", plus "Addin".
    EXPECT_EQ(SuggestedClassName(QStringLiteral("hello-lab_2")), QStringLiteral("CHelloLab2Addin"));
    // Even a one-letter name yields "CXAddin", which passes every class-name check.
    EXPECT_TRUE(CheckClassName(SuggestedClassName(QStringLiteral("x"))).isEmpty());
}

// Writes into a folder that does not exist yet (two levels are made), then checks the three files,
// the refusal of a non-empty folder, the replacement of a link and the rejection of bad names.
TEST(PlugforgeWriter, WritesTheProjectAndRefusesAFolderWithFilesUnasked)
{
    const QString base = tvtest::NewTempDir(QStringLiteral("forge"));
    const CAddinProject project{QStringLiteral("hello_lab"), QStringLiteral("CHelloLab"), base + QStringLiteral("/new/hello")};
    QString error;
    ASSERT_TRUE(WriteAddinProject(project, false, &error)) << error.toStdString();
    // Exactly the three project files, sorted by name; nothing else is written.
    EXPECT_EQ(QDir(project.Folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"CHelloLab.cpp", "CMakeLists.txt", "README.md"}));
    const QString cmake = Text(project.Folder + QStringLiteral("/CMakeLists.txt"));
    EXPECT_TRUE(cmake.contains(QStringLiteral("\nfind_package(Tarvelin REQUIRED)\n"))) << cmake.toStdString();
    // The class id is a braced upper-case UUID, 36 characters inside the braces.
    EXPECT_TRUE(cmake.contains(QRegularExpression(
        QStringLiteral("\ntarvelin_add_addin\\(hello_lab CLSID \\{[0-9A-F-]{36}\\} CHelloLab\\.cpp\\)\n"))))
        << cmake.toStdString();
    const QString source = Text(project.Folder + QStringLiteral("/CHelloLab.cpp"));
    // The class sits in "<name>_addin", the helpers in "<name>_addin_support", and the
    // registration macro names the class by its qualified name.
    for (const char* part : {"namespace hello_lab_addin {\n\nclass CHelloLab : public ::CTarvelinAddin {",
                             "<customUI label=\"hello_lab\">", "onAction=\"OnSayHello\"",
                             "return QStringLiteral(\"OnSayHello\");", "namespace hello_lab_addin_support {",
                             "TARVELIN_ADDIN(hello_lab_addin::CHelloLab, \"hello_lab\")"})
        EXPECT_TRUE(source.contains(QString::fromUtf8(part))) << part;
    const QString readme = Text(project.Folder + QStringLiteral("/README.md"));
    for (const char* part : {"cmake -S . -B build -DCMAKE_PREFIX_PATH=", "cmake --build build",
                             "tarvelin-regaddin build/hello_lab.so", "tarvelin-regaddin -u build/hello_lab.so"})
        EXPECT_TRUE(readme.contains(QString::fromUtf8(part))) << part;

    // Now the folder holds files: refused unless the user agreed, and then only
    // the project's files change.
    tvtest::WriteFileBytes(project.Folder + QStringLiteral("/CMakeLists.txt"), "mine");
    tvtest::WriteFileBytes(project.Folder + QStringLiteral("/notes.txt"), "keep");
    // Without replaceFiles the non-empty folder is refused before any file changes, so the edited
    // CMakeLists.txt still reads "mine".
    EXPECT_FALSE(WriteAddinProject(project, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not empty"))) << error.toStdString();
    EXPECT_EQ(tvtest::ReadFileBytes(project.Folder + QStringLiteral("/CMakeLists.txt")), QByteArray("mine"));
    // With replaceFiles only the three project files are rewritten; notes.txt is left as it was.
    ASSERT_TRUE(WriteAddinProject(project, true, &error)) << error.toStdString();
    EXPECT_TRUE(Text(project.Folder + QStringLiteral("/CMakeLists.txt")).contains(QStringLiteral("tarvelin_add_addin")));
    EXPECT_EQ(tvtest::ReadFileBytes(project.Folder + QStringLiteral("/notes.txt")), QByteArray("keep"));

    // A link named like a project file is replaced, not written through.
    const QString outside = base + QStringLiteral("/outside.txt");
    tvtest::WriteFileBytes(outside, "outside");
    QFile::remove(project.Folder + QStringLiteral("/README.md"));
    // README.md is made a symbolic link to a file outside the project folder.
    ASSERT_TRUE(QFile::link(outside, project.Folder + QStringLiteral("/README.md")));
    ASSERT_TRUE(WriteAddinProject(project, true, &error)) << error.toStdString();
    // The link was removed before writing, so the outside file is unchanged and README.md is now a
    // plain file.
    EXPECT_EQ(tvtest::ReadFileBytes(outside), QByteArray("outside"));
    EXPECT_FALSE(QFileInfo(project.Folder + QStringLiteral("/README.md")).isSymLink());

    // Names that would reach elsewhere, and a folder that is a file, write nothing.
    for (const CAddinProject& bad :
         {CAddinProject{QStringLiteral("../evil"), QStringLiteral("CEvil"), base + QStringLiteral("/bad1")},
          CAddinProject{QStringLiteral("evil"), QStringLiteral("../CEvil"), base + QStringLiteral("/bad2")},
          CAddinProject{QStringLiteral("evil"), QStringLiteral("CEvil"), outside}}) {
        // Each of these is rejected with a message: a name with a slash, a class name with a
        // slash, and a project folder that is an existing file.
        EXPECT_FALSE(WriteAddinProject(bad, true, &error)) << bad.Name.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // Rejection happens before the folder is made, so neither folder exists.
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/bad1")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/bad2")));
    EXPECT_EQ(tvtest::ReadFileBytes(outside), QByteArray("outside"));
}

// HOME and the working folder are redirected to separate temporary folders, so the test can tell
// which one relative entries land in.
TEST(PlugforgeWriter, FoldersAreTakenWithinTheHomeFolderNeverTheWorkingFolder)
{
    const QString base = tvtest::NewTempDir(QStringLiteral("forgehome"));
    const QString home = base + QStringLiteral("/home"), work = base + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(work));
    // Saved here and put back at the end, so later tests see the real HOME and working folder.
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldWork = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(home));
    QDir::setCurrent(work);
    const struct {
        const char* typed;
        QString folder;
    } cases[] = {
        {"~", home},
        {"~/proj", home + QStringLiteral("/proj")},
        {" ~/a/../b ", home + QStringLiteral("/b")},
        {"proj", home + QStringLiteral("/proj")},
        {"./x/y", home + QStringLiteral("/x/y")},
        {"~other", home + QStringLiteral("/~other")},
        {"/abs/proj", QStringLiteral("/abs/proj")},
        {"", QString()},
        {"   ", QString()},
    };
    // Traced: " ~/a/../b " is trimmed, loses its "~/", is joined to home and cleaned to home/b.
    // "~other" is neither "~" nor "~/..." and so is taken as an ordinary relative name. Blank
    // input gives an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(ProjectFolder(QString::fromUtf8(c.typed)), c.folder) << c.typed;

    QString error;
    // Both forms are passed to WriteAddinProject as typed, and it resolves them with
    // ProjectFolder, so the existence check resolves them the same way.
    for (const char* typed : {"~/tilde", "plain"}) {
        const CAddinProject project{QStringLiteral("lab"), QStringLiteral("CLab"), QString::fromUtf8(typed)};
        EXPECT_TRUE(WriteAddinProject(project, false, &error)) << typed << ": " << error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(ProjectFolder(project.Folder) + QStringLiteral("/CLab.cpp"))) << typed;
    }
    // The working folder was set to work, so an empty work shows that neither relative entry was
    // resolved against it.
    EXPECT_TRUE(QDir(work).isEmpty()) << "nothing lands in the working folder";
    QDir::setCurrent(oldWork);
    qputenv("HOME", oldHome);
}

// The dialog's question and message boxes are replaced by lambdas, so the test records what would
// be asked or told and sets the reply through answer.
TEST(PlugforgeDialog, TypedNamesWriteTheProjectAndAFolderWithFilesIsUsedOnlyWhenAgreed)
{
    const QString base = tvtest::NewTempDir(QStringLiteral("forgedlg"));
    CPlugforgeDialog dialog;
    QStringList asked, told;
    bool answer = false;
    dialog.SetAsker([&](const QString& q) {
        asked << q;
        return answer;
    });
    dialog.SetTeller([&](const QString& t) { told << t; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60000));

    // The one language, and why.
    EXPECT_EQ(dialog.LanguageBox()->count(), 1);
    EXPECT_EQ(dialog.LanguageBox()->currentText(), QStringLiteral("C++"));
    EXPECT_TRUE(CPlugforgeDialog::LanguageNote().contains(QStringLiteral("C++ shared library")));
    // Nothing typed yet: Create waits, and the dialog says for what.
    EXPECT_FALSE(dialog.CreateButton()->isEnabled());
    EXPECT_EQ(dialog.ProblemLabel()->text(),
              QStringLiteral("Still missing: the add-in's name, the class name, the folder."));
    // The folder's label is its field's: Alt+F goes there.
    EXPECT_EQ(dialog.FolderLabel()->buddy(), dialog.FolderEdit());
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Alt+F is sent to the name field; focus moving to the folder field shows that the label's
    // buddy link works.
    QTest::keyClick(dialog.NameEdit(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(dialog.FolderEdit()->hasFocus());

    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("hello-lab"));
    // Typing the name fills the class field with SuggestedClassName("hello-lab"), which is
    // "CHelloLabAddin".
    EXPECT_EQ(dialog.ClassEdit()->text(), QStringLiteral("CHelloLabAddin")) << "a class name is offered";
    EXPECT_TRUE(dialog.CreateButton()->isEnabled());
    dialog.ClassEdit()->selectAll();
    // The blank makes "Hello Lab" fail the identifier pattern, so Create turns off and the problem
    // label explains why.
    QTest::keyClicks(dialog.ClassEdit(), QStringLiteral("Hello Lab"));
    EXPECT_FALSE(dialog.CreateButton()->isEnabled());
    EXPECT_FALSE(dialog.ProblemLabel()->text().isEmpty());
    dialog.ClassEdit()->selectAll();
    QTest::keyClick(dialog.ClassEdit(), Qt::Key_Delete);
    EXPECT_FALSE(dialog.CreateButton()->isEnabled());
    // With the class field empty, the label lists only what is missing, not a format problem.
    EXPECT_EQ(dialog.ProblemLabel()->text(), QStringLiteral("Still missing: the class name."));
    QTest::keyClicks(dialog.ClassEdit(), QStringLiteral("CHelloLab"));
    EXPECT_TRUE(dialog.CreateButton()->isEnabled());
    EXPECT_TRUE(dialog.ProblemLabel()->text().isEmpty());

    // A folder typed relative goes below the home folder, and the dialog says where.
    dialog.FolderEdit()->selectAll();
    QTest::keyClicks(dialog.FolderEdit(), QStringLiteral("~/labs/hello"));
    // The where label shows the resolved folder, with "~/labs/hello" becoming home/labs/hello.
    EXPECT_EQ(dialog.WhereLabel()->text(), CPlugforgeDialog::WhereText(QDir::homePath() + QStringLiteral("/labs/hello")));

    const QString folder = base + QStringLiteral("/taken");
    ASSERT_TRUE(QDir().mkpath(folder));
    tvtest::WriteFileBytes(folder + QStringLiteral("/CMakeLists.txt"), "mine");
    dialog.FolderEdit()->selectAll();
    QTest::keyClicks(dialog.FolderEdit(), folder);
    QTest::mouseClick(dialog.CreateButton(), Qt::LeftButton);
    // With answer false the question is asked exactly once, nothing is written and the dialog
    // stays open.
    EXPECT_EQ(asked, QStringList{CPlugforgeDialog::FolderNotEmptyQuestion(folder)});
    EXPECT_EQ(tvtest::ReadFileBytes(folder + QStringLiteral("/CMakeLists.txt")), QByteArray("mine")) << "No writes nothing";
    EXPECT_TRUE(dialog.isVisible());

    answer = true;
    QTest::mouseClick(dialog.CreateButton(), Qt::LeftButton);
    // After a yes the dialog reports the written folder once, writes the files and closes with
    // Accepted.
    EXPECT_EQ(told, QStringList{CPlugforgeDialog::WrittenText(folder)});
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/CHelloLab.cpp")));
    // The add-in name is used as typed, hyphen included, as the CMake target; only its namespace
    // swaps '-' for '_'.
    EXPECT_TRUE(Text(folder + QStringLiteral("/CMakeLists.txt")).contains(QStringLiteral("tarvelin_add_addin(hello-lab ")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
