// The client proxy against the bus server of this process (a client
// connection of its own), serving the tests' own object: late-bound calls
// with their results and by-reference values, failures with their HRESULTs,
// release.
#include "platform/dbus/BusDispatch.h"
#include "tests/platform/dbus/BusServerFixture.h"
#include "tests/platform/dbus/BusTestObject.h"

#include <gtest/gtest.h>

namespace {

using tvtest::BusTestObject;

class BusDispatchTest : public tvtest::BusServerFixture {
protected:
    void SetUp() override
    {
        BusTestObject::Install();
        BusTestObject::Shared() = {};
        BusServerFixture::SetUp();
    }
};

} // namespace

TEST_F(BusDispatchTest, LateBoundCallsReachTheServedObject)
{
    CComPtr<IDispatch> obj;
    ASSERT_EQ(tvdbus::CreateBusObject(QStringLiteral("TarvelinTest.BusObject"), IID_IDispatch,
                                      reinterpret_cast<void**>(&obj), m_Client),
              S_OK);
    EXPECT_EQ(m_Server->ObjectCount(m_Client.baseService()), 1);
    CComPtr<IUnknown> typed;
    EXPECT_EQ(obj->QueryInterface(tvtest::IID_IBusTest, reinterpret_cast<void**>(&typed)), E_NOINTERFACE);

    // A method with arguments; the member's own failure comes back as its HRESULT.
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(u"proxy");
    args[1].vt = VT_I4;
    args[1].lVal = 3;
    DISPPARAMS dp{args, nullptr, 2, 0};
    const DISPID add = DispidOf(obj, u"Add");
    EXPECT_EQ(obj->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(BusTestObject::Shared().names.contains(QStringLiteral("proxy")));
    EXPECT_EQ(obj->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), E_FAIL);
    VariantClear(&args[0]);

    // A property's value.
    BusTestObject::Shared().state = 42;
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(obj->Invoke(DispidOf(obj, u"State"), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);

    // By-reference arguments get the values the member handed back.
    BSTR text = SysAllocString(u"before");
    LONG number = 99;
    VARIANT refs[2];
    refs[1].vt = VT_BYREF | VT_BSTR;
    refs[1].pbstrVal = &text;
    refs[0].vt = VT_BYREF | VT_I4;
    refs[0].plVal = &number;
    DISPPARAMS byRef{refs, nullptr, 2, 0};
    EXPECT_EQ(obj->Invoke(DispidOf(obj, u"Lookup"), IID_NULL, 0, DISPATCH_METHOD, &byRef, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(QStringFromBstr(text), QStringLiteral("before after"));
    EXPECT_EQ(number, 100);
    SysFreeString(text);

    // Wrong arguments are refused before they travel.
    EXPECT_EQ(obj->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(obj->Invoke(4242, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);

    // The last release releases the served object.
    obj.Release();
    EXPECT_TRUE(WaitFor([&] { return m_Server->ObjectCount() == 0; }));

    CComPtr<IUnknown> unknown;
    EXPECT_EQ(tvdbus::CreateBusObject(QStringLiteral("TarvelinTest.Nothing"), IID_IUnknown,
                                      reinterpret_cast<void**>(&unknown), m_Client),
              REGDB_E_CLASSNOTREG);
}
