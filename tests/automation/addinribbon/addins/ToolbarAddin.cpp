// A test add-in that registers its ribbon item by item through the ribbon
// toolbar object: a button, a check box and a combo box in its own tab, a
// drop-down of two buttons, and an application-menu entry before "&Open...".
// It names itself with an empty customUI description unless
// TV_TEST_TOOLBAR_ADDIN_NAMELESS is set.

#include "AddinJournal.h"

namespace {

class CToolbarAddin : public CTarvelinAddin {
public:
    HRESULT OnInitialize() override
    {
        using ribbontest::Note;
        for (const char* name : {"OnMeasure", "OnTrack", "OnMode", "OnExtraOne", "OnExtraTwo", "OnImport"})
            AddCommand(QString::fromLatin1(name), [name] {
                Note(QString::fromLatin1(name));
                return S_OK;
            });
        // The name the load table knows the add-in by; with the variable set,
        // the add-in gives none, as one that only uses the toolbar object.
        if (!qEnvironmentVariableIsSet("TV_TEST_TOOLBAR_ADDIN_NAMELESS")) {
            CComBSTR name(QStringLiteral("<customUI label='Toolbar Test'/>"));
            m_pApp->SetAddInInfo(m_lSessionID, 0, name, 0, nullptr);
        }

        IRibbonToolbar* toolbar = CreateHostObject<IRibbonToolbar>(CLSID_RibbonToolbar);
        if (!toolbar) {
            Note(QStringLiteral("no ribbon toolbar object"));
            return S_OK;
        }
        const auto b = [](const char* text) { return CComBSTR(QString::fromLatin1(text)); };
        const LONG s = m_lSessionID;
        toolbar->SetAddinRibbonToolbarInfo(s, b("Toolbar Test"), b("Items"), 1, b("Measure"), b("tt.measure"),
                                           b("OnMeasure"), b("Measure the beam"), nullptr, -1);
        toolbar->SetAddinRibbonToolbarInfo(s, b("Toolbar Test"), b("Items"), 3, b("Track"), b("tt.track"),
                                           b("OnTrack"), nullptr, nullptr, -1);
        toolbar->SetAddinRibbonToolbarInfo(s, b("Toolbar Test"), b("Items"), 4, b("Mode"), b("tt.mode"), b("OnMode"),
                                           nullptr, nullptr, -1);
        toolbar->SetAddinRibbonToolbarButtonInfo(s, b("Toolbar Test"), b("Items"), b("Extras"), b("Extra One"),
                                                 b("tt.extra1"), b("OnExtraOne"), nullptr, nullptr, -1);
        toolbar->SetAddinRibbonToolbarButtonInfo(s, b("Toolbar Test"), b("Items"), b("Extras"), b("Extra Two"),
                                                 b("tt.extra2"), b("OnExtraTwo"), nullptr, nullptr, -1);
        toolbar->SetAddinRibbonMenuInfo(s, b("&Open..."), b("Import Beams"), b("tt.import"), b("OnImport"),
                                        b("Import a beam table"), nullptr, -1);
        toolbar->Release();
        return S_OK;
    }

    STDMETHOD(GetControlStatus)(BSTR CtrlID, LONG* pStatus) override
    {
        if (!pStatus)
            return E_POINTER;
        if (Text(CtrlID) == u"tt.track") {
            *pStatus = 1;
            return S_OK;
        }
        return E_NOTIMPL;
    }
};

} // namespace

TARVELIN_ADDIN(CToolbarAddin, "Ribbon test add-in (toolbar object)")
RIBBON_TEST_ADDIN_EXPORTS
