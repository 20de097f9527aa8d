#pragma once
// CPaneCaption: the caption of a pane: its title, a pin button and a close
// button. On a docked pane the pin is upright and unpins the pane; on a
// slid-out auto-hidden pane it lies on its side and docks the pane again; a
// floating pane shows no pin. Dragging a docked or floating pane's caption
// hands the drag to the docking manager; a double click floats or docks it.
// The caption is drawn in the active colours while the focus is in its pane.

#include <QDockWidget>
#include <QPointer>
#include <QWidget>

class CDockingManager;
class QDockWidget;
class QLabel;
class QToolButton;

class CPaneCaption : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Docked, SlidOut };

    CPaneCaption(QDockWidget* dock, CDockingManager* manager, Mode mode, QWidget* parent = nullptr);

    QDockWidget* Dock() const { return m_pDock; }
    // Shows another pane's title (the slid-out caption serves every pane).
    void SetDock(QDockWidget* dock);
    QToolButton* PinButton() const { return m_pPin; }
    QToolButton* CloseButton() const { return m_pClose; }
    QString Title() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pinClicked();
    void closeClicked();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateButtons();
    void UpdateLook();
    bool IsActive() const;
    void StopDrag();

    QPointer<QDockWidget> m_pDock;
    QPointer<CDockingManager> m_pManager;
    Mode m_Mode;
    QLabel* m_pTitle = nullptr;
    QToolButton* m_pPin = nullptr;
    QToolButton* m_pClose = nullptr;
    QPoint m_PressPos;
    bool m_bArmed = false;
    bool m_bDragging = false;
    QMetaObject::Connection m_TitleConnection;
};

// The pin's picture: upright when pinned, on its side when not.
class QIcon;
QIcon PaneGlyphPin(bool pinned, const QColor& colour);
QIcon PaneGlyphClose(const QColor& colour);
