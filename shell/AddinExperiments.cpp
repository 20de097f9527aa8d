#include "shell/AddinExperiments.h"

#include "platform/com/InstalledService.h"

namespace {

class CNoAddinExperiments final : public IAddinExperiments {
public:
    bool IsAddinSession(int32_t) override { return false; }
    std::vector<AddinExperimentGroup> ExperimentGroups(int32_t) override { return {}; }
};

using Installed = CInstalledService<IAddinExperiments, CNoAddinExperiments>;

} // namespace

IAddinExperiments& AddinExperiments()
{
    return Installed::Get();
}

void SetAddinExperiments(IAddinExperiments* experiments)
{
    Installed::Set(experiments);
}
