#include "platform/docviewgui/View.h"

// Out-of-line anchor for the view interface.
