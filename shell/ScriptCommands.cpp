#include "shell/ScriptCommands.h"

#include "automation/ScriptHost.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/docviewgui/DocManager.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/ribbon/CommandIds.h"
#include "platform/ribbon/RibbonElements.h"
#include "shell/ManageScriptsDlg.h"
#include "shell/TarvelinApp.h"

#include <QApplication>
#include <QPointer>

namespace {

// Whether the record still belongs to an open document: the combo box keeps
// the records of the document that last filled it, which may be closed since.
bool IsLiveRecord(const CMacroScriptInfo* record, CTarvelinView& view)
{
    QList<CDocument*> documents;
    if (CTarvelinApp* app = AfxGetApp())
        documents = app->DocManager().Documents();
    else
        documents.append(view.GetDocument());
    for (CDocument* document : documents) {
        if (auto* doc = dynamic_cast<CTarvelinDoc*>(document)) {
            for (const auto& script : doc->MacroScripts)
                if (script.get() == record)
                    return true;
        }
    }
    return false;
}

} // namespace

CMFCRibbonComboBox* CScriptCommands::Combo() const
{
    return dynamic_cast<CMFCRibbonComboBox*>(m_Ribbon.FindRibbonElement(ID_COMBO_SCRIPT_LIST));
}

void CScriptCommands::FillScriptCombo(CTarvelinView& view)
{
    CMFCRibbonComboBox* combo = Combo();
    if (!combo)
        return;
    combo->RemoveAllItems();
    combo->AddItem(QStringLiteral("Select the Macro | Script"), 0);
    if (CTarvelinDoc* doc = view.GetDocument()) {
        for (const auto& script : doc->MacroScripts)
            combo->AddItem(script->ScriptName, reinterpret_cast<DWORD_PTR>(script.get()));
    }
    combo->SelectItem(0);
}

void CScriptCommands::RunSelectedScript(CTarvelinView& view)
{
    CMFCRibbonComboBox* combo = Combo();
    if (!combo)
        return;
    const int index = combo->GetCurSel();
    if (index == 0) {
        AfxMessageBox(QStringLiteral("Please Select a Script.."));
        return;
    }
    auto* record = reinterpret_cast<const CMacroScriptInfo*>(combo->GetItemData(index));
    if (index < 0 || !record || !IsLiveRecord(record, view))
        return;
    // Copies: the script may close the document that holds the record.
    const QString text = record->ScriptText;
    const int type = record->ScriptType;
    QString result;
    if (CScriptHost::RunScript(text, type, result) != S_OK)
        AfxMessageBox(result);
}

void CScriptCommands::ManageScripts(CTarvelinView& view)
{
    // The view may close while the dialog is open.
    QPointer<CTarvelinView> live(&view);
    CManageScriptsDlg dialog(&view, QApplication::activeWindow());
    if (dialog.exec() == QDialog::Accepted && live)
        live->FillScriptCombo();
}
