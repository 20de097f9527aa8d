#pragma once
// One standard (numeric) axis of a chart, in one of the four slots (0 left,
// 1 bottom, 2 right, 3 top): a label text, a current range and the un-zoom
// range that undoing pan and zoom returns to.

#include <QString>

class CChartCtrl;

class CChartAxis {
public:
    CChartAxis(CChartCtrl* parent, int position);

    bool IsHorizontal() const { return m_Position == 1 || m_Position == 3; }

    // Sets the current and the un-zoom range (no check of the order) and
    // redraws the chart.
    void SetMinMax(double minimum, double maximum);
    void GetMinMax(double& minimum, double& maximum) const;
    // The current range only (pan and zoom by mouse); no redraw.
    void SetZoomMinMax(double minimum, double maximum);
    // Back to the un-zoom range; no redraw.
    void UndoZoom();

    void SetLabelText(const QString& text) { m_Label = text; }
    QString GetLabelText() const { return m_Label; }

private:
    CChartCtrl* m_Parent;
    int m_Position;
    QString m_Label;
    double m_Min = 0.0, m_Max = 10.0;
    double m_UnzoomMin = 0.0, m_UnzoomMax = 10.0;
};
