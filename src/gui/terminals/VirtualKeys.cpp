/*
 * Maps Qt key codes and modifiers to Windows virtual-key codes. Letters come first, then keypad
 * keys when the keypad modifier is set, then main-row digits, function keys and a fixed table. Any
 * key not covered gives 0.
 */
#include "gui/terminals/VirtualKeys.h"

#include <QKeyEvent>

namespace {

// Keys that only the keypad has, or that are keypad keys only when the
// keypad modifier says so.
int KeypadCode(int qtKey)
{
    // Keypad digits map to 96 to 105; keypad 7 gives 96 + 7 = 103.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 96 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk:
        return 106;
    case Qt::Key_Plus:
        return 107;
    case Qt::Key_Minus:
        return 109;
    case Qt::Key_Period:
    // Period and comma both give the single keypad decimal code.
    case Qt::Key_Comma: // the decimal key of German keypads
        return 110;
    case Qt::Key_Slash:
        return 111;
    default:
        // -1 tells the caller the key is no keypad key, so it falls through to the main-block
        // codes.
        return -1;
    }
}

} // namespace

int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Qt reports a letter as its capital key code whether or not Shift is held, so "a" and "A"
    // both give 65.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 65 + (qtKey - Qt::Key_A);
    // Without the keypad modifier, keypad-looking keys take the main-block codes: "7" gives 55,
    // "+" gives 187.
    if (modifiers & Qt::KeypadModifier) {
        if (int code = KeypadCode(qtKey); code >= 0)
            return code;
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 48 + (qtKey - Qt::Key_0);
    // The function keys run in order: F1 gives 112, and F13 gives 112 + 12 = 124.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Clear: // keypad 5 without Num Lock
        return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Meta:
        return 91;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    // The layout-independent punctuation keys of the main block.
    case Qt::Key_Plus:
        return 187;
    case Qt::Key_Comma:
        return 188;
    case Qt::Key_Minus:
        return 189;
    case Qt::Key_Period:
        return 190;
    default:
        // 0 stands for every key not listed here, including punctuation that depends on the
        // keyboard layout.
        return 0;
    }
}

int VirtualKeyCode(const QKeyEvent& event)
{
    // Reads the key and modifiers from the event and maps them through the overload above.
    return VirtualKeyCode(event.key(), event.modifiers());
}
