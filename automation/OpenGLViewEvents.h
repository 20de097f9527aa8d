#pragma once
// COpenGLViewEvents: the host's own object of IOpenGLViewEvents (coclass OpenGLViewEvents). The
// host raises events on the add-ins' own implementations of the interface; this object is
// registered for completeness, and every member returns S_OK and does nothing.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

class COpenGLViewEvents : public CComObjectRootEx<CComSingleThreadModel>,
                          public CComCoClass<COpenGLViewEvents, &CLSID_OpenGLViewEvents>,
                          public IDispatchImpl<IOpenGLViewEvents> {
public:
    BEGIN_COM_MAP(COpenGLViewEvents)
    COM_INTERFACE_ENTRY(IOpenGLViewEvents)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(OnEvent)
    (LONG EventType, VARIANT Param1, VARIANT Param2, VARIANT Param3, VARIANT Param4, VARIANT Param5, VARIANT Param6,
        VARIANT Param7) override;
};
