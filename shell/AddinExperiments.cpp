#include "shell/AddinExperiments.h"

namespace {

class CNoAddinExperiments final : public IAddinExperiments {
public:
    bool IsAddinSession(int32_t) override { return false; }
    std::vector<AddinExperimentGroup> ExperimentGroups(int32_t) override { return {}; }
};

IAddinExperiments*& Installed()
{
    static IAddinExperiments* experiments = nullptr;
    return experiments;
}

} // namespace

IAddinExperiments& AddinExperiments()
{
    static CNoAddinExperiments none;
    return Installed() ? *Installed() : none;
}

void SetAddinExperiments(IAddinExperiments* experiments)
{
    Installed() = experiments;
}
