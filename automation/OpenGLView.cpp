#include "automation/OpenGLView.h"

#include "automation/GLCall.h"

#include <algorithm>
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
    size_t length = static_cast<size_t>(text.size());
    // From another process the buffer is the bus server's storage, as
    // large as the client's buffer (and at least kRemoteElements).
    if (tvcom::IsRemoteCall())
        length = std::min(length, tvcom::RemoteBufferElements(pResult));
    if (pResult && length > 0)
        std::memcpy(pResult, text.constData(), length);
    return S_OK;
}
