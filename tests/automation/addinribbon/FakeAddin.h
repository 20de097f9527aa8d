#pragma once
// An add-in object for the command and state tests: its dispatch interface
// knows the method names it is given and records every call; its control
// states come from a table, and its state query can fail or throw. Reference
// counts are kept but the object is owned by the test.

#include "resources/typelib/Tarvelin.h"

#include <QHash>
#include <QStringList>

#include <stdexcept>

namespace tvtest {

class FakeAddin : public IAddin, public IRibbonToolbarEvents {
public:
    enum class StatusMode { Answer, Fail, Throw, NoInterface };

    QStringList methods;               // names GetIDsOfNames knows, DISPID = index + 1
    QString failingMethod;             // Invoke of it fails with an exception record
    QStringList calls;                 // methods run, in order
    QHash<QString, LONG> states;       // GetControlStatus answers by CtrlID
    StatusMode statusMode = StatusMode::Answer;
    QStringList statusAsked;
    bool recordStatusAsked = true;
    bool hasDispatch = true;
    ULONG refs = 1;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IAddin || (riid == IID_IDispatch && hasDispatch))
            *ppv = static_cast<IAddin*>(this);
        else if (riid == IID_IRibbonToolbarEvents && statusMode != StatusMode::NoInterface)
            *ppv = static_cast<IRibbonToolbarEvents*>(this);
        if (!*ppv)
            return E_NOINTERFACE;
        ++refs;
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }

    STDMETHOD(GetTypeInfoCount)(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override
    {
        if (count != 1 || lcid != 0x800)
            return E_INVALIDARG;
        const int index = int(methods.indexOf(QStringFromBstr(names[0])));
        if (index < 0)
            return DISP_E_UNKNOWNNAME;
        ids[0] = index + 1;
        return S_OK;
    }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT*) override
    {
        if (id < 1 || id > methods.size() || lcid != 0x800 || flags != 3 || !params || params->cArgs != 0)
            return DISP_E_MEMBERNOTFOUND;
        const QString name = methods[id - 1];
        if (name == failingMethod) {
            if (exception) {
                exception->bstrSource = BstrFromQString(QStringLiteral("fake"));
                exception->bstrDescription = BstrFromQString(QStringLiteral("broken on purpose"));
            }
            return DISP_E_EXCEPTION;
        }
        calls << name;
        if (result) {
            result->vt = VT_BSTR; // a result the host must free
            result->bstrVal = BstrFromQString(name);
        }
        return S_OK;
    }

    STDMETHOD(Initialize)(LONG, IMainApplication*, VARIANT) override { return S_OK; }
    STDMETHOD(Uninitialize)(LONG) override { return S_OK; }
    STDMETHOD(About)() override { return S_OK; }

    STDMETHOD(OnBeforeAddinControlsLoad)() override { return S_OK; }
    STDMETHOD(OnAfterAddinControlsLoad)() override { return S_OK; }
    STDMETHOD(GetControlStatus)(BSTR ctrlId, LONG* status) override
    {
        const QString id = QStringFromBstr(ctrlId);
        if (recordStatusAsked)
            statusAsked << id;
        if (statusMode == StatusMode::Throw)
            throw std::runtime_error("status");
        if (statusMode == StatusMode::Fail || !states.contains(id))
            return E_FAIL;
        *status = states.value(id);
        return S_OK;
    }
    STDMETHOD(RibbonWndProc)(LONG, VARIANT, VARIANT) override { return S_OK; }
};

} // namespace tvtest
