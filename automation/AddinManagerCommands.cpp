// The add-in manager's command operations: the add-ins' ribbon controls and
// application-menu commands run the add-in's method of the registered name,
// late bound by name; the state of a control is asked of its add-in; ids and
// texts are looked up for tool tips and the ribbon toolbar object.

#include "automation/AddinManager.h"
#include "automation/AddinText.h"
#include "platform/com/Com.h"
#include "platform/msgbox/MessageBoxService.h"

// Scans every ribbon record of every add-in without stopping at a match, so when two records carry
// the same control id the last one in session-ID order wins; 0 means that no record matched.
int32_t CAddinManager::GetCommandIDFromCtrlID(const QString& ctrlId) const
{
    int32_t commandId = 0;
    for (const CAddinInfo& addin : m_arrAddins) {
        for (const CRibbonAddinCommandInfo& record : addin.m_arrRibbonCommands) {
            // A control id matches either the record's own control or its menu control. The menu's
            // command id counts only when it is non-zero, so a menu without a command of its own
            // is passed over.
            if (record.m_strCtrlID == ctrlId)
                commandId = record.m_nCommandID;
            else if (record.m_strMenuCtrlID == ctrlId && record.m_nMenuCommandID != 0)
                commandId = record.m_nMenuCommandID;
        }
    }
    return commandId;
}

// Returns the first menu command with the id, taking the add-ins in session-ID order.
const CAddinCommadInfo& CAddinManager::GetMenuCommandInfo(int32_t commandId)
{
    for (const CAddinInfo& addin : m_arrAddins)
        for (const CAddinCommadInfo& command : addin.m_arrMenuCommands)
            if (command.m_nCommandID == commandId)
                return command;
    // One shared record is returned for every miss. Its id is reset to 0 on each miss, so callers
    // can test m_nCommandID for "not found".
    static CAddinCommadInfo empty;
    empty.m_nCommandID = 0;
    return empty;
}

// Makes three passes in a fixed order: ribbon records by id, then menu commands by id, then ribbon
// records by menu or control text. The earliest pass that hits wins, so an id match always beats a
// text match.
const CAddinInfo& CAddinManager::FindAddinByCommand(int32_t commandId, const QString& label)
{
    for (const CAddinInfo& addin : m_arrAddins)
        for (const CRibbonAddinCommandInfo& record : addin.m_arrRibbonCommands)
            if (record.m_nCommandID == commandId)
                return addin;
    for (const CAddinInfo& addin : m_arrAddins)
        for (const CAddinCommadInfo& command : addin.m_arrMenuCommands)
            if (command.m_nCommandID == commandId)
                return addin;
    // A menu's drop-down button has no record with its id: found by its text.
    for (const CAddinInfo& addin : m_arrAddins)
        for (const CRibbonAddinCommandInfo& record : addin.m_arrRibbonCommands)
            if (record.m_strMenuName == label || record.m_strControlName == label)
                return addin;
    // Returned when nothing matches; the reference stays valid after the call because it is a
    // function-local static.
    static const CAddinInfo empty;
    return empty;
}

void CAddinManager::GetCommandFunctionName(int32_t commandId, const QString& label, QString& functionName)
{
    // Cleared first, so an empty name on return means that nothing was found.
    functionName.clear();
    // Within one add-in, a ribbon record's function name comes before a menu command's. The ribbon
    // scan still runs for every later add-in, so a later ribbon match replaces a name that was
    // already found.
    for (const CAddinInfo& addin : m_arrAddins) {
        for (const CRibbonAddinCommandInfo& record : addin.m_arrRibbonCommands)
            if (record.m_nCommandID == commandId)
                functionName = record.m_strFunctionName;
        if (functionName.isEmpty())
            for (const CAddinCommadInfo& command : addin.m_arrMenuCommands)
                if (command.m_nCommandID == commandId)
                    functionName = command.m_strFunctionName;
    }
    if (!functionName.isEmpty())
        return;
    // Fallback by label for a menu's drop-down button: a menu-name match yields its onAction
    // method and a control-name match yields its function. The last match over all add-ins wins.
    for (const CAddinInfo& addin : m_arrAddins) {
        for (const CRibbonAddinCommandInfo& record : addin.m_arrRibbonCommands) {
            if (record.m_strMenuName == label)
                functionName = record.m_strMenuOnAction;
            else if (record.m_strControlName == label)
                functionName = record.m_strFunctionName;
        }
    }
}

BOOL CAddinManager::InvokeAddinCommand(int32_t commandId, const QString& label)
{
    try {
        // The owner and the method name are looked up separately, with the same id and label.
        const CAddinInfo& owner = FindAddinByCommand(commandId, label);
        QString functionName;
        GetCommandFunctionName(commandId, label, functionName);
        if (functionName.isEmpty()) {
            AfxMessageBox(QStringLiteral("No Mapped Addin Method Aavialble.."));
            return FALSE;
        }
        // Checked after the name, so a missing mapping is reported to the user even when no add-in
        // owns the command.
        if (!owner.m_pAddin)
            return FALSE;
        CComPtr<IDispatch> dispatch;
        // The method is late bound: IDispatch is asked for the DISPID of the registered name, and
        // that DISPID is then invoked with no arguments.
        if (FAILED(owner.m_pAddin->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
            !dispatch)
            return FALSE;

        CComBSTR name(functionName);
        LPOLESTR names[] = {name.m_str};
        DISPID dispid = DISPID_UNKNOWN;
        if (FAILED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &dispid))) {
            AfxMessageBox(QStringLiteral("Unknown Plugin Function"));
            return FALSE;
        }
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        UINT argError = 0;
        // Both the method flag and the property-get flag are passed, so a member the add-in
        // exposes either way can be called; the returned value is not used.
        const HRESULT hr = dispatch->Invoke(dispid, IID_NULL, LOCALE_SYSTEM_DEFAULT,
                                            DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, &exception,
                                            &argError);
        // Invoke may fill the result and the exception strings. They are released before the
        // result is judged, and because EXCEPINFO was zero-initialised, any strings left unfilled
        // are null and SysFreeString ignores them.
        VariantClear(&result);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        if (FAILED(hr)) {
            AfxMessageBox(AddinFormat(QStringLiteral("Faild to invoke %s function"), {functionName}));
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        // Any exception, whether from the lookups or from the add-in, ends as FALSE, so none
        // reaches the command handler.
        return FALSE;
    }
}

HRESULT CAddinManager::GetControlStatus(int32_t commandId, int32_t& controlType, int32_t& status)
{
    // Stays E_FAIL unless some add-in answers; controlType may already have been set even then.
    HRESULT result = E_FAIL;
    try {
        // By index, looked up anew after every call: an add-in may register
        // further records while it answers.
        for (size_t a = 0; a < m_arrAddins.size(); ++a) {
            for (size_t r = 0; r < m_arrAddins[a].m_arrRibbonCommands.size(); ++r) {
                const CRibbonAddinCommandInfo& record = m_arrAddins[a].m_arrRibbonCommands[r];
                if (record.m_nCommandID != commandId)
                    continue;
                // Set before the add-in is asked, so the caller learns the control type even when
                // the status query fails.
                controlType = record.m_nControlType;
                IAddin* addin = m_arrAddins[a].m_pAddin;
                if (!addin)
                    continue;
                CComPtr<IRibbonToolbarEvents> events;
                if (FAILED(addin->QueryInterface(IID_IRibbonToolbarEvents, reinterpret_cast<void**>(&events))) ||
                    !events)
                    continue;
                CComBSTR ctrlId(record.m_strCtrlID);
                LONG answer = 0;
                // A missing interface or a failed query moves on to the next record with the same
                // id.
                if (FAILED(events->GetControlStatus(ctrlId, &answer)))
                    continue;
                status = answer;
                result = S_OK;
                // Leaves only this add-in's records. Add-ins later in the list that hold the same
                // id are still asked, and a later successful answer replaces status.
                break;
            }
        }
    } catch (...) {
    }
    return result;
}
