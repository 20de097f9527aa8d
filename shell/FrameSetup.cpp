#include "shell/FrameSetup.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<FrameSetupStep>& Steps()
{
    static std::vector<FrameSetupStep> steps;
    return steps;
}

} // namespace

void AddFrameSetupStep(FrameSetupStep step)
{
    if (step && std::find(Steps().begin(), Steps().end(), step) == Steps().end())
        Steps().push_back(step);
}

void RunFrameSetupSteps(CMainFrame* frame)
{
    for (FrameSetupStep step : Steps())
        step(frame);
}
