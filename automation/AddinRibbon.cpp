/*
 * Turns each loaded add-in's ribbon and application-menu records into ribbon elements, then
 * reorders the bar by the records' placement names. CreateAddinRibbonElements walks the add-ins in
 * session order and switches off those the load table refuses. For each remaining add-in it has
 * BuildAddin create tabs, groups, menus and controls, with command ids drawn from one counter
 * shared by all add-ins while CIdBudget caps each add-in's share. RearrangeRibbonAddinElements
 * runs afterwards: it gathers one placement per tab, group, menu and control, moves tabs first,
 * then groups, then menu buttons and controls, and lays the bar out once at the end.
 */
#include "automation/AddinRibbon.h"

#include "automation/AddinManager.h"
#include "automation/AddinText.h"
#include "core/ExperimentInfo.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/ribbon/RibbonBar.h"

#include <QFileInfo>
#include <QPixmap>

#include <dlfcn.h>

#include <algorithm>

namespace {

// One image of the strip per 16 pixels of its width, each 16 by 15.
class CToolbarImages {
public:
    explicit CToolbarImages(const QImage& strip) : m_Strip(strip) {}

    // Image n is the 16-by-15 block starting at x = 16n. A 50-pixel-wide strip holds 3 images
    // because 50 / 16 truncates, so index 3, any negative index, or any index into a null strip
    // gives an empty icon.
    QIcon Icon(int index) const
    {
        if (m_Strip.isNull() || index < 0 || index >= m_Strip.width() / 16)
            return QIcon();
        return QIcon(QPixmap::fromImage(m_Strip.copy(index * 16, 0, 16, 15)));
    }

private:
    QImage m_Strip;
};

template <typename T>
void MoveBefore(QList<T*>& items, int source, int target)
{
    // The item is inserted at target first, which shifts everything from target on by one, so the
    // old copy sits at source + 1 when source >= target. Example: [A,B,C,D] with source 3 and
    // target 1 gives [A,D,B,C,D], and removing index 4 leaves [A,D,B,C].
    T* item = items[source];
    items.insert(target, item);
    items.removeAt(source >= target ? source + 1 : source);
}

template <typename T>
void MoveAfter(QList<T*>& items, int source, int target)
{
    // Like MoveBefore but inserted at target + 1. Example: [A,B,C,D] with source 0 and target 2
    // gives [A,B,C,A,D], and removing index 0 leaves [B,C,A,D]. When source equals target, the
    // inserted copy itself is removed and the list is unchanged.
    T* item = items[source];
    items.insert(target + 1, item);
    items.removeAt(source >= target ? source + 1 : source);
}

CMFCRibbonCategory* LastCategory(CMFCRibbonBar& bar, const QString& name)
{
    // Searched from the end, so when several categories share a name the newest one is reused,
    // whereas FindRibbonCategoryByLabel returns the first.
    for (int i = bar.GetCategoryCount() - 1; i >= 0; --i)
        if (bar.GetCategory(i)->GetName() == name)
            return bar.GetCategory(i);
    return nullptr;
}

CMFCRibbonPanel* LastPanel(CMFCRibbonCategory& category, const QString& name)
{
    for (int i = category.GetPanelCount() - 1; i >= 0; --i)
        if (category.GetPanel(i)->GetName() == name)
            return category.GetPanel(i);
    return nullptr;
}

CMFCRibbonButton* LastMenuButton(CMFCRibbonPanel& panel, const QString& text)
{
    // The last element with this text is taken even when it is not a button; the cast then yields
    // null and BuildAddin creates a new menu button.
    for (int i = panel.GetCount() - 1; i >= 0; --i)
        if (panel.GetElement(i)->GetText() == text)
            return dynamic_cast<CMFCRibbonButton*>(panel.GetElement(i));
    return nullptr;
}

CMFCRibbonBaseElement* MakeControl(const CRibbonAddinCommandInfo& record, int id, const CToolbarImages& images)
{
    // Type 1 is a button with the record's image, 3 a check box and 4 a combo box. Any other type
    // yields null, which BuildAddin never meets because it calls this only for those three.
    switch (record.m_nControlType) {
    case 1:
        return new CMFCRibbonButton(id, record.m_strControlName, images.Icon(record.m_nImageIndex));
    case 3:
        return new CMFCRibbonCheckBox(id, record.m_strControlName);
    case 4: {
        // An item width of 0 or less falls back to 250. The combo's description carries the
        // control name, which is how PlaceElements finds it later. A type-4 record must carry an
        // item list.
        auto* combo = new CMFCRibbonComboBox(id, false, record.m_nItemWidth > 0 ? record.m_nItemWidth : 250);
        combo->SetDescription(record.m_strControlName);
        for (const auto& item : *record.m_pItemList)
            combo->AddItem(item->m_strLabel, DWORD_PTR(intptr_t(AddinTextToInt(item->m_strID))));
        return combo;
    }
    default:
        return nullptr;
    }
}

// The command ids one add-in may still take: its own share, and no id past
// the last one routed to the add-ins.
class CIdBudget {
public:
    // m_nLeft is the smaller of the per-add-in cap and the ids left up to the last add-in id. With
    // nextId 2024 that is min(500, 9001) = 500; with nextId 10800 it is min(500, 225) = 225.
    explicit CIdBudget(int& nextId)
        : m_nNext(nextId), m_nLeft(std::min(kMaxAddinCommandIDs, kLastAddinCommandID - nextId + 1))
    {
    }

    // False, and the add-in is marked as refused, when n ids are more than it has left.
    bool Take(int n)
    {
        // A refusal does not block later requests: after a two-id menu is refused with one id
        // left, a following one-id control still gets that id.
        if (n > m_nLeft) {
            m_bRefused = true;
            return false;
        }
        m_nLeft -= n;
        return true;
    }
    // Advances the caller's counter through the reference, so the next add-in starts where this
    // one stopped; callers call Take before Next.
    int Next() { return m_nNext++; }
    bool Refused() const { return m_bRefused; }

private:
    int& m_nNext;
    int m_nLeft;
    bool m_bRefused = false;
};

void BuildAddin(CMFCRibbonBar& bar, CAddinInfo& addin, int& nextId, const CToolbarImages& images)
{
    CIdBudget ids(nextId);
    // Kept so the closing message can report nextId - firstId, the ids this add-in took.
    const int firstId = nextId;
    // By index: while a message is shown, a client may append records.
    const size_t count = addin.m_arrRibbonCommands.size();
    for (size_t i = 0; i < count; ++i) {
        CRibbonAddinCommandInfo& record = addin.m_arrRibbonCommands[i];
        const bool known = record.m_nControlType == 1 || record.m_nControlType == 3 || record.m_nControlType == 4;
        const bool inMenu = !record.m_strMenuName.isEmpty();
        // Tab, group and menu are looked up before any id is reserved, so the cost below knows
        // whether a new menu button is needed.
        CMFCRibbonCategory* category = LastCategory(bar, record.m_strTabName);
        CMFCRibbonPanel* panel = category ? LastPanel(*category, record.m_strGroupName) : nullptr;
        CMFCRibbonButton* menu = inMenu && panel ? LastMenuButton(*panel, record.m_strMenuName) : nullptr;
        // A refused record leaves no empty tab or group behind.
        const int needed = inMenu ? (menu ? 1 : 2) : (known ? 1 : 0);
        if (needed > 0 && !ids.Take(needed))
            continue;
        if (!category)
            category = bar.AddCategory(record.m_strTabName);
        if (!panel)
            panel = category->AddPanel(record.m_strGroupName);

        if (inMenu) {
            if (!menu) {
                // Only the record that creates the drop-down gets its id; later records of the
                // same menu keep their own m_nMenuCommandID.
                record.m_nMenuCommandID = ids.Next();
                menu = new CMFCRibbonButton(record.m_nMenuCommandID, record.m_strMenuName);
                panel->Add(menu);
            }
            record.m_nCommandID = ids.Next();
            menu->AddSubItem(new CMFCRibbonButton(record.m_nCommandID, record.m_strControlName,
                                                  images.Icon(record.m_nImageIndex)));
            continue;
        }
        if (!known) {
            AfxMessageBox(QStringLiteral("Unknown control Type. Not Implemented"));
            continue;
        }
        record.m_nCommandID = ids.Next();
        panel->Add(MakeControl(record, record.m_nCommandID, images));
    }

    // Application-menu entries draw on the same budget after all ribbon records, so an exhausted
    // budget refuses them too.
    CMFCRibbonPanel* appMenu = bar.GetMainPanel();
    for (CAddinCommadInfo& command : addin.m_arrMenuCommands) {
        if (!ids.Take(1))
            continue;
        command.m_nCommandID = ids.Next();
        // The entry goes before the first element whose text equals m_strInsertBeforeMainMenu;
        // with no match it is appended.
        int before = -1;
        for (int i = 0; i < appMenu->GetCount(); ++i) {
            if (appMenu->GetElement(i)->GetText() == command.m_strInsertBeforeMainMenu) {
                before = i;
                break;
            }
        }
        auto* button = new CMFCRibbonButton(command.m_nCommandID, command.m_strMenuName,
                                            images.Icon(command.m_nMenuToolbarIndex));
        if (before >= 0)
            appMenu->Insert(button, before);
        else
            appMenu->Add(button);
    }
    // Shown once per add-in, after all its records; %2 counts ids, so a new menu with one item
    // counts as 2.
    if (ids.Refused())
        AfxMessageBox(QString::fromUtf16(kTooManyAddinControls)
                          .arg(AddinSettingsName(addin))
                          .arg(nextId - firstId)
                          .arg(kMaxAddinCommandIDs),
                      MB_OK | MB_ICONEXCLAMATION);
}

// One item to place, with the labels of what encloses it.
struct RearrangementElementInfo {
    QString m_strLabel;
    // The names of the items to move before or after; either may be empty.
    QString m_strInsertBeforeQ;
    QString m_strInsertAfterQ;
    // Tab and group scope the search for groups, menus and controls; they stay empty for tab
    // entries.
    QString m_strTabName;
    QString m_strGroupName;
};
using Placements = std::vector<RearrangementElementInfo>;

bool HasPlacement(const QString& before, const QString& after)
{
    return !before.isEmpty() || !after.isEmpty();
}

// Only the first record naming an item enters a list, so later records' placements for the same
// item are ignored.
bool Listed(const Placements& list, const QString& label)
{
    for (const RearrangementElementInfo& e : list)
        if (e.m_strLabel == label)
            return true;
    return false;
}

bool Listed(const Placements& list, const QString& label, const QString& tab)
{
    // An entry with an empty tab never counts as listed, so each record with an empty tab name is
    // added again.
    for (const RearrangementElementInfo& e : list)
        if (e.m_strLabel == label && e.m_strTabName == tab && !e.m_strTabName.isEmpty())
            return true;
    return false;
}

bool Listed(const Placements& list, const QString& label, const QString& group, const QString& tab)
{
    // Entries with an empty tab or group never count as listed, so such records are each added
    // again.
    for (const RearrangementElementInfo& e : list)
        if (e.m_strLabel == label && e.m_strGroupName == group && e.m_strTabName == tab && !e.m_strTabName.isEmpty() &&
            !e.m_strGroupName.isEmpty())
            return true;
    return false;
}

struct Roles {
    // -1 means no item has that name.
    int source = -1;
    int before = -1;
    int after = -1;
};

// The last item in each role: the one to move, the before- and the after-target.
template <typename NameOf>
Roles FindRoles(int count, NameOf nameOf, const RearrangementElementInfo& entry)
{
    Roles roles;
    // Later matches overwrite earlier ones, and the checks are exclusive in this order, so an item
    // named like the label is the source even when it is also named as a target. Example: label X
    // with insert-before X makes X only the source, and nothing moves.
    for (int i = 0; i < count; ++i) {
        const QString name = nameOf(i);
        if (name == entry.m_strLabel)
            roles.source = i;
        else if (!entry.m_strInsertBeforeQ.isEmpty() && name == entry.m_strInsertBeforeQ)
            roles.before = i;
        else if (!entry.m_strInsertAfterQ.isEmpty() && name == entry.m_strInsertAfterQ)
            roles.after = i;
    }
    return roles;
}

template <typename Container, typename Before, typename After>
void Place(Container* container, const Roles& roles, Before before, After after)
{
    // Without the item nothing moves. A before-target wins over an after-target, and with neither
    // the item stays put.
    if (roles.source < 0)
        return;
    if (roles.before >= 0)
        before(container, roles.source, roles.before);
    else if (roles.after >= 0)
        after(container, roles.source, roles.after);
}

// Called with false for menu drop-downs and true for controls, because MakeControl wrote a combo
// box's control name into its description.
void PlaceElements(CMFCRibbonBar& bar, const Placements& entries, bool comboByDescription)
{
    for (const RearrangementElementInfo& entry : entries) {
        // Uses the first tab and group with these names, unlike the build pass, which reuses the
        // last. A missing tab or group gives a null panel and the entry is skipped.
        CMFCRibbonPanel* panel = FindRibbonPanelByLabel(FindRibbonCategoryByLabel(&bar, entry.m_strTabName),
                                                        entry.m_strGroupName);
        if (!panel)
            continue;
        const Roles roles = FindRoles(
            panel->GetCount(),
            [panel, comboByDescription](int i) {
                const CMFCRibbonBaseElement* element = panel->GetElement(i);
                // A combo box shows no text of its own: its label is its description.
                if (comboByDescription && element->GetRuntimeClassName() == QLatin1String("CMFCRibbonComboBox"))
                    return element->GetDescription();
                return element->GetText();
            },
            entry);
        Place(panel, roles, &MoveRibbonElementBefore, &MoveRibbonElementAfter);
    }
}

void RearrangeAddin(CMFCRibbonBar& bar, const CAddinInfo& addin)
{
    Placements tabs;
    Placements groups;
    Placements menus;
    Placements controls;
    // One pass over the records fills four lists, each item at most once per scope; records
    // without before or after names add nothing.
    for (const CRibbonAddinCommandInfo& r : addin.m_arrRibbonCommands) {
        if (!Listed(tabs, r.m_strTabName) && HasPlacement(r.m_strTabInsertBeforeQ, r.m_strTabInsertAfterQ))
            tabs.push_back({r.m_strTabName, r.m_strTabInsertBeforeQ, r.m_strTabInsertAfterQ, {}, {}});
        if (!Listed(groups, r.m_strGroupName, r.m_strTabName) &&
            HasPlacement(r.m_strGroupInsertBeforeQ, r.m_strGroupInsertAfterQ))
            groups.push_back({r.m_strGroupName, r.m_strGroupInsertBeforeQ, r.m_strGroupInsertAfterQ, r.m_strTabName, {}});
        if (!Listed(menus, r.m_strMenuName, r.m_strGroupName, r.m_strTabName) &&
            HasPlacement(r.m_strMenuInsertBeforeQ, r.m_strMenuInsertAfterQ))
            menus.push_back({r.m_strMenuName, r.m_strMenuInsertBeforeQ, r.m_strMenuInsertAfterQ, r.m_strTabName,
                             r.m_strGroupName});
        if (!Listed(controls, r.m_strControlName, r.m_strGroupName, r.m_strTabName) &&
            HasPlacement(r.m_strControlInsertBeforeQ, r.m_strControlInsertAfterQ))
            controls.push_back({r.m_strControlName, r.m_strControlInsertBeforeQ, r.m_strControlInsertAfterQ,
                                r.m_strTabName, r.m_strGroupName});
    }

    // Tabs move first, then groups, then menus and controls. Each entry's indexes are found
    // afresh, so earlier moves are taken into account.
    for (const RearrangementElementInfo& entry : tabs) {
        const Roles roles = FindRoles(
            bar.GetCategoryCount(), [&bar](int i) { return bar.GetCategory(i)->GetName(); }, entry);
        Place(&bar, roles, &MoveRibbonCategoryBefore, &MoveRibbonCategoryAfter);
    }
    for (const RearrangementElementInfo& entry : groups) {
        // An entry whose tab the bar lacks is skipped.
        CMFCRibbonCategory* category = FindRibbonCategoryByLabel(&bar, entry.m_strTabName);
        if (!category)
            continue;
        const Roles roles = FindRoles(
            category->GetPanelCount(), [category](int i) { return category->GetPanel(i)->GetName(); }, entry);
        Place(category, roles, &MoveRibbonPanelBefore, &MoveRibbonPanelAfter);
    }
    PlaceElements(bar, menus, false);
    PlaceElements(bar, controls, true);
}

} // namespace

const char16_t* const kTooManyAddinControls =
    u"The Addin %1 registers more ribbon controls and menu commands than it can have: only the first %2 are "
    u"shown. An add-in can have up to %3.";

int32_t GetAddinLoadFlag(const std::vector<CAddinLoadingInfo>& table, const QString& name)
{
    // The first case-insensitive match decides, whatever later entries say. An add-in the table
    // does not name gets 0 and is switched off.
    for (const CAddinLoadingInfo& entry : table)
        if (entry.m_strAddinName.compare(name, Qt::CaseInsensitive) == 0)
            return entry.m_bLoadAddin;
    return 0;
}

CMFCRibbonCategory* FindRibbonCategoryByLabel(CMFCRibbonBar* bar, const QString& label)
{
    // A null bar gives null, just like a name that no category has.
    if (!bar)
        return nullptr;
    for (int i = 0; i < bar->GetCategoryCount(); ++i)
        if (bar->GetCategory(i)->GetName() == label)
            return bar->GetCategory(i);
    return nullptr;
}

CMFCRibbonPanel* FindRibbonPanelByLabel(CMFCRibbonCategory* category, const QString& label)
{
    // A null category gives null, so a chain starting from a missing tab ends here.
    if (!category)
        return nullptr;
    for (int i = 0; i < category->GetPanelCount(); ++i)
        if (category->GetPanel(i)->GetName() == label)
            return category->GetPanel(i);
    return nullptr;
}

void MoveRibbonCategoryBefore(CMFCRibbonBar* bar, int source, int target)
{
    MoveBefore(bar->CategoriesArray(), source, target);
}

void MoveRibbonCategoryAfter(CMFCRibbonBar* bar, int source, int target)
{
    MoveAfter(bar->CategoriesArray(), source, target);
}

void MoveRibbonPanelBefore(CMFCRibbonCategory* category, int source, int target)
{
    MoveBefore(category->PanelsArray(), source, target);
}

void MoveRibbonPanelAfter(CMFCRibbonCategory* category, int source, int target)
{
    MoveAfter(category->PanelsArray(), source, target);
}

void MoveRibbonElementBefore(CMFCRibbonPanel* panel, int source, int target)
{
    MoveBefore(panel->ElementsArray(), source, target);
}

void MoveRibbonElementAfter(CMFCRibbonPanel* panel, int source, int target)
{
    MoveAfter(panel->ElementsArray(), source, target);
}

QImage LoadAddinToolbarBitmap(int64_t instanceHandle, int64_t toolbarRes)
{
    // Handle 0 stands for no module, so there is no image.
    if (instanceHandle == 0)
        return QImage();
    // dladdr only consults the loader's tables, so any value is safe to ask about.
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded object; a missing file name also ends
    // with a null image.
    if (dladdr(reinterpret_cast<void*>(intptr_t(instanceHandle)), &info) == 0 || !info.dli_fname)
        return QImage();
    const QFileInfo module(QString::fromLocal8Bit(info.dli_fname));
    // Example: a handle inside /opt/app/libfoo.so with resource 130 gives
    // /opt/app/libfoo.so.130.bmp. A missing or unreadable file yields a null image, so every icon
    // is empty.
    return QImage(module.absolutePath() + u'/' + module.fileName() + u'.' + QString::number(toolbarRes) +
                  QStringLiteral(".bmp"));
}

BOOL CreateAddinRibbonElements(CMFCRibbonBar& bar, std::vector<CAddinInfo>& addins,
                               const std::vector<CAddinLoadingInfo>& loadTable, CExperimentList& experiments,
                               const AddinToolbarLoader& loadToolbar)
{
    // One counter serves all add-ins, and a switched-off add-in takes no ids, so the ids of later
    // add-ins depend on which earlier ones load.
    int nextId = kFirstAddinCommandID;
    const size_t count = addins.size();
    // The vector index is the session id that the experiments carry in SessionID.
    for (size_t index = 0; index < count; ++index) {
        CAddinInfo& addin = addins[index];
        // A switched-off add-in gets its experiments unlisted and is marked not loaded; nothing is
        // built for it.
        if (GetAddinLoadFlag(loadTable, AddinSettingsName(addin)) == 0) {
            for (CExperimentInfo* entry : experiments.Entries())
                if (entry && entry->SessionID == int32_t(index))
                    entry->Listed = 0;
            addin.m_bLoaded = 0;
            continue;
        }
        // An empty loader gives a null strip, so all of this add-in's icons are empty.
        const CToolbarImages images(loadToolbar ? loadToolbar(addin.m_lInstanceHandle, addin.m_lToolbarRes)
                                                : QImage());
        BuildAddin(bar, addin, nextId, images);
    }
    return TRUE;
}

void RearrangeRibbonAddinElements(CMFCRibbonBar& bar, const std::vector<CAddinInfo>& addins)
{
    // Any exception ends the whole pass: moves already made stay, later add-ins are not placed,
    // and RecalcLayout is skipped.
    try {
        for (const CAddinInfo& addin : addins)
            RearrangeAddin(bar, addin);
    } catch (...) {
        AfxMessageBox(QStringLiteral("Error in RearrangeRibbonAddinElements"));
        return;
    }
    bar.RecalcLayout();
}
