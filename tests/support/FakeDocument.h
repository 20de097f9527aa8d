#pragma once
// CFakeDocument: an IApplicationDocument on the generated dispatch tables
// that records what the dispatch layer hands it. Not reference counted (it
// lives on the caller's stack). "refuse" as OpenDocument's path leaves an
// error object, as the 3-D graph control does; any other path fails plainly;
// CloseActiveDocument throws.

#include "resources/typelib/DispatchImpl.h"

#include "platform/com/Com.h"

#include <QStringList>

#include <stdexcept>
#include <vector>

class CFakeDocument final : public IDispatchImpl<IApplicationDocument> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IApplicationDocument) {
            *ppv = static_cast<IApplicationDocument*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP SetAddinSettingsAsString(BSTR PluginName, BSTR Key, BSTR Value) override
    {
        calls.push_back(QStringList{QStringLiteral("Set"), QStringFromBstr(PluginName), QStringFromBstr(Key),
                                    QStringFromBstr(Value)});
        return S_OK;
    }
    STDMETHODIMP GetAddinSettingsAsString(BSTR, BSTR, BSTR* Value) override
    {
        SysFreeString(*Value);
        *Value = BstrFromQString(QStringLiteral("stored"));
        return S_OK;
    }
    STDMETHODIMP OpenDocument(BSTR FilePath) override
    {
        if (QStringFromBstr(FilePath) == u"refuse")
            return AtlReportError(QStringLiteral("Tarvelin.GraphCtl.1"), QStringLiteral("Well I never ...!"));
        return E_FAIL;
    }
    STDMETHODIMP CloseActiveDocument() override { throw std::runtime_error("boom"); }
    STDMETHODIMP LaunchNewDocument() override { return S_OK; }
    STDMETHODIMP get_LogToCSVFileStatus(LONG* pVal) override { return Get(log, pVal); }
    STDMETHODIMP put_LogToCSVFileStatus(LONG newVal) override
    {
        log = newVal;
        return S_OK;
    }
    STDMETHODIMP get_DisplayRealTimeGraphStatus(LONG* pVal) override { return Get(0, pVal); }
    STDMETHODIMP put_DisplayRealTimeGraphStatus(LONG) override { return S_OK; }
    STDMETHODIMP get_RecordSimulationAsVideoStatus(LONG* pVal) override { return Get(0, pVal); }
    STDMETHODIMP put_RecordSimulationAsVideoStatus(LONG) override { return S_OK; }
    STDMETHODIMP get_DisplayExpParamStatus(LONG* pVal) override { return Get(0, pVal); }
    STDMETHODIMP put_DisplayExpParamStatus(LONG) override { return S_OK; }
    STDMETHODIMP get_VisualizationMode(LONG* pVal) override { return Get(0, pVal); }
    STDMETHODIMP put_VisualizationMode(LONG) override { return S_OK; }
    STDMETHODIMP get_VisualizationMode3D(LONG* pVal) override { return Get(0, pVal); }
    STDMETHODIMP put_VisualizationMode3D(LONG) override { return S_OK; }
    STDMETHODIMP get_EnableVisualizationMode(LONG* pVal) override { return Get(0, pVal); }
    STDMETHODIMP put_EnableVisualizationMode(LONG) override { return S_OK; }
    STDMETHODIMP get_ShowGraphInMainWindow(LONG* pVal) override { return Get(shown, pVal); }
    STDMETHODIMP put_ShowGraphInMainWindow(LONG newVal) override
    {
        shown = newVal;
        return S_OK;
    }

    std::vector<QStringList> calls;
    LONG log = 0;
    LONG shown = -1;

private:
    static HRESULT Get(LONG value, LONG* pVal)
    {
        *pVal = value;
        return S_OK;
    }
};
