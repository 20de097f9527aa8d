#pragma once
// The add-in events as the raising code sees them. The document, the view, the
// run, the panes and the shell raise events through this interface; the add-in
// manager implements it and delivers each event to the add-ins. Until an add-in
// manager is installed every event goes nowhere, so the core runs headless.
//
// Arguments are host values (int32, QString, the raw 64-bit WPARAM/LPARAM);
// targeted events take the receiving add-in's session ID first.

#include <QString>

#include <cstdint>

class IAddinEventSink {
public:
    virtual ~IAddinEventSink() = default;

    // Start-up and shutdown (broadcast).
    virtual void FireOnBeforeAddinControlsLoad() {}
    virtual void FireOnApplicationLaunched() {}
    virtual void FireOnApplicationClose() {}

    // Window procedures (broadcast): message number, WPARAM, LPARAM.
    virtual void FireMianWndProc(int32_t /*msg*/, uint64_t /*wParam*/, uint64_t /*lParam*/) {}
    virtual void FireRibbonWndProc(int32_t /*msg*/, uint64_t /*wParam*/, uint64_t /*lParam*/) {}
    virtual void FireViewWndProc(int32_t /*msg*/, uint64_t /*wParam*/, uint64_t /*lParam*/) {}

    // Property pane (broadcast).
    virtual void FireOnPropertyChanged(const QString& /*group*/, const QString& /*property*/,
                                       const QString& /*value*/) {}

    // Documents (broadcast).
    virtual void FireOnNewDocument(const QString& /*documentName*/) {}
    virtual void FireOnDocumentOpened(const QString& /*path*/) {}
    virtual void FireOnCloseDocument(const QString& /*path*/) {}
    virtual void FireOnBeforeSaveDocument(const QString& /*path*/) {}
    virtual void FireOnAfterSaveDocument(const QString& /*path*/) {}

    // Views.
    virtual void FireOnActivateView(int32_t /*bActivate*/, const QString& /*current*/,
                                    const QString& /*previous*/) {}
    virtual void FireOnInitializeSimulation(int32_t /*sessionId*/, int32_t /*b3DMode*/,
                                            int32_t /*visualizationMode*/, const QString& /*experiment*/) {}
    virtual void FireOnOwnerDrawCreate(int32_t /*sessionId*/) {}
    virtual void FireOnDrawPredefinedScene(int32_t /*sessionId*/, const QString& /*experiment*/) {}
    virtual void FireOnDrawSimulation(int32_t /*sessionId*/) {}
    virtual void FireOnOwnerDrawSimulation(int32_t /*sessionId*/) {}

    // Experiments.
    virtual void FireOnStatusChange(int32_t /*statusCode*/, const QString& /*desc*/, const QString& /*extra*/) {}
    virtual void FireOnInitializeLogFileInfo(int32_t /*sessionId*/, const QString& /*experiment*/) {}
    virtual void FireOnInitializeSimulationGraph(int32_t /*sessionId*/, const QString& /*experiment*/) {}
    virtual void FireOnInitializeSimulationVideoRecording(int32_t /*sessionId*/, const QString& /*experiment*/) {}
    // Raised on the simulation worker thread; the add-in's run happens inside.
    // 1 when the add-in's method returned success, else 0.
    virtual int FireOnStartSimulation(int32_t /*sessionId*/, const QString& /*experiment*/) { return 0; }
    virtual int FireOnStopSimulation(int32_t /*sessionId*/, const QString& /*experiment*/) { return 0; }

    // Experiment list pane (checked broadcast): 1 delivered, 0 not.
    virtual int FireOnTreeNodeSelect(int32_t /*sessionId*/, const QString& /*root*/, const QString& /*group*/,
                                     const QString& /*experiment*/) { return 0; }
    virtual int FireOnTreeNodeDblClick(int32_t /*sessionId*/, const QString& /*root*/, const QString& /*group*/,
                                       const QString& /*experiment*/) { return 0; }
    virtual int FireOnReloadExperiment(int32_t /*sessionId*/, const QString& /*root*/, const QString& /*group*/,
                                       const QString& /*experiment*/) { return 0; }

    // Snapshot pane (broadcast).
    virtual void FireOnActivateSnapshot(const QString& /*path*/, const QString& /*group*/, const QString& /*snapshot*/) {}
    virtual void FireOnAddSnapshot(const QString& /*path*/, const QString& /*group*/, const QString& /*snapshot*/) {}
    virtual void FireOnDeleteSnapshot(const QString& /*path*/, const QString& /*group*/, const QString& /*snapshot*/) {}
    virtual void FireOnDeleteAllSnapshot(const QString& /*path*/) {}
};

// The installed sink (never null: a sink that delivers nothing until the add-in
// manager installs itself). Not owned.
IAddinEventSink& AddinEvents();
void SetAddinEventSink(IAddinEventSink* sink);
