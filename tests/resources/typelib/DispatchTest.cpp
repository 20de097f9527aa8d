// Late binding through the generated tables: name lookup, argument order and
// coercion, property get and put, by-reference parameters, the errors, and
// the type information.

#include "resources/typelib/DispatchImpl.h"

#include "platform/com/Com.h"
#include "tests/support/FakeDocument.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>
#include <vector>

namespace {

VARIANT Str(const char* s)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = BstrFromQString(QString::fromUtf8(s));
    return v;
}

VARIANT Int(LONG n)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// Arguments in call order; DISPPARAMS wants them last to first.
struct Args {
    explicit Args(std::vector<VARIANT> inOrder) : values(inOrder.rbegin(), inOrder.rend()) {}
    ~Args()
    {
        for (VARIANT& v : values)
            VariantClear(&v);
    }
    DISPPARAMS* Params()
    {
        params = {values.empty() ? nullptr : values.data(), named.empty() ? nullptr : named.data(),
                  static_cast<UINT>(values.size()), static_cast<UINT>(named.size())};
        return &params;
    }
    std::vector<VARIANT> values;
    std::vector<DISPID> named;
    DISPPARAMS params{};
};

DISPID IdOf(IDispatch* d, const char16_t* name)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 12345;
    d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

} // namespace

TEST(Dispatch, NamesResolveWithoutRegardToCase)
{
    CFakeDocument doc;
    EXPECT_EQ(IdOf(&doc, u"ShowGraphInMainWindow"), 13);
    EXPECT_EQ(IdOf(&doc, u"SHOWGRAPHINMAINWINDOW"), 13);
    EXPECT_EQ(IdOf(&doc, u"setaddinsettingsasstring"), 1);

    LPOLESTR names[] = {const_cast<LPOLESTR>(u"SetAddinSettingsAsString"), const_cast<LPOLESTR>(u"value"),
                        const_cast<LPOLESTR>(u"nosuch")};
    DISPID ids[3];
    EXPECT_EQ(doc.GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2); // parameters answer with their position
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);

    DISPID id = 0;
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"NoSuchMember")};
    EXPECT_EQ(doc.GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    LPOLESTR nullName[] = {nullptr};
    EXPECT_EQ(doc.GetIDsOfNames(IID_NULL, nullName, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(doc.GetIDsOfNames(IID_NULL, nullptr, 1, 0, &id), E_POINTER);
    EXPECT_EQ(doc.GetIDsOfNames(IID_IDispatch, unknown, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
}

TEST(Dispatch, MethodArgumentsArriveInOrderAndCoerced)
{
    CFakeDocument doc;
    Args args({Str("Plugin"), Int(42), Str("V")});
    EXPECT_EQ(doc.Invoke(1, IID_NULL, 0, DISPATCH_METHOD, args.Params(), nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(doc.calls.size(), 1u);
    EXPECT_EQ(doc.calls[0], (QStringList{"Set", "Plugin", "42", "V"}));
    // The member's failure comes back unchanged.
    Args open({Str("x")});
    EXPECT_EQ(doc.Invoke(3, IID_NULL, 0, DISPATCH_METHOD, open.Params(), nullptr, nullptr, nullptr), E_FAIL);
}

TEST(Dispatch, PropertyGetAndPutShareTheDispid)
{
    CFakeDocument doc;
    Args put({Str("7")});
    put.named = {DISPID_PROPERTYPUT};
    EXPECT_EQ(doc.Invoke(6, IID_NULL, 0, DISPATCH_PROPERTYPUT, put.Params(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(doc.log, 7);

    for (WORD flags : {WORD(DISPATCH_PROPERTYGET), WORD(DISPATCH_METHOD | DISPATCH_PROPERTYGET)}) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(doc.Invoke(6, IID_NULL, 0, flags, nullptr, &result, nullptr, nullptr), S_OK);
        EXPECT_EQ(result.vt, VT_I4);
        EXPECT_EQ(result.lVal, 7);
    }
    // A put without the named argument is taken as well.
    Args plain({Int(1)});
    EXPECT_EQ(doc.Invoke(13, IID_NULL, 0, DISPATCH_PROPERTYPUT, plain.Params(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(doc.shown, 1);
}

TEST(Dispatch, ByReferenceParameters)
{
    CFakeDocument doc;
    // A typed reference is written through.
    BSTR out = nullptr;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &out;
    Args typed({Str("P"), Str("K"), ref});
    EXPECT_EQ(doc.Invoke(2, IID_NULL, 0, DISPATCH_METHOD, typed.Params(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(QStringFromBstr(out), u"stored");
    SysFreeString(out);

    // A script variable passed by reference takes the declared type.
    VARIANT var;
    VariantInit(&var);
    VARIANT varRef;
    VariantInit(&varRef);
    varRef.vt = VT_BYREF | VT_VARIANT;
    varRef.pvarVal = &var;
    Args script({Str("P"), Str("K"), varRef});
    EXPECT_EQ(doc.Invoke(2, IID_NULL, 0, DISPATCH_METHOD, script.Params(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(var.vt, VT_BSTR);
    EXPECT_EQ(QStringFromBstr(var.bstrVal), u"stored");
    VariantClear(&var);

    // A value where a reference is declared is refused.
    Args byValue({Str("P"), Str("K"), Str("not a reference")});
    UINT argErr = 99;
    EXPECT_EQ(doc.Invoke(2, IID_NULL, 0, DISPATCH_METHOD, byValue.Params(), nullptr, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
}

TEST(Dispatch, ErrorsAreReportedNotCrashed)
{
    CFakeDocument doc;
    struct Case {
        const char* what;
        DISPID id;
        WORD flags;
        std::vector<VARIANT> args;
        std::vector<DISPID> named;
        HRESULT expected;
        UINT argErr;
    };
    SAFEARRAYBOUND bound{2, 0};
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_R8;
    array.parray = SafeArrayCreate(VT_R8, 1, &bound);
    VARIANT nullVar;
    VariantInit(&nullVar);
    nullVar.vt = VT_NULL;
    Case cases[] = {
        {"too few", 1, DISPATCH_METHOD, {Str("a")}, {}, DISP_E_BADPARAMCOUNT, 99},
        {"too many", 4, DISPATCH_METHOD, {Int(1)}, {}, DISP_E_BADPARAMCOUNT, 99},
        {"text for a number", 6, DISPATCH_PROPERTYPUT, {Str("abc")}, {DISPID_PROPERTYPUT}, DISP_E_TYPEMISMATCH, 0},
        {"array for a text", 1, DISPATCH_METHOD, {Str("a"), array, Str("c")}, {}, DISP_E_TYPEMISMATCH, 1},
        {"null for a number", 6, DISPATCH_PROPERTYPUT, {nullVar}, {DISPID_PROPERTYPUT}, DISP_E_TYPEMISMATCH, 0},
        {"unknown DISPID", 99, DISPATCH_METHOD, {}, {}, DISP_E_MEMBERNOTFOUND, 99},
        {"DISPID 0", 0, DISPATCH_PROPERTYGET, {}, {}, DISP_E_MEMBERNOTFOUND, 99},
        {"put on a method", 4, DISPATCH_PROPERTYPUT, {Int(1)}, {DISPID_PROPERTYPUT}, DISP_E_MEMBERNOTFOUND, 99},
        {"get of a method", 4, DISPATCH_PROPERTYGET, {}, {}, DISP_E_MEMBERNOTFOUND, 99},
        {"call of a property", 6, DISPATCH_METHOD, {Int(1)}, {}, DISP_E_BADPARAMCOUNT, 99},
        {"bad named argument", 1, DISPATCH_METHOD, {Str("a"), Str("b"), Str("c")}, {7}, DISP_E_PARAMNOTFOUND, 0},
        {"no flags", 4, 0, {}, {}, DISP_E_MEMBERNOTFOUND, 99},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Args args(c.args);
        args.named = c.named;
        UINT argErr = 99;
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(doc.Invoke(c.id, IID_NULL, 0, c.flags, args.Params(), &result, nullptr, &argErr), c.expected);
        EXPECT_EQ(argErr, c.argErr);
    }
    EXPECT_TRUE(doc.calls.empty());
    EXPECT_EQ(doc.log, 0);

    // Malformed parameter blocks.
    DISPPARAMS noArgs{nullptr, nullptr, 2, 0};
    EXPECT_EQ(doc.Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &noArgs, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(doc.Invoke(4, IID_IDispatch, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    // No parameter block for a member without parameters is fine.
    EXPECT_EQ(doc.Invoke(5, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
    // A member that throws becomes DISP_E_EXCEPTION.
    EXCEPINFO info{};
    EXPECT_EQ(doc.Invoke(4, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, &info, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(QStringFromBstr(info.bstrDescription), u"boom");
    SysFreeString(info.bstrDescription);
}

TEST(Dispatch, ErrorObjectsBecomeTheExceptionOfTheCall)
{
    CFakeDocument doc;
    struct Case {
        const char* what;
        const char* path;
        bool staleObject;  // an error object left by some earlier call
        HRESULT expected;
        const char16_t* description;
    };
    const Case cases[] = {
        {"refused with an error object", "refuse", false, DISP_E_EXCEPTION, u"Well I never ...!"},
        {"plain failure", "x", false, E_FAIL, nullptr},
        {"plain failure after a stale object", "x", true, E_FAIL, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.staleObject)
            AtlReportError(QStringLiteral("old"), QStringLiteral("stale"));
        for (bool withInfo : {true, false}) {
            Args args({Str(c.path)});
            EXCEPINFO info{};
            EXPECT_EQ(doc.Invoke(3, IID_NULL, 0, DISPATCH_METHOD, args.Params(), nullptr, withInfo ? &info : nullptr,
                                 nullptr),
                      c.expected);
            if (withInfo && c.description) {
                EXPECT_EQ(QStringFromBstr(info.bstrSource), u"Tarvelin.GraphCtl.1");
                EXPECT_EQ(QStringFromBstr(info.bstrDescription), c.description);
                EXPECT_EQ(info.scode, DISP_E_EXCEPTION);
            } else {
                EXPECT_EQ(info.bstrDescription, nullptr);
            }
            SysFreeString(info.bstrSource);
            SysFreeString(info.bstrDescription);
            SysFreeString(info.bstrHelpFile);
            CComPtr<IErrorInfo> left;
            EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE) << "the call took the error object";
        }
    }
}

TEST(Dispatch, TypeInformationDescribesTheInterface)
{
    CFakeDocument doc;
    UINT count = 0;
    EXPECT_EQ(doc.GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    CComPtr<ITypeInfo> ti;
    EXPECT_EQ(doc.GetTypeInfo(1, 0, &ti), DISP_E_BADINDEX);
    ASSERT_EQ(doc.GetTypeInfo(0, 0, &ti), S_OK);

    TYPEATTR* attr = nullptr;
    ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, IID_IApplicationDocument);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    EXPECT_EQ(attr->cFuncs, 21);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
    ti->ReleaseTypeAttr(attr);

    FUNCDESC* fd = nullptr;
    ASSERT_EQ(ti->GetFuncDesc(20, &fd), S_OK);
    EXPECT_EQ(fd->memid, 13);
    EXPECT_EQ(fd->invkind, INVOKE_PROPERTYPUT);
    EXPECT_EQ(fd->cParams, 1);
    EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.vt, VT_I4);
    ti->ReleaseFuncDesc(fd);
    ASSERT_EQ(ti->GetFuncDesc(1, &fd), S_OK);
    EXPECT_EQ(fd->lprgelemdescParam[2].tdesc.vt, VT_PTR);
    EXPECT_EQ(fd->lprgelemdescParam[2].tdesc.lptdesc->vt, VT_BSTR);
    ti->ReleaseFuncDesc(fd);
    EXPECT_EQ(ti->GetFuncDesc(21, &fd), TYPE_E_ELEMENTNOTFOUND);

    BSTR names[4] = {};
    UINT got = 0;
    ASSERT_EQ(ti->GetNames(1, names, 4, &got), S_OK);
    ASSERT_EQ(got, 4u);
    EXPECT_EQ(QStringFromBstr(names[0]), u"SetAddinSettingsAsString");
    EXPECT_EQ(QStringFromBstr(names[3]), u"Value");
    for (BSTR b : names)
        SysFreeString(b);

    BSTR name = nullptr;
    ASSERT_EQ(ti->GetDocumentation(13, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(QStringFromBstr(name), u"ShowGraphInMainWindow");
    SysFreeString(name);

    // Invoke through the type information reaches the same member.
    Args put({Int(3)});
    put.named = {DISPID_PROPERTYPUT};
    EXPECT_EQ(ti->Invoke(static_cast<IApplicationDocument*>(&doc), 6, DISPATCH_PROPERTYPUT, put.Params(), nullptr,
                         nullptr, nullptr),
              S_OK);
    EXPECT_EQ(doc.log, 3);
}

namespace {

// An IApplicationChart that keeps the chart kinds InitializeChart was given.
class CFakeChart final : public IDispatchImpl<IApplicationChart> {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP get_ChartWindowMode(LONG*) override { return S_OK; }
    STDMETHODIMP put_ChartWindowMode(LONG) override { return S_OK; }
    STDMETHODIMP DeleteAllCharts() override { return S_OK; }
    STDMETHODIMP Initialize2dChart(LONG) override { return S_OK; }
    STDMETHODIMP Set2dGraphInfo(LONG, BSTR, BSTR, BSTR, LONG) override { return S_OK; }
    STDMETHODIMP ResizeChartWindow() override { return S_OK; }
    STDMETHODIMP Set2dChartData(LONG, VARIANT) override { return S_OK; }
    STDMETHODIMP Set2dAxisRange(LONG, LONG, DOUBLE, DOUBLE) override { return S_OK; }
    STDMETHODIMP Initialize3dChart(LONG) override { return S_OK; }
    STDMETHODIMP InitializeChart(LONG NoOfCharts, LONG* pChartTypeArray) override
    {
        kinds.clear();
        for (LONG i = 0; i < NoOfCharts; ++i)
            kinds.push_back(pChartTypeArray[i]);
        return S_OK;
    }
    STDMETHODIMP get_GraphCtrl3dObj(LONG, IDispatch**) override { return S_OK; }
    STDMETHODIMP get_GraphCtrl2dObj(LONG, IDispatch**) override { return S_OK; }

    std::vector<LONG> kinds;
};

} // namespace

TEST(Dispatch, ArraysFeedPointerParametersThatTakeSeveralValues)
{
    CFakeChart chart;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 0, 3);
    ASSERT_TRUE(psa);
    for (LONG i = 0; i < 3; ++i) {
        const LONG kind = i % 2;
        SafeArrayPutElement(psa, &i, &kind);
    }
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_I4;
    array.parray = psa;
    Args args({Int(3), array});
    EXPECT_EQ(chart.Invoke(9, IID_NULL, 0, DISPATCH_METHOD, args.Params(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(chart.kinds, (std::vector<LONG>{0, 1, 0}));

    // An array of another element type is no such run.
    SAFEARRAY* doubles = SafeArrayCreateVector(VT_R8, 0, 3);
    VARIANT wrong;
    VariantInit(&wrong);
    wrong.vt = VT_ARRAY | VT_R8;
    wrong.parray = doubles;
    Args bad({Int(3), wrong});
    EXPECT_EQ(chart.Invoke(9, IID_NULL, 0, DISPATCH_METHOD, bad.Params(), nullptr, nullptr, nullptr),
              DISP_E_TYPEMISMATCH);
}
