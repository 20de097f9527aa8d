#pragma once
// Puts the add-in manager into the program: the start-up steps the
// application runs (category, creation, load settings, the ribbon build),
// the events the program raises, the add-in settings dialog of the frame and
// the unloading once the main window has really closed.

#include <functional>

class CMainFrame;

// The add-ins' ribbon build and placement, run by start-up right after the
// first OnBeforeAddinControlsLoad. Installed by the add-in ribbon; until then
// the add-ins get no ribbon controls.
struct CAddinRibbonBuild {
    std::function<void()> create;
    std::function<void()> rearrange;
};
void SetAddinRibbonBuild(CAddinRibbonBuild build);

// Installs the manager's start-up steps and its event delivery. Idempotent.
void InstallAddinHost();
// The frame's settings dialog commands (Ctrl+T, Ctrl+Alt+T) and the unload
// on frameClosed.
void ConnectAddinHost(CMainFrame* frame);
