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
    // Tips form a tree over the alphabet: the single characters first; when
    // a level holds more items than that, characters become prefixes (from
    // the end of the alphabet: 0, 9, 8, ...) whose two-character tips take
    // the rest, and past 36 * 36 items two-character tips become prefixes of
    // three-character ones in turn. Each prefix gives up one tip and brings
    // 36, so the tree holds as many tips as there are items.
    QStringList prefixes; // in the order they were reserved
    QSet<QString> isPrefix;
    {
        QStringList candidates;
        for (qsizetype i = singles - 1; i >= 0; --i)
            candidates.append(QString(kAlphabet[i]));
        qsizetype next = 0;
        qsizetype leaves = singles;
        while (leaves < n) {
            const QString prefix = candidates[next++];
            prefixes.append(prefix);
            isPrefix.insert(prefix);
            for (qsizetype i = singles - 1; i >= 0; --i)
                candidates.append(prefix + kAlphabet[i]);
            leaves += singles - 1;
        }
    }

    // A tip may not be a prefix, nor begin or be the beginning of a tip
    // already given.
    QSet<QString> taken;
    QSet<QString> begun; // the proper beginnings of the tips given
    const auto clashes = [&](const QString& keys) {
        if (taken.contains(keys) || isPrefix.contains(keys) || begun.contains(keys))
            return true;
        for (qsizetype len = 1; len < keys.size(); ++len)
            if (taken.contains(keys.left(len)))
                return true;
        return false;
    };
    const auto take = [&](const QString& keys) {
        taken.insert(keys);
        for (qsizetype len = 1; len < keys.size(); ++len)
            begun.insert(keys.left(len));
    };

    QStringList result(n);
    // Given keys, then mnemonics, claim their characters first.
    for (qsizetype i = 0; i < n; ++i) {
        const QString keys = sources[i].keys.trimmed().toUpper();
        if (!keys.isEmpty() && std::all_of(keys.begin(), keys.end(), Usable) && !clashes(keys)) {
            result[i] = keys;
            take(keys);
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (!result[i].isEmpty())
            continue;
        const QChar m = Mnemonic(sources[i].text);
        if (!m.isNull() && !clashes(QString(m))) {
            result[i] = QString(m);
            take(result[i]);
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
    // The longer tips behind the prefixes, in order; a tip found taken stays
    // taken, so the walk never turns back.
    qsizetype prefixAt = 0;
    qsizetype charAt = 0;
    const auto nextLonger = [&]() {
        for (; prefixAt < prefixes.size(); ++prefixAt, charAt = 0)
            for (; charAt < singles; ++charAt) {
                const QString keys = prefixes[prefixAt] + kAlphabet[charAt];
                if (!clashes(keys))
                    return keys;
            }
        return QString();
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (!result[i].isEmpty())
            continue;
        const QString& text = sources[i].text;
        QString keys = firstFree(std::any_of(text.begin(), text.end(), Usable) ? text : sources[i].fallback);
        if (keys.isEmpty())
            keys = firstFree(kAlphabet);
        if (keys.isEmpty())
            keys = nextLonger();
        result[i] = keys;
        take(keys);
    }
    return result;
}
