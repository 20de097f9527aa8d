/*
 * A property-grid entry holding a colour packed as 0x00BBGGRR, kept as a uint in the base
 * property's QVariant, shown as text and converted to and from QColor. Typing a value is turned
 * off: AllowEdit is cleared, and TextToVar refuses every text.
 */
#include "platform/propertygrid/MFCPropertyGridColorProperty.h"

CMFCPropertyGridColorProperty::CMFCPropertyGridColorProperty(const QString& name, uint32_t color, void* /*palette*/,
                                                             const QString& description, uint64_t data)
    : CMFCPropertyGridProperty(name, QVariant(static_cast<uint>(color)), description, data)
{
    AllowEdit(false);
}

uint32_t CMFCPropertyGridColorProperty::GetColor() const { return GetValue().toUInt(); }

void CMFCPropertyGridColorProperty::SetColor(uint32_t color) { SetValue(QVariant(static_cast<uint>(color))); }

// Only the label is kept; both flags are ignored.
void CMFCPropertyGridColorProperty::EnableOtherButton(const QString& label, bool, bool) { m_OtherLabel = label; }

void CMFCPropertyGridColorProperty::EnableAutomaticButton(const QString& label, uint32_t automaticColor, bool enable)
{
    // The automatic colour is stored even when the button is disabled; only the label is cleared
    // then.
    m_AutomaticLabel = enable ? label : QString();
    m_AutomaticColor = automaticColor;
}

QString CMFCPropertyGridColorProperty::FormatProperty() const
{
    const uint32_t c = GetColor();
    // Red is the low byte: 0x00FF8000 shows as RGB(0, 128, 255).
    return QString::asprintf("RGB(%u, %u, %u)", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool CMFCPropertyGridColorProperty::TextToVar(const QString&) { return false; }

QColor CMFCPropertyGridColorProperty::ToQColor(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

uint32_t CMFCPropertyGridColorProperty::FromQColor(const QColor& color)
{
    // This is the inverse of ToQColor; alpha is dropped, so a round trip keeps only the three
    // colour channels.
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}
