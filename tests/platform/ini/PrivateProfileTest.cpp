// Reading private profile files with the system's rules.
#include "platform/ini/PrivateProfile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Writes the bytes exactly as given, with no encoding step, to OEM.ini in a directory from
// tvtest::NewTempDir and returns the path, so tests can plant BOMs, CRLF line ends and UTF-16
// text.
QString WriteIni(const QByteArray& data)
{
    const QString path = tvtest::NewTempDir(QStringLiteral("ini")) + QStringLiteral("/OEM.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

TEST(PrivateProfile, ReadRules)
{
    // 300 characters, which is longer than the 255-character buffer that the reads below use.
    const QByteArray longValue(300, 'x');
    // Two sections named Options in different case and a repeated AppTitle key test which
    // occurrence wins. Every line ends in CRLF.
    const QString file = WriteIni("; comment\r\n"
                                  "[Other]\r\n"
                                  "AppTitle=Wrong\r\n"
                                  "[ Options ]\r\n"
                                  "  AppTitle  =  Brand Name  \r\n"
                                  "Quoted=\"  spaced  \"\r\n"
                                  "Single='x'\r\n"
                                  "Half=\"open\r\n"
                                  "Empty=\r\n"
                                  "Equals=a=b\r\n"
                                  ";Commented=1\r\n"
                                  "Long="
                                  + longValue
                                  + "\r\n"
                                    "AppTitle=Second\r\n"
                                    "[options]\r\n"
                                    "Late=ignored\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Options", "AppTitle", "Brand Name"},   // blanks around, first key wins
        {"OPTIONS", "apptitle", "Brand Name"},   // no regard to case
        {"Options", "Quoted", "  spaced  "},     // one pair of quotes goes
        {"Options", "Single", "x"},
        {"Options", "Half", "\"open"},
        {"Options", "Empty", ""},
        {"Options", "Equals", "a=b"},
        {"Options", "Commented", ""},            // a comment line is no key
        {"Options", "Missing", ""},              // missing key = empty
        {"Options", "Late", ""},                 // only the first section of a name counts
        {"Nothing", "AppTitle", ""},
    };
    // Every read passes a null default, so a missing key, section or comment-only key yields an
    // empty string.
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString(), 255, file),
                  QString::fromLatin1(c.expected))
            << c.section << "/" << c.key;

    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("Options"), QStringLiteral("Long"), QString(), 255, file),
              QString(254, u'x'))
        << "a buffer of 255 characters keeps 254";
    // Trailing blanks of the default are dropped too, so "def  " comes back as "def".
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("Options"), QStringLiteral("Missing"), QStringLiteral("def  "), 255,
                                      file),
              QStringLiteral("def"));
    // The integer reader returns its default, as unsigned, when the key is absent.
    EXPECT_EQ(GetPrivateProfileInt(QStringLiteral("Options"), QStringLiteral("Missing"), 42, file), 42u);
}

TEST(PrivateProfile, MissingFileAndEncodings)
{
    // A file that cannot be opened behaves like a missing key and yields the default.
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("Options"), QStringLiteral("AppTitle"), QString(), 255,
                                      QStringLiteral("/nonexistent/OEM.ini")),
              QString());
    // A UTF-8 byte-order mark is skipped and the rest is read as UTF-8, so the two-byte é comes
    // through as one character.
    const QString bom = WriteIni("\xEF\xBB\xBF[Options]\nAppTitle=Caf\xC3\xA9\n");
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("Options"), QStringLiteral("AppTitle"), QString(), 255, bom),
              QStringLiteral("Caf\u00e9"));
    // A UTF-16 little-endian mark is followed by the raw char16_t text. The 52 bytes are the
    // literal's 26 code units without its terminator. The bytes are in host order, so they match
    // the mark on little-endian machines.
    const QString utf16 = WriteIni(QByteArray("\xFF\xFE", 2)
                                   + QByteArray(reinterpret_cast<const char*>(u"[Options]\r\nAppTitle=Wide\r\n"), 52));
    EXPECT_EQ(GetPrivateProfileString(QStringLiteral("Options"), QStringLiteral("AppTitle"), QString(), 255, utf16),
              QStringLiteral("Wide"));
}

TEST(PrivateProfile, OemIniLivesInTheCurrentDirectory)
{
    // The working directory is process-wide, so it is saved here and restored at the end to leave
    // later tests unaffected.
    const QString old = QDir::currentPath();
    const QString dir = tvtest::NewTempDir(QStringLiteral("cwd"));
    ASSERT_TRUE(QDir::setCurrent(dir));
    EXPECT_EQ(OemIniPath(), QDir::currentPath() + QStringLiteral("/OEM.ini"));
    QDir::setCurrent(old);
}

} // namespace
