#include "automation/PropertyWindowEvents.h"

STDMETHODIMP CPropertyWindowEvents::OnPropertyChanged(BSTR, BSTR, BSTR)
{
    return S_OK;
}
