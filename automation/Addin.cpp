#include "automation/Addin.h"

STDMETHODIMP CAddin::Initialize(LONG, IMainApplication*, VARIANT)
{
    return S_OK;
}

STDMETHODIMP CAddin::Uninitialize(LONG)
{
    return S_OK;
}

STDMETHODIMP CAddin::About()
{
    return S_OK;
}
