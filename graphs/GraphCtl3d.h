#pragma once
// The window wrapper through which the output pane hosts the 3-D graph
// control (class id {7D7E6BCD-0089-4DB9-B4E4-8FE903732413}).

#include "graphs/GraphCtrlHost.h"

class CGraphCtl3d : public CGraphCtrlHost {
    Q_OBJECT
public:
    using CGraphCtrlHost::CGraphCtrlHost;
    // The class name is ignored: the window is the control's site.
    bool Create(const QString& className, const QString& windowName, bool visible, const QRect& rect,
                QWidget* parent, int id);
};
