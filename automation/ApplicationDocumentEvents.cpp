/*
 * Gives each of the five document events an empty body that ignores its name or path argument and
 * answers S_OK.
 */
#include "automation/ApplicationDocumentEvents.h"

STDMETHODIMP CApplicationDocumentEvents::OnNewDocument(BSTR)
{
    return S_OK;
}

STDMETHODIMP CApplicationDocumentEvents::OnDocumentOpened(BSTR)
{
    return S_OK;
}

STDMETHODIMP CApplicationDocumentEvents::OnCloseDocument(BSTR)
{
    return S_OK;
}

STDMETHODIMP CApplicationDocumentEvents::OnBeforeSaveDocument(BSTR)
{
    return S_OK;
}

STDMETHODIMP CApplicationDocumentEvents::OnAfterSaveDocument(BSTR)
{
    return S_OK;
}
