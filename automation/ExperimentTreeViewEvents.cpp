/*
 * Bodies of the host's own IExperimentTreeViewEvents object: the three tree-node handlers ignore
 * their arguments and answer S_OK.
 */
#include "automation/ExperimentTreeViewEvents.h"

STDMETHODIMP CExperimentTreeViewEvents::OnTreeNodeSelect(LONG, BSTR, BSTR, BSTR)
{
    return S_OK;
}

STDMETHODIMP CExperimentTreeViewEvents::OnTreeNodeDblClick(LONG, BSTR, BSTR, BSTR)
{
    return S_OK;
}

STDMETHODIMP CExperimentTreeViewEvents::OnReloadExperiment(LONG, BSTR, BSTR, BSTR)
{
    return S_OK;
}
