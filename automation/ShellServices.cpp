#include "automation/ShellServices.h"

#include "automation/AddinManager.h"
#include "automation/ScriptHost.h"
#include "shell/AddinExperiments.h"
#include "shell/MacroRunner.h"

namespace {

class CScriptHostMacroRunner final : public IMacroRunner {
public:
    HRESULT RunScript(const QString& text, int scriptType, QString& result) override
    {
        return CScriptHost::RunScript(text, scriptType, result);
    }
    HRESULT RunScriptFromDialog(const QString& text, int scriptType, QString& result) override
    {
        return CScriptHost::RunScriptFromDialog(text, scriptType, result);
    }
};

class CAddinManagerExperiments final : public IAddinExperiments {
public:
    bool IsAddinSession(int32_t sessionId) override
    {
        return sessionId >= 0 && theAddinManager.IsValidSession(sessionId);
    }
    std::vector<AddinExperimentGroup> ExperimentGroups(int32_t sessionId) override
    {
        std::vector<AddinExperimentGroup> groups;
        if (!IsAddinSession(sessionId))
            return groups;
        const CAddinInfo info = theAddinManager.GetAddinInfo(sessionId);
        for (const CExperimentGroupInfo& group : info.m_arrExperimentGroups)
            groups.emplace_back(group.m_strGroupName, group.m_arrExperiments);
        return groups;
    }
};

} // namespace

IMacroRunner& ScriptHostMacroRunner()
{
    static CScriptHostMacroRunner runner;
    return runner;
}

IAddinExperiments& AddinManagerExperiments()
{
    static CAddinManagerExperiments experiments;
    return experiments;
}
