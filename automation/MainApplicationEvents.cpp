#include "automation/MainApplicationEvents.h"

STDMETHODIMP CMainApplicationEvents::OnApplicationLaunched()
{
    return S_OK;
}

STDMETHODIMP CMainApplicationEvents::OnApplicationClose()
{
    return S_OK;
}
