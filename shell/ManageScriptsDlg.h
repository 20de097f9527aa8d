#pragma once
// The dialog "Manage Macros | Scripts" (resource 322): the macro scripts of
// one view's document, worked on as copies. Add makes a script with a new
// unique name, choosing a name shows its text and type, Update stores the
// shown text and type into the chosen copy, Delete removes it, Validate
// compiles the text as shown without running it, and OK hands the copies to
// the document in place of its scripts; Cancel drops them. The document may
// close while the dialog is open (a macro or a client closes it): the dialog
// then ends as cancelled and never touches it again.

#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

class CMacroScriptInfo;
class CTarvelinDoc;
class CTarvelinView;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CManageScriptsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CManageScriptsDlg(CTarvelinView* view, QWidget* parent = nullptr);
    ~CManageScriptsDlg() override;

    // Control ids of the dialog resource.
    enum : int {
        IDC_EDIT_NEW_SCRIPT_NAME = 1001,
        IDC_BUTTON_ADD = 1002,
        IDC_COMBO_SCRIPT_NAME = 1003,
        IDC_BUTTON_DELETE = 1004,
        IDC_EDIT_SCRIPT = 1005,
        IDC_COMBO_SCRIPT_TYPE = 1006,
        IDC_EDIT_OUTPUT_LOG = 1007,
        IDC_BUTTON_VALIDATE = 1008,
        IDC_BUTTON_UPDATE = 1010,
    };

    // Controls, named "ctl<id>" as well ("ctl1" OK, "ctl2" Cancel).
    QLineEdit* NewNameEdit() const { return m_pNewName; }
    QComboBox* NameCombo() const { return m_pNames; }
    QComboBox* TypeCombo() const { return m_pTypes; }
    QPlainTextEdit* ScriptEdit() const { return m_pScript; }
    QPlainTextEdit* LogEdit() const { return m_pLog; }
    QPushButton* Button(int id) const;

    // The working copies, in the order they were made.
    const std::vector<std::unique_ptr<CMacroScriptInfo>>& WorkingCopies() const { return m_Scripts; }

    // Handlers of the controls.
    void OnButtonAdd();
    void OnSelChangeScriptName();
    void OnButtonDelete();
    void OnButtonUpdate();
    void OnButtonValidate();
    void OnOK();

    // Data exchange: true reads the three texts from their controls, false shows them.
    void UpdateData(bool saveAndValidate);

    QString m_strNewScriptName;
    QString m_strScriptText;
    QString m_strOutputLog;

private:
    void OnInitDialog();
    CMacroScriptInfo* SelectedCopy() const;
    // Inserts the name where the sorted list puts it; the index.
    int AddSortedName(const QString& name, CMacroScriptInfo* copy);
    void SelectNameQuietly(int index);

    QPointer<CTarvelinView> m_pView;
    CTarvelinDoc* m_pDocument;  // valid while m_pView lives
    std::vector<std::unique_ptr<CMacroScriptInfo>> m_Scripts;
    QLineEdit* m_pNewName = nullptr;
    QComboBox* m_pNames = nullptr;
    QComboBox* m_pTypes = nullptr;
    QPlainTextEdit* m_pScript = nullptr;
    QPlainTextEdit* m_pLog = nullptr;
    bool m_bQuiet = false;
};
