#pragma once
// A grid item whose value is a colour: a 32-bit colour value with red in the
// low byte (COLORREF). Its editor offers an "Other..." button that opens the
// colour dialog and a "Default" button with the automatic colour.

#include "platform/propertygrid/MFCPropertyGridProperty.h"

#include <QColor>

class CMFCPropertyGridColorProperty : public CMFCPropertyGridProperty {
public:
    CMFCPropertyGridColorProperty(const QString& name, uint32_t color, void* palette = nullptr,
                                  const QString& description = {}, uint64_t data = 0);

    Kind GetKind() const override { return Kind::Colour; }
    uint32_t GetColor() const;
    void SetColor(uint32_t color);

    void EnableOtherButton(const QString& label, bool altColorDlg = true, bool colorDlgShowsPalette = true);
    void EnableAutomaticButton(const QString& label, uint32_t automaticColor, bool enable = true);
    QString OtherButtonLabel() const { return m_OtherLabel; }
    QString AutomaticButtonLabel() const { return m_AutomaticLabel; }
    uint32_t AutomaticColor() const { return m_AutomaticColor; }

    QString FormatProperty() const override;
    bool TextToVar(const QString& text) override;

    static QColor ToQColor(uint32_t colorRef);
    static uint32_t FromQColor(const QColor& color);

private:
    QString m_OtherLabel;
    QString m_AutomaticLabel;
    uint32_t m_AutomaticColor = 0;
};
