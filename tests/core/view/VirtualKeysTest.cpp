#include "core/view/VirtualKeys.h"

#include <gtest/gtest.h>

// The keys the trackball acts on arrive with the codes it lists, from the
// main keys and from the numeric keypad with and without Num Lock.
TEST(VirtualKeys, TrackballKeysMapToTheirCodes)
{
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    } cases[] = {
        {Qt::Key_Tab, {}, 9},
        {Qt::Key_Backtab, Qt::ShiftModifier, 9},
        {Qt::Key_Escape, {}, 27},
        {Qt::Key_Space, {}, 32},
        {Qt::Key_PageUp, {}, 33},
        {Qt::Key_Home, {}, 36},
        {Qt::Key_Left, {}, 37},
        {Qt::Key_Up, {}, 38},
        {Qt::Key_Right, {}, 39},
        {Qt::Key_Down, {}, 40},
        {Qt::Key_Delete, {}, 46},
        // Keypad with Num Lock on.
        {Qt::Key_2, Qt::KeypadModifier, 98},
        {Qt::Key_4, Qt::KeypadModifier, 100},
        {Qt::Key_5, Qt::KeypadModifier, 101},
        {Qt::Key_6, Qt::KeypadModifier, 102},
        {Qt::Key_7, Qt::KeypadModifier, 103},
        {Qt::Key_8, Qt::KeypadModifier, 104},
        {Qt::Key_9, Qt::KeypadModifier, 105},
        // Keypad with Num Lock off: the cursor keys' codes; 5 is Clear.
        {Qt::Key_PageUp, Qt::KeypadModifier, 33},
        {Qt::Key_Left, Qt::KeypadModifier, 37},
        {Qt::Key_Delete, Qt::KeypadModifier, 46},
        {Qt::Key_Clear, Qt::KeypadModifier, 12},
        // Main-row digits and letters are not the keypad's.
        {Qt::Key_9, {}, 57},
        {Qt::Key_A, Qt::ShiftModifier, 65},
        {Qt::Key_F1, {}, 112},
        {Qt::Key_unknown, {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtKeyToVirtualKey(c.key, c.mods), c.code) << std::hex << c.key;
}
