#pragma once
// CAddinManager: the host's side of the add-in contract. The one global
// instance, theAddinManager, finds the add-ins of the component category,
// creates and initialises them one after the other (the index of an add-in's
// record is its session ID for the whole process), keeps what each one
// registered, reads and saves the load table, runs the add-ins' ribbon
// commands by method name, asks them for their controls' state, delivers the
// application's events to them and unloads them when the main window closes.
//
// The class is split by concern: AddinManager.cpp (loading, records, load
// table, unloading), AddinManagerCommands.cpp (command dispatch and control
// status), AddinManagerEvents.cpp (event delivery).

#include "automation/AddinInfo.h"

#include <QString>
#include <QStringList>

#include <vector>

class CAddinManager {
public:
    CAddinManager() = default;
    virtual ~CAddinManager();
    CAddinManager(const CAddinManager&) = delete;
    CAddinManager& operator=(const CAddinManager&) = delete;

    // Loading and the records.
    BOOL InitializeAddins();
    HRESULT LoadAddins(IMainApplication* pApp);
    int32_t LoadAddinSettings();
    BOOL EnumRegistrySubKeys(const QString& parentKey, const QString& keyName, QStringList& names);
    void SetAddinLoadingInfo(const QString& addinName, int32_t flag);
    BOOL SaveAddinSettings();
    BOOL SetAddinLoadState(const QString& addinName, int32_t flag);
    BOOL UnloadAllAddins();
    CAddinInfo GetAddinInfo(int32_t sessionId) const;
    BOOL SetAddinInfo(int32_t sessionId, const CAddinInfo& info);
    void AddAddinMenuInfo(int32_t sessionId, const CAddinCommadInfo& info);
    void AddAddinRibbonInfo(int32_t sessionId, const CRibbonAddinCommandInfo& info);
    void AddExperiment(int32_t sessionId, const QString& group, const QString& experiment);
    BOOL DeleteExperiment(int32_t sessionId, const QString& group, const QString& experiment);
    BOOL DeleteExperimentGroup(int32_t sessionId, const QString& group);

    // Command dispatch and control status (AddinManagerCommands.cpp).
    int32_t GetCommandIDFromCtrlID(const QString& ctrlId) const;
    const CAddinCommadInfo& GetMenuCommandInfo(int32_t commandId);
    const CAddinInfo& FindAddinByCommand(int32_t commandId, const QString& label);
    void GetCommandFunctionName(int32_t commandId, const QString& label, QString& functionName);
    BOOL InvokeAddinCommand(int32_t commandId, const QString& label);
    HRESULT GetControlStatus(int32_t commandId, int32_t& controlType, int32_t& status);

    // Event delivery (AddinManagerEvents.cpp) is declared below by its owner.

    // Fields, in the record's order.
    int32_t m_bLoadAllAdins = 1;
    QString m_strComponentCategory;
    std::vector<CAddinInfo> m_arrAddins;
    IMainApplication* m_pMainApplication = nullptr;
    std::vector<CAddinLoadingInfo> m_arrLoadingInfo;
};

extern CAddinManager theAddinManager;
