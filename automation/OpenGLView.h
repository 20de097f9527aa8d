#pragma once
// COpenGLView (coclass OpenGLView): the whole OpenGL 1.1 function set for
// add-ins, scripts and outside programs. Each member calls the OpenGL
// function of its name with its arguments on the context current on the
// calling thread (the active view's while it draws, or between the view
// object's BeginGraphicsCommands and EndGraphicsCommands) and returns S_OK
// whatever OpenGL did; a function's returned value goes through the last
// parameter. glClearAccum alone answers E_NOTIMPL and calls nothing, and
// glGetString copies the text's bytes without a terminating zero.
//
// The members are generated from IOpenGLView by tools/glforward; the ones
// that differ are written in OpenGLView.cpp.

#include "platform/com/ComObject.h"
#include "resources/typelib/DispatchImpl.h"

#include <QByteArray>

class COpenGLView : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<COpenGLView, &CLSID_OpenGLView>,
                    public IDispatchImpl<IOpenGLView> {
public:
    BEGIN_COM_MAP(COpenGLView)
    COM_INTERFACE_ENTRY(IOpenGLView)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // The text OpenGL gives for name on the current context, as its bytes
    // (empty without a context or for a name OpenGL does not know).
    static QByteArray GLStringBytes(ULONG name);

#include "automation/OpenGLViewMembers.h"
};
