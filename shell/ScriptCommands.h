#pragma once
// The main frame's script commands, as the views ask for them: the ribbon's
// script combo box (32858) lists the active document's macro scripts after a
// placeholder, Run (32859) runs the chosen one and shows a failure's text,
// Manage (32861) opens the script dialog and refills the combo box after OK.

#include "core/view/ViewHost.h"

class CMacroScriptInfo;
class CMFCRibbonComboBox;

class CScriptCommands : public IViewHost {
public:
    // ribbon: where the combo box is looked up (the frame).
    explicit CScriptCommands(IViewHost& ribbon) : m_Ribbon(ribbon) {}

    void FillScriptCombo(CTarvelinView& view) override;
    void RunSelectedScript(CTarvelinView& view) override;
    void ManageScripts(CTarvelinView& view) override;

private:
    CMFCRibbonComboBox* Combo() const;

    IViewHost& m_Ribbon;
};
