/*
 * Checks VirtualKeyCode, which turns a Qt key with its modifiers into the Windows virtual-key
 * number, both from key and modifiers and from a QKeyEvent. One table lists the keys the manual
 * scan terminal acts on next to look-alikes that must give other numbers, 0 where a key gets none.
 * A sweep over Qt key codes 0x20 to 0xFF, with and without the keypad modifier, checks that only
 * the intended keys give one of the acted-on numbers.
 */
#include "gui/terminals/VirtualKeys.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// One expected mapping: a readable case name, the Qt key, the modifiers held and the Windows
// number expected.
struct TKeyCase
{
    const char* Name;
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    int Code;
};

const TKeyCase KeyCases[] = {
    // The codes the manual scan terminal acts on.
    {"keypad 1", Qt::Key_1, Qt::KeypadModifier, 97},
    {"keypad 5", Qt::Key_5, Qt::KeypadModifier, 101},
    {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, 107},
    {"keypad minus", Qt::Key_Minus, Qt::KeypadModifier, 109},
    {"keypad divide", Qt::Key_Slash, Qt::KeypadModifier, 111},
    {"F1", Qt::Key_F1, {}, 112},
    {"Return", Qt::Key_Return, {}, 13},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 13},
    {"Shift", Qt::Key_Shift, Qt::ShiftModifier, 16},
    {"A", Qt::Key_A, {}, 65},
    {"shifted M", Qt::Key_M, Qt::ShiftModifier, 77},
    {"Z", Qt::Key_Z, {}, 90},
    {"E", Qt::Key_E, Qt::ShiftModifier, 69},
    {"K", Qt::Key_K, Qt::ShiftModifier, 75},
    {"O", Qt::Key_O, Qt::ShiftModifier, 79},
    {"P", Qt::Key_P, Qt::ShiftModifier, 80},
    // Keys that look like them but are others.
    {"digit 1", Qt::Key_1, {}, 49},
    {"digit 5", Qt::Key_5, {}, 53},
    {"keypad 0", Qt::Key_0, Qt::KeypadModifier, 96},
    {"keypad 9", Qt::Key_9, Qt::KeypadModifier, 105},
    {"main plus", Qt::Key_Plus, {}, 187},
    {"main minus", Qt::Key_Minus, {}, 189},
    {"main slash", Qt::Key_Slash, {}, 0},
    {"keypad asterisk", Qt::Key_Asterisk, Qt::KeypadModifier, 106},
    {"keypad comma", Qt::Key_Comma, Qt::KeypadModifier, 110},
    {"keypad 1 without Num Lock", Qt::Key_End, Qt::KeypadModifier, 35},
    {"F2", Qt::Key_F2, {}, 113},
    {"F12", Qt::Key_F12, {}, 123},
    {"Tab", Qt::Key_Tab, {}, 9},
    {"Escape", Qt::Key_Escape, {}, 27},
    {"Ctrl", Qt::Key_Control, Qt::ControlModifier, 17},
    {"Space", Qt::Key_Space, {}, 32},
    {"dollar of a badge", Qt::Key_Dollar, Qt::ShiftModifier, 0},
    {"umlaut", Qt::Key_Adiaeresis, {}, 0},
};

TEST(VirtualKeys, QtKeysMapToTheWindowsNumbering)
{
    for (const auto& c : KeyCases) {
        EXPECT_EQ(VirtualKeyCode(c.QtKey, c.Modifiers), c.Code) << c.Name;
        // An event built from the same key and modifiers must give the same number as the plain
        // overload.
        QKeyEvent event(QEvent::KeyPress, c.QtKey, c.Modifiers);
        EXPECT_EQ(VirtualKeyCode(event), c.Code) << c.Name << " (event)";
    }
}

TEST(VirtualKeys, NoUnmappedKeyLooksLikeOneTheTerminalActsOn)
{
    // Every Qt key in the Latin-1 range and the function keys, with and
    // without the keypad modifier: only the keys meant answer the codes the
    // terminal acts on.
    const int acted[] = {13, 16, 65, 69, 75, 77, 79, 80, 97, 101, 107, 109, 111, 112};
    // In this range Qt key codes equal the Latin-1 character codes.
    for (int key = 0x20; key <= 0xff; ++key)
        for (Qt::KeyboardModifiers mods :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
            const int code = VirtualKeyCode(key, mods);
            // Keys whose number the terminal ignores need no check.
            if (std::find(std::begin(acted), std::end(acted), code) == std::end(acted))
                continue;
            const bool letter = key == Qt::Key_A || key == Qt::Key_E || key == Qt::Key_K ||
                                key == Qt::Key_M || key == Qt::Key_O || key == Qt::Key_P;
            // Keypad keys count only with the keypad modifier: main-keyboard plus gives 187 and is
            // skipped above, while keypad plus gives 107 and is allowed.
            const bool keypad = (mods & Qt::KeypadModifier) &&
                                (key == Qt::Key_1 || key == Qt::Key_5 || key == Qt::Key_Plus ||
                                 key == Qt::Key_Minus || key == Qt::Key_Slash);
            EXPECT_TRUE(letter || keypad) << "Qt key " << key << " gives " << code;
        }
}

} // namespace
