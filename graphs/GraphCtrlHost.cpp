#include "graphs/GraphCtrlHost.h"

#include <QResizeEvent>

CGraphCtrlHost::CGraphCtrlHost(QWidget* parent) : QWidget(parent) {}

CGraphCtrlHost::~CGraphCtrlHost() { DestroyControl(); }

void CGraphCtrlHost::DestroyControl()
{
    // The window goes before the control object that drew it.
    delete m_ControlWindow.data();
    m_ControlWindow = nullptr;
    m_Dispatch.Release();
    m_HasWindow = false;
}

bool CGraphCtrlHost::CreateControl(const CLSID& clsid, const QString& windowName, bool visible, const QRect& rect,
                                   QWidget* parent, int id)
{
    DestroyControl();
    CComPtr<IUnknown> unknown;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))) ||
        !unknown)
        return false;
    CComPtr<IGraphControlWindow> site;
    CComPtr<IDispatch> dispatch;
    if (FAILED(unknown->QueryInterface(IID_IGraphControlWindow, reinterpret_cast<void**>(&site))) ||
        FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return false;

    setParent(parent);
    setWindowTitle(windowName);
    setAccessibleName(windowName);
    m_CtrlId = id;
    setGeometry(rect);
    QWidget* window = nullptr;
    if (FAILED(site->CreateControlWindow(this, &window)) || !window) {
        setParent(nullptr);
        hide();
        return false;
    }
    m_ControlWindow = window;
    m_ControlWindow->setGeometry(QRect(QPoint(0, 0), rect.size()));
    m_Dispatch = dispatch;
    m_HasWindow = true;
    setVisible(visible);
    return true;
}

HRESULT CGraphCtrlHost::InvokeHelper(DISPID dispid, WORD flags, VARIANT* result, std::vector<CComVariant> args)
{
    IDispatch* dispatch = GetDispatch();
    if (!dispatch)
        return E_FAIL;
    // DISPPARAMS take the arguments last to first.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    CComVariant ignored;
    UINT argErr = 0;
    return dispatch->Invoke(dispid, IID_NULL, 0, flags, &params, result ? result : &ignored, nullptr, &argErr);
}

void CGraphCtrlHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_ControlWindow)
        m_ControlWindow->setGeometry(QRect(QPoint(0, 0), event->size()));
}
