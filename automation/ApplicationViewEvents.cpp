/*
 * Bodies of the host's own IApplicationViewEvents object: each handler ignores its arguments and
 * returns S_OK, so a call on it changes no state.
 */
#include "automation/ApplicationViewEvents.h"

STDMETHODIMP CApplicationViewEvents::OnDrawSimulation()
{
    return S_OK;
}

STDMETHODIMP CApplicationViewEvents::OnInitializeSimulation(LONG, LONG, BSTR)
{
    return S_OK;
}

STDMETHODIMP CApplicationViewEvents::OnDrawPredefinedScene(BSTR)
{
    return S_OK;
}

STDMETHODIMP CApplicationViewEvents::OnOwnerDrawSimulation()
{
    return S_OK;
}

STDMETHODIMP CApplicationViewEvents::OnOwnerDrawCreate()
{
    return S_OK;
}

// The message ID and both VARIANTs are left unread, and nothing is passed on to any window.
STDMETHODIMP CApplicationViewEvents::ViewWndProc(LONG, VARIANT, VARIANT)
{
    return S_OK;
}

STDMETHODIMP CApplicationViewEvents::OnActivateView(LONG, BSTR, BSTR)
{
    return S_OK;
}
