#include "shell/MacroRunner.h"

#include "platform/com/InstalledService.h"

namespace {

class CNoMacroRunner final : public IMacroRunner {
public:
    HRESULT RunScript(const QString&, int, QString& result) override
    {
        result.clear();
        return E_NOTIMPL;
    }
    HRESULT RunScriptFromDialog(const QString&, int, QString& result) override
    {
        result.clear();
        return E_NOTIMPL;
    }
};

using InstalledRunner = CInstalledService<IMacroRunner, CNoMacroRunner>;

} // namespace

IMacroRunner& MacroRunner()
{
    return InstalledRunner::Get();
}

void SetMacroRunner(IMacroRunner* runner)
{
    InstalledRunner::Set(runner);
}
