#include "automation/OpenGLView.h"

#include "automation/GLCall.h"

#include <cstring>

QByteArray COpenGLView::GLStringBytes(ULONG name)
{
    const auto* text = reinterpret_cast<const char*>(::glGetString(name));
    return text ? QByteArray(text) : QByteArray();
}

STDMETHODIMP COpenGLView::glClearAccum(FLOAT, FLOAT, FLOAT, FLOAT)
{
    return E_NOTIMPL;
}

STDMETHODIMP COpenGLView::glGetString(ULONG name, BYTE* pResult)
{
    if (!tvauto::GLCallAllowed())
        return S_OK;
    const QByteArray text = GLStringBytes(name);
    if (pResult && !text.isEmpty())
        std::memcpy(pResult, text.constData(), static_cast<size_t>(text.size()));
    return S_OK;
}
