/*
 * Exercises the binary archive: a CArchive over a QByteArray or a QIODevice either stores or
 * loads, and the tests check both its exact bytes and round trips. Primitives are little-endian.
 * Strings carry a length field that widens from 8 to 16, 32 and, on reading, 64 bits, with a tag
 * before UTF-16 text. Counts widen the same way from 16 bits. Objects go out as a class tag (name
 * and schema on first use, an index afterwards) followed by their Serialize output, with classes
 * and objects numbered in one sequence. Failed loads throw a CException whose text names the file.
 */
#include "platform/archive/Archive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRandomGenerator>

#include <cstring>
#include <functional>

namespace {

// Record classes of this test. CTestItem holds a string; CTestHolder an array of CTestItem.
class CTestItem : public CObject {
    // DECLARE_SERIAL with IMPLEMENT_SERIAL below registers the class by name with schema 1, which
    // lets a load create it from the name in the stream.
    DECLARE_SERIAL(CTestItem)
public:
    // s_Live counts instances so tests can check that a load frees what it creates, each once.
    CTestItem() { ++s_Live; }
    ~CTestItem() override { --s_Live; }
    void Serialize(CArchive& ar) override
    {
        // One Serialize serves both directions: the archive's direction picks << or >>, so storing
        // and loading keep the same field order.
        if (ar.IsStoring())
            ar << Text;
        else
            ar >> Text;
    }
    QString Text;
    static int s_Live;
};
int CTestItem::s_Live = 0;
// Schema 1 is written beside the class name; a stream that gives schema 2 for this class is
// refused in FailureTexts.
IMPLEMENT_SERIAL(CTestItem, CObject, 1)

class CTestHolder : public CObject {
    DECLARE_SERIAL(CTestHolder)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << Name;
        else
            ar >> Name;
        // Items follow Name as a count and then one tagged record per item, as
        // ObjectTagsShareOneIndexSequence lays out byte by byte.
        SerializeObjectArray(ar, Items);
    }
    QString Name;
    std::vector<std::unique_ptr<CTestItem>> Items;
};
IMPLEMENT_SERIAL(CTestHolder, CObject, 1)

// An empty record, to fill the index sequence cheaply.
class CTestEmpty : public CObject {
    // Writing one adds only its class tag, so 0x7FFE of them push the index sequence past 0x7FFF
    // in little space.
    DECLARE_SERIAL(CTestEmpty)
};
IMPLEMENT_SERIAL(CTestEmpty, CObject, 1)

// Not serial: known to the program but never created by name.
class CTestPlain : public CObject {
    // DECLARE_DYNAMIC gives run-time type info without creation by name, so
    // CRuntimeClass::FromName does not find it and a stream that names it is refused.
    DECLARE_DYNAMIC(CTestPlain)
};
IMPLEMENT_DYNAMIC(CTestPlain, CObject)

QByteArray Hex(const char* hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }

QByteArray Store(const std::function<void(CArchive&)>& fn)
{
    QByteArray out;
    CArchive ar(&out, CArchive::store);
    fn(ar);
    return out;
}

// Runs fn over a loading archive of bytes; returns the failure text, or "" when none.
QString LoadFailure(const QByteArray& bytes, const std::function<void(CArchive&)>& fn,
                    const QString& fileName = QStringLiteral("/d/x.tvl"))
{
    // The bytes are copied because the archive takes a non-const buffer; fileName is the name the
    // failure text quotes, and an empty one reads as "an unnamed file".
    QByteArray in = bytes;
    CArchive ar(&in, CArchive::load, fileName);
    try {
        fn(ar);
    } catch (const CException& e) {
        return e.GetErrorMessage();
    }
    return QString();
}

} // namespace

TEST(Archive, PrimitivesAreLittleEndian)
{
    const QByteArray bytes = Store([](CArchive& ar) {
        ar << int8_t(-2) << uint8_t(0xAB) << int16_t(-2) << uint16_t(0x1234) << int32_t(-2)
           << uint32_t(0x12345678u) << int64_t(-2) << uint64_t(0x0102030405060708ull) << 1.0f << 1.0
           << qint64(3);
    });
    // Each value is its two's-complement or IEEE bytes, lowest first: 0x12345678 gives 78 56 34
    // 12, -2 as int16 gives fe ff, and 1.0f gives 00 00 80 3f.
    EXPECT_EQ(bytes.toHex(' '), Hex("fe ab feff 3412 feffffff 78563412 feffffffffffffff 0807060504030201"
                                    " 0000803f 000000000000f03f 0300000000000000")
                                    .toHex(' '));

    QByteArray in = bytes;
    CArchive ar(&in, CArchive::load);
    int8_t a; uint8_t b; int16_t c; uint16_t d; int32_t e; uint32_t f; int64_t g; uint64_t h; float i;
    double j; qint64 k;
    ar >> a >> b >> c >> d >> e >> f >> g >> h >> i >> j >> k;
    EXPECT_EQ(a, -2); EXPECT_EQ(b, 0xAB); EXPECT_EQ(c, -2); EXPECT_EQ(d, 0x1234); EXPECT_EQ(e, -2);
    EXPECT_EQ(f, 0x12345678u); EXPECT_EQ(g, -2); EXPECT_EQ(h, 0x0102030405060708ull); EXPECT_EQ(i, 1.0f);
    EXPECT_EQ(j, 1.0); EXPECT_EQ(k, 3);
}

TEST(Archive, StringLengthEncodingAtEachBoundary)
{
    struct Case { qsizetype length; const char* prefix; };
    // Text is tagged ff fe ff and then given a byte length; ff there means a uint16 follows, and
    // ffff in that uint16 means a uint32 follows. So 254 fits the byte, 255 and 65533 take the
    // uint16, and 65534 already takes the uint32; 70000 is 0x00011170, written 70 11 01 00.
    const Case cases[] = {
        {0, "fffeff 00"},
        {1, "fffeff 01"},
        {254, "fffeff fe"},
        {255, "fffeff ff ff00"},
        {65533, "fffeff ff fdff"},
        {65534, "fffeff ff ffff feff0000"},
        {70000, "fffeff ff ffff 70110100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Every unit is U+20AC, written ac 20, so the body takes two bytes per unit.
        QString s(c.length, QChar(0x20AC));
        if (c.length > 1)
            s[1] = QChar(0); // embedded zeros are kept
        const QByteArray bytes = Store([&](CArchive& ar) { ar << s; });
        const QByteArray prefix = Hex(c.prefix);
        ASSERT_EQ(bytes.size(), prefix.size() + 2 * c.length);
        EXPECT_EQ(bytes.left(prefix.size()).toHex(' '), prefix.toHex(' '));
        if (c.length) {
            EXPECT_EQ(bytes.mid(prefix.size(), 2).toHex(), "ac20");
        }

        QByteArray in = bytes;
        CArchive ar(&in, CArchive::load);
        QString back;
        ar >> back;
        EXPECT_EQ(back, s);
        // BytesRemaining 0 shows the reader consumes exactly the prefix and the body.
        EXPECT_EQ(ar.BytesRemaining(), 0);
    }
}

TEST(Archive, ReaderAcceptsEveryLengthEncodingAndTheEightBitForm)
{
    struct Case { const char* bytes; QString expected; };
    // Without the ff fe ff tag the text is eight-bit, one byte per character, with the same
    // widening length field; after ffffffff a 64-bit length is read too.
    const Case cases[] = {
        {"fffeff 02 4100 4200", QStringLiteral("AB")},
        {"fffeff ff 0200 4100 4200", QStringLiteral("AB")},
        {"fffeff ff ffff 02000000 4100 4200", QStringLiteral("AB")},
        {"fffeff ff ffff ffffffff 0200000000000000 4100 4200", QStringLiteral("AB")},
        {"fffeff ff feff", QString()}, // tag, then a uint16 length field; truncated below
        {"03 416263", QStringLiteral("Abc")},
        {"ff 0300 416263", QStringLiteral("Abc")},
        {"ff ffff 03000000 416263", QStringLiteral("Abc")},
        {"ff ffff ffffffff 0300000000000000 416263", QStringLiteral("Abc")},
        {"03 80e99f", QString::fromUtf16(u"\u20AC\u00E9\u0178")}, // ANSI code page
        {"00", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        QByteArray in = Hex(c.bytes);
        // In this case 0xFFFE in the uint16 field is taken as a length rather than an escape, so
        // the load runs out of data instead of reading a wider field.
        if (QByteArray(c.bytes) == "fffeff ff feff") {
            // 65534 units announced, none there.
            EXPECT_EQ(LoadFailure(in, [](CArchive& ar) { QString s; ar >> s; }),
                      QStringLiteral("Attempted to access /d/x.tvl past its end."));
            continue;
        }
        CArchive ar(&in, CArchive::load);
        QString s;
        ar >> s;
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(ar.BytesRemaining(), 0);
    }
}

TEST(Archive, RepeatedTextsReadBackEqualAndIndependent)
{
    // a, b and c have the same length and the same first, middle and last characters; the rest
    // are short, long, empty and eight-bit texts between them.
    QString a(40, QLatin1Char('a'));
    // b and c differ from a only at positions 10 and 11, away from positions 0, 20 and 39, so the
    // equality loop fails if texts that agree in length and at those positions are taken for one
    // another.
    QString b = a, c = a;
    b[10] = QLatin1Char('b');
    c[11] = QLatin1Char('c');
    const QString notes(3000, QLatin1Char('n'));
    const QString texts[] = {notes, notes, a, b, a, c, QStringLiteral("x"), QString(), b, a, notes, QStringLiteral("x")};
    const QByteArray bytes = Store([&](CArchive& ar) {
        for (const QString& t : texts)
            ar << t;
    });
    QByteArray in = bytes;
    CArchive ar(&in, CArchive::load);
    std::vector<QString> back(std::size(texts));
    for (QString& t : back)
        ar >> t;
    EXPECT_EQ(ar.BytesRemaining(), 0);
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i], texts[i]) << "text " << i;
    // Back-to-back equal texts share their characters; changing one copy changes no other.
    EXPECT_EQ(back[0].constData(), back[1].constData());
    back[1][0] = QLatin1Char('z');
    EXPECT_EQ(back[0], notes);
    EXPECT_EQ(back[10], notes);
    back[2][0] = QLatin1Char('z');
    EXPECT_EQ(back[9], a);
}

TEST(Archive, CountEncodings)
{
    struct Case { uint64_t count; const char* bytes; };
    // A count takes a uint16; ffff escapes to a uint32, and ffffffff there escapes to a uint64, so
    // 0xFFFE stays in two bytes while 0x123456789 needs all fourteen.
    const Case cases[] = {
        {0, "0000"},
        {0xFFFE, "feff"},
        {0xFFFF, "ffff ffff0000"},
        {0xFFFFFFFEull, "ffff feffffff"},
        {0xFFFFFFFFull, "ffff ffffffff ffffffff00000000"},
        {0x123456789ull, "ffff ffffffff 8967452301000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QByteArray bytes = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes.toHex(' '), Hex(c.bytes).toHex(' '));
        QByteArray in = bytes;
        CArchive ar(&in, CArchive::load);
        EXPECT_EQ(ar.ReadCount(), c.count);
    }
}

TEST(Archive, ObjectTagsShareOneIndexSequence)
{
    CTestHolder holder;
    holder.Name = QStringLiteral("g");
    for (const char* t : {"a", "b"}) {
        holder.Items.push_back(std::make_unique<CTestItem>());
        holder.Items.back()->Text = QString::fromLatin1(t);
    }
    std::vector<std::unique_ptr<CTestItem>> top;
    top.push_back(std::make_unique<CTestItem>());
    top.back()->Text = QStringLiteral("c");

    const QByteArray bytes = Store([&](CArchive& ar) {
        ar.WriteObject(&holder); // class 1, object 2; inner: class 3, objects 4 and 5
        StoreObjectArray(ar, top); // class 3 again
    });
    // ff ff starts a new class, followed by schema 1 and name length 11 as uint16s and then the
    // name; the text "g" and the Items count 2 come next. The second item refers back to class 3
    // as 0x8000 | 3, written 03 80, and so does the item in top after its count 1.
    QByteArray expected = Hex("ffff 0100 0b00") + "CTestHolder" + Hex("fffeff 01 6700 0200");
    expected += Hex("ffff 0100 0900") + "CTestItem" + Hex("fffeff 01 6100");
    expected += Hex("0380 fffeff 01 6200");
    expected += Hex("0100 0380 fffeff 01 6300");
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));

    QByteArray in = bytes;
    CArchive ar(&in, CArchive::load);
    // Loading mirrors the storing calls in order, so the class table built while the holder is
    // read resolves the 03 80 tag in top.
    auto back = ar.ReadObjectOf<CTestHolder>();
    std::vector<std::unique_ptr<CTestItem>> topBack;
    LoadObjectArray(ar, topBack);
    ASSERT_EQ(back->Items.size(), 2u);
    EXPECT_EQ(back->Items[1]->Text, QStringLiteral("b"));
    ASSERT_EQ(topBack.size(), 1u);
    EXPECT_EQ(topBack[0]->Text, QStringLiteral("c"));
}

TEST(Archive, ClassIndexPast7FFFUsesTheLongTag)
{
    // CTestEmpty takes index 1, its objects 2 .. 0x7FFF; CTestItem then takes 0x8000.
    std::vector<std::unique_ptr<CTestEmpty>> empties;
    for (int i = 0; i < 0x7FFE; ++i)
        empties.push_back(std::make_unique<CTestEmpty>());
    std::vector<std::unique_ptr<CTestItem>> items(3);
    for (auto& p : items)
        p = std::make_unique<CTestItem>();
    items[2]->Text = QStringLiteral("z");

    const QByteArray bytes = Store([&](CArchive& ar) {
        StoreObjectArray(ar, empties);
        StoreObjectArray(ar, items);
        ar.WriteObject(empties[0].get()); // class 1: still the short tag
    });
    // Offset of the CTestItem header: 2 for the count, 4 for ff ff and the schema, 2 for the name
    // length, 10 for "CTestEmpty", 2 for each of the other 0x7FFD empties' class tags, and 2 for
    // the second count.
    const qsizetype start = 2 + 4 + 2 + 10 + 2 * (0x7FFE - 1) + 2;
    EXPECT_EQ(bytes.mid(start, 6).toHex(' '), Hex("ffff 0100 0900").toHex(' '));
    // Past the new class header (6 bytes), its name (9) and the first item's empty text (4), the
    // second item needs index 0x8000, which no short tag holds: 0x7FFF escapes to a 32-bit tag
    // 0x80008000 that carries the class flag in its top bit.
    const qsizetype second = start + 6 + 9 + 4;
    EXPECT_EQ(bytes.mid(second, 6 + 4).toHex(' '), Hex("ff7f 00800080 fffeff00").toHex(' '));
    // Writing empties[0] again emits a class tag, not an object reference, and its empty record
    // adds nothing, so the stream ends with 0x8001, written 01 80.
    EXPECT_EQ(bytes.right(2).toHex(' '), Hex("0180").toHex(' '));

    QByteArray in = bytes;
    CArchive ar(&in, CArchive::load);
    std::vector<std::unique_ptr<CTestEmpty>> e2;
    std::vector<std::unique_ptr<CTestItem>> i2;
    LoadObjectArray(ar, e2);
    LoadObjectArray(ar, i2);
    EXPECT_NE(ar.ReadObjectOf<CTestEmpty>(), nullptr);
    EXPECT_EQ(e2.size(), 0x7FFEu);
    ASSERT_EQ(i2.size(), 3u);
    EXPECT_EQ(i2[2]->Text, QStringLiteral("z"));
    EXPECT_EQ(ar.BytesRemaining(), 0);
}

TEST(Archive, FailureTexts)
{
    // goodItem is one complete CTestItem record; the cases put counts in front of it or append
    // tags after it to reach each failure.
    QByteArray goodItem = Hex("ffff 0100 0900") + "CTestItem" + Hex("fffeff 01 7800");
    struct Case { const char* what; QByteArray bytes; const char* text; };
    // Class names must match exactly, case included, and must name a serial class of the expected
    // type; tags that point at nothing or at an object, and a zero tag, give the bad-format text;
    // a count of 2^64 - 1 fails with the end-of-data text.
    const Case cases[] = {
        {"truncated name", Hex("0100 ffff 0100 0900") + "CTest", "Attempted to access %1 past its end."},
        {"truncated data", Hex("0100") + goodItem.left(goodItem.size() - 1), "Attempted to access %1 past its end."},
        {"count beyond data", Hex("ffff ffffffff ffffffffffffffff") + goodItem, "Attempted to access %1 past its end."},
        {"altered name", Hex("0100 ffff 0100 0900") + "CTestIten", "%1 contained an unexpected object."},
        {"lower case", Hex("0100 ffff 0100 0900") + "ctestitem", "%1 contained an unexpected object."},
        {"not serial", Hex("0100 ffff ffff 0a00") + "CTestPlain", "%1 contained an unexpected object."},
        {"name of 64 bytes", Hex("0100 ffff 0100 4000") + QByteArray(64, 'C'), "%1 contained an unexpected object."},
        {"other class", Hex("0100 ffff 0100 0b00") + "CTestHolder", "%1 contained an unexpected object."},
        {"schema 2", Hex("0100 ffff 0200 0900") + "CTestItem", "%1 contains an incorrect schema."},
        {"unknown class index", Hex("0100 0180"), "%1 has a bad format."},
        {"class index names an object", Hex("0200") + goodItem + Hex("0280 fffeff00"), "%1 has a bad format."},
        {"object reference", Hex("0200") + goodItem + Hex("0200"), "%1 has a bad format."},
        {"empty pointer", Hex("0100 0000"), "%1 has a bad format."},
        {"long object reference", Hex("0200") + goodItem + Hex("ff7f 02000000"), "%1 has a bad format."},
        {"long unknown class index", Hex("0100 ff7f 05000080"), "%1 has a bad format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto load = [](CArchive& ar) {
            std::vector<std::unique_ptr<CTestItem>> items;
            LoadObjectArray(ar, items);
        };
        // Each case runs once with a file name and once without, so both forms of the message are
        // checked.
        EXPECT_EQ(LoadFailure(c.bytes, load), QString::fromLatin1(c.text).arg(QStringLiteral("/d/x.tvl")));
        EXPECT_EQ(LoadFailure(c.bytes, load, QString()), QString::fromLatin1(c.text).arg(QStringLiteral("an unnamed file")));
    }
    EXPECT_EQ(CArchiveException(CArchiveException::genericException, QStringLiteral("a.tvl")).GetErrorMessage(),
              QStringLiteral("An unknown error occurred while accessing a.tvl."));
    EXPECT_EQ(CArchiveException(CArchiveException::genericException).GetErrorMessage(),
              QStringLiteral("An unknown error occurred while accessing an unnamed file."));
    // No CTestItem outlives any of the failed loads.
    EXPECT_EQ(CTestItem::s_Live, 0);
}

TEST(Archive, FailedLoadKeepsCompleteRecordsAndOwnsEachOnce)
{
    CTestHolder holder;
    for (int i = 0; i < 3; ++i) {
        holder.Items.push_back(std::make_unique<CTestItem>());
        holder.Items.back()->Text = QString::number(i);
    }
    const QByteArray bytes = Store([&](CArchive& ar) { StoreObjectArray(ar, holder.Items); });
    // Dropping the last byte cuts the third item's text short.
    QByteArray in = bytes.left(bytes.size() - 1);
    std::vector<std::unique_ptr<CTestItem>> items;
    {
        // The archive is scoped so that it is gone before the checks.
        CArchive ar(&in, CArchive::load);
        EXPECT_THROW(LoadObjectArray(ar, items), CArchiveException);
    }
    // The two complete items stay in items, while the partial third is destroyed, so after
    // clearing only the holder's three remain alive.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->Text, QStringLiteral("1"));
    items.clear();
    EXPECT_EQ(CTestItem::s_Live, 3); // only the holder's three are alive
}

namespace {

// A device that cannot tell its size, as a pipe would be.
class CSequentialDevice : public QIODevice {
public:
    explicit CSequentialDevice(QByteArray data) : m_Data(std::move(data)) { open(QIODevice::ReadOnly); }
    // Being sequential, the device gives no reliable total size, so a load cannot check a length
    // against the device size up front.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // At the end n is 0, which QIODevice takes as no data rather than as an error.
        const qint64 n = std::min<qint64>(maxSize, m_Data.size() - m_Pos);
        std::memcpy(data, m_Data.constData() + m_Pos, size_t(n));
        m_Pos += n;
        return n;
    }
    // Writes are refused with -1.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_Data;
    qint64 m_Pos = 0;
};

} // namespace

TEST(Archive, HugeLengthsFailWithoutAllocating)
{
    // Lengths near the top of each encoding, with a few bytes of data behind them.
    const QByteArray cases[] = {
        Hex("fffeff ff ffff feffffff 41004200"),
        Hex("fffeff ff ffff ffffffff ffffffffffffff7f 4100"),
        Hex("fffeff ff ffff ffffffff ffffffffffffffff 4100"),
        Hex("ff ffff ffffffff 0000000000000040 41"),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().constData());
        // Over a byte array the size is known, so each case fails with the end-of-data text.
        EXPECT_EQ(LoadFailure(bytes, [](CArchive& ar) { QString s; ar >> s; }),
                  QStringLiteral("Attempted to access /d/x.tvl past its end."));
        CSequentialDevice dev(bytes);
        CArchive ar(&dev, CArchive::load, QStringLiteral("pipe"));
        QString s;
        try {
            ar >> s;
            ADD_FAILURE() << "no failure";
        } catch (const CException& e) {
            // From the pipe either message passes; the test only requires that the read throws one
            // of them rather than returning.
            EXPECT_TRUE(e.GetErrorMessage() == QStringLiteral("Attempted to access pipe past its end.")
                        || e.GetErrorMessage() == QStringLiteral("Out of memory."))
                << e.GetErrorMessage().toStdString();
        }
    }
}

TEST(Archive, GarbageAndTruncationsNeverCrash)
{
    CTestHolder holder;
    holder.Name = QStringLiteral("group");
    for (int i = 0; i < 4; ++i) {
        holder.Items.push_back(std::make_unique<CTestItem>());
        holder.Items.back()->Text = QString(i * 100, QChar('x'));
    }
    const QByteArray good = Store([&](CArchive& ar) {
        ar.WriteObject(&holder);
        ar.WriteObject(&holder);
    });
    // Reads holders until the data is used up or a CException is thrown; each result is discarded.
    const auto load = [](const QByteArray& bytes) {
        QByteArray in = bytes;
        CArchive ar(&in, CArchive::load);
        try {
            while (ar.BytesRemaining() > 0)
                ar.ReadObjectOf<CTestHolder>();
        } catch (const CException&) {
        }
    };
    // Every strict prefix of good, from empty up to one byte short.
    for (qsizetype n = 0; n < good.size(); ++n)
        load(good.left(n));
    // The fixed seed repeats the same 3000 rounds on every run: 1 to 4 bytes of good overwritten,
    // then up to 63 random bytes on their own.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        const int flips = 1 + int(rng.bounded(4));
        for (int f = 0; f < flips; ++f)
            bad[rng.bounded(int(bad.size()))] = char(rng.bounded(256));
        load(bad);
        QByteArray noise(int(rng.bounded(64)), Qt::Uninitialized);
        for (auto& ch : noise)
            ch = char(rng.bounded(256));
        load(noise);
    }
    // Only the holder's four items remain, so every object created during the loads was destroyed.
    EXPECT_EQ(CTestItem::s_Live, 4);
}

TEST(Archive, WrongDirectionAndClassTable)
{
    QByteArray buf;
    CArchive storing(&buf, CArchive::store);
    int32_t v = 0;
    // Reading from a storing archive throws CArchiveException.
    EXPECT_THROW(storing >> v, CArchiveException);
    // FromName finds serial classes only: CTestItem by its name, and CTestPlain not at all.
    EXPECT_EQ(CRuntimeClass::FromName("CTestItem"), RUNTIME_CLASS(CTestItem));
    EXPECT_EQ(CRuntimeClass::FromName("CTestPlain"), nullptr);
    EXPECT_TRUE(RUNTIME_CLASS(CTestItem)->IsDerivedFrom(RUNTIME_CLASS(CObject)));
    CTestItem item;
    EXPECT_TRUE(item.IsKindOf(RUNTIME_CLASS(CTestItem)));
    EXPECT_FALSE(item.IsKindOf(RUNTIME_CLASS(CTestHolder)));
}
