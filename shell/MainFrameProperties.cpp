// The main frame's property pane and the operations that fill it.

#include "shell/MainFrame.h"

#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docking/DockingManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/ribbon/CommandIds.h"
#include "shell/OutputWnd.h"
#include "shell/OutputWndSimulationHost.h"
#include "shell/PropertiesWnd.h"
#include "shell/SimulationViewAdapter.h"

namespace {

// The pane reaches the active simulation view through the frame, anew on every call.
class CFramePropertiesHost : public IPropertiesWndHost {
public:
    explicit CFramePropertiesHost(CMainFrame& frame) : m_Frame(frame) {}
    CSimulationManager* ActiveSettings() override
    {
        CTarvelinView* view = m_Frame.ActiveSimulationView();
        return view ? &view->Settings() : nullptr;
    }
    void OnPropertyValueChanged(const QString& group, const QString& property, const QString& value) override
    {
        CTarvelinView* view = m_Frame.ActiveSimulationView();
        if (!view)
            return;
        // A value the user changed in the document's own records: the
        // document asks to be saved before it closes.
        const int mode = m_Frame.GetPropertiesPane() ? m_Frame.GetPropertiesPane()->GetPaneMode() : 0;
        if (mode >= CPropertiesWnd::ModeMaterial && mode <= CPropertiesWnd::ModeLightSource && view->GetDocument())
            view->GetDocument()->SetModifiedFlag(true);
        view->OnPropertyValueChanged(group, property, value);
    }

private:
    CMainFrame& m_Frame;
};

} // namespace

QDockWidget* CMainFrame::CreatePropertiesPane()
{
    m_pProperties = new CPropertiesWnd(this);
    m_pPropertiesHost = std::make_unique<CFramePropertiesHost>(*this);
    m_pProperties->SetHost(m_pPropertiesHost.get());
    // The run's graphs and recording settings, over the output and property panes.
    m_pOutputHost = std::make_unique<COutputWndSimulationHost>(m_pOutput, m_pProperties);
    return m_pProperties;
}

void CMainFrame::SetPropertiesMode(int mode)
{
    if (m_pProperties)
        m_pProperties->SetPaneMode(mode);
}

void CMainFrame::FillFluidProperties()
{
    if (m_pProperties)
        m_pProperties->FillFluidProperties();
}

void CMainFrame::FillChargedSphereProperties()
{
    if (m_pProperties)
        m_pProperties->FillChargedSphereProperties();
}

void CMainFrame::FillLightSourceProperties()
{
    if (m_pProperties)
        m_pProperties->FillLightSourceProperties();
}

void CMainFrame::FillVideoRecordingProperties()
{
    if (m_pProperties)
        m_pProperties->FillVideoRecordingProperties();
}

void CMainFrame::ShowPropertiesPane()
{
    if (!m_pProperties)
        return;
    // A view shows the pane at its first activation (at start, File New): an
    // auto-hidden pane then stays on its side bar, filled, until the user
    // points at it; only a command slides it out and gives it the focus.
    if (m_pDocking && m_pDocking->IsAutoHidden(m_pProperties) && CSimulationViewAdapter::IsActivating())
        return;
    m_pProperties->show();
    m_pProperties->raise();
    m_pProperties->setFocus();
}

void CMainFrame::RefillDocumentProperties()
{
    CTarvelinView* view = ActiveSimulationView();
    if (!m_pProperties || !view)
        return;
    const CSimulationManager& settings = view->Settings();
    switch (m_pProperties->GetPaneMode()) {
    case CPropertiesWnd::ModeMaterial:
        if (settings.CrystalMode == 1)
            m_pProperties->FillFluidProperties();
        else if (settings.CrystalMode == 2)
            m_pProperties->FillChargedSphereProperties();
        break;
    case CPropertiesWnd::ModeGeometry:
        if (settings.GeometryType == 1)
            m_pProperties->FillSphereProperties();
        else if (settings.GeometryType == 2)
            m_pProperties->FillCylinderProperties();
        break;
    case CPropertiesWnd::ModeLightSource:
        m_pProperties->FillLightSourceProperties();
        break;
    default: // the application's and the recording's pages hold no document settings
        break;
    }
}

void CMainFrame::ShowGeometryProperties(int /*crystalMode*/, int geometryType)
{
    // The pane's fills read the crystal mode and geometry of the active document themselves.
    SetPropertiesMode(CPropertiesWnd::ModeGeometry);
    switch (geometryType) {
    case 1:
        if (m_pProperties)
            m_pProperties->FillSphereProperties();
        break;
    case 2:
        if (m_pProperties)
            m_pProperties->FillCylinderProperties();
        break;
    case 3:
        break;
    default:
        AfxMessageBox(QStringLiteral("Other Geometry Surface not implemented for the time being"));
        return;
    }
    ShowPropertiesPane();
}

CVideoRecordingInfo CMainFrame::GetVideoRecordingSettings()
{
    return m_pOutputHost ? m_pOutputHost->GetVideoRecordingSettings() : CVideoRecordingInfo();
}
