#pragma once
// Chooses the key tips of one level of the ribbon (the tab row, a tab's
// controls, a drop-down's entries) so that no two of them clash.
//
// An item keeps the keys it was given where they are free; otherwise its
// text's mnemonic (the letter after a single '&'); otherwise the first letter
// or digit of its text (or, for an item without one, of its fallback text)
// that no other item of the level has taken; otherwise the first free one of
// A-Z, 1-9, 0. Levels with more items than there are single characters give
// the rest longer tips behind prefixes that no shorter tip uses (two
// characters, and three past 36 * 36 items), so a tip is never the beginning
// of another however many items a level holds.

#include <QList>
#include <QString>
#include <QStringList>

class CKeyTipAssigner {
public:
    struct Source {
        QString keys;     // given keys (the ribbon description's), may be empty
        QString text;     // the shown text, '&' marking its mnemonic
        QString fallback; // used when the text holds no letter or digit
    };

    // One tip per source, in upper case, in the same order.
    static QStringList Assign(const QList<Source>& sources);

    // The letter after the first single '&', upper-cased; null when none.
    static QChar Mnemonic(const QString& text);
};
