#pragma once
// The object model's side of what the shell asks through interfaces of its
// own: macros run by the script host, and the experiment groups the add-in
// manager keeps. The program's top installs them (SetMacroRunner,
// SetAddinExperiments).

class IMacroRunner;
class IAddinExperiments;

IMacroRunner& ScriptHostMacroRunner();
IAddinExperiments& AddinManagerExperiments();
