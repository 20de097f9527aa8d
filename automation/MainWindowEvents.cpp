#include "automation/MainWindowEvents.h"

STDMETHODIMP CMainWindowEvents::MianWndProc(LONG, VARIANT, VARIANT)
{
    return S_OK;
}
