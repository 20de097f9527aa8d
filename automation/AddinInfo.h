#pragma once
// The add-in manager's records: one CAddinInfo per add-in of the component
// category (its index is the add-in's session ID), with what the add-in
// registered: application-menu commands, ribbon controls and experiment
// groups; and the load table's entries. Records are values: a copy copies
// every field and array. The add-in pointer of a copy holds no reference of
// its own (only the manager's array element owns one), and copies of a
// ribbon record share one combo-box item list.

#include "platform/com/ComBase.h"
#include "resources/typelib/Tarvelin.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One item of a combo box's list.
class CListItemInfo {
public:
    virtual ~CListItemInfo() = default;

    QString m_strLabel; // the text shown in the list
    QString m_strID;    // the item's id; the ribbon build reads it as a decimal integer
};

using CListItemInfoList = std::vector<std::unique_ptr<CListItemInfo>>;

// One command of the application menu.
struct CAddinCommadInfo {
    QString m_strInsertBeforeMainMenu;
    int32_t m_nCommandID = 0;
    QString m_strMenuName;
    QString m_strStatusText;
    QString m_strDesc;
    QString m_strFunctionName;
    QString m_strCtrlID;
    QString m_strShortcutKey;
    int32_t m_nMenuToolbarIndex = -1;
    int32_t m_nControlType = 0;
};

// One ribbon control with its place in the ribbon.
struct CRibbonAddinCommandInfo {
    QString m_strTabName;
    QString m_strTabInsertBeforeQ;
    QString m_strTabInsertAfterQ;
    QString m_strCtrlID;
    QString m_strGroupName;
    QString m_strGroupInsertBeforeQ;
    QString m_strGroupInsertAfterQ;
    QString m_strMenuName;
    QString m_strMenuInsertBeforeQ;
    QString m_strMenuInsertAfterQ;
    QString m_strMenuOnAction;
    QString m_strMenuCtrlID;
    int32_t m_nMenuCommandID = 0;
    QString m_strControlName;
    QString m_strControlInsertBeforeQ;
    QString m_strControlInsertAfterQ;
    int32_t m_nCommandID = 0;
    QString m_strDesc;
    QString m_strFunctionName;
    QString m_strShortcutKey;
    int32_t m_nImageIndex = -1;
    int32_t m_nItemWidth = -1;
    int32_t m_nControlType = 0; // 1 button, 3 check box, 4 combo box
    // Made new and empty by every constructed record; copies share it.
    std::shared_ptr<CListItemInfoList> m_pItemList = std::make_shared<CListItemInfoList>();
};

// One experiment group of an add-in.
struct CExperimentGroupInfo {
    QString m_strGroupName;
    QStringList m_arrExperiments; // insertion order, duplicates allowed
};

// One entry of the load table (names compared without regard to case).
struct CAddinLoadingInfo {
    QString m_strAddinName;
    int32_t m_bLoadAddin = 1;
};

// One add-in.
struct CAddinInfo {
    CLSID m_clsid{};
    QString m_strName;
    int64_t m_lInstanceHandle = 0;
    int64_t m_lToolbarRes = 0;
    int32_t m_bLoaded = 1;
    IAddin* m_pAddin = nullptr; // owned only by the manager's array element
    std::vector<CAddinCommadInfo> m_arrMenuCommands;
    std::vector<CRibbonAddinCommandInfo> m_arrRibbonCommands;
    std::vector<CExperimentGroupInfo> m_arrExperimentGroups;
};
