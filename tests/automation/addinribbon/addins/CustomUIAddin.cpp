// A test add-in that describes its ribbon in customUI: its own tab before
// Help with a button, a check box whose state it keeps, a combo box of two
// wavelengths, a button placed before Start, and one application-menu entry
// registered through the ribbon toolbar object. Each control runs one method,
// which notes the call.

#include "AddinJournal.h"

namespace {

const char16_t kCustomUI[] = uR"(<?xml version="1.0" encoding="utf-8"?>
<customUI label="Ribbon Test">
  <tab label="Ribbon Test" insertBeforeQ="Help">
    <group label="Beam Tools">
      <button id="rt.fire" label="Fire Beam" onAction="OnFire" image="0"/>
      <checkBox id="rt.polarize" label="Polarize" onAction="OnPolarize"/>
      <comboBox id="rt.wave" label="Wavelength" onChange="OnWavelength" itemWidth="120">
        <item id="405" label="Violet"/>
        <item id="650" label="Red"/>
      </comboBox>
      <button id="rt.aim" label="Aim" onAction="OnAim" image="1"/>
    </group>
  </tab>
  <tab label="Study">
    <group label="Simulation Operations">
      <button id="rt.prime" label="Prime" onAction="OnPrime" insertBeforeQ="Start" image="2"/>
    </group>
  </tab>
</customUI>)";

class CCustomUIAddin : public CTarvelinAddin {
public:
    HRESULT OnInitialize() override
    {
        using ribbontest::Note;
        for (const char* name : {"OnFire", "OnAim", "OnPrime", "OnExport"})
            AddCommand(QString::fromLatin1(name), [name] {
                Note(QString::fromLatin1(name));
                return S_OK;
            });
        AddCommand(QStringLiteral("OnPolarize"), [this] {
            m_bPolarized = !m_bPolarized;
            Note(QStringLiteral("OnPolarize"));
            return S_OK;
        });
        AddCommand(QStringLiteral("OnWavelength"), [] {
            Note(QStringLiteral("OnWavelength"));
            return S_OK;
        });

        // The toolbar strip is "<this library>.301.bmp" beside it.
        CComBSTR xml(QString::fromUtf16(kCustomUI));
        const HRESULT hr = m_pApp->SetAddInInfo(m_lSessionID, LONGLONG(reinterpret_cast<intptr_t>(&kCustomUI)), xml,
                                                301, nullptr);
        Note(QStringLiteral("SetAddInInfo %1").arg(hr == S_OK ? "S_OK" : "failed"));

        if (IRibbonToolbar* toolbar = CreateHostObject<IRibbonToolbar>(CLSID_RibbonToolbar)) {
            CComBSTR before(QStringLiteral("&Close")), name(QStringLiteral("Export Beams")),
                id(QStringLiteral("rt.export")), method(QStringLiteral("OnExport")),
                desc(QStringLiteral("Export the beam table"));
            toolbar->SetAddinRibbonMenuInfo(m_lSessionID, before, name, id, method, desc, nullptr, 2);
            toolbar->Release();
        } else {
            Note(QStringLiteral("no ribbon toolbar object"));
        }
        return S_OK;
    }

    STDMETHOD(GetControlStatus)(BSTR CtrlID, LONG* pStatus) override
    {
        if (!pStatus)
            return E_POINTER;
        const QString id = Text(CtrlID);
        if (ribbontest::Switch(QStringLiteral("throw")))
            throw std::runtime_error("status");
        if (ribbontest::Switch(QStringLiteral("fail")))
            return E_FAIL;
        if (id == u"rt.polarize")
            *pStatus = m_bPolarized ? 1 : 0;
        else if (id == u"rt.fire")
            *pStatus = ribbontest::Switch(QStringLiteral("fire"), 1);
        else
            return E_NOTIMPL;
        return S_OK;
    }

private:
    bool m_bPolarized = false;
};

} // namespace

TARVELIN_ADDIN(CCustomUIAddin, "Ribbon test add-in (customUI)")
RIBBON_TEST_ADDIN_EXPORTS
