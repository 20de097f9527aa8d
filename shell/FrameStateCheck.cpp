#include "shell/FrameStateCheck.h"

#include <QSet>
#include <QString>
#include <QtEndian>

#include <limits>
#include <utility>

namespace {

// The markers of the layout's sections and items.
constexpr quint8 kVersionMarker = 0xff;
constexpr quint8 kToolBarStateMarker = 0xfe;
constexpr quint8 kToolBarStateMarkerEx = 0xfc;
constexpr quint8 kDockWidgetStateMarker = 0xfd;
constexpr quint8 kFloatingTabsMarker = 0xf9;
constexpr quint8 kSequenceMarker = 0xfc;
constexpr quint8 kTabMarker = 0xfa;
constexpr quint8 kWidgetMarker = 0xfb;

constexpr int kDockAreas = 4;
constexpr int kMaxItems = 64;       // items of one dock area, group or toolbar line
constexpr int kMaxWidgets = 256;    // dock widget entries in the whole layout
constexpr int kMaxDepth = 16;       // nested groups
constexpr int kMaxToolBarLines = 64;
constexpr int kMaxFloatingGroups = 16;
constexpr int kMaxNameChars = 256;
constexpr qint32 kMaxExtent = 16777215; // QWIDGETSIZE_MAX
constexpr qint32 kMaxCoordinate = 1 << 20;

class Reader {
public:
    explicit Reader(const QByteArray& data) : m_Data(data) {}

    bool Ok() const { return m_Ok; }
    bool AtEnd() const { return m_Pos == m_Data.size(); }
    bool Fail() { return m_Ok = false; }

    quint8 U8()
    {
        if (!Need(1))
            return 0;
        return quint8(m_Data[m_Pos++]);
    }
    qint32 I32()
    {
        if (!Need(4))
            return 0;
        const qint32 v = qFromBigEndian<qint32>(m_Data.constData() + m_Pos);
        m_Pos += 4;
        return v;
    }
    // An int within [low, high].
    qint32 Int(qint32 low, qint32 high)
    {
        const qint32 v = I32();
        if (v < low || v > high)
            Fail();
        return v;
    }
    // A string as QDataStream writes it: a byte count (0xffffffff for a null string), then UTF-16.
    QString String()
    {
        const quint32 bytes = quint32(I32());
        if (!m_Ok || bytes == 0xffffffffu)
            return QString();
        if (bytes % 2 || bytes > quint32(kMaxNameChars) * 2 || !Need(qsizetype(bytes))) {
            Fail();
            return QString();
        }
        QString s(qsizetype(bytes / 2), Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(qFromBigEndian<quint16>(m_Data.constData() + m_Pos + 2 * i));
        m_Pos += bytes;
        return s;
    }

private:
    bool Need(qsizetype n)
    {
        if (m_Ok && m_Data.size() - m_Pos < n)
            m_Ok = false;
        return m_Ok;
    }

    const QByteArray& m_Data;
    qsizetype m_Pos = 0;
    bool m_Ok = true;
};

class LayoutCheck {
public:
    explicit LayoutCheck(Reader& r) : m_R(r) {}

    bool Run()
    {
        bool docks = false, toolBars = false;
        int floating = 0;
        while (m_R.Ok() && !m_R.AtEnd()) {
            switch (m_R.U8()) {
            case kDockWidgetStateMarker:
                if (std::exchange(docks, true))
                    return false;
                DockAreas();
                break;
            case kToolBarStateMarker:
                if (std::exchange(toolBars, true))
                    return false;
                ToolBars(false);
                break;
            case kToolBarStateMarkerEx:
                if (std::exchange(toolBars, true))
                    return false;
                ToolBars(true);
                break;
            case kFloatingTabsMarker:
                if (++floating > kMaxFloatingGroups)
                    return false;
                Rect();
                Group(0);
                break;
            default:
                return false;
            }
        }
        return m_R.Ok();
    }

private:
    void Size()
    {
        m_R.Int(-1, kMaxExtent);
        m_R.Int(-1, kMaxExtent);
    }
    // A window's geometry: x, y, width, height (or, in a QRect, the two corners).
    void Rect()
    {
        for (int i = 0; i < 4; ++i)
            m_R.Int(-kMaxCoordinate, kMaxCoordinate);
    }

    // A docked item's position and size, then its minimum and maximum (sums over a group's
    // items, which Qt writes but does not read back).
    void Extents()
    {
        m_R.Int(-1, kMaxExtent);
        m_R.Int(-1, kMaxExtent);
        m_R.Int(0, std::numeric_limits<qint32>::max());
        m_R.Int(0, std::numeric_limits<qint32>::max());
    }

    void DockAreas()
    {
        const qint32 count = m_R.Int(0, kDockAreas);
        QSet<qint32> seen;
        for (qint32 i = 0; m_R.Ok() && i < count; ++i) {
            const qint32 area = m_R.Int(0, kDockAreas - 1);
            if (seen.contains(area))
                m_R.Fail();
            seen.insert(area);
            Size();
            Group(0);
        }
        Size(); // the central widget
        for (int corner = 0; m_R.Ok() && corner < 4; ++corner) {
            const qint32 area = m_R.I32();
            if (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea &&
                area != Qt::TopDockWidgetArea && area != Qt::BottomDockWidgetArea)
                m_R.Fail();
        }
    }

    // One dock area's (or a nested group's) sequence or tabs of items.
    void Group(int depth)
    {
        if (depth > kMaxDepth)
            return void(m_R.Fail());
        const quint8 marker = m_R.U8();
        if (marker != kTabMarker && marker != kSequenceMarker)
            return void(m_R.Fail());
        qint32 current = -1;
        if (marker == kTabMarker)
            current = m_R.Int(-1, kMaxItems - 1);
        const quint8 orientation = m_R.U8();
        if (orientation != Qt::Horizontal && orientation != Qt::Vertical)
            return void(m_R.Fail());
        const qint32 count = m_R.Int(0, kMaxItems);
        if (current >= count)
            return void(m_R.Fail());
        for (qint32 i = 0; m_R.Ok() && i < count; ++i) {
            const quint8 item = m_R.U8();
            if (item == kWidgetMarker) {
                const QString name = m_R.String();
                const quint8 flags = m_R.U8();
                if (flags > 3 || ++m_nWidgets > kMaxWidgets || (!name.isEmpty() && m_Names.contains(name)))
                    return void(m_R.Fail());
                m_Names.insert(name);
                if (flags & 2) {
                    Rect(); // floating: its geometry
                } else {
                    Extents();
                }
            } else if (item == kSequenceMarker) {
                Extents();
                Group(depth + 1);
            } else {
                return void(m_R.Fail());
            }
        }
    }

    void ToolBars(bool twoGeometryWords)
    {
        const qint32 lines = m_R.Int(0, kMaxToolBarLines);
        for (qint32 line = 0; m_R.Ok() && line < lines; ++line) {
            m_R.Int(0, kDockAreas - 1);
            const qint32 count = m_R.Int(0, kMaxItems);
            for (qint32 i = 0; m_R.Ok() && i < count; ++i) {
                m_R.String();
                if (m_R.U8() > 3) // shown, vertical
                    m_R.Fail();
                m_R.Int(-1, kMaxExtent); // position, preferred size
                m_R.Int(-1, kMaxExtent);
                m_R.I32(); // floating geometry, packed
                if (twoGeometryWords)
                    m_R.I32();
            }
        }
    }

    Reader& m_R;
    QSet<QString> m_Names;
    int m_nWidgets = 0;
};

} // namespace

bool CFrameStateCheck::IsSound(const QByteArray& state, int version)
{
    if (state.isEmpty() || state.size() > kMaxStateBytes)
        return false;
    Reader r(state);
    if (r.I32() != kVersionMarker || r.I32() != version || !r.Ok())
        return false;
    return LayoutCheck(r).Run();
}
