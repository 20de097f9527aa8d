/*
 * Keeps the installed experiments provider behind a service slot, with an empty fallback used
 * until one is set or after a null is set.
 */
#include "shell/AddinExperiments.h"

#include "platform/com/InstalledService.h"

namespace {

// Fallback: no session belongs to an add-in, so no groups.
class CNoAddinExperiments final : public IAddinExperiments {
public:
    bool IsAddinSession(int32_t) override { return false; }
    std::vector<AddinExperimentGroup> ExperimentGroups(int32_t) override { return {}; }
};

using InstalledExperiments = CInstalledService<IAddinExperiments, CNoAddinExperiments>;

} // namespace

IAddinExperiments& AddinExperiments()
{
    return InstalledExperiments::Get();
}

void SetAddinExperiments(IAddinExperiments* experiments)
{
    InstalledExperiments::Set(experiments);
}
