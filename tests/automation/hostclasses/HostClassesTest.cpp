// The host classes whose members do nothing: created through their class
// objects, their interfaces, every member through Invoke, the memberless
// ApplicationSettings, and MainApplication's refusal of an unknown add-in.

#include "automation/Addin.h"
#include "automation/ApplicationDocumentEvents.h"
#include "automation/ApplicationSettings.h"
#include "automation/ApplicationViewEvents.h"
#include "automation/ExperimentEvents.h"
#include "automation/ExperimentTreeViewEvents.h"
#include "automation/FileSettingsTreeViewEvents.h"
#include "automation/MainApplication.h"
#include "automation/MainApplicationEvents.h"
#include "automation/MainWindowEvents.h"
#include "automation/OpenGLViewEvents.h"
#include "automation/PropertyWindowEvents.h"
#include "automation/RibbonToolbarEvents.h"

#include "platform/com/Com.h"
#include "resources/typelib/ClassTable.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tvtypelib;

namespace {

struct HostClass {
    const char* name;
    HRESULT (*getClassObject)(REFIID, void**);
    const IID& iid;
    const CLSID& clsid;
    ComCreatorFunc create;
};
#define HOST_CLASS(X) {#X, &C##X::GetClassObject, IID_I##X, CLSID_##X, &C##X::CreateInstance}

const HostClass kHostClasses[] = {
    HOST_CLASS(Addin),
    HOST_CLASS(ApplicationSettings),
    HOST_CLASS(MainApplication),
    HOST_CLASS(MainApplicationEvents),
    HOST_CLASS(MainWindowEvents),
    HOST_CLASS(ApplicationViewEvents),
    HOST_CLASS(ApplicationDocumentEvents),
    HOST_CLASS(ExperimentEvents),
    HOST_CLASS(RibbonToolbarEvents),
    HOST_CLASS(PropertyWindowEvents),
    HOST_CLASS(ExperimentTreeViewEvents),
    HOST_CLASS(FileSettingsTreeViewEvents),
    HOST_CLASS(OpenGLViewEvents),
};

CComPtr<IDispatch> Create(const HostClass& c)
{
    CComPtr<IClassFactory> factory;
    EXPECT_EQ(c.getClassObject(IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    CComPtr<IDispatch> object;
    if (factory) {
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
    }
    return object;
}

// Storage that by-reference arguments point into.
struct Outs {
    LONG l = 0;
    BSTR s = nullptr;
    VARIANT v{};
    ~Outs()
    {
        SysFreeString(s);
        VariantClear(&v);
    }
};

// An argument of the parameter's type; `odd` picks a less friendly value
// that still converts (text for numbers, a number for text).
VARIANT ArgumentFor(const ParamInfo& p, Outs& outs, bool odd)
{
    VARIANT v;
    VariantInit(&v);
    const VARTYPE base = VARTYPE(p.vt & ~VT_BYREF);
    if (p.vt & VT_BYREF) {
        v.vt = p.vt;
        v.byref = base == VT_I4 ? static_cast<void*>(&outs.l)
                  : base == VT_BSTR ? static_cast<void*>(&outs.s) : static_cast<void*>(&outs.v);
        return v;
    }
    switch (base) {
    case VT_BSTR:
        v.vt = odd ? VT_R8 : VT_BSTR;
        if (odd)
            v.dblVal = -2.5;
        else
            v.bstrVal = BstrFromQString(QStringLiteral("text"));
        break;
    case VT_VARIANT:
        v.vt = odd ? VT_EMPTY : VT_UI4;
        v.ullVal = 0x1234567890ull;
        break;
    case VT_DISPATCH:
        v.vt = VT_DISPATCH;
        v.pdispVal = nullptr;
        break;
    default:
        v.vt = odd ? VT_BSTR : VT_I2;
        if (odd)
            v.bstrVal = BstrFromQString(QStringLiteral("12"));
        else
            v.iVal = -7;
        break;
    }
    return v;
}

} // namespace

TEST(HostClasses, AnswerForTheirOwnInterfacesOnly)
{
    for (const HostClass& c : kHostClasses) {
        SCOPED_TRACE(c.name);
        CComPtr<IDispatch> object = Create(c);
        ASSERT_TRUE(object);
        for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &c.iid}) {
            CComPtr<IUnknown> unk;
            EXPECT_EQ(object->QueryInterface(*iid, reinterpret_cast<void**>(&unk)), S_OK);
        }
        CComPtr<IUnknown> other;
        EXPECT_EQ(object->QueryInterface(IID_IMainWindow, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
        EXPECT_EQ(object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&other)), E_NOINTERFACE);

        CComPtr<ITypeInfo> ti;
        ASSERT_EQ(object->GetTypeInfo(0, 0, &ti), S_OK);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->guid, c.iid);
        ti->ReleaseTypeAttr(attr);
    }
}

TEST(HostClasses, EveryMemberReturnsSOkThroughInvokeWithAnyArguments)
{
    for (const HostClass& c : kHostClasses) {
        SCOPED_TRACE(c.name);
        CComPtr<IDispatch> object = Create(c);
        ASSERT_TRUE(object);
        const InterfaceInfo& info = *FindInterface(c.iid);
        for (int k = 0; k < info.funcCount; ++k) {
            const FuncInfo& f = info.funcs[k];
            SCOPED_TRACE(QString::fromUtf16(f.name).toStdString());
            // The one member that does something: it reads an add-in's ribbon description.
            if (c.iid == IID_IMainApplication && f.dispid == 1)
                continue;
            // Through the name, as a script would.
            LPOLESTR names[] = {const_cast<LPOLESTR>(f.name)};
            DISPID id = DISPID_UNKNOWN;
            ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
            EXPECT_EQ(id, f.dispid);
            for (bool odd : {false, true}) {
                Outs outs;
                outs.l = 77;
                std::vector<VARIANT> args;
                for (int i = f.paramCount - 1; i >= 0; --i)
                    args.push_back(ArgumentFor(f.params[i], outs, odd));
                DISPPARAMS dp{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
                VARIANT result;
                VariantInit(&result);
                EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr), S_OK);
                EXPECT_EQ(result.vt, VT_EMPTY);
                EXPECT_EQ(outs.l, 77); // changes nothing
                for (VARIANT& v : args)
                    VariantClear(&v);
            }
        }
    }
}

TEST(HostClasses, BadCallsFailWithoutHarm)
{
    for (const HostClass& c : kHostClasses) {
        SCOPED_TRACE(c.name);
        CComPtr<IDispatch> object = Create(c);
        ASSERT_TRUE(object);
        const InterfaceInfo& info = *FindInterface(c.iid);
        VARIANT many[12];
        for (VARIANT& v : many) {
            VariantInit(&v);
            v.vt = VT_I4;
        }
        DISPPARAMS tooMany{many, nullptr, 12, 0};
        EXPECT_EQ(object->Invoke(info.memberCount + 1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr,
                                 nullptr),
                  DISP_E_MEMBERNOTFOUND);
        for (int k = 0; k < info.funcCount; ++k)
            EXPECT_EQ(object->Invoke(info.funcs[k].dispid, IID_NULL, 0, DISPATCH_METHOD, &tooMany, nullptr, nullptr,
                                     nullptr),
                      DISP_E_BADPARAMCOUNT);
        LPOLESTR names[] = {const_cast<LPOLESTR>(u"NoSuchMember")};
        DISPID id = 0;
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    }
    // A by-reference parameter given a plain value is a type mismatch.
    CComPtr<IDispatch> events = Create(kHostClasses[8]);
    VARIANT args[2];
    VariantInit(&args[0]);
    args[0].vt = VT_I4; // pStatus, last argument first
    VariantInit(&args[1]);
    args[1].vt = VT_EMPTY;
    DISPPARAMS dp{args, nullptr, 2, 0};
    UINT argErr = 99;
    EXPECT_EQ(events->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
}

TEST(HostClasses, ApplicationSettingsListsNoMembersOfItsOwn)
{
    CComPtr<IDispatch> settings = Create(kHostClasses[1]);
    ASSERT_TRUE(settings);
    CComPtr<ITypeInfo> ti;
    ASSERT_EQ(settings->GetTypeInfo(0, 0, &ti), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->cFuncs, 0);
    EXPECT_EQ(attr->guid, IID_IApplicationSettings);
    ti->ReleaseTypeAttr(attr);
    FUNCDESC* fd = nullptr;
    EXPECT_EQ(ti->GetFuncDesc(0, &fd), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(settings->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST(HostClasses, MainApplicationRefusesAddInInfoOfNoAddin)
{
    CComPtr<IMainApplication> app;
    ASSERT_EQ(CMainApplication::CreateInstance(&app), S_OK);
    EXPECT_EQ(app->SetGraphInfo(0, 4), S_OK);
    CComBSTR xml(QStringLiteral("<customUI label='A'/>"));
    EXPECT_EQ(app->SetAddInInfo(0, 0, xml, 0, nullptr), E_INVALIDARG); // no add-ins in this process
    EXPECT_EQ(app->SetAddInInfo(-1, 0, xml, 0, nullptr), E_INVALIDARG);
}

TEST(HostClasses, CanBeAggregated)
{
    // A minimal outer object that only counts references.
    struct Outer : IUnknown {
        STDMETHODIMP QueryInterface(REFIID, void** ppv) override
        {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
        STDMETHODIMP_(ULONG) Release() override { return --refs; }
        ULONG refs = 1;
    } outer;
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CExperimentEvents::GetClassObject(IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IUnknown* inner = nullptr;
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    IExperimentEvents* events = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IExperimentEvents, reinterpret_cast<void**>(&events)), S_OK);
    EXPECT_EQ(outer.refs, 2u); // the reference went to the outer object
    EXPECT_EQ(events->OnStartSimulation(nullptr), S_OK);
    events->Release();
    EXPECT_EQ(outer.refs, 1u);
    inner->Release();
}

TEST(HostClasses, ClassObjectsRegisterInTableOrderAndServeCreation)
{
    std::vector<DWORD> cookies;
    const auto creatorOf = [](const ClassEntry& e) -> ComCreatorFunc {
        for (const HostClass& c : kHostClasses)
            if (c.clsid == e.clsid)
                return c.create;
        return nullptr;
    };
    ASSERT_EQ(RegisterClassObjects(creatorOf, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, cookies), S_OK);
    EXPECT_EQ(cookies.size(), std::size(kHostClasses));
    for (const HostClass& c : kHostClasses) {
        SCOPED_TRACE(c.name);
        CComPtr<IDispatch> object;
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        EXPECT_TRUE(object);
    }
    RevokeClassObjects(cookies);
    EXPECT_TRUE(cookies.empty());
    CComPtr<IDispatch> gone;
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_Addin, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                        reinterpret_cast<void**>(&gone))));
}
