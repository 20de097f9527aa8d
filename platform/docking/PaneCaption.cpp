/*
 * Builds a pane's caption: a title label and two tool buttons over a background drawn in the
 * active colours while its pane has the focus. The pin and close glyphs are painted at run time in
 * the caption's current ink, so UpdateLook redraws them on focus, palette and show changes. A drag
 * runs from a press (armed), to a move past the start distance (BeginDrag, keyboard grab), to
 * further moves (DragTo), and ends on release (EndDrag) or Escape (CancelDrag); StopDrag resets
 * the state on each of these paths. Button clicks are only re-emitted as pinClicked and
 * closeClicked.
 */
#include "platform/docking/PaneCaption.h"

#include "platform/docking/DockingManager.h"

#include <QApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

// Every glyph gets a fresh 16 by 16 transparent canvas, matching the buttons' icon size.
QPixmap GlyphCanvas()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon PaneGlyphPin(bool pinned, const QColor& colour)
{
    QPixmap pixmap = GlyphCanvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (!pinned) {
        // On its side, the point to the left.
        p.translate(16, 0);
        p.rotate(90);
    }
    p.setPen(QPen(colour, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5.5, 1.5, 5, 7));     // the head
    p.drawLine(QPointF(8, 2), QPointF(8, 8)); // its fold
    p.drawLine(QPointF(3, 8.5), QPointF(13, 8.5)); // the collar
    p.drawLine(QPointF(8, 8.5), QPointF(8, 14.5)); // the point
    p.end();
    return QIcon(pixmap);
}

// Two diagonals cross the central 8 by 8 square, from (4, 4) to (12, 12) and from (12, 4) to (4,
// 12).
QIcon PaneGlyphClose(const QColor& colour)
{
    QPixmap pixmap = GlyphCanvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.6));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    p.end();
    return QIcon(pixmap);
}

CPaneCaption::CPaneCaption(QDockWidget* dock, CDockingManager* manager, Mode mode, QWidget* parent)
    : QWidget(parent), m_pManager(manager), m_Mode(mode)
{
    setObjectName(mode == Mode::Docked ? QStringLiteral("PaneCaption") : QStringLiteral("FlyoutCaption"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(1);
    m_pTitle = new QLabel(this);
    m_pTitle->setObjectName(QStringLiteral("CaptionTitle"));
    // Presses on the title fall through to the caption's own mouse handlers, so the caption can be
    // dragged by its text.
    m_pTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_pTitle, 1);
    auto makeButton = [this, layout](const QString& name, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setAutoRaise(true);
        // Clicking a button then doesn't take the focus out of the pane, which would change the
        // caption's look.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tip);
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(20, 20);
        layout->addWidget(button);
        return button;
    };
    m_pPin = makeButton(QStringLiteral("PinButton"), QStringLiteral("Auto Hide"));
    m_pClose = makeButton(QStringLiteral("CloseButton"), QStringLiteral("Close"));
    connect(m_pPin, &QToolButton::clicked, this, &CPaneCaption::pinClicked);
    connect(m_pClose, &QToolButton::clicked, this, &CPaneCaption::closeClicked);
    connect(qApp, &QApplication::focusChanged, this, [this] {
        // Only the look changes, and only a caption on screen needs it.
        if (!isVisible() || !m_pManager)
            return;
        UpdateLook();
        update();
    });
    // Called last because UpdateButtons needs both buttons and the title to exist.
    SetDock(dock);
}

void CPaneCaption::SetDock(QDockWidget* dock)
{
    // Dropping the previous title connection first stops a reused caption, such as the slid-out
    // one, from following an earlier pane's title.
    disconnect(m_TitleConnection);
    m_pDock = dock;
    if (dock) {
        m_TitleConnection = connect(dock, &QWidget::windowTitleChanged, this, [this](const QString& title) {
            m_pTitle->setText(title);
        });
        m_pTitle->setText(dock->windowTitle());
        // Only a docked caption's pin depends on floating. UniqueConnection keeps repeated SetDock
        // calls for the same dock from connecting twice.
        if (m_Mode == Mode::Docked)
            connect(dock, &QDockWidget::topLevelChanged, this, &CPaneCaption::UpdateButtons, Qt::UniqueConnection);
    } else {
        m_pTitle->clear();
    }
    UpdateButtons();
}

QString CPaneCaption::Title() const
{
    return m_pTitle->text();
}

void CPaneCaption::UpdateLook()
{
    // The HighlightedText ink contrasts with the Highlight fill that paintEvent uses while the
    // caption is active. The label takes the ink through its own palette, and both glyphs are
    // redrawn in it.
    const QColor ink = palette().color(IsActive() ? QPalette::HighlightedText : QPalette::WindowText);
    QPalette pal = m_pTitle->palette();
    pal.setColor(QPalette::WindowText, ink);
    m_pTitle->setPalette(pal);
    m_pPin->setIcon(PaneGlyphPin(m_Mode == Mode::Docked, ink));
    m_pClose->setIcon(PaneGlyphClose(ink));
}

void CPaneCaption::UpdateButtons()
{
    UpdateLook();
    m_pPin->setToolTip(m_Mode == Mode::Docked ? QStringLiteral("Auto Hide") : QStringLiteral("Dock"));
    const bool floating = m_pDock && m_pDock->isFloating();
    // A slid-out caption always shows its pin. A docked one shows it only for a non-floating pane
    // whose current dock area is among the manager's auto-hide sides: with Left and Right enabled,
    // a pane docked at the bottom gets no pin.
    m_pPin->setVisible(m_Mode == Mode::SlidOut ||
                       (!floating && m_pManager && m_pDock && m_pManager->Frame() &&
                        (m_pManager->AutoHideSides() & m_pManager->Frame()->dockWidgetArea(m_pDock))));
    // With no dock, the close button keeps its current visibility.
    if (m_pDock)
        m_pClose->setVisible(m_Mode == Mode::SlidOut || (m_pDock->features() & QDockWidget::DockWidgetClosable));
}

bool CPaneCaption::IsActive() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // The slid-out caption sits inside its flyout, so focus anywhere under its parent counts as
    // active.
    if (m_Mode == Mode::SlidOut)
        return parentWidget() && parentWidget()->isAncestorOf(focus);
    return m_pDock && (m_pDock == focus || m_pDock->isAncestorOf(focus));
}

QSize CPaneCaption::sizeHint() const
{
    // The height is at least 24 (a font 20 high gives 28). The extra 60 of width leaves room for
    // the margins and the two 20 pixel buttons.
    const int h = std::max(24, fontMetrics().height() + 8);
    return QSize(fontMetrics().horizontalAdvance(m_pTitle->text()) + 60, h);
}

QSize CPaneCaption::minimumSizeHint() const
{
    return QSize(60, sizeHint().height());
}

void CPaneCaption::changeEvent(QEvent* event)
{
    // The title and glyphs carry a colour of their own: a new look gives
    // them the new palette's, whether the caption is on screen or not.
    if (event->type() == QEvent::PaletteChange && m_pClose)
        UpdateLook();
    QWidget::changeEvent(event);
}

void CPaneCaption::showEvent(QShowEvent* event)
{
    // Focus may have moved while the caption was hidden.
    UpdateLook();
    QWidget::showEvent(event);
}

void CPaneCaption::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool active = IsActive();
    const QColor fill = active ? palette().color(QPalette::Highlight) : palette().color(QPalette::Window).darker(110);
    p.fillRect(rect(), fill);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().bottomLeft(), rect().bottomRight());
}

void CPaneCaption::mousePressEvent(QMouseEvent* event)
{
    // Ignored presses go on to the parent widget. Floating is checked nowhere here, so any
    // docked-mode caption with a dock can arm. A press only arms; the drag begins in
    // mouseMoveEvent.
    if (event->button() != Qt::LeftButton || m_Mode != Mode::Docked || !m_pDock) {
        event->ignore();
        return;
    }
    m_PressPos = event->position().toPoint();
    m_bArmed = true;
    // A click on the caption activates the pane, as on a window's caption.
    if (QWidget* content = m_pDock->widget(); content && !content->isAncestorOf(QApplication::focusWidget()))
        content->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void CPaneCaption::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bArmed || !(event->buttons() & Qt::LeftButton) || !m_pDock) {
        event->ignore();
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    if (!m_bDragging) {
        // The start distance is measured in the caption's coordinates, from the press point.
        if ((event->position().toPoint() - m_PressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_bDragging = true;
        // The keyboard grab lets keyPressEvent see Escape for the whole drag.
        grabKeyboard();
        if (m_pManager)
            m_pManager->BeginDrag(m_pDock, global, mapTo(m_pDock, m_PressPos));
    }
    if (m_pManager)
        m_pManager->DragTo(global);
    event->accept();
}

void CPaneCaption::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Read before StopDrag clears it. A release with no drag (a plain click) only disarms.
    const bool dragging = m_bDragging;
    StopDrag();
    if (dragging && m_pManager)
        m_pManager->EndDrag(event->globalPosition().toPoint());
    event->accept();
}

void CPaneCaption::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_Mode != Mode::Docked || !m_pDock ||
        !(m_pDock->features() & QDockWidget::DockWidgetFloatable)) {
        event->ignore();
        return;
    }
    // The double click's first press armed the caption; disarming here keeps a following move from
    // starting a drag.
    StopDrag();
    m_pDock->setFloating(!m_pDock->isFloating());
    event->accept();
}

void CPaneCaption::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels only during a drag; any other key takes the default path.
    if (m_bDragging && event->key() == Qt::Key_Escape) {
        StopDrag();
        if (m_pManager)
            m_pManager->CancelDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CPaneCaption::StopDrag()
{
    // The keyboard is released only when a drag had grabbed it.
    if (m_bDragging)
        releaseKeyboard();
    m_bDragging = false;
    m_bArmed = false;
}
