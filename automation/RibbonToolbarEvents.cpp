#include "automation/RibbonToolbarEvents.h"

STDMETHODIMP CRibbonToolbarEvents::OnBeforeAddinControlsLoad()
{
    return S_OK;
}

STDMETHODIMP CRibbonToolbarEvents::OnAfterAddinControlsLoad()
{
    return S_OK;
}

STDMETHODIMP CRibbonToolbarEvents::GetControlStatus(BSTR, LONG*)
{
    return S_OK;
}

STDMETHODIMP CRibbonToolbarEvents::RibbonWndProc(LONG, VARIANT, VARIANT)
{
    return S_OK;
}
