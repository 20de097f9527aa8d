#pragma once
// Steps that finish a new main frame once it is created: the layers above
// the shell (the add-in manager's settings dialog, the add-ins' command
// handlers and ribbon build) put themselves into the frame this way, so that
// the shell does not need to know them. Steps run in the order added.

class CMainFrame;

using FrameSetupStep = void (*)(CMainFrame* frame);

// Adds a step once (a step added again keeps its first place).
void AddFrameSetupStep(FrameSetupStep step);
void RunFrameSetupSteps(CMainFrame* frame);
