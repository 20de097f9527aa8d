#pragma once
// "Addin Settings": which add-ins load at the next start and, in the variant
// opened with Ctrl+Alt+T, whether the built-in experiments are listed at the
// next start. Line i of the list is the add-in of session ID i. Selecting a
// line shows the file that serves the add-in; "Addin Information" asks the
// add-in for its own information box.

#include "platform/com/ComBase.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class CAddinSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAddinSettingsDlg(QWidget* parent = nullptr);

    // Set by the opener before exec(): 1 shows the built-in experiments check box.
    int32_t m_bShowBuiltinOption = 0;
    int32_t m_nLoadBuiltinExperiments = 0;

    int exec() override;

    QListWidget* AddinList() const { return m_checkListAddins; }
    QCheckBox* BuiltinCheck() const { return m_pBuiltin; }
    QPlainTextEdit* FileEdit() const { return m_pFile; }
    QPushButton* InformationButton() const { return m_pInformation; }

    // The line of an add-in held back because it ended the program while loading.
    static QString HeldBackLineText(REFCLSID clsid);

    // The file that serves add-in i, as shown under the list.
    static QString AddinFileText(int32_t sessionId);

    void OnInitDialog();
    void OnOK();
    void OnAddinInformation();
    void OnSelchangeAddinList();

private:
    QCheckBox* m_pBuiltin;
    QListWidget* m_checkListAddins;
    QPlainTextEdit* m_pFile;
    QPushButton* m_pInformation;
};
