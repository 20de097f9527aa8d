#include "shell/ChildFrame.h"

CChildFrame::CChildFrame(CDocManager& manager, CDocument* pDocument, QWidget* parent)
    : CMDIChildWnd(manager, pDocument, parent)
{
    setObjectName(QStringLiteral("ChildFrame"));
}

CChildFrame::~CChildFrame() = default;
