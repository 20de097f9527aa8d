#pragma once
// CAutoHideBar: the side bar at one edge of the frame that holds the tabs of
// the auto-hidden panes there, group by group (the panes that were tabbed
// together stay together). It is shown only while it holds a tab.
// CAutoHideTab is one pane's tab: it reports the pointer coming and going
// and clicks; its text runs along the bar.

#include <QAbstractButton>
#include <QDockWidget>
#include <QList>
#include <QPointer>
#include <QToolBar>

class QDockWidget;

class CAutoHideTab : public QAbstractButton {
    Q_OBJECT
public:
    CAutoHideTab(QDockWidget* dock, Qt::DockWidgetArea side, QWidget* parent = nullptr);
    QDockWidget* Dock() const { return m_pDock; }
    QSize sizeHint() const override;

signals:
    void hovered(bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool Vertical() const;
    QPointer<QDockWidget> m_pDock;
    Qt::DockWidgetArea m_Side;
};

class CAutoHideBar : public QToolBar {
    Q_OBJECT
public:
    CAutoHideBar(Qt::DockWidgetArea side, QWidget* parent = nullptr);
    Qt::DockWidgetArea Side() const { return m_Side; }

    void Clear();
    void AddGroup(const QList<QDockWidget*>& panes);
    QList<CAutoHideTab*> Tabs() const { return m_Tabs; }
    CAutoHideTab* Tab(QDockWidget* dock) const;

signals:
    void tabClicked(QDockWidget* dock);
    void tabHovered(QDockWidget* dock, bool inside);

private:
    Qt::DockWidgetArea m_Side;
    QList<CAutoHideTab*> m_Tabs;
};
