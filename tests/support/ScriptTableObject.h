#pragma once
// An automation object for the script engines' own tests, with nothing of the
// program's type library: ITestDocument, described by a dispatch table of its
// own and answered by the COM runtime's table-driven GetIDsOfNames, Invoke and
// type information. Created by the ProgID "TarvelinTest.Document" once
// Register() has put it into the class table and the classes hive. Every
// object shares the one State, so a test reads what a script did.

#include "platform/com/Com.h"
#include "platform/com/DispatchTables.h"
#include "tests/support/TableDispatch.h"
#include "tests/support/TestClassRegistration.h"

#include <QMap>
#include <QStringList>

namespace tvtest {

inline constexpr CLSID CLSID_TableTestDocument = GuidLiteral("9D3F6A52-1C7E-4E08-B5A4-60E2C7F19B3D");
inline constexpr IID IID_ITestDocument = GuidLiteral("4F8B2C17-A9D6-4B3E-8C51-D07E3A96F214");
inline constexpr GUID LIBID_TarvelinTest = GuidLiteral("C2A71E94-5B38-4D6F-9E0A-3F84B16D72C5");

class TableTestDocument : public CComObjectRootEx<CComSingleThreadModel>,
                          public CComCoClass<TableTestDocument, &CLSID_TableTestDocument>,
                          public TableDispatch<TableTestDocument> {
public:
    BEGIN_COM_MAP(TableTestDocument)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    struct State {
        QMap<QString, QString> settings; // "plugin/key" -> value
        QStringList opened;
        LONG visualizationMode = 0;
    };
    static State& Shared()
    {
        static State state;
        return state;
    }

    static void Register()
    {
        RegisterTestClass<TableTestDocument>(QStringLiteral("TarvelinTest.Document"), CLSID_TableTestDocument);
    }

    HRESULT SetAddinSettingsAsString(BSTR plugin, BSTR key, BSTR value)
    {
        Shared().settings[QStringFromBstr(plugin) + u'/' + QStringFromBstr(key)] = QStringFromBstr(value);
        return S_OK;
    }
    HRESULT GetAddinSettingsAsString(BSTR plugin, BSTR key, BSTR* value)
    {
        if (!value)
            return E_POINTER;
        // Writes over the caller's string, which the caller frees.
        *value = BstrFromQString(Shared().settings.value(QStringFromBstr(plugin) + u'/' + QStringFromBstr(key)));
        return S_OK;
    }
    HRESULT OpenDocument(BSTR path)
    {
        Shared().opened << QStringFromBstr(path);
        return S_OK;
    }
    // Fails with an error object, as a member that refuses a call does.
    HRESULT CloseActiveDocument() { return Error(QStringLiteral("no document is open"), IID_ITestDocument, E_FAIL); }

    // The table: `self` is the object, `a` the coerced arguments, `r` a getter's value.
    static const tvcom::InterfaceInfo& Interface()
    {
        using tvcom::FuncKind;
        using tvcom::ParamInfo;
        static const ParamInfo setParams[] = {{u"PluginName", "BSTR", VT_BSTR, nullptr},
                                              {u"Key", "BSTR", VT_BSTR, nullptr},
                                              {u"Value", "BSTR", VT_BSTR, nullptr}};
        static const ParamInfo getParams[] = {{u"PluginName", "BSTR", VT_BSTR, nullptr},
                                              {u"Key", "BSTR", VT_BSTR, nullptr},
                                              {u"Value", "BSTR*", VARTYPE(VT_BSTR | VT_BYREF), nullptr}};
        static const ParamInfo pathParam[] = {{u"FilePath", "BSTR", VT_BSTR, nullptr}};
        static const ParamInfo modeParam[] = {{u"newVal", "LONG", VT_I4, nullptr}};
        static const tvcom::FuncInfo funcs[] = {
            {u"SetAddinSettingsAsString", 1, FuncKind::Method, 3, setParams, VT_EMPTY, nullptr, nullptr, 7,
             [](void* self, VARIANT* a, VARIANT*) {
                 return Self(self)->SetAddinSettingsAsString(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal);
             },
             nullptr},
            {u"GetAddinSettingsAsString", 2, FuncKind::Method, 3, getParams, VT_EMPTY, nullptr, nullptr, 8,
             [](void* self, VARIANT* a, VARIANT*) {
                 return Self(self)->GetAddinSettingsAsString(a[0].bstrVal, a[1].bstrVal, static_cast<BSTR*>(a[2].byref));
             },
             nullptr},
            {u"OpenDocument", 3, FuncKind::Method, 1, pathParam, VT_EMPTY, nullptr, nullptr, 9,
             [](void* self, VARIANT* a, VARIANT*) { return Self(self)->OpenDocument(a[0].bstrVal); }, nullptr},
            {u"CloseActiveDocument", 4, FuncKind::Method, 0, nullptr, VT_EMPTY, nullptr, nullptr, 10,
             [](void* self, VARIANT*, VARIANT*) { return Self(self)->CloseActiveDocument(); }, nullptr},
            {u"VisualizationMode", 5, FuncKind::PropGet, 0, nullptr, VT_I4, "LONG", u"pVal", 11,
             [](void*, VARIANT*, VARIANT* r) {
                 r->lVal = Shared().visualizationMode;
                 return S_OK;
             },
             nullptr},
            {u"VisualizationMode", 5, FuncKind::PropPut, 1, modeParam, VT_EMPTY, nullptr, nullptr, 12,
             [](void*, VARIANT* a, VARIANT*) {
                 Shared().visualizationMode = a[0].lVal;
                 return S_OK;
             },
             nullptr},
        };
        static const tvcom::InterfaceInfo info = {u"ITestDocument", IID_ITestDocument, 6, funcs, 5};
        return info;
    }
    static const tvcom::LibraryInfo& Library()
    {
        static const tvcom::InterfaceInfo* const interfaces[] = {&Interface()};
        static const tvcom::LibraryInfo library = {u"TarvelinTestLib", LIBID_TarvelinTest, 1, 0, 0, 1, interfaces, 0,
                                                   nullptr};
        return library;
    }

private:
    static TableTestDocument* Self(void* self) { return static_cast<TableTestDocument*>(self); }
};

} // namespace tvtest
