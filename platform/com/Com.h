#pragma once
// Everything of the COM runtime in one include.

#include "platform/com/BStr.h"
#include "platform/com/ComBase.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Interfaces.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
