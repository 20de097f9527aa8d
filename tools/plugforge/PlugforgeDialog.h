#pragma once
// The wizard's one window: it asks for the add-in's name, its class name and
// the project's folder, says that an add-in is a C++ shared library on this
// system, shows the folder the files go to and what is still missing, and
// writes the project (AddinProjectWriter) when Create is pressed.
// A folder that already holds files is used only when the user agrees.

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPlugforgeDialog : public QDialog {
    Q_OBJECT
public:
    explicit CPlugforgeDialog(QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* ClassEdit() const { return m_pClass; }
    QLineEdit* FolderEdit() const { return m_pFolder; }
    QComboBox* LanguageBox() const { return m_pLanguage; }
    QPushButton* CreateButton() const { return m_pCreate; }
    QLabel* ProblemLabel() const { return m_pProblem; }
    QLabel* FolderLabel() const { return m_pFolderLabel; }
    QLabel* WhereLabel() const { return m_pWhere; }

    // How the user is asked a yes/no question and told a result (message
    // boxes unless replaced).
    void SetAsker(std::function<bool(const QString&)> ask) { m_Ask = std::move(ask); }
    void SetTeller(std::function<void(const QString&)> tell) { m_Tell = std::move(tell); }

    // The texts the user meets.
    static QString LanguageNote();
    static QString FolderNotEmptyQuestion(const QString& folder);
    static QString WrittenText(const QString& folder);
    static QString WhereText(const QString& folder);

private:
    void OnNameEdited(const QString& name);
    void Recheck();
    void OnBrowse();
    void OnCreate();

    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pClass = nullptr;
    QLineEdit* m_pFolder = nullptr;
    QComboBox* m_pLanguage = nullptr;
    QLabel* m_pProblem = nullptr;
    QLabel* m_pFolderLabel = nullptr;
    QLabel* m_pWhere = nullptr;
    QPushButton* m_pCreate = nullptr;
    bool m_bClassEdited = false;
    bool m_bFolderEdited = false;
    std::function<bool(const QString&)> m_Ask;
    std::function<void(const QString&)> m_Tell;
};
