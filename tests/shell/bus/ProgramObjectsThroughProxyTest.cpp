// The client proxy against the bus server of this process (a client
// connection of its own) serving the program's own classes: late-bound calls
// by the type library's names with their results and by-reference values,
// the members' failures with their HRESULTs, release.
#include "core/ExperimentInfo.h"
#include "platform/dbus/BusDispatch.h"
#include "resources/typelib/Tarvelin.h"
#include "shell/TarvelinModule.h"
#include "tests/platform/dbus/BusServerFixture.h"

#include <gtest/gtest.h>

namespace {

class ProgramObjectsThroughProxyTest : public tvtest::BusServerFixture {
protected:
    void SetUp() override
    {
        m_Module.UpdateRegistryClasses(true);
        m_Module.RegisterClassObjects();
        BusServerFixture::SetUp();
    }
    void TearDown() override
    {
        BusServerFixture::TearDown();
        m_Module.RevokeClassObjects();
    }

    CTarvelinModule m_Module;
};

} // namespace

TEST_F(ProgramObjectsThroughProxyTest, LateBoundCallsReachTheProgramsObject)
{
    CComPtr<IDispatch> exp;
    ASSERT_EQ(tvdbus::CreateBusObject(QStringLiteral("Tarvelin.Experiment"), IID_IDispatch,
                                      reinterpret_cast<void**>(&exp), m_Client),
              S_OK);
    EXPECT_EQ(m_Server->ObjectCount(m_Client.baseService()), 1);
    CComPtr<IExperiment> typed;
    EXPECT_EQ(exp->QueryInterface(IID_IExperiment, reinterpret_cast<void**>(&typed)), E_NOINTERFACE);

    // A method with arguments; the member's own failure comes back as its HRESULT.
    const QString name = QStringLiteral("Proxy experiment %1").arg(g_ExperimentList.GetSize());
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = BstrFromQString(name);
    args[1].vt = VT_I4;
    args[1].lVal = 3;
    DISPPARAMS dp{args, nullptr, 2, 0};
    const DISPID add = DispidOf(exp, u"AddExperiment");
    EXPECT_EQ(exp->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(exp->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), E_FAIL);
    VariantClear(&args[0]);

    // A property's value.
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(exp->Invoke(DispidOf(exp, u"SimulationState"), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                          nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0);

    // By-reference arguments get the values the member handed back.
    BSTR text = SysAllocString(u"before");
    LONG session = 99;
    VARIANT refs[2];
    refs[1].vt = VT_BYREF | VT_BSTR;
    refs[1].pbstrVal = &text;
    refs[0].vt = VT_BYREF | VT_I4;
    refs[0].plVal = &session;
    DISPPARAMS byRef{refs, nullptr, 2, 0};
    EXPECT_EQ(exp->Invoke(DispidOf(exp, u"GetSelectedExperiment"), IID_NULL, 0, DISPATCH_METHOD, &byRef, nullptr, nullptr,
                          nullptr),
              S_OK);
    EXPECT_EQ(QStringFromBstr(text), QString());
    EXPECT_EQ(session, -1);
    SysFreeString(text);

    // Wrong arguments are refused before they travel.
    EXPECT_EQ(exp->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(exp->Invoke(4242, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);

    // The last release releases the program's object.
    exp.Release();
    EXPECT_TRUE(WaitFor([&] { return m_Server->ObjectCount() == 0; }, 10000));

    CComPtr<IUnknown> unknown;
    EXPECT_EQ(tvdbus::CreateBusObject(QStringLiteral("Tarvelin.Nothing"), IID_IUnknown,
                                      reinterpret_cast<void**>(&unknown), m_Client),
              REGDB_E_CLASSNOTREG);
}
