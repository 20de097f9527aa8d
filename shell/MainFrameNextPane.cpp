// F6 and Shift+F6 (next and previous pane): the keyboard focus goes round the
// panes of the active document window's splitter, then the frame's docking
// panes that can be seen, and back to the first pane; Shift+F6 goes the other
// way. A docking pane behind another one's tab, on a side bar or hidden is
// passed over.

#include "shell/MainFrame.h"

#include "platform/splitter/SplitterWnd.h"
#include "shell/ChildFrame.h"

#include <QApplication>
#include <QDockWidget>

namespace {

bool Seen(const QWidget* w)
{
    return w && w->isVisible() && !w->visibleRegion().isEmpty();
}

// Where the focus goes in a place: the place itself when it takes the focus
// (a view), else its largest control that takes it from the keyboard (the
// grid, the list or the editor of a pane rather than a tool button).
QWidget* FocusTarget(QWidget* place)
{
    if (place->focusPolicy() != Qt::NoFocus && place->isEnabled())
        return place;
    QWidget* best = nullptr;
    int bestArea = -1;
    for (QWidget* w : place->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !Seen(w))
            continue;
        const int area = w->width() * w->height();
        if (area > bestArea) {
            best = w;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

QList<QWidget*> CMainFrame::PaneCycle() const
{
    QList<QWidget*> places;
    if (auto* child = qobject_cast<CChildFrame*>(ActiveDocumentWindow()); child && child->Splitter()) {
        const CSplitterWnd* splitter = child->Splitter();
        for (int row = 0; row < splitter->GetRowCount(); ++row)
            for (int col = 0; col < splitter->GetColumnCount(); ++col)
                if (QWidget* pane = splitter->GetPane(row, col); Seen(pane))
                    places.append(pane);
    }
    for (QDockWidget* dock : m_Docks)
        if (Seen(dock) && Seen(dock->widget()))
            places.append(dock->widget());
    return places;
}

void CMainFrame::MoveToNextPane(bool previous)
{
    const QList<QWidget*> places = PaneCycle();
    const int count = int(places.size());
    if (count == 0)
        return;
    const QWidget* focus = QApplication::focusWidget();
    int current = -1;
    for (int i = 0; i < count && current < 0; ++i)
        if (focus && (focus == places[i] || places[i]->isAncestorOf(focus)))
            current = i;
    const int step = previous ? count - 1 : 1;
    int next = current < 0 ? (previous ? count - 1 : 0) : (current + step) % count;
    for (int tried = 0; tried < count; ++tried, next = (next + step) % count) {
        if (QWidget* target = FocusTarget(places[next])) {
            target->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}
