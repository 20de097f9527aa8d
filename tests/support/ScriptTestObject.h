#pragma once
// An automation object for script tests: IApplicationDocument over plain
// fields, created by the ProgID "TarvelinTest.Document" once Register() has
// put it into the class table and the classes hive. Every object shares the
// one State, so a test reads what a script did.

#include "platform/com/Com.h"
#include "resources/typelib/DispatchImpl.h"
#include "tests/support/TestClassRegistration.h"

#include <QMap>
#include <QStringList>

#include <thread>
#include <vector>

namespace tvtest {

inline constexpr CLSID CLSID_ScriptTestDocument = GuidLiteral("5B0C9C1E-6F2A-4B7D-9E43-2D8A51C0F7A1");

class ScriptTestDocument : public CComObjectRootEx<CComSingleThreadModel>,
                           public CComCoClass<ScriptTestDocument, &CLSID_ScriptTestDocument>,
                           public IDispatchImpl<IApplicationDocument> {
public:
    BEGIN_COM_MAP(ScriptTestDocument)
    COM_INTERFACE_ENTRY(IApplicationDocument)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    struct State {
        QMap<QString, QString> settings;  // "plugin/key" -> value
        QStringList opened;
        std::vector<std::thread::id> openedOn;  // the thread of each OpenDocument
        LONG values[8] = {};              // DISPIDs 6 to 13
        int newDocuments = 0;
    };
    static State& Shared()
    {
        static State state;
        return state;
    }

    static void Register()
    {
        RegisterTestClass<ScriptTestDocument>(QStringLiteral("TarvelinTest.Document"), CLSID_ScriptTestDocument);
    }

    STDMETHOD(SetAddinSettingsAsString)(BSTR PluginName, BSTR Key, BSTR Value) override
    {
        Shared().settings[QStringFromBstr(PluginName) + u'/' + QStringFromBstr(Key)] = QStringFromBstr(Value);
        return S_OK;
    }
    STDMETHOD(GetAddinSettingsAsString)(BSTR PluginName, BSTR Key, BSTR* Value) override
    {
        if (!Value)
            return E_POINTER;
        // Writes over the caller's string, which the caller frees, as the program's members do.
        *Value = BstrFromQString(Shared().settings.value(QStringFromBstr(PluginName) + u'/' + QStringFromBstr(Key)));
        // The key "fail" fails with no error object, having said why in the text, as the script members do.
        if (QStringFromBstr(Key) == u"fail") {
            SysFreeString(*Value);
            *Value = BstrFromQString(QStringLiteral("why it failed"));
            return E_FAIL;
        }
        return S_OK;
    }
    STDMETHOD(OpenDocument)(BSTR FilePath) override
    {
        Shared().opened << QStringFromBstr(FilePath);
        Shared().openedOn.push_back(std::this_thread::get_id());
        return S_OK;
    }
    // Fails with an error object, as a member that refuses a call does.
    STDMETHOD(CloseActiveDocument)() override { return Error(QStringLiteral("no document is open"), IID_IApplicationDocument, E_FAIL); }
    STDMETHOD(LaunchNewDocument)() override
    {
        ++Shared().newDocuments;
        return S_OK;
    }
#define TV_TEST_PROP(name, index)                                                                                  \
    STDMETHOD(get_##name)(LONG * pVal) override                                                                    \
    {                                                                                                              \
        *pVal = Shared().values[index];                                                                            \
        return S_OK;                                                                                               \
    }                                                                                                              \
    STDMETHOD(put_##name)(LONG newVal) override                                                                    \
    {                                                                                                              \
        Shared().values[index] = newVal;                                                                           \
        return S_OK;                                                                                               \
    }
    TV_TEST_PROP(LogToCSVFileStatus, 0)
    TV_TEST_PROP(DisplayRealTimeGraphStatus, 1)
    TV_TEST_PROP(RecordSimulationAsVideoStatus, 2)
    TV_TEST_PROP(DisplayExpParamStatus, 3)
    TV_TEST_PROP(VisualizationMode, 4)
    TV_TEST_PROP(VisualizationMode3D, 5)
    TV_TEST_PROP(EnableVisualizationMode, 6)
    TV_TEST_PROP(ShowGraphInMainWindow, 7)
#undef TV_TEST_PROP
};

} // namespace tvtest
