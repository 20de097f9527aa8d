#pragma once
// The experiment document: the settings block, the add-in settings kept with the experiment,
// named snapshot groups of the settings, the macro scripts and the new-file options, written and
// read as one ".tvl" archive:
//
//   float32 DocumentMark, the settings block, object arrays of CPluginData, CSnapshotGroupInfo and
//   CMacroScriptInfo, then the new-file options.
//
// Failures while reading or writing the archive are shown in a message box here; a failed load
// keeps what was read completely, a failed save leaves the file on disk as it was. The document
// reaches the panes and the status bar through DocumentHost() and the add-ins through AddinEvents().

#include "core/MacroScriptInfo.h"
#include "core/NewFileAdvancedOptions.h"
#include "core/PluginData.h"
#include "core/SimulationManager.h"
#include "core/SnapshotGroupInfo.h"
#include "core/SnapshotInfo.h"
#include "platform/docview/Document.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CBallController;

class CTarvelinDoc : public CDocument {
    DECLARE_DYNCREATE(CTarvelinDoc)

public:
    CTarvelinDoc();
    ~CTarvelinDoc() override;

    void Serialize(CArchive& ar) override;

    // Lifecycle, called by the document template and the file commands (true = success).
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& pathName) override;
    bool OnSaveDocument(const QString& pathName) override;
    void OnCloseDocument() override;

    // Snapshot operations of the snapshot pane. Names are compared exactly, the first match wins.
    // None of them marks the document as modified.
    int32_t AddSnapshotGroup(const QString& groupName);              // 0 when the name exists, else 1
    int32_t DeleteSnapshotGroup(const QString& groupName);           // 1, or 0 when missing
    int32_t RenameSnapshotGroup(const QString& oldName, const QString& newName); // 1, or 0
    int32_t AddSnapshot(const QString& groupName, const QString& snapshotName);  // always 1
    int32_t DeleteSnapshot(const QString& groupName, const QString& snapshotName);
    int32_t RenameSnapshot(const QString& groupName, const QString& oldName, const QString& newName);
    int32_t ActivateSnapshot(const QString& groupName, const QString& snapshotName);
    int32_t DeleteAllSnapshots();                                     // 1, or 0 on a failure

    // The contents came from a file (the user's own, or an automatic copy restored after a crash)
    // rather than from the new-document set-up: a restored document without a path is no new one.
    bool IsReadFromFile() const { return m_bReadFromFile; }

    // Gives the text to the notes pane.
    void ShowNotes(const QString& text);

    // Look-ups (null when missing; the first match).
    CSnapshotGroupInfo* FindSnapshotGroup(const QString& groupName) const;
    CSnapshotInfo* FindSnapshot(const QString& groupName, const QString& snapshotName) const;
    CPluginData* FindPluginData(const QString& lookupKey) const;

    float DocumentMark = 1.0f;                    // first value of every archive
    CBallController* m_pViewTrackball = nullptr;  // the view's live trackball (not owned)
    CSimulationManager SimulationSettings;
    std::vector<std::unique_ptr<CPluginData>> PluginDataList;
    std::vector<std::unique_ptr<CSnapshotGroupInfo>> SnapshotGroups;
    std::vector<std::unique_ptr<CMacroScriptInfo>> MacroScripts;
    CNewFileAdvancedOptions NewFileOptions;

private:
    bool m_bReadFromFile = false;
};
