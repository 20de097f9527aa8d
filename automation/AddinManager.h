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

#include <stdexcept>
#include <vector>

// Raised by the record operations for a session ID that names no add-in.
// Callers that serve a COM call catch it and answer with a failure HRESULT.
class CInvalidArgException : public std::invalid_argument {
public:
    CInvalidArgException() : std::invalid_argument("invalid add-in session ID") {}
};
[[noreturn]] void AfxThrowInvalidArgException();

class CAddinManager {
public:
    CAddinManager() = default;
    virtual ~CAddinManager();
    CAddinManager(const CAddinManager&) = delete;
    CAddinManager& operator=(const CAddinManager&) = delete;

    // The key under which the add-ins with saved settings are listed
    // ("Software\<OEMRegistryKey>\<AppTitle>\Settings"); set by start-up.
    void SetSettingsKey(const QString& key) { m_strSettingsKey = key; }

    // Loading and the records.
    BOOL InitializeAddins();
    HRESULT LoadAddins(IMainApplication* pApp);
    int32_t LoadAddinSettings();
    BOOL EnumRegistrySubKeys(const QString& parentKey, const QString& keyName, QStringList& names);
    void SetAddinLoadingInfo(const QString& addinName, int32_t flag);
    BOOL SaveAddinSettings();
    // The first record of the name gets the flag; an add-in without a
    // customUI name is also found by its settings name (AddinSettingsName).
    BOOL SetAddinLoadState(const QString& addinName, int32_t flag);
    BOOL UnloadAllAddins();
    int32_t GetAddinCount() const { return static_cast<int32_t>(m_arrAddins.size()); }
    bool IsValidSession(int32_t sessionId) const { return sessionId >= 0 && sessionId < GetAddinCount(); }
    CAddinInfo GetAddinInfo(int32_t sessionId) const;
    BOOL SetAddinInfo(int32_t sessionId, const CAddinInfo& info);
    void AddAddinMenuInfo(int32_t sessionId, const CAddinCommadInfo& info);
    void AddAddinRibbonInfo(int32_t sessionId, const CRibbonAddinCommandInfo& info);
    void AddExperiment(int32_t sessionId, const QString& group, const QString& experiment);
    BOOL DeleteExperiment(int32_t sessionId, const QString& group, const QString& experiment);
    BOOL DeleteExperimentGroup(int32_t sessionId, const QString& group);
    // Every experiment group of the add-in removed; FALSE for a bad session ID.
    BOOL DeleteAllExperimentGroups(int32_t sessionId);

    // Command dispatch and control status (AddinManagerCommands.cpp).
    int32_t GetCommandIDFromCtrlID(const QString& ctrlId) const;
    const CAddinCommadInfo& GetMenuCommandInfo(int32_t commandId);
    const CAddinInfo& FindAddinByCommand(int32_t commandId, const QString& label);
    void GetCommandFunctionName(int32_t commandId, const QString& label, QString& functionName);
    BOOL InvokeAddinCommand(int32_t commandId, const QString& label);
    HRESULT GetControlStatus(int32_t commandId, int32_t& controlType, int32_t& status);

    // Event delivery (AddinManagerEvents.cpp). Broadcasts go to every add-in
    // with its load flag set, in session-ID order; targeted events only to the
    // owner of the current experiment; the tree-view events are broadcast
    // only for a valid session ID (1 delivered, 0 not or the last one failed).
    void FireOnBeforeAddinControlsLoad();
    void FireOnApplicationLaunched();
    void FireOnApplicationClose();
    void FireMianWndProc(int32_t msg, uint64_t wParam, uint64_t lParam);
    void FireRibbonWndProc(int32_t msg, uint64_t wParam, uint64_t lParam);
    void FireViewWndProc(int32_t msg, uint64_t wParam, uint64_t lParam);
    void FireOnPropertyChanged(const QString& group, const QString& property, const QString& value);
    void FireOnNewDocument(const QString& documentName);
    void FireOnDocumentOpened(const QString& path);
    void FireOnCloseDocument(const QString& path);
    void FireOnBeforeSaveDocument(const QString& path);
    void FireOnAfterSaveDocument(const QString& path);
    void FireOnActivateView(int32_t bActivate, const QString& current, const QString& previous);
    void FireOnInitializeSimulation(int32_t sessionId, int32_t b3DMode, int32_t visualizationMode,
                                    const QString& experiment);
    void FireOnOwnerDrawCreate(int32_t sessionId);
    void FireOnDrawPredefinedScene(int32_t sessionId, const QString& experiment);
    void FireOnDrawSimulation(int32_t sessionId);
    void FireOnOwnerDrawSimulation(int32_t sessionId);
    void FireOnStatusChange(int32_t statusCode, const QString& desc, const QString& extra);
    void FireOnInitializeLogFileInfo(int32_t sessionId, const QString& experiment);
    void FireOnInitializeSimulationGraph(int32_t sessionId, const QString& experiment);
    void FireOnInitializeSimulationVideoRecording(int32_t sessionId, const QString& experiment);
    int FireOnStartSimulation(int32_t sessionId, const QString& experiment);
    int FireOnStopSimulation(int32_t sessionId, const QString& experiment);
    int FireOnTreeNodeSelect(int32_t sessionId, const QString& root, const QString& group, const QString& experiment);
    int FireOnTreeNodeDblClick(int32_t sessionId, const QString& root, const QString& group,
                               const QString& experiment);
    int FireOnReloadExperiment(int32_t sessionId, const QString& root, const QString& group,
                               const QString& experiment);
    void FireOnActivateSnapshot(const QString& path, const QString& group, const QString& snapshot);
    void FireOnAddSnapshot(const QString& path, const QString& group, const QString& snapshot);
    void FireOnDeleteSnapshot(const QString& path, const QString& group, const QString& snapshot);
    void FireOnDeleteAllSnapshot(const QString& path);

    // The add-ins kept from loading because one ended the program while it was
    // loading (by class id): such an add-in stays unloaded at every start until
    // the user switches it back on in "Addin Settings" (SaveAddinSettings then
    // lets it load at the next start).
    bool IsHeldBack(int32_t sessionId) const;
    // The file that names the add-in being created and initialised while that
    // goes on ("{class id} process id"), beside the user's settings.
    static QString LoadingMarkFile();
    // The description the add-in's registration gives, or its class id.
    static QString RegisteredAddinName(REFCLSID clsid);
    // What the user is told about an add-in held back at this start, naming it.
    static QString HeldBackText(REFCLSID clsid);

    // Fields, in the record's order.
    int32_t m_bLoadAllAdins = 1;
    QString m_strComponentCategory;
    std::vector<CAddinInfo> m_arrAddins;
    IMainApplication* m_pMainApplication = nullptr;
    std::vector<CAddinLoadingInfo> m_arrLoadingInfo;

private:
    // One add-in of the category: created, recorded, initialised.
    void LoadAddin(int32_t sessionId, REFCLSID clsid);
    // Reads the held-back add-ins; one named by a loading marker that a
    // start which ended abnormally left behind joins them and is returned.
    QStringList ReadHeldBackAddins();

    QStringList m_HeldBack;

    QString m_strSettingsKey = QStringLiteral("Software\\Halvory\\Tarvelin\\Settings");
    bool m_bComInitialized = false;
};

extern CAddinManager theAddinManager;

// The name under which an add-in's load flag is kept: its customUI name, or,
// for an add-in that gave none (its controls registered through the ribbon
// toolbar object alone), its class id in braces, so that its flag has a key
// of its own.
QString AddinSettingsName(const CAddinInfo& info);

// Installs theAddinManager as the receiver of the events the program raises
// (core/AddinEventSink.h). Idempotent.
void InstallAddinEventDelivery();
