/*
 * Holds one document's settings block, add-in data, snapshot groups and macro scripts, moves them
 * through an archive, and ties opening, saving and closing to the add-in events, the notes pane
 * and the snapshot pane. A snapshot copies the settings and add-in data into a named group, and
 * activating it copies them back. Groups and snapshots are found by their first exact name match.
 * The snapshot functions answer 1 when done and 0 when the name they need is missing, or, for a
 * new group, already taken.
 */
#include "core/TarvelinDoc.h"

#include "core/AddinEventSink.h"
#include "core/BallController.h"
#include "core/DocumentHost.h"
#include "platform/msgbox/MessageBoxService.h"

#include <QStringList>

#include <algorithm>

IMPLEMENT_DYNCREATE(CTarvelinDoc, CDocument)

namespace {

// Builds an independent list by copy-constructing each item in order, so a snapshot and the
// document never share add-in records.
std::vector<std::unique_ptr<CPluginData>> CopyPluginData(const std::vector<std::unique_ptr<CPluginData>>& from)
{
    std::vector<std::unique_ptr<CPluginData>> copy;
    copy.reserve(from.size());
    for (const auto& item : from)
        copy.push_back(std::make_unique<CPluginData>(*item));
    return copy;
}

} // namespace

// Each document holds an application lock from construction until destruction, where the lock is
// released after the document's notes are dropped.
CTarvelinDoc::CTarvelinDoc() { DocumentHost().LockApp(); }

CTarvelinDoc::~CTarvelinDoc()
{
    DocumentHost().ForgetNotes(this);
    DocumentHost().UnlockApp();
}

void CTarvelinDoc::Serialize(CArchive& ar)
{
    try {
        if (ar.IsStoring()) {
            // The view's trackball, when set, is copied into the settings first, so the saved
            // record holds its current state.
            if (m_pViewTrackball)
                SimulationSettings.Trackball = *m_pViewTrackball;
            ar << DocumentMark;
            SimulationSettings.Serialize(ar);
            StoreObjectArray(ar, PluginDataList);
            StoreObjectArray(ar, SnapshotGroups);
            StoreObjectArray(ar, MacroScripts);
            NewFileOptions.Serialize(ar);
        } else {
            // Loading reads in exactly the order storing wrote: document mark, settings, add-in
            // data, snapshot groups, macro scripts, new-file options.
            ar >> DocumentMark;
            SimulationSettings.Serialize(ar);
            LoadObjectArray(ar, PluginDataList);
            LoadObjectArray(ar, SnapshotGroups);
            LoadObjectArray(ar, MacroScripts);
            NewFileOptions.Serialize(ar);
        }
    } catch (const CException& e) {
        // A failure marks the archive failed and is shown instead of leaving the function; the
        // message is cut to its first 255 characters.
        ar.SetFailed();
        AfxMessageBox(e.GetErrorMessage().left(255), MB_ICONEXCLAMATION);
    } catch (...) {
        ar.SetFailed();
        AfxMessageBox(QStringLiteral("Unknown Error at CTarvelinDoc::Serialize(CArchive& ar)"), MB_ICONEXCLAMATION);
    }
}

bool CTarvelinDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    // The base initialisation must succeed first; the new document then takes the host's current
    // new-file options.
    NewFileOptions = DocumentHost().NewFileOptions();
    SimulationSettings.SetGeometry(1);
    AddinEvents().FireOnNewDocument(GetPathName());
    ShowNotes(SimulationSettings.ExperimentNotes);
    DocumentHost().LoadSnapshotPane(this);
    return true;
}

bool CTarvelinDoc::OnOpenDocument(const QString& pathName)
{
    if (!CDocument::OnOpenDocument(pathName))
        return false;
    // Marks that the contents came from a file rather than from a new document.
    m_bReadFromFile = true;
    ShowNotes(SimulationSettings.ExperimentNotes);
    DocumentHost().LoadSnapshotPane(this);
    if (!PluginDataList.empty()) {
        QStringList names;
        for (const auto& item : PluginDataList)
            names << item->PluginName;
        // For example, add-ins named A and B give the second status bar text "Dependent Plugins
        // =>A|B"; nothing is shown when the list is empty.
        DocumentHost().Set2ndStatusbarMessage(QStringLiteral("Dependent Plugins =>") + names.join(QLatin1Char('|')));
    }
    return true;
}

bool CTarvelinDoc::OnSaveDocument(const QString& pathName)
{
    // Add-ins hear of the save before the notes are collected, and hear of it again only if the
    // base save succeeds.
    AddinEvents().FireOnBeforeSaveDocument(pathName);
    // When the host gives no notes text for this document, the stored notes stay as they were.
    if (std::optional<QString> notes = DocumentHost().GetNotesRtf(this))
        SimulationSettings.ExperimentNotes = *notes;
    if (!CDocument::OnSaveDocument(pathName))
        return false;
    AddinEvents().FireOnAfterSaveDocument(pathName);
    return true;
}

void CTarvelinDoc::OnCloseDocument()
{
    // Add-ins and the snapshot pane are told before the base close runs.
    AddinEvents().FireOnCloseDocument(GetPathName());
    DocumentHost().ResetSnapshotPane(this);
    CDocument::OnCloseDocument();
}

void CTarvelinDoc::ShowNotes(const QString& text) { DocumentHost().SetNotesText(this, text); }

CSnapshotGroupInfo* CTarvelinDoc::FindSnapshotGroup(const QString& groupName) const
{
    for (const auto& group : SnapshotGroups)
        if (group->GroupName == groupName)
            return group.get();
    return nullptr;
}

// Null when the group or the snapshot inside it is missing.
CSnapshotInfo* CTarvelinDoc::FindSnapshot(const QString& groupName, const QString& snapshotName) const
{
    CSnapshotGroupInfo* group = FindSnapshotGroup(groupName);
    return group ? group->FindSnapshot(snapshotName) : nullptr;
}

CPluginData* CTarvelinDoc::FindPluginData(const QString& lookupKey) const
{
    for (const auto& item : PluginDataList)
        if (item->LookupKey == lookupKey)
            return item.get();
    return nullptr;
}

int32_t CTarvelinDoc::AddSnapshotGroup(const QString& groupName)
{
    // A duplicate group name is refused with 0; a new group goes to the end of the list, keeping
    // creation order.
    if (FindSnapshotGroup(groupName))
        return 0;
    auto group = std::make_unique<CSnapshotGroupInfo>();
    group->GroupName = groupName;
    SnapshotGroups.push_back(std::move(group));
    return 1;
}

int32_t CTarvelinDoc::DeleteSnapshotGroup(const QString& groupName)
{
    // Only the first group of that name is removed, and its snapshots go with it through
    // ownership.
    auto it = std::find_if(SnapshotGroups.begin(), SnapshotGroups.end(),
                           [&](const auto& group) { return group->GroupName == groupName; });
    if (it == SnapshotGroups.end())
        return 0;
    SnapshotGroups.erase(it);
    return 1;
}

int32_t CTarvelinDoc::RenameSnapshotGroup(const QString& oldName, const QString& newName)
{
    CSnapshotGroupInfo* group = FindSnapshotGroup(oldName);
    if (!group)
        return 0;
    group->GroupName = newName;
    return 1;
}

int32_t CTarvelinDoc::AddSnapshot(const QString& groupName, const QString& snapshotName)
{
    CSnapshotGroupInfo* group = FindSnapshotGroup(groupName);
    // A missing group is created on demand, so adding a snapshot never fails for an unknown group
    // name.
    if (!group) {
        auto created = std::make_unique<CSnapshotGroupInfo>();
        created->GroupName = groupName;
        group = created.get();
        SnapshotGroups.push_back(std::move(created));
    }
    // An existing snapshot of that name is left as it was and still counts as success.
    if (group->FindSnapshot(snapshotName))
        return 1;
    auto snapshot = std::make_unique<CSnapshotInfo>();
    snapshot->SnapshotName = snapshotName;
    // Settings and add-in data are copied, so later edits to the document do not change the
    // snapshot.
    snapshot->SimulationSettings.CopyFrom(SimulationSettings);
    snapshot->PluginDataList = CopyPluginData(PluginDataList);
    group->Snapshots.push_back(std::move(snapshot));
    return 1;
}

int32_t CTarvelinDoc::DeleteSnapshot(const QString& groupName, const QString& snapshotName)
{
    CSnapshotGroupInfo* group = FindSnapshotGroup(groupName);
    if (!group)
        return 0;
    auto it = std::find_if(group->Snapshots.begin(), group->Snapshots.end(),
                           [&](const auto& snapshot) { return snapshot->SnapshotName == snapshotName; });
    if (it == group->Snapshots.end())
        return 0;
    group->Snapshots.erase(it);
    return 1;
}

int32_t CTarvelinDoc::RenameSnapshot(const QString& groupName, const QString& oldName, const QString& newName)
{
    CSnapshotInfo* snapshot = FindSnapshot(groupName, oldName);
    if (!snapshot)
        return 0;
    snapshot->SnapshotName = newName;
    return 1;
}

int32_t CTarvelinDoc::ActivateSnapshot(const QString& groupName, const QString& snapshotName)
{
    CSnapshotInfo* snapshot = FindSnapshot(groupName, snapshotName);
    if (!snapshot)
        return 0;
    SimulationSettings.CopyFrom(snapshot->SimulationSettings);
    // The document's add-in data are replaced by copies, so edits made after activation leave the
    // snapshot intact.
    PluginDataList = CopyPluginData(snapshot->PluginDataList);
    return 1;
}

int32_t CTarvelinDoc::DeleteAllSnapshots()
{
    try {
        // Destroys every group and, through ownership, every snapshot; the answer is 0 only if
        // clearing throws.
        SnapshotGroups.clear();
    } catch (...) {
        return 0;
    }
    return 1;
}
