#include "platform/registrar/Registrar.h"

#include "platform/registry/RegKey.h"

#include <QFile>

namespace {

// Keys nest one level per brace; the registry holds no deeper keys, and the reader recurses
// once per level.
constexpr int kMaxNesting = 512;

struct RgsValue {
    bool present = false;
    bool isNumber = false;
    QString text;
    DWORD number = 0;
};

struct RgsKey {
    enum Flag { Normal, NoRemove, ForceRemove, Delete };
    QString name;
    Flag flag = Normal;
    RgsValue defaultValue;
    QList<QPair<QString, RgsValue>> values;
    QList<RgsKey> subkeys;
};

struct RgsHive {
    HKEY root = nullptr;
    QList<RgsKey> keys;
};

struct Token {
    enum Kind { End, Word, Quoted, Open, Close, Equals };
    Kind kind = End;
    QString text;
    int line = 0;
};

class Parser {
public:
    Parser(const QString& text, const QList<QPair<QString, QString>>& replacements)
        : m_text(text), m_replacements(replacements)
    {
    }

    bool Parse(QList<RgsHive>& hives)
    {
        while (Peek().kind != Token::End) {
            const Token hive = Next();
            RgsHive h;
            h.root = HiveOf(hive.text);
            if (hive.kind != Token::Word || !h.root)
                return Fail(hive, QStringLiteral("a hive name (HKCR, HKCU, HKLM)"));
            if (!Expect(Token::Open, "'{'"))
                return false;
            if (!ParseKeys(h.keys, false))
                return false;
            hives.append(h);
        }
        return m_error.isEmpty();
    }

    QString Error() const { return m_error; }

private:
    static HKEY HiveOf(const QString& word)
    {
        const QString w = word.toUpper();
        if (w == u"HKCR" || w == u"HKEY_CLASSES_ROOT")
            return HKEY_CLASSES_ROOT;
        if (w == u"HKCU" || w == u"HKEY_CURRENT_USER")
            return HKEY_CURRENT_USER;
        if (w == u"HKLM" || w == u"HKEY_LOCAL_MACHINE")
            return HKEY_LOCAL_MACHINE;
        return nullptr;
    }

    // Keys (and, inside a key, named values) up to the closing brace.
    bool ParseKeys(QList<RgsKey>& keys, bool inKey, RgsKey* owner = nullptr, int depth = 1)
    {
        while (true) {
            Token t = Next();
            if (t.kind == Token::Close)
                return true;
            if (t.kind != Token::Word && t.kind != Token::Quoted)
                return Fail(t, QStringLiteral("a key name or '}'"));
            if (inKey && t.kind == Token::Word && t.text.compare(u"val", Qt::CaseInsensitive) == 0) {
                const Token name = Next();
                if (name.kind != Token::Word && name.kind != Token::Quoted)
                    return Fail(name, QStringLiteral("a value name"));
                RgsValue v;
                if (!Expect(Token::Equals, "'='") || !ParseValue(v))
                    return false;
                owner->values.append({name.text, v});
                continue;
            }
            if (depth > kMaxNesting)
                return Fail(t, QStringLiteral("keys nested at most %1 levels deep").arg(kMaxNesting));
            RgsKey key;
            if (t.kind == Token::Word) {
                const QString w = t.text;
                RgsKey::Flag flag = RgsKey::Normal;
                if (w.compare(u"NoRemove", Qt::CaseInsensitive) == 0)
                    flag = RgsKey::NoRemove;
                else if (w.compare(u"ForceRemove", Qt::CaseInsensitive) == 0)
                    flag = RgsKey::ForceRemove;
                else if (w.compare(u"Delete", Qt::CaseInsensitive) == 0)
                    flag = RgsKey::Delete;
                if (flag != RgsKey::Normal) {
                    key.flag = flag;
                    t = Next();
                    if (t.kind != Token::Word && t.kind != Token::Quoted)
                        return Fail(t, QStringLiteral("a key name"));
                }
            }
            // A name that is empty or holds a separator would address the
            // parent itself or a key elsewhere: ForceRemove would empty it.
            if (t.text.isEmpty() || t.text.contains(u'\\'))
                return Fail(t, QStringLiteral("a key name without '\\'"));
            key.name = t.text;
            if (Peek().kind == Token::Equals) {
                Next();
                if (!ParseValue(key.defaultValue))
                    return false;
            }
            if (Peek().kind == Token::Open) {
                Next();
                if (!ParseKeys(key.subkeys, true, &key, depth + 1))
                    return false;
            }
            keys.append(key);
        }
    }

    bool ParseValue(RgsValue& v)
    {
        const Token type = Next();
        const QString t = type.text.toLower();
        if (type.kind != Token::Word || (t != u"s" && t != u"d"))
            return Fail(type, QStringLiteral("a value type (s or d)"));
        const Token value = Next();
        if (value.kind != Token::Word && value.kind != Token::Quoted)
            return Fail(value, QStringLiteral("a value"));
        v.present = true;
        if (t == u"d") {
            bool ok = false;
            const QString s = value.text.trimmed();
            const qulonglong n = s.startsWith(u"0x", Qt::CaseInsensitive) ? s.mid(2).toULongLong(&ok, 16)
                                                                             : s.toULongLong(&ok, 10);
            if (!ok || n > 0xFFFFFFFFull)
                return Fail(value, QStringLiteral("a 32-bit number"));
            v.isNumber = true;
            v.number = static_cast<DWORD>(n);
        } else {
            v.text = value.text;
        }
        return true;
    }

    bool Expect(Token::Kind kind, const char* what)
    {
        const Token t = Next();
        if (t.kind != kind)
            return Fail(t, QString::fromLatin1(what));
        return true;
    }

    bool Fail(const Token& at, const QString& expected)
    {
        if (m_error.isEmpty()) {
            const QString found = at.kind == Token::End ? QStringLiteral("the end of the script") : u'\'' + at.text + u'\'';
            m_error = QStringLiteral("line %1: expected %2, found %3").arg(at.line).arg(expected, found);
        }
        return false;
    }

    const Token& Peek()
    {
        if (!m_hasPeek) {
            m_peek = Lex();
            m_hasPeek = true;
        }
        return m_peek;
    }

    Token Next()
    {
        Peek();
        m_hasPeek = false;
        return m_peek;
    }

    Token Lex()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace()) {
            if (m_text.at(m_pos) == u'\n')
                ++m_line;
            ++m_pos;
        }
        Token t;
        t.line = m_line;
        if (m_pos >= m_text.size() || !m_error.isEmpty())
            return t;
        const QChar c = m_text.at(m_pos);
        // A brace stands alone when a blank or the end follows it; "{GUID}" is a name.
        const bool alone = m_pos + 1 >= m_text.size() || m_text.at(m_pos + 1).isSpace();
        if (c == u'=' || ((c == u'{' || c == u'}') && alone)) {
            ++m_pos;
            t.kind = c == u'{' ? Token::Open : c == u'}' ? Token::Close : Token::Equals;
            t.text = c;
            return t;
        }
        QString raw;
        if (c == u'\'') {
            t.kind = Token::Quoted;
            ++m_pos;
            bool closed = false;
            while (m_pos < m_text.size()) {
                const QChar q = m_text.at(m_pos++);
                if (q == u'\'') {
                    if (m_pos < m_text.size() && m_text.at(m_pos) == u'\'') {
                        raw += u'\'';
                        ++m_pos;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (q == u'\n')
                    ++m_line;
                raw += q;
            }
            if (!closed) {
                m_error = QStringLiteral("line %1: unterminated quoted text").arg(t.line);
                t.kind = Token::End;
                return t;
            }
        } else {
            t.kind = Token::Word;
            while (m_pos < m_text.size()) {
                const QChar q = m_text.at(m_pos);
                if (q.isSpace() || q == u'=' || q == u'\'')
                    break;
                raw += q;
                ++m_pos;
            }
        }
        t.text = Replace(raw, t.line);
        return t;
    }

    QString Replace(const QString& raw, int line)
    {
        QString out;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) != u'%') {
                out += raw.at(i);
                continue;
            }
            const qsizetype end = raw.indexOf(u'%', i + 1);
            if (end < 0) {
                out += raw.mid(i);
                break;
            }
            const QString name = raw.mid(i + 1, end - i - 1);
            if (name.isEmpty()) {
                out += u'%';
            } else {
                bool found = false;
                for (const auto& r : m_replacements)
                    if (r.first.compare(name, Qt::CaseInsensitive) == 0) {
                        out += r.second;
                        found = true;
                        break;
                    }
                if (!found && m_error.isEmpty())
                    m_error = QStringLiteral("line %1: no replacement for %%2%").arg(line).arg(name);
            }
            i = end;
        }
        return out;
    }

    QString m_text;
    const QList<QPair<QString, QString>>& m_replacements;
    qsizetype m_pos = 0;
    int m_line = 1;
    Token m_peek;
    bool m_hasPeek = false;
    QString m_error;
};

HRESULT FromWin32(LONG err)
{
    return err == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<std::uint32_t>(err));
}

LONG SetValue(CRegKey& key, const QString& name, const RgsValue& v)
{
    return v.isNumber ? key.SetDWORDValue(name, v.number) : key.SetStringValue(name, v.text);
}

LONG RegisterKey(HKEY parent, const RgsKey& k)
{
    if (k.flag == RgsKey::Delete) {
        const LONG err = RegDeleteTreeW(parent, k.name);
        return err == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : err;
    }
    if (k.flag == RgsKey::ForceRemove) {
        const LONG err = RegDeleteTreeW(parent, k.name);
        if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND)
            return err;
    }
    CRegKey key;
    LONG err = key.Create(parent, k.name);
    if (err != ERROR_SUCCESS)
        return err;
    if (k.defaultValue.present && (err = SetValue(key, QString(), k.defaultValue)) != ERROR_SUCCESS)
        return err;
    for (const auto& v : k.values)
        if ((err = SetValue(key, v.first, v.second)) != ERROR_SUCCESS)
            return err;
    for (const RgsKey& sub : k.subkeys)
        if ((err = RegisterKey(key, sub)) != ERROR_SUCCESS)
            return err;
    return ERROR_SUCCESS;
}

LONG UnregisterKey(HKEY parent, const RgsKey& k)
{
    if (k.flag == RgsKey::Delete)
        return ERROR_SUCCESS;
    if (k.flag == RgsKey::ForceRemove) {
        const LONG err = RegDeleteTreeW(parent, k.name);
        return err == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : err;
    }
    CRegKey key;
    LONG err = key.Open(parent, k.name);
    if (err == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (err != ERROR_SUCCESS)
        return err;
    for (const RgsKey& sub : k.subkeys)
        if ((err = UnregisterKey(key, sub)) != ERROR_SUCCESS)
            return err;
    if (k.flag == RgsKey::NoRemove)
        return ERROR_SUCCESS;
    for (const auto& v : k.values)
        if (key.HasValue(v.first))
            key.DeleteValue(v.first);
    if (k.defaultValue.present && key.HasValue(QString()))
        key.DeleteValue(QString());
    const bool empty = key.SubKeyNames().isEmpty() && key.ValueNames().isEmpty();
    key.Close();
    if (empty) {
        err = RegDeleteKeyW(parent, k.name);
        if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND)
            return err;
    }
    return ERROR_SUCCESS;
}

} // namespace

void CRegistrar::AddReplacement(const QString& name, const QString& value)
{
    for (auto& r : m_replacements)
        if (r.first.compare(name, Qt::CaseInsensitive) == 0) {
            r.second = value;
            return;
        }
    m_replacements.append({name, value});
}

HRESULT CRegistrar::Register(const QString& script)
{
    return Run(script, true);
}

HRESULT CRegistrar::Unregister(const QString& script)
{
    return Run(script, false);
}

HRESULT CRegistrar::RegisterResource(const QString& path)
{
    return RunResource(path, true);
}

HRESULT CRegistrar::UnregisterResource(const QString& path)
{
    return RunResource(path, false);
}

HRESULT CRegistrar::RunResource(const QString& path, bool doRegister)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("cannot read the registrar script %1").arg(path);
        return E_FAIL;
    }
    return Run(QString::fromUtf8(file.readAll()), doRegister);
}

HRESULT CRegistrar::Run(const QString& script, bool doRegister)
{
    m_lastError.clear();
    QList<RgsHive> hives;
    Parser parser(script, m_replacements);
    if (!parser.Parse(hives)) {
        m_lastError = parser.Error();
        return E_FAIL;
    }
    CRegistryBatch batch;
    for (const RgsHive& hive : hives)
        for (const RgsKey& key : hive.keys) {
            const LONG err = doRegister ? RegisterKey(hive.root, key) : UnregisterKey(hive.root, key);
            if (err != ERROR_SUCCESS) {
                m_lastError = QStringLiteral("registry error %1 at %2").arg(err).arg(key.name);
                return FromWin32(err);
            }
        }
    return S_OK;
}
