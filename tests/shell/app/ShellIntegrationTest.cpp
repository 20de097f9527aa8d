/*
 * Checks the desktop integration of the document type. Registering writes a desktop entry and a
 * MIME package under XDG_DATA_HOME: the entry's Exec line quotes the program path, its MimeType
 * line names the document's MIME type, and unregistering removes both files. A second test sends
 * hostile program paths through the Exec quoting and checks that a line break in the path cannot
 * add a line to the entry.
 */
#include "shell/ShellRegistration.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as an empty string, so the contains checks below fail on it
// instead of stopping the test.
QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Both tests build the same registration so their file paths match. The filter text comes back as
// the MIME package's comment and the extension as its glob pattern.
CShellRegistration DocumentType()
{
    return CShellRegistration(QStringLiteral("Tarvelin"), QStringLiteral("Tarvelin.Document"),
                              QStringLiteral("Tarvelin Files (*.tvl)"), QStringLiteral(".tvl"));
}

TEST(ShellRegistration, WritesDesktopEntryAndMimeTypeUnderTheDataHome)
{
    CShellRegistration shell = DocumentType();
    shell.SetProgramPath(QStringLiteral("/opt/tarvelin/bin/tarvelin"));
    ASSERT_TRUE(shell.RegisterDocumentType());
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // Both paths are checked against XDG_DATA_HOME as this process reads it, so the files land in
    // that folder.
    EXPECT_TRUE(shell.DesktopEntryPath().startsWith(dataHome + QStringLiteral("/applications/")));
    EXPECT_TRUE(shell.MimePackagePath().startsWith(dataHome + QStringLiteral("/mime/packages/")));

    const QString mime = ReadAll(shell.MimePackagePath());
    EXPECT_TRUE(mime.contains(QStringLiteral("<mime-type type=\"application/x-tarvelin-document\">")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<glob pattern=\"*.tvl\"/>")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<comment>Tarvelin Files (*.tvl)</comment>")));

    const QString entry = ReadAll(shell.DesktopEntryPath());
    // The line breaks on both sides make this match a whole line, so the quoted path followed by
    // %f must be the entire Exec value.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/tarvelin/bin/tarvelin\" %f\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=application/x-tarvelin-document;\n")));

    ASSERT_TRUE(shell.UnregisterDocumentType());
    EXPECT_FALSE(QFile::exists(shell.DesktopEntryPath()));
    EXPECT_FALSE(QFile::exists(shell.MimePackagePath()));
    EXPECT_TRUE(shell.UnregisterDocumentType()); // nothing left to remove is no failure
}

TEST(ShellRegistration, ProgramPathCannotBreakOutOfItsArgument)
{
    struct Case {
        QString path;
        QString quoted;
    };
    // Each expected text puts the path in double quotes, puts a backslash before a quote, dollar
    // sign, backquote or backslash, and doubles a percent sign, so /100%/t becomes "/100%%/t".
    const Case cases[] = {
        {QStringLiteral("/a b/tarvelin"), QStringLiteral("\"/a b/tarvelin\"")},
        {QStringLiteral("/a\"b/$x`y`"), QStringLiteral("\"/a\\\"b/\\$x\\`y\\`\"")},
        {QStringLiteral("/100%/t"), QStringLiteral("\"/100%%/t\"")},
        {QStringLiteral("/back\\slash"), QStringLiteral("\"/back\\\\slash\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CShellRegistration::QuoteExecArgument(c.path), c.quoted) << c.path.toStdString();

    // A line break in the path stays inside the Exec line.
    CShellRegistration shell = DocumentType();
    // The path holds a line break followed by Type=Link; written unquoted, it would give the entry
    // a second Type line.
    shell.SetProgramPath(QStringLiteral("/odd\nType=Link/tarvelin"));
    ASSERT_TRUE(shell.RegisterDocumentType());
    const QStringList lines = ReadAll(shell.DesktopEntryPath()).split(u'\n');
    int typeLines = 0;
    for (const QString& line : lines)
        typeLines += line.startsWith(QStringLiteral("Type=")) ? 1 : 0;
    // Exactly one Type line means the entry's own line and none taken from the path.
    EXPECT_EQ(typeLines, 1);
    shell.UnregisterDocumentType();
}

} // namespace
