#include "automation/RibbonToolbar.h"

#include "automation/AddinManager.h"
#include "automation/ApplicationRoad.h"
#include "platform/com/WindowHandle.h"
#include "platform/ribbon/RibbonBar.h"
#include "shell/MainFrame.h"

namespace {

CMFCRibbonBar* Ribbon()
{
    CMainFrame* frame = tvauto::MainFrame();
    return frame ? frame->GetRibbonBar() : nullptr;
}

// The element of the add-in control with the id text, among the visible categories.
CMFCRibbonBaseElement* FindControl(BSTR ctrlId)
{
    const int32_t commandId = theAddinManager.GetCommandIDFromCtrlID(QStringFromBstr(ctrlId));
    CMFCRibbonBar* ribbon = Ribbon();
    return commandId != 0 && ribbon ? ribbon->FindByID(commandId) : nullptr;
}

template <typename Record>
HRESULT Append(LONG sessionId, const Record& record)
{
    // The manager refuses a session ID outside its records by throwing.
    try {
        if constexpr (std::is_same_v<Record, CAddinCommadInfo>)
            theAddinManager.AddAddinMenuInfo(sessionId, record);
        else
            theAddinManager.AddAddinRibbonInfo(sessionId, record);
        return S_OK;
    } catch (...) {
        return E_INVALIDARG;
    }
}

} // namespace

STDMETHODIMP CRibbonToolbar::SetAddinRibbonToolbarInfo(LONG lSessionID, BSTR TabName, BSTR PanelGroupName,
                                                       LONG ControlType, BSTR ControlName, BSTR CtrlID,
                                                       BSTR ControlFunction, BSTR Desc, BSTR ShortcutKey,
                                                       LONG RibbonToolbarIndex)
{
    CRibbonAddinCommandInfo record;
    record.m_strTabName = QStringFromBstr(TabName);
    record.m_strGroupName = QStringFromBstr(PanelGroupName);
    record.m_nControlType = ControlType;
    record.m_strControlName = QStringFromBstr(ControlName);
    record.m_strCtrlID = QStringFromBstr(CtrlID);
    record.m_strFunctionName = QStringFromBstr(ControlFunction);
    record.m_strDesc = QStringFromBstr(Desc);
    record.m_strShortcutKey = QStringFromBstr(ShortcutKey);
    record.m_nImageIndex = RibbonToolbarIndex;
    return Append(lSessionID, record);
}

STDMETHODIMP CRibbonToolbar::SetAddinRibbonMenuInfo(LONG lSessionID, BSTR InsertBeforeMainMenu, BSTR MenuName,
                                                    BSTR CtrlID, BSTR FunctionName, BSTR Desc, BSTR ShortcutKey,
                                                    LONG MenuToolbarIndex)
{
    CAddinCommadInfo command;
    command.m_strInsertBeforeMainMenu = QStringFromBstr(InsertBeforeMainMenu);
    command.m_strMenuName = QStringFromBstr(MenuName);
    command.m_strCtrlID = QStringFromBstr(CtrlID);
    command.m_strFunctionName = QStringFromBstr(FunctionName);
    command.m_strDesc = QStringFromBstr(Desc);
    command.m_strShortcutKey = QStringFromBstr(ShortcutKey);
    command.m_nMenuToolbarIndex = MenuToolbarIndex;
    command.m_nControlType = 2;
    return Append(lSessionID, command);
}

STDMETHODIMP CRibbonToolbar::SetAddinRibbonToolbarButtonInfo(LONG lSessionID, BSTR TabName, BSTR PanelGroupName,
                                                             BSTR MenuName, BSTR ButtonName, BSTR CtrlID,
                                                             BSTR FunctionName, BSTR Desc, BSTR ShortcutKey,
                                                             LONG RibbonToolbarIndex)
{
    CRibbonAddinCommandInfo record;
    record.m_strTabName = QStringFromBstr(TabName);
    record.m_strGroupName = QStringFromBstr(PanelGroupName);
    record.m_strMenuName = QStringFromBstr(MenuName);
    record.m_strControlName = QStringFromBstr(ButtonName);
    record.m_nControlType = 1;
    record.m_strCtrlID = QStringFromBstr(CtrlID);
    record.m_strFunctionName = QStringFromBstr(FunctionName);
    record.m_strDesc = QStringFromBstr(Desc);
    record.m_strShortcutKey = QStringFromBstr(ShortcutKey);
    record.m_nImageIndex = RibbonToolbarIndex;
    return Append(lSessionID, record);
}

STDMETHODIMP CRibbonToolbar::RecalculateLayout()
{
    if (CMFCRibbonBar* ribbon = Ribbon())
        ribbon->RecalcLayout();
    return S_OK;
}

STDMETHODIMP CRibbonToolbar::get_Window(VARIANT* pVal)
{
    if (!pVal)
        return E_POINTER;
    // Only the type word and the value field are written.
    pVal->vt = VT_BYREF;
    pVal->ullVal = tvcom::HandleOfWindow(Ribbon());
    return S_OK;
}

STDMETHODIMP CRibbonToolbar::SetControlText(BSTR CrlID, BSTR CtrlText)
{
    CMFCRibbonBaseElement* element = FindControl(CrlID);
    if (!element)
        return S_OK;
    const QString text = QStringFromBstr(CtrlText);
    if (element->GetRuntimeClassName() == QLatin1String("CMFCRibbonComboBox")) {
        // Selects the item with the text; any other text leaves the selection.
        static_cast<CMFCRibbonComboBox*>(element)->SelectItem(text);
        return S_OK;
    }
    element->SetText(text);
    if (CMFCRibbonBar* ribbon = Ribbon())
        ribbon->update();
    return S_OK;
}

STDMETHODIMP CRibbonToolbar::ReLoadMainAppExperimentList()
{
    if (CMainFrame* frame = tvauto::MainFrame())
        frame->FillExperimentCombo();
    return S_OK;
}

STDMETHODIMP CRibbonToolbar::GetControlText(BSTR CtrlID, BSTR* pCtrlText)
{
    if (!pCtrlText)
        return E_POINTER;
    const CMFCRibbonBaseElement* element = FindControl(CtrlID);
    if (!element)
        return S_OK;
    QString text = element->GetText();
    if (element->GetRuntimeClassName() == QLatin1String("CMFCRibbonComboBox")) {
        const auto* combo = static_cast<const CMFCRibbonComboBox*>(element);
        text = combo->GetItem(combo->GetCurSel()); // empty with nothing selected
    }
    *pCtrlText = BstrFromQString(text);
    return S_OK;
}
