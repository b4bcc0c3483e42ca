#pragma once

#include "gui/settings/SettingsPage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTimeEdit;

// The page "Kernarbeitszeit" (TabKernarbeitszeit): the core working time
// per weekday with its tolerance and rounding, and the rounding of the
// first and the last booking of a day. Each group has its switch.
class TTabKernarbeitszeit final : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TTabKernarbeitszeit(QWidget* parent = nullptr);

    QCheckBox* cbKernarbeitszeit;
    QGroupBox* gbKernarbeitszeit;
    // [d], d = 1 (Monday) to 7; index 0 is unused.
    std::array<QTimeEdit*, 8> dtpKernarbeitszeitStart{};
    std::array<QTimeEdit*, 8> dtpKernarbeitszeitEnde{};
    QLineEdit* edKarenzzeit;
    QCheckBox* cbRunde;
    QCheckBox* cbRoundFirstAndLast;
    QGroupBox* gbRoundFirstAndLast;
    QComboBox* cbRundenaufStart; // rounding modes 0 to 4 in list order
    QLineEdit* edRundenkarenzStart;
    QComboBox* cbRundenAufStop;
    QLineEdit* edRundenKarenzStop;
};
