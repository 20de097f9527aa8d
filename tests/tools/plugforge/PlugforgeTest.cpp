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

QString Text(const QString& path) { return QString::fromUtf8(tvtest::ReadFileBytes(path)); }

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
        {"CTarvelinAddin", true, false},
        {"_Lab", false, false},
        {"my__lab", true, false},
        {"l\u00e4b", false, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CheckAddinName(text).isEmpty(), c.name) << c.text;
        EXPECT_EQ(CheckClassName(text).isEmpty(), c.className) << c.text;
    }
    EXPECT_TRUE(CheckAddinName(QString(65, u'a')).size() > 0);
    EXPECT_EQ(SuggestedClassName(QStringLiteral("hello-lab_2")), QStringLiteral("CHelloLab2Addin"));
    EXPECT_TRUE(CheckClassName(SuggestedClassName(QStringLiteral("x"))).isEmpty());
}

TEST(PlugforgeWriter, WritesTheProjectAndRefusesAFolderWithFilesUnasked)
{
    const QString base = tvtest::NewTempDir(QStringLiteral("forge"));
    const CAddinProject project{QStringLiteral("hello_lab"), QStringLiteral("CHelloLab"), base + QStringLiteral("/new/hello")};
    QString error;
    ASSERT_TRUE(WriteAddinProject(project, false, &error)) << error.toStdString();
    EXPECT_EQ(QDir(project.Folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"CHelloLab.cpp", "CMakeLists.txt", "README.md"}));
    const QString cmake = Text(project.Folder + QStringLiteral("/CMakeLists.txt"));
    EXPECT_TRUE(cmake.contains(QStringLiteral("\nfind_package(Tarvelin REQUIRED)\n"))) << cmake.toStdString();
    EXPECT_TRUE(cmake.contains(QRegularExpression(
        QStringLiteral("\ntarvelin_add_addin\\(hello_lab CLSID \\{[0-9A-F-]{36}\\} CHelloLab\\.cpp\\)\n"))))
        << cmake.toStdString();
    const QString source = Text(project.Folder + QStringLiteral("/CHelloLab.cpp"));
    for (const char* part : {"class CHelloLab : public CTarvelinAddin", "<customUI label=\"hello_lab\">",
                             "onAction=\"OnSayHello\"", "AddCommand(QStringLiteral(\"OnSayHello\")",
                             "TARVELIN_ADDIN(CHelloLab, \"hello_lab\")"})
        EXPECT_TRUE(source.contains(QString::fromUtf8(part))) << part;
    const QString readme = Text(project.Folder + QStringLiteral("/README.md"));
    for (const char* part : {"cmake -S . -B build -DCMAKE_PREFIX_PATH=", "cmake --build build",
                             "tarvelin-regaddin build/hello_lab.so", "tarvelin-regaddin -u build/hello_lab.so"})
        EXPECT_TRUE(readme.contains(QString::fromUtf8(part))) << part;

    // Now the folder holds files: refused unless the user agreed, and then only
    // the project's files change.
    tvtest::WriteFileBytes(project.Folder + QStringLiteral("/CMakeLists.txt"), "mine");
    tvtest::WriteFileBytes(project.Folder + QStringLiteral("/notes.txt"), "keep");
    EXPECT_FALSE(WriteAddinProject(project, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not empty"))) << error.toStdString();
    EXPECT_EQ(tvtest::ReadFileBytes(project.Folder + QStringLiteral("/CMakeLists.txt")), QByteArray("mine"));
    ASSERT_TRUE(WriteAddinProject(project, true, &error)) << error.toStdString();
    EXPECT_TRUE(Text(project.Folder + QStringLiteral("/CMakeLists.txt")).contains(QStringLiteral("tarvelin_add_addin")));
    EXPECT_EQ(tvtest::ReadFileBytes(project.Folder + QStringLiteral("/notes.txt")), QByteArray("keep"));

    // A link named like a project file is replaced, not written through.
    const QString outside = base + QStringLiteral("/outside.txt");
    tvtest::WriteFileBytes(outside, "outside");
    QFile::remove(project.Folder + QStringLiteral("/README.md"));
    ASSERT_TRUE(QFile::link(outside, project.Folder + QStringLiteral("/README.md")));
    ASSERT_TRUE(WriteAddinProject(project, true, &error)) << error.toStdString();
    EXPECT_EQ(tvtest::ReadFileBytes(outside), QByteArray("outside"));
    EXPECT_FALSE(QFileInfo(project.Folder + QStringLiteral("/README.md")).isSymLink());

    // Names that would reach elsewhere, and a folder that is a file, write nothing.
    for (const CAddinProject& bad :
         {CAddinProject{QStringLiteral("../evil"), QStringLiteral("CEvil"), base + QStringLiteral("/bad1")},
          CAddinProject{QStringLiteral("evil"), QStringLiteral("../CEvil"), base + QStringLiteral("/bad2")},
          CAddinProject{QStringLiteral("evil"), QStringLiteral("CEvil"), outside}}) {
        EXPECT_FALSE(WriteAddinProject(bad, true, &error)) << bad.Name.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/bad1")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/bad2")));
    EXPECT_EQ(tvtest::ReadFileBytes(outside), QByteArray("outside"));
}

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
    EXPECT_FALSE(dialog.CreateButton()->isEnabled());

    QTest::keyClicks(dialog.NameEdit(), QStringLiteral("hello-lab"));
    EXPECT_EQ(dialog.ClassEdit()->text(), QStringLiteral("CHelloLabAddin")) << "a class name is offered";
    EXPECT_TRUE(dialog.CreateButton()->isEnabled());
    dialog.ClassEdit()->selectAll();
    QTest::keyClicks(dialog.ClassEdit(), QStringLiteral("Hello Lab"));
    EXPECT_FALSE(dialog.CreateButton()->isEnabled());
    EXPECT_FALSE(dialog.ProblemLabel()->text().isEmpty());
    dialog.ClassEdit()->selectAll();
    QTest::keyClicks(dialog.ClassEdit(), QStringLiteral("CHelloLab"));
    EXPECT_TRUE(dialog.CreateButton()->isEnabled());

    const QString folder = base + QStringLiteral("/taken");
    ASSERT_TRUE(QDir().mkpath(folder));
    tvtest::WriteFileBytes(folder + QStringLiteral("/CMakeLists.txt"), "mine");
    dialog.FolderEdit()->selectAll();
    QTest::keyClicks(dialog.FolderEdit(), folder);
    QTest::mouseClick(dialog.CreateButton(), Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{CPlugforgeDialog::FolderNotEmptyQuestion(folder)});
    EXPECT_EQ(tvtest::ReadFileBytes(folder + QStringLiteral("/CMakeLists.txt")), QByteArray("mine")) << "No writes nothing";
    EXPECT_TRUE(dialog.isVisible());

    answer = true;
    QTest::mouseClick(dialog.CreateButton(), Qt::LeftButton);
    EXPECT_EQ(told, QStringList{CPlugforgeDialog::WrittenText(folder)});
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/CHelloLab.cpp")));
    EXPECT_TRUE(Text(folder + QStringLiteral("/CMakeLists.txt")).contains(QStringLiteral("tarvelin_add_addin(hello-lab ")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
