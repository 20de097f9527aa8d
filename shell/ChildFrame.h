#pragma once
// CChildFrame: the document window of an experiment document in the main
// frame's tabbed area; it holds the simulation view.

#include "platform/docviewgui/MDIChildWnd.h"

class CChildFrame : public CMDIChildWnd {
    Q_OBJECT
public:
    CChildFrame(CDocManager& manager, CDocument* pDocument, QWidget* parent = nullptr);
    ~CChildFrame() override;
};
