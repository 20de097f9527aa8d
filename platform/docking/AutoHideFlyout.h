#pragma once
// CAutoHideFlyout: the panel in which an auto-hidden pane slides out over the
// document area from its side bar. It shows the pane's caption (its pin docks
// the pane again) above the pane's contents and can be made wider (or, at the
// top and bottom, higher) by dragging its inner edge. The contents of the
// other auto-hidden panes wait in it, hidden.

#include <QDockWidget>
#include <QFrame>
#include <QPointer>

class CDockingManager;
class CPaneCaption;
class QDockWidget;
class QPropertyAnimation;
class QVBoxLayout;

class CAutoHideFlyout : public QFrame {
    Q_OBJECT
public:
    static constexpr int kGrip = 5;

    CAutoHideFlyout(CDockingManager* manager, QWidget* frame);

    // Keeps an auto-hidden pane's contents, hidden.
    void Park(QWidget* content);
    // Shows this pane's contents and caption.
    void SetPane(QDockWidget* dock, QWidget* content, Qt::DockWidgetArea side);
    QDockWidget* Dock() const { return m_pDock; }
    QWidget* Content() const { return m_pContent; }
    CPaneCaption* Caption() const { return m_pCaption; }
    Qt::DockWidgetArea Side() const { return m_Side; }

    // Slides between two rectangles; hides at the end when asked.
    void Animate(const QRect& from, const QRect& to, bool hideAtEnd);
    bool IsSliding() const;
    // Where the flyout ends when the slide runs its course.
    QRect TargetGeometry() const { return m_Target; }

signals:
    void hovered(bool inside);
    // The user dragged the inner edge to this size.
    void resizedByUser(const QSize& size);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool OnGrip(const QPoint& pos) const;

    CPaneCaption* m_pCaption = nullptr;
    QVBoxLayout* m_pLayout = nullptr;
    QPointer<QDockWidget> m_pDock;
    QPointer<QWidget> m_pContent;
    Qt::DockWidgetArea m_Side = Qt::LeftDockWidgetArea;
    QPropertyAnimation* m_pAnimation = nullptr;
    QRect m_Target;
    bool m_bHideAtEnd = false;
    bool m_bResizing = false;
    QPoint m_PressGlobal;
    QRect m_PressGeometry;
};
