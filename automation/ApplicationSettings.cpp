#include "automation/ApplicationSettings.h"

// The class has no members of its own: IUnknown and IDispatch come from its bases.
