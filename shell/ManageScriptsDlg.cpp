/*
 * Builds the modal dialog's controls in code, fills the name list with copies of the document's
 * scripts, and lets each handler edit only those copies until OnOK hands them to the document.
 * Each name-list item carries its copy's address as item data, so the list's order (sorted by
 * name) and m_Scripts' order (creation) are independent, and a delete must remove both. m_bQuiet
 * is set around every programmatic change of the selection, so OnSelChangeScriptName runs only for
 * a choice the user makes. UpdateData(true) reads the controls into the three text fields before a
 * handler uses them, and UpdateData(false) shows the fields after it changes them.
 */
#include "shell/ManageScriptsDlg.h"

#include "automation/ScriptHost.h"
#include "core/MacroScriptInfo.h"
#include "core/TarvelinDoc.h"
#include "core/view/TarvelinView.h"
#include "platform/com/ComBase.h"
#include "platform/msgbox/MessageBoxService.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kWrongSelection = QStringLiteral("Wrong Selection..");

// For example IDC_BUTTON_ADD gives "ctl1002"; Button looks a push button up by this same name.
QString ControlName(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

// A null result covers index -1 (no name selected) as well as any index past the end; otherwise
// the address stored by AddSortedName, whose object m_Scripts owns.
CMacroScriptInfo* CopyOf(const QComboBox* combo, int index)
{
    if (index < 0 || index >= combo->count())
        return nullptr;
    return reinterpret_cast<CMacroScriptInfo*>(combo->itemData(index).value<quintptr>());
}

} // namespace

CManageScriptsDlg::CManageScriptsDlg(CTarvelinView* view, QWidget* parent)
    : QDialog(parent), m_pView(view), m_pDocument(view ? view->GetDocument() : nullptr)
{
    setObjectName(QStringLiteral("ManageScriptsDlg"));
    setWindowTitle(QStringLiteral("Manage Macros | Scripts"));
    setModal(true);
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setPointSize(8);
    setFont(font);
    // 648 by 369 dialog units of that font.
    setFixedSize(972, 600);

    // With auto-default off, a focused button does not take the Enter key, so Enter in an edit
    // goes to OK, the only default button.
    auto button = [this](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(ControlName(id));
        b->setAutoDefault(false);
        return b;
    };

    m_pNewName = new QLineEdit(this);
    m_pNewName->setObjectName(ControlName(IDC_EDIT_NEW_SCRIPT_NAME));
    QPushButton* add = button(IDC_BUTTON_ADD, QStringLiteral("Add"));
    m_pNames = new QComboBox(this);
    m_pNames->setObjectName(ControlName(IDC_COMBO_SCRIPT_NAME));
    m_pNames->setEditable(false);
    QPushButton* remove = button(IDC_BUTTON_DELETE, QStringLiteral("Delete"));
    m_pTypes = new QComboBox(this);
    m_pTypes->setObjectName(ControlName(IDC_COMBO_SCRIPT_TYPE));
    // The resource's own initial items; opening the dialog replaces them.
    m_pTypes->addItem(QStringLiteral("Python"));
    m_pTypes->addItem(QStringLiteral("VB Script"));
    m_pScript = new QPlainTextEdit(this);
    m_pScript->setObjectName(ControlName(IDC_EDIT_SCRIPT));
    m_pScript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pScript->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPushButton* validate = button(IDC_BUTTON_VALIDATE, QStringLiteral("Validate Script"));
    QPushButton* update = button(IDC_BUTTON_UPDATE, QStringLiteral("Update Script"));
    m_pLog = new QPlainTextEdit(this);
    m_pLog->setObjectName(ControlName(IDC_EDIT_OUTPUT_LOG));
    m_pLog->setReadOnly(true);
    m_pLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPushButton* ok = button(1, QStringLiteral("OK"));
    ok->setAutoDefault(true);
    ok->setDefault(true);
    QPushButton* cancel = button(2, QStringLiteral("Cancel"));

    auto* group = new QGroupBox(QStringLiteral("Add | Delete Scripts"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("New Macro | Script Name"), group), 0, 0);
    grid->addWidget(m_pNewName, 0, 1);
    grid->addWidget(add, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Select Macro | Script Name"), group), 1, 0);
    grid->addWidget(m_pNames, 1, 1);
    grid->addWidget(remove, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* scriptHead = new QHBoxLayout;
    scriptHead->addWidget(new QLabel(QStringLiteral("Enter Script Here"), this));
    scriptHead->addStretch(1);
    scriptHead->addWidget(m_pTypes);
    auto* scriptButtons = new QHBoxLayout;
    scriptButtons->addStretch(1);
    scriptButtons->addWidget(validate);
    scriptButtons->addWidget(update);
    auto* closeButtons = new QHBoxLayout;
    closeButtons->addStretch(1);
    closeButtons->addWidget(ok);
    closeButtons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(scriptHead);
    // Extra height is shared 3 to 1 between the script edit and the log; the other rows keep their
    // natural height.
    layout->addWidget(m_pScript, 3);
    layout->addLayout(scriptButtons);
    layout->addWidget(new QLabel(QStringLiteral("Output Logs"), this));
    layout->addWidget(m_pLog, 1);
    layout->addLayout(closeButtons);

    connect(add, &QPushButton::clicked, this, &CManageScriptsDlg::OnButtonAdd);
    connect(remove, &QPushButton::clicked, this, &CManageScriptsDlg::OnButtonDelete);
    connect(update, &QPushButton::clicked, this, &CManageScriptsDlg::OnButtonUpdate);
    connect(validate, &QPushButton::clicked, this, &CManageScriptsDlg::OnButtonValidate);
    connect(ok, &QPushButton::clicked, this, &CManageScriptsDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Programmatic selection changes set m_bQuiet, so only a user's choice loads a script into the
    // edit.
    connect(m_pNames, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bQuiet)
            OnSelChangeScriptName();
    });
    // The view goes with its document, before it.
    if (view) {
        connect(view, &QObject::destroyed, this, [this] {
            m_pDocument = nullptr;
            reject();
        });
    }

    // Runs last, once every control and connection exists.
    OnInitDialog();
}

CManageScriptsDlg::~CManageScriptsDlg() = default;

QPushButton* CManageScriptsDlg::Button(int id) const
{
    return findChild<QPushButton*>(ControlName(id));
}

void CManageScriptsDlg::OnInitDialog()
{
    // Each type item carries its type value as data: findData and currentData map between a copy's
    // ScriptType and a row.
    m_pTypes->clear();
    m_pTypes->addItem(QStringLiteral("Python"), CMacroScriptInfo::PythonScript);
    m_pTypes->addItem(QStringLiteral("VB Script"), CMacroScriptInfo::VBScript);
    m_pTypes->addItem(QStringLiteral("Java Script"), CMacroScriptInfo::JavaScript);
    m_pTypes->setCurrentIndex(0);

    if (m_pDocument) {
        // Deep copies: Update and Delete change only these, and the document's scripts stay
        // untouched unless OK is pressed.
        for (const auto& script : m_pDocument->MacroScripts) {
            auto copy = std::make_unique<CMacroScriptInfo>();
            copy->ScriptName = script->ScriptName;
            copy->ScriptText = script->ScriptText;
            copy->ScriptType = script->ScriptType;
            // The address stays valid after the push_back below, because moving a unique_ptr never
            // moves its object.
            AddSortedName(copy->ScriptName, copy.get());
            m_Scripts.push_back(std::move(copy));
        }
    }
    // No name starts selected, so the script edit stays empty until the user picks one.
    SelectNameQuietly(-1);
    m_strScriptText.clear();
    m_strOutputLog.clear();
    UpdateData(false);
}

void CManageScriptsDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strNewScriptName = m_pNewName->text();
        m_strScriptText = m_pScript->toPlainText();
        m_strOutputLog = m_pLog->toPlainText();
    } else {
        m_pNewName->setText(m_strNewScriptName);
        // Setting identical text is skipped: setPlainText would reset the edit's cursor and clear
        // its undo history.
        if (m_pScript->toPlainText() != m_strScriptText)
            m_pScript->setPlainText(m_strScriptText);
        m_pLog->setPlainText(m_strOutputLog);
    }
}

int CManageScriptsDlg::AddSortedName(const QString& name, CMacroScriptInfo* copy)
{
    int index = 0;
    // Case-insensitive with equal names placed after existing ones: with "alpha" and "Gamma"
    // listed, "beta" passes "alpha" and stops at "Gamma", giving index 1.
    while (index < m_pNames->count() && m_pNames->itemText(index).compare(name, Qt::CaseInsensitive) <= 0)
        ++index;
    // Inserting into an empty combo makes the new item current and emits currentIndexChanged,
    // which the quiet flag keeps from loading a script.
    const bool quiet = std::exchange(m_bQuiet, true);
    m_pNames->insertItem(index, name, QVariant::fromValue(reinterpret_cast<quintptr>(copy)));
    m_bQuiet = quiet;
    return index;
}

void CManageScriptsDlg::SelectNameQuietly(int index)
{
    const bool quiet = std::exchange(m_bQuiet, true);
    m_pNames->setCurrentIndex(index);
    m_bQuiet = quiet;
}

CMacroScriptInfo* CManageScriptsDlg::SelectedCopy() const
{
    return CopyOf(m_pNames, m_pNames->currentIndex());
}

void CManageScriptsDlg::OnButtonAdd()
{
    UpdateData(true);
    for (const auto& copy : m_Scripts) {
        // An exact, case-sensitive comparison: "Test" and "test" may both exist, though the list
        // sorts them side by side.
        if (copy->ScriptName == m_strNewScriptName) {
            AfxMessageBox(QStringLiteral("The Name Entered is already in the List.. Please enter a unique name.. "));
            return;
        }
    }
    auto copy = std::make_unique<CMacroScriptInfo>();
    copy->ScriptName = m_strNewScriptName;
    copy->ScriptType = CMacroScriptInfo::PythonScript;
    // Selected quietly, so the edit keeps the text it showed; the new copy itself starts with
    // empty text.
    SelectNameQuietly(AddSortedName(copy->ScriptName, copy.get()));
    m_Scripts.push_back(std::move(copy));
    m_strOutputLog = QStringLiteral("Added Successfully..");
    UpdateData(false);
}

void CManageScriptsDlg::OnSelChangeScriptName()
{
    CMacroScriptInfo* copy = SelectedCopy();
    // Only reached when the selection changes to no item at all.
    if (!copy) {
        AfxMessageBox(kWrongSelection);
        return;
    }
    m_strScriptText = copy->ScriptText;
    UpdateData(false);
    // A type outside the three items gives -1, which leaves the type box with no current item.
    const int type = m_pTypes->findData(copy->ScriptType);
    m_pTypes->setCurrentIndex(type);
}

void CManageScriptsDlg::OnButtonDelete()
{
    UpdateData(true);
    const int index = m_pNames->currentIndex();
    // The address is taken before the erase below destroys its object.
    CMacroScriptInfo* copy = CopyOf(m_pNames, index);
    if (!copy) {
        AfxMessageBox(kWrongSelection);
        return;
    }
    // The item goes before its copy is freed, so no item ever holds a freed address, and quietly,
    // so removing it loads nothing.
    const bool quiet = std::exchange(m_bQuiet, true);
    m_pNames->removeItem(index);
    m_pNames->setCurrentIndex(-1);
    m_bQuiet = quiet;
    std::erase_if(m_Scripts, [copy](const auto& kept) { return kept.get() == copy; });
    m_strScriptText.clear();
    // The first remaining name becomes current while the script edit shows empty text, since
    // m_strScriptText was cleared above.
    if (m_pNames->count() > 0)
        SelectNameQuietly(0);
    m_strOutputLog = QStringLiteral("Deleted Successfully..");
    UpdateData(false);
}

void CManageScriptsDlg::OnButtonUpdate()
{
    UpdateData(true);
    CMacroScriptInfo* copy = SelectedCopy();
    if (!copy) {
        AfxMessageBox(kWrongSelection);
        return;
    }
    copy->ScriptText = m_strScriptText;
    // With no type item current, the invalid data converts to 0.
    copy->ScriptType = m_pTypes->currentData().toInt();
    m_strOutputLog = QStringLiteral("Upadted Successfully..");
    UpdateData(false);
}

void CManageScriptsDlg::OnButtonValidate()
{
    UpdateData(true);
    if (!SelectedCopy()) {
        AfxMessageBox(kWrongSelection);
        return;
    }
    m_strOutputLog = QStringLiteral("Validating Script...");
    UpdateData(false);
    // Draws "Validating Script..." now: the call below returns only when the script host is done,
    // and no event is handled meanwhile.
    m_pLog->repaint();
    QString result;
    // Validates the edit's current text with the type box's type, not the stored text of the
    // chosen copy.
    const HRESULT hr = CScriptHost::RunScriptFromDialog(m_strScriptText, m_pTypes->currentData().toInt(), result);
    m_strOutputLog = (hr == S_OK ? QStringLiteral("Validation Success ") : QStringLiteral("Validation Failed "))
                     + QStringLiteral("\n Result : ") + result;
    UpdateData(false);
}

void CManageScriptsDlg::OnOK()
{
    UpdateData(true);
    // The view's QPointer becomes null when it is destroyed; the destroyed handler also clears
    // m_pDocument.
    if (m_pView && m_pDocument) {
        // The copies become the document's scripts. The user changed the
        // document: marked modified so that closing it offers to save.
        m_pDocument->MacroScripts = std::move(m_Scripts);
        // A moved-from vector is valid but unspecified; clear makes it empty, so the dialog owns
        // none of the document's scripts.
        m_Scripts.clear();
        m_pDocument->SetModifiedFlag(true);
    }
    accept();
}
