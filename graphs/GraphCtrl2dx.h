#pragma once
// The window wrapper through which the output pane hosts the 2-D graph
// control (class id {40C1D140-3B42-46EF-848D-B1BA009692EF}).

#include "graphs/GraphCtrlHost.h"

class CGraphCtrl2dx : public CGraphCtrlHost {
    Q_OBJECT
public:
    using CGraphCtrlHost::CGraphCtrlHost;
    // The class name is ignored: the window is the control's site.
    bool Create(const QString& className, const QString& windowName, bool visible, const QRect& rect,
                QWidget* parent, int id);
};
