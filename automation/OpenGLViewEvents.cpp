#include "automation/OpenGLViewEvents.h"

STDMETHODIMP COpenGLViewEvents::OnEvent(LONG, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT)
{
    return S_OK;
}
