#pragma once
// Qt keys as the Windows virtual-key codes that the trackball and the
// add-ins' window-procedure event expect. Keypad digits map to the numeric
// pad codes (96 .. 105) only when Qt marks them as keypad keys.

#include <Qt>

int QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
