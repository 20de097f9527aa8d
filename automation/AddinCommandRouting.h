#pragma once
// The main frame's side of the add-ins' commands 2024 to 11024: running a
// command, the enabled or checked state at every refresh, and tool tips. The
// handlers only forward to the add-in manager, looking everything up anew.

#include <QString>

class CAddinManager;
class CCmdUI;
class CMFCRibbonBar;
class CMainFrame;

// Runs the add-in method of the element with the id; the element's text
// (empty when the ribbon has no such element) finds the drop-down of a menu.
void OnAddinCommand(CAddinManager& manager, CMFCRibbonBar* ribbon, int id);

// Asks the owning add-in: a button is enabled, a check box checked by its
// answer; without an answer the element keeps its state.
void OnUpdateAddinCommand(CAddinManager& manager, CCmdUI* cmdUI);

// The description of the add-in menu record with the id; empty when none has it.
QString AddinToolTipText(CAddinManager& manager, int id);

// Installs the three handlers above in the frame.
void ConnectAddinCommands(CMainFrame& frame, CAddinManager& manager);

// Puts the add-in ribbon into the program: the frame's handlers of the add-in
// commands, and the build that start-up runs, both on theAddinManager.
void ConnectAddinRibbon(CMainFrame* frame);
