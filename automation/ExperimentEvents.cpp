/*
 * Bodies of the host's own IExperimentEvents object: all seven handlers drop their arguments and
 * return S_OK, changing nothing.
 */
#include "automation/ExperimentEvents.h"

STDMETHODIMP CExperimentEvents::OnStartSimulation(BSTR)
{
    return S_OK;
}

STDMETHODIMP CExperimentEvents::OnStopSimulation(BSTR)
{
    return S_OK;
}

STDMETHODIMP CExperimentEvents::OnStatusChange(LONG, BSTR, BSTR)
{
    return S_OK;
}

// OnError also reports success; the error code is never read.
STDMETHODIMP CExperimentEvents::OnError(LONG, BSTR, BSTR)
{
    return S_OK;
}

STDMETHODIMP CExperimentEvents::OnInitializeLogFileInfo(BSTR)
{
    return S_OK;
}

STDMETHODIMP CExperimentEvents::OnInitializeSimulationGraph(BSTR)
{
    return S_OK;
}

STDMETHODIMP CExperimentEvents::OnInitializeSimulationVideoRecording(BSTR)
{
    return S_OK;
}
