#pragma once
// What the document asks of the application around it: the notes pane, the snapshot pane, the
// status bar's second pane, the application's new-file options and its lock. The shell installs
// its implementation; until then every call goes to a host that does nothing, so documents work
// headless (tests install fakes).

#include "core/NewFileAdvancedOptions.h"

#include <QString>

#include <optional>

class CTarvelinDoc;

class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;

    // Notes pane: show this document's notes, given as rich text (CExpermentNotesView::SetNotesText).
    virtual void SetNotesText(CTarvelinDoc* /*doc*/, const QString& /*rtf*/) {}
    // Notes pane: this document's notes as rich text, or nothing when the pane holds none of its
    // own (the document then keeps the notes it holds).
    virtual std::optional<QString> GetNotesRtf(CTarvelinDoc* /*doc*/) { return std::nullopt; }
    // Notes pane: the document is going away; what the pane keeps for it is dropped.
    virtual void ForgetNotes(CTarvelinDoc* /*doc*/) {}

    // Snapshot pane: refill it from this document (CSettingsView::LoadFromDocument).
    virtual void LoadSnapshotPane(CTarvelinDoc* /*doc*/) {}
    // Snapshot pane: empty it and forget this document (CSettingsView::ResetTree).
    virtual void ResetSnapshotPane(CTarvelinDoc* /*doc*/) {}

    // Status bar pane 2 (CMainFrame::Set2ndStatusbarMessage).
    virtual void Set2ndStatusbarMessage(const QString& /*text*/) {}

    // The application's new-file options, copied into every new document.
    virtual CNewFileAdvancedOptions NewFileOptions() { return CNewFileAdvancedOptions(); }

    // The application lock that every live document holds (keeps an automation server running).
    virtual void LockApp() {}
    virtual void UnlockApp() {}
};

// The installed host (never null). Not owned; null restores the host that does nothing.
IDocumentHost& DocumentHost();
void SetDocumentHost(IDocumentHost* host);
