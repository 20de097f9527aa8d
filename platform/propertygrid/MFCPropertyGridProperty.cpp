#include "platform/propertygrid/MFCPropertyGridProperty.h"

#include "platform/propertygrid/MFCPropertyGridCtrl.h"

#include <locale.h>
#include <cstdlib>
#include <algorithm>
#include <charconv>
#include <limits>

namespace {

bool IsIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsFloatType(int typeId) { return typeId == QMetaType::Double || typeId == QMetaType::Float; }

// Leading white space as the C library's scanf skips it.
qsizetype SkipBlanks(const QByteArray& s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f'))
        ++i;
    return i;
}

} // namespace

CMFCPropertyGridProperty::CMFCPropertyGridProperty(const QString& groupName, uint64_t /*data*/, bool /*isValueList*/)
    : m_Name(groupName), m_IsGroup(true)
{
}

CMFCPropertyGridProperty::CMFCPropertyGridProperty(const QString& name, const QVariant& value,
                                                   const QString& description, uint64_t /*data*/)
    : m_Name(name), m_Description(description), m_Value(value), m_OriginalValue(value)
{
    if (value.typeId() == QMetaType::Bool) {
        m_Options = {QStringLiteral("True"), QStringLiteral("False")};
        m_AllowEdit = false;
    }
}

CMFCPropertyGridProperty::~CMFCPropertyGridProperty()
{
    for (CMFCPropertyGridProperty* item : m_SubItems)
        delete item;
}

void CMFCPropertyGridProperty::SetValue(const QVariant& value)
{
    if (m_IsGroup)
        return;
    QVariant v = value;
    if (m_Value.isValid() && v.typeId() != m_Value.typeId() && v.canConvert(m_Value.metaType())) {
        QVariant converted = v;
        if (converted.convert(m_Value.metaType()))
            v = converted;
    }
    m_Value = v;
    UpdateModified();
}

void CMFCPropertyGridProperty::UpdateModified() { m_Modified = !(m_Value == m_OriginalValue); }

bool CMFCPropertyGridProperty::AddSubItem(CMFCPropertyGridProperty* item)
{
    if (!item || !m_IsGroup || item == this)
        return false;
    if (std::find(m_SubItems.begin(), m_SubItems.end(), item) != m_SubItems.end())
        return false;
    m_SubItems.push_back(item);
    item->m_Parent = this;
    item->SetOwnerList(m_Owner);
    return true;
}

CMFCPropertyGridProperty* CMFCPropertyGridProperty::GetSubItem(int index) const
{
    if (index < 0 || index >= GetSubItemsCount())
        return nullptr;
    return m_SubItems[static_cast<size_t>(index)];
}

bool CMFCPropertyGridProperty::AddOption(const QString& option, bool insertUnique)
{
    if (insertUnique && m_Options.contains(option))
        return false;
    m_Options.append(option);
    return true;
}

void CMFCPropertyGridProperty::SetOwnerList(CMFCPropertyGridCtrl* owner)
{
    m_Owner = owner;
    for (CMFCPropertyGridProperty* item : m_SubItems)
        item->SetOwnerList(owner);
}

QString CMFCPropertyGridProperty::FormatProperty() const
{
    if (m_IsGroup)
        return {};
    const int t = m_Value.typeId();
    if (t == QMetaType::Bool)
        return m_Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (IsFloatType(t))
        return QString::asprintf("%f", m_Value.toDouble());
    if (IsIntegerType(t))
        return m_Value.toString();
    return m_Value.toString();
}

bool CMFCPropertyGridProperty::TextToVar(const QString& text)
{
    if (m_IsGroup)
        return false;
    const int t = m_Value.typeId();
    QVariant v;
    if (t == QMetaType::Bool)
        v = QVariant(text == QStringLiteral("True"));
    else if (IsFloatType(t))
        v = QVariant(ReadLeadingDouble(text));
    else if (IsIntegerType(t))
        v = QVariant(static_cast<int>(ReadLeadingInt(text)));
    else if (t == QMetaType::QString || !m_Value.isValid())
        v = QVariant(text);
    else
        return false;
    SetValue(v);
    return true;
}

double CMFCPropertyGridProperty::ReadLeadingDouble(const QString& text)
{
    // As "%lf" reads: the longest number at the start after blanks, in the C
    // locale; too large gives infinity, too small (an underflow) 0 or the
    // nearest tiny value, nothing readable 0.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray s = text.toLatin1();
    const char* begin = s.constData() + SkipBlanks(s);
    char* end = nullptr;
    const double value = strtod_l(begin, &end, c);
    return end == begin ? 0.0 : value;
}

int32_t CMFCPropertyGridProperty::ReadLeadingInt(const QString& text)
{
    const QByteArray s = text.toLatin1();
    qsizetype i = SkipBlanks(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int64_t value = 0;
    bool any = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        any = true;
        value = std::min<int64_t>(value * 10 + (s[i] - '0'), int64_t(1) << 40);
    }
    if (!any)
        return 0;
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
