#include "shell/MacroRunner.h"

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

IMacroRunner*& Installed()
{
    static IMacroRunner* runner = nullptr;
    return runner;
}

} // namespace

IMacroRunner& MacroRunner()
{
    static CNoMacroRunner none;
    return Installed() ? *Installed() : none;
}

void SetMacroRunner(IMacroRunner* runner)
{
    Installed() = runner;
}
