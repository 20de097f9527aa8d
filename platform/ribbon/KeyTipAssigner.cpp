#include "platform/ribbon/KeyTipAssigner.h"

#include <QSet>

#include <algorithm>

namespace {

const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");

bool Usable(QChar c)
{
    return c.isLetterOrNumber();
}

} // namespace

QChar CKeyTipAssigner::Mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i; // "&&" is a literal ampersand
            continue;
        }
        return Usable(text[i + 1]) ? text[i + 1].toUpper() : QChar();
    }
    return QChar();
}

QStringList CKeyTipAssigner::Assign(const QList<Source>& sources)
{
    const qsizetype n = sources.size();
    const qsizetype singles = kAlphabet.size();
    // With p prefixes reserved, 36 - p single tips and 36 p two-character
    // tips are available.
    qsizetype prefixCount = 0;
    while (singles - prefixCount + prefixCount * singles < n)
        ++prefixCount;
    QSet<QString> taken;
    QString prefixes;
    for (qsizetype i = 0; i < prefixCount; ++i) {
        prefixes += kAlphabet[singles - 1 - i];
        taken.insert(QString(kAlphabet[singles - 1 - i]));
    }
    const auto clashes = [&](const QString& keys) {
        if (taken.contains(keys))
            return true;
        for (const QString& t : taken)
            if (t.startsWith(keys) || keys.startsWith(t))
                return true;
        return false;
    };

    QStringList result(n);
    // Given keys, then mnemonics, claim their characters first.
    for (qsizetype i = 0; i < n; ++i) {
        const QString keys = sources[i].keys.trimmed().toUpper();
        if (!keys.isEmpty() && std::all_of(keys.begin(), keys.end(), Usable) && !clashes(keys)) {
            result[i] = keys;
            taken.insert(keys);
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (!result[i].isEmpty())
            continue;
        const QChar m = Mnemonic(sources[i].text);
        if (!m.isNull() && !clashes(QString(m))) {
            result[i] = QString(m);
            taken.insert(result[i]);
        }
    }
    // Then the first free character of each remaining item's text.
    // Letters before digits ("3D View" takes D, not 3).
    const auto firstFree = [&](const QString& text) {
        for (const bool letters : {true, false})
            for (const QChar c : text)
                if (Usable(c) && c.isLetter() == letters && !clashes(QString(c.toUpper())))
                    return QString(c.toUpper());
        return QString();
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (!result[i].isEmpty())
            continue;
        const QString& text = sources[i].text;
        QString keys = firstFree(std::any_of(text.begin(), text.end(), Usable) ? text : sources[i].fallback);
        if (keys.isEmpty())
            keys = firstFree(kAlphabet);
        if (keys.isEmpty()) {
            for (const QChar p : std::as_const(prefixes)) {
                for (const QChar c : kAlphabet)
                    if (!taken.contains(QString(p) + c)) {
                        keys = QString(p) + c;
                        break;
                    }
                if (!keys.isEmpty())
                    break;
            }
        }
        result[i] = keys;
        taken.insert(keys);
    }
    return result;
}
