#pragma once
// The title of a chart: text lines drawn centred above the plot in the order
// added, and a visible flag.

#include <QStringList>

class CChartTitle {
public:
    void AddString(const QString& line) { m_Lines.append(line); }
    int GetStringCount() const { return static_cast<int>(m_Lines.size()); }
    QString GetString(int index) const { return index >= 0 && index < m_Lines.size() ? m_Lines[index] : QString(); }
    void RemoveAll() { m_Lines.clear(); }
    QStringList Lines() const { return m_Lines; }
    void SetVisible(bool visible) { m_Visible = visible; }
    bool IsVisible() const { return m_Visible; }

private:
    QStringList m_Lines;
    bool m_Visible = true;
};
