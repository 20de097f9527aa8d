// Not compiled into anything: preprocessed with -dM, it lists the macros an
// add-in's source sees through the SDK's header (SdkMacroNames.cmake turns
// them into the names the wizard refuses as class names).
#include "automation/sdk/TarvelinAddin.h"
