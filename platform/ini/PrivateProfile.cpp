/*
 * Reads single values from an .ini file by reading and scanning the whole file again on every
 * call, with nothing cached. ReadText decodes the bytes according to their byte-order mark. Lookup
 * walks the lines to find the first matching key in the first matching section. The two public
 * readers then shape the result: GetPrivateProfileString cuts it to the buffer size, and
 * GetPrivateProfileInt parses its leading integer.
 */
#include "platform/ini/PrivateProfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

QString ReadText(const QString& fileName, bool& ok)
{
    // ok tells a file that cannot be opened apart from an empty one; in both cases Lookup ends up
    // finding no key.
    ok = false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray data = f.readAll();
    ok = true;
    // The UTF-16 marks are tested before the UTF-8 one, and the mark itself is dropped before
    // decoding; text with no mark is taken as UTF-8.
    if (data.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(data.mid(2));
    if (data.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(data.mid(2));
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    return QString::fromUtf8(data);
}

QString StripTrailingBlanks(QString s)
{
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
    return s;
}

QString Cut(const QString& s, DWORD nSize)
{
    if (nSize == 0)
        return QString();
    // This mimics a buffer of nSize characters that keeps one slot for the terminator: nSize 5
    // keeps 4 characters, nSize 1 keeps none, and 0 also gives an empty string.
    return s.left(static_cast<qsizetype>(nSize) - 1);
}

// The value of (section, key); false when the file, section or key is missing.
bool Lookup(const QString& section, const QString& key, const QString& fileName, QString& value)
{
    bool ok = false;
    const QString text = ReadText(fileName, ok);
    if (!ok)
        return false;
    const QString wantSection = section.trimmed();
    const QString wantKey = key.trimmed();
    bool inSection = false;
    bool sectionSeen = false;
    // All three line-ending styles split lines, so files with any of them read alike.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without ']' takes the rest of the line as its name.
            const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
            if (sectionSeen && inSection)
                return false;  // the first section of that name is the one read
            inSection = name.compare(wantSection, Qt::CaseInsensitive) == 0;
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        // The key is everything before the first '=', so a value may itself contain '=': the line
        // "a=b=c" gives key a and value b=c.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(wantKey, Qt::CaseInsensitive) != 0)
            continue;
        QString v = line.mid(eq + 1).trimmed();
        // Only a matching pair of quotes is removed: "x" gives x, but a value that opens with "
        // and closes with ' stays as written, and a single quote character alone is kept.
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        value = v;
        return true;
    }
    return false;
}

} // namespace

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue, DWORD nSize,
                                const QString& fileName)
{
    QString value;
    if (Lookup(section, key, fileName, value))
        return Cut(value, nSize);
    // The default goes through the same cut after losing only its trailing blanks; for example,
    // "ab  " with nSize 3 gives "ab".
    return Cut(StripTrailingBlanks(defaultValue), nSize);
}

UINT GetPrivateProfileInt(const QString& section, const QString& key, int nDefault, const QString& fileName)
{
    QString value;
    if (!Lookup(section, key, fileName, value))
        return static_cast<UINT>(nDefault);
    // Leading digits only, like the system's reader: "12abc" is 12, "abc" is 0.
    qsizetype i = 0;
    bool neg = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+'))
        neg = value[i++] == u'-';
    long long n = 0;
    // Digits stop at the first character that is not an ASCII digit, and n stops growing once it
    // reaches 2^32, so long inputs stay within long long; the cast keeps the low 32 bits, so "-5"
    // becomes 4294967291.
    while (i < value.size() && value[i].isDigit() && value[i].unicode() < 128 && n < 0x100000000LL)
        n = n * 10 + (value[i++].unicode() - u'0');
    return static_cast<UINT>(neg ? -n : n);
}

QString OemIniPath()
{
    // The path follows the process's current directory at the moment of the call.
    return QDir::currentPath() + QStringLiteral("/OEM.ini");
}
