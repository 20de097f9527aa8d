#pragma once
// The add-ins' ribbon: once per run, right after the add-ins heard the first
// OnBeforeAddinControlsLoad, their control and menu records become ribbon
// elements with command ids from one counter (2024 up), the add-ins that the
// load table switches off are left out, and the add-ins' tabs, groups, menus
// and controls are then moved beside the items their placement names.
// Works on the manager's arrays as given, so it can run on any bar and records.

#include "automation/AddinInfo.h"

#include <QImage>

#include <functional>
#include <vector>

class CExperimentList;
class CMFCRibbonBar;
class CMFCRibbonCategory;
class CMFCRibbonPanel;

constexpr int32_t kFirstAddinCommandID = 2024;
// The last command id routed to the add-ins: 9,001 ids for all of them.
constexpr int32_t kLastAddinCommandID = 11024;
// The command ids one add-in may take (each control, menu drop-down and
// application-menu entry takes one), so that no add-in can use up the ids of
// those after it. What lies beyond is refused with kTooManyAddinControls.
constexpr int32_t kMaxAddinCommandIDs = 500;
// "%1": the add-in's name; "%2": how many of its elements were built; "%3": the limit.
extern const char16_t* const kTooManyAddinControls;

// The flag of the first load-table entry with the name, case ignored; 0 when none has it.
int32_t GetAddinLoadFlag(const std::vector<CAddinLoadingInfo>& table, const QString& name);

// The first category or panel with exactly this name, or null.
CMFCRibbonCategory* FindRibbonCategoryByLabel(CMFCRibbonBar* bar, const QString& label);
CMFCRibbonPanel* FindRibbonPanelByLabel(CMFCRibbonCategory* category, const QString& label);

// Moves the item at source before or after the one at target (both valid indexes).
void MoveRibbonCategoryBefore(CMFCRibbonBar* bar, int source, int target);
void MoveRibbonCategoryAfter(CMFCRibbonBar* bar, int source, int target);
void MoveRibbonPanelBefore(CMFCRibbonCategory* category, int source, int target);
void MoveRibbonPanelAfter(CMFCRibbonCategory* category, int source, int target);
void MoveRibbonElementBefore(CMFCRibbonPanel* panel, int source, int target);
void MoveRibbonElementAfter(CMFCRibbonPanel* panel, int source, int target);

// The strip of an add-in's toolbar images (m_lInstanceHandle, m_lToolbarRes);
// a null image when there is none.
using AddinToolbarLoader = std::function<QImage(int64_t instanceHandle, int64_t toolbarRes)>;

// The stand-in for a module's bitmap resource: an instance handle is any
// address inside the add-in's shared library, and bitmap resource n is the
// file "<library file name>.<n>.bmp" (any image format Qt reads) beside the
// library. There are no bitmap handles here: with instance handle 0 there
// are no images.
QImage LoadAddinToolbarBitmap(int64_t instanceHandle, int64_t toolbarRes);

// Builds the elements of every add-in the load table lets through, writes
// their command ids into the records, and switches the others off (their
// m_bLoaded and the Listed flag of their experiments set to 0). An add-in's
// elements beyond kMaxAddinCommandIDs, or beyond the last add-in command id,
// are not built (their ids stay 0), with one message per add-in. Always TRUE.
BOOL CreateAddinRibbonElements(CMFCRibbonBar& bar, std::vector<CAddinInfo>& addins,
                               const std::vector<CAddinLoadingInfo>& loadTable, CExperimentList& experiments,
                               const AddinToolbarLoader& loadToolbar = LoadAddinToolbarBitmap);

// Places every add-in's tabs, groups, menus and controls by their
// insertBeforeQ / insertAfterQ, then lays the bar out again.
void RearrangeRibbonAddinElements(CMFCRibbonBar& bar, const std::vector<CAddinInfo>& addins);
