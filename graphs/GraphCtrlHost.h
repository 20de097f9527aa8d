#pragma once
// Hosting of the graph controls in windows of the program. A graph control is
// a COM object made from the class object registered for its class id; the
// host window asks it, through IGraphControlWindow, to make its window as the
// host's child (the in-place activation of a control site), keeps its
// IDispatch, and drives it only by dispatch id.
//
// CGraphCtrlHost is the common base of the two wrappers CGraphCtrl2dx and
// CGraphCtl3d; the output pane and the chart object tell the wrappers apart
// by their run-time class name (the meta-object class name).

#include "platform/com/Com.h"

#include <QPointer>
#include <QWidget>

#include <vector>

// Implemented by every graph control: makes the control's window as a child
// of parent, filling it, and hands it back (owned by parent).
struct IGraphControlWindow : IUnknown {
    STDMETHOD(CreateControlWindow)(QWidget* parent, QWidget** window) = 0;
};
inline constexpr IID IID_IGraphControlWindow = GuidLiteral("032804DE-AB8E-41FC-93E8-04BC58B05EDD");
TV_COM_DECLARE_IID(IGraphControlWindow, IID_IGraphControlWindow)

class CGraphCtrlHost : public QWidget {
    Q_OBJECT
public:
    explicit CGraphCtrlHost(QWidget* parent = nullptr);
    ~CGraphCtrlHost() override;

    // Creates the control of clsid with the window name, shown when visible,
    // in rect of parent, with the child id. On failure the wrapper has no
    // window (HasWindow false): it stays out of parent and hidden.
    bool CreateControl(const CLSID& clsid, const QString& windowName, bool visible, const QRect& rect,
                       QWidget* parent, int id);

    bool HasWindow() const { return m_HasWindow; }
    int GetDlgCtrlID() const { return m_CtrlId; }
    // The control's dispatch interface (not add-ref'd), null without a window.
    IDispatch* GetDispatch() const { return m_HasWindow ? m_Dispatch.p : nullptr; }
    QWidget* GetControlWindow() const { return m_ControlWindow; }

    // Calls the control by dispatch id (the class library's InvokeHelper).
    // args are given in call order; a property put passes its one value.
    // E_FAIL when the wrapper has no window.
    HRESULT InvokeHelper(DISPID dispid, WORD flags, VARIANT* result, std::vector<CComVariant> args = {});

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void DestroyControl();

    CComPtr<IDispatch> m_Dispatch;
    QPointer<QWidget> m_ControlWindow;
    bool m_HasWindow = false;
    int m_CtrlId = 0;
};
