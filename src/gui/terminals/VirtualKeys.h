#pragma once

#include <Qt>

class QKeyEvent;

// Key codes in the numbering of Windows virtual keys, which the manual scan
// terminal's key handling is written in: 65 to 90 the letter keys (with or
// without Shift), 48 to 57 the digit keys, 96 to 105 the keypad digits, 106
// keypad *, 107 keypad +, 109 keypad -, 110 keypad decimal point, 111
// keypad /, 112 to 135 F1 to F24, 13 Return and Enter, 16 Shift, 17 Ctrl,
// 18 Alt, and the codes of the editing and cursor keys.
//
// A key that has no code of its own there (punctuation and symbols, whose
// codes depend on the keyboard layout, e.g. the $ of a badge barcode) answers
// 0. The terminal only tells 13, 16 and the field-selecting codes apart from
// all others, so these keys behave as any other key.
int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
int VirtualKeyCode(const QKeyEvent& event);
