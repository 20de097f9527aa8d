#pragma once
// An object for the bus layer's own tests, with nothing of the program: the
// interface IBusTest described by a dispatch table of its own, served by the
// bus server once Install() has made it the served library, put the class
// into the class table as a local server and its ProgID
// ("TarvelinTest.BusObject") into the classes hive.
//
//   Add(long, BSTR)           fails with E_FAIL for a name added before
//   State (get)               the number set by the test (0 at first)
//   Lookup(BSTR*, long*)      hands back "<text> after" and the number + 1
//   Write(BSTR)               always fails with E_FAIL (nothing to write to)
//   Hold()                    runs the test's hook (the caller's name is at hand there)
//   Window (get)              a window handle, travelling as its number
//
// Every object shares the one State.

#include "platform/com/Com.h"
#include "platform/com/DispatchTables.h"
#include "tests/support/TableDispatch.h"
#include "platform/dbus/BusTypes.h"
#include "tests/support/TestClassRegistration.h"

#include <QSet>
#include <QString>

#include <functional>

namespace tvtest {

inline constexpr CLSID CLSID_BusTestObject = GuidLiteral("6E2B9D41-7C3A-4F15-A8E6-1B9D4C72E053");
inline constexpr IID IID_IBusTest = GuidLiteral("A3C85F20-4D7B-41E9-9B36-E0F2A7145C8D");
inline constexpr GUID LIBID_BusTest = GuidLiteral("D71A4E8C-2B95-4C63-8F0D-5A3E9B16C4F7");

class BusTestObject : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<BusTestObject, &CLSID_BusTestObject>,
                      public TableDispatch<BusTestObject> {
public:
    BEGIN_COM_MAP(BusTestObject)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    static constexpr DISPID kAdd = 1, kState = 2, kLookup = 3, kWrite = 4, kHold = 5, kWindow = 6;
    static constexpr ULONGLONG kWindowHandle = 0x1234567890ull;

    struct State {
        QSet<QString> names;
        LONG state = 0;
        std::function<void()> hold;
    };
    static State& Shared()
    {
        static State state;
        return state;
    }

    // Makes the object creatable over the bus (once for the process).
    static void Install()
    {
        static const Types types;
        tvdbus::SetBusTypes(&types);
        static bool registered = false;
        if (!registered) {
            DWORD cookie = 0;
            ComRegisterClass<BusTestObject>(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
            registered = true;
        }
        RegisterProgID(QStringLiteral("TarvelinTest.BusObject"), CLSID_BusTestObject);
    }

    static const tvcom::InterfaceInfo& Interface()
    {
        using tvcom::FuncKind;
        using tvcom::ParamInfo;
        static const ParamInfo addParams[] = {{u"Count", "long", VT_I4, nullptr}, {u"Name", "BSTR", VT_BSTR, nullptr}};
        static const ParamInfo lookupParams[] = {{u"Text", "BSTR*", VARTYPE(VT_BSTR | VT_BYREF), nullptr},
                                                 {u"Number", "long*", VARTYPE(VT_I4 | VT_BYREF), nullptr}};
        static const ParamInfo writeParams[] = {{u"Text", "BSTR", VT_BSTR, nullptr}};
        static const tvcom::FuncInfo funcs[] = {
            {u"Add", kAdd, FuncKind::Method, 2, addParams, VT_EMPTY, nullptr, nullptr, 7,
             [](void*, VARIANT* a, VARIANT*) {
                 const QString name = QStringFromBstr(a[1].bstrVal);
                 if (Shared().names.contains(name))
                     return E_FAIL;
                 Shared().names.insert(name);
                 return S_OK;
             },
             nullptr},
            {u"State", kState, FuncKind::PropGet, 0, nullptr, VT_I4, "long", u"pVal", 8,
             [](void*, VARIANT*, VARIANT* r) {
                 r->lVal = Shared().state;
                 return S_OK;
             },
             nullptr},
            {u"Lookup", kLookup, FuncKind::Method, 2, lookupParams, VT_EMPTY, nullptr, nullptr, 9,
             [](void*, VARIANT* a, VARIANT*) {
                 BSTR* text = static_cast<BSTR*>(a[0].byref);
                 LONG* number = static_cast<LONG*>(a[1].byref);
                 // Writes over the caller's string, which the caller frees.
                 *text = BstrFromQString(QStringFromBstr(*text) + QStringLiteral(" after"));
                 *number += 1;
                 return S_OK;
             },
             nullptr},
            {u"Write", kWrite, FuncKind::Method, 1, writeParams, VT_EMPTY, nullptr, nullptr, 10,
             [](void*, VARIANT*, VARIANT*) { return E_FAIL; }, nullptr},
            {u"Hold", kHold, FuncKind::Method, 0, nullptr, VT_EMPTY, nullptr, nullptr, 11,
             [](void*, VARIANT*, VARIANT*) {
                 if (Shared().hold)
                     Shared().hold();
                 return S_OK;
             },
             nullptr},
            {u"Window", kWindow, FuncKind::PropGet, 0, nullptr, VT_VARIANT, "VARIANT", u"pVal", 12,
             [](void*, VARIANT*, VARIANT* r) {
                 r->vt = VT_BYREF;
                 r->ullVal = kWindowHandle;
                 return S_OK;
             },
             nullptr},
        };
        static const tvcom::InterfaceInfo info = {u"IBusTest", IID_IBusTest, 6, funcs, 6};
        return info;
    }
    static const tvcom::LibraryInfo& Library()
    {
        static const tvcom::InterfaceInfo* const interfaces[] = {&Interface()};
        static const tvcom::LibraryInfo library = {u"BusTestLib", LIBID_BusTest, 1, 0, 0, 1, interfaces, 0, nullptr};
        return library;
    }

private:
    class Types final : public tvdbus::IBusTypes {
    public:
        const tvcom::LibraryInfo* Library() const override { return &BusTestObject::Library(); }
        const char* Introspection(const IID& iid) const override
        {
            if (iid != IID_IBusTest)
                return nullptr;
            return "  <interface name=\"org.tarvelin.IBusTest\">\n"
                   "    <method name=\"Add\">\n"
                   "      <arg name=\"Count\" type=\"i\" direction=\"in\"/>\n"
                   "      <arg name=\"Name\" type=\"s\" direction=\"in\"/>\n"
                   "    </method>\n"
                   "    <method name=\"get_State\">\n"
                   "      <arg name=\"pVal\" type=\"i\" direction=\"out\"/>\n"
                   "    </method>\n"
                   "    <method name=\"Lookup\">\n"
                   "      <arg name=\"Text\" type=\"s\" direction=\"in\"/>\n"
                   "      <arg name=\"Number\" type=\"ai\" direction=\"in\"/>\n"
                   "      <arg name=\"Text\" type=\"s\" direction=\"out\"/>\n"
                   "      <arg name=\"Number\" type=\"ai\" direction=\"out\"/>\n"
                   "    </method>\n"
                   "    <method name=\"Write\">\n"
                   "      <arg name=\"Text\" type=\"s\" direction=\"in\"/>\n"
                   "    </method>\n"
                   "    <method name=\"Hold\">\n"
                   "    </method>\n"
                   "    <method name=\"get_Window\">\n"
                   "      <arg name=\"pVal\" type=\"v\" direction=\"out\"/>\n"
                   "    </method>\n"
                   "  </interface>\n";
        }
        const IID* CreatableClassInterface(const CLSID& clsid) const override
        {
            return clsid == CLSID_BusTestObject ? &IID_IBusTest : nullptr;
        }
    };
};

} // namespace tvtest
