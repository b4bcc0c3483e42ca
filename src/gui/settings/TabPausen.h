#pragma once

#include "gui/settings/SettingsPage.h"

#include <array>

class QCheckBox;
class QPushButton;
class QTimeEdit;

// The page "Pausenzeiten" (TabPausen): up to three breaks per weekday, each
// a check box "P" d n "Enable" and the time fields "P" d n "S" (start) and
// "P" d n "E" (end), weekday d = 1 (Monday) to 7, break n = 1
// (Frühstückspause) to 3 (Kaffeepause); below them the buttons that copy
// Monday's breaks.
class TTabPausen final : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TTabPausen(QWidget* parent = nullptr);

    // [d][n]; index 0 is unused.
    std::array<std::array<QCheckBox*, 4>, 8> Enable{};
    std::array<std::array<QTimeEdit*, 4>, 8> Start{};
    std::array<std::array<QTimeEdit*, 4>, 8> End{};
    QPushButton* btnMon2Sun;
    QPushButton* btnMon2Fri;
};
