#pragma once

#include "gui/settings/SettingsPage.h"

#include <array>

class IUserDialogs;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class TTimeEdit;
class TzeSession;
struct TzeSettings;

// The page "Kernarbeitszeit" (TabKernarbeitszeit): the core working time
// per weekday with its tolerance and rounding, and the rounding of the
// first and the last booking of a day. Each group has its switch.
class TTabKernarbeitszeit final : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TTabKernarbeitszeit(QWidget* parent = nullptr);

    static constexpr const char* KarenzMessage =
        "Bitte geben Sie die Karenzzeit als ganze Zahl von Minuten ein!";

    // Shows the core times and the rounding of session's settings and, from
    // now on, checks them when the page is left (LeaveCheck); ui shows what
    // is wrong. Both must outlive the page's use.
    void Attach(TzeSession& session, IUserDialogs& ui);

    // The page check: with the core time on, each day's begin must lie
    // before its end (a day beginning at 00:00:00 is not checked) and the
    // tolerance must be a whole number of minutes; so must the tolerances
    // of the rounding when it is on. The first fault is shown, its field
    // focused, and false returned. A group that is switched off keeps its
    // earlier values in the settings.
    bool CheckAndApplyCoreTime();
    // Takes the page's values into the session when the check passes,
    // silently: what a command started from the page uses.
    void ApplyCoreTimeIfValid();

    void cbKernarbeitszeitClick();
    void cbRoundFirstAndLastClick();

    QCheckBox* cbKernarbeitszeit() const { return FcbKernarbeitszeit; }
    QGroupBox* gbKernarbeitszeit() const { return FgbKernarbeitszeit; }
    // [d], d = 1 (Monday) to 7; index 0 is unused.
    std::array<TTimeEdit*, 8> dtpKernarbeitszeitStart{};
    std::array<TTimeEdit*, 8> dtpKernarbeitszeitEnde{};
    QLineEdit* edKarenzzeit() const { return FedKarenzzeit; }
    QCheckBox* cbRunde() const { return FcbRunde; }
    QCheckBox* cbRoundFirstAndLast() const { return FcbRoundFirstAndLast; }
    QGroupBox* gbRoundFirstAndLast() const { return FgbRoundFirstAndLast; }
    QComboBox* cbRundenaufStart() const
    {
        return FcbRundenaufStart;
    } // rounding modes 0 to 4 in list order
    QLineEdit* edRundenkarenzStart() const { return FedRundenkarenzStart; }
    QComboBox* cbRundenAufStop() const { return FcbRundenAufStop; }
    QLineEdit* edRundenKarenzStop() const { return FedRundenKarenzStop; }

private:
    // The check and taking over into settings; report shows the fault.
    bool ApplyCoreTime(TzeSettings& settings, bool report);

    TzeSession* FSession = nullptr;
    IUserDialogs* FUi = nullptr;
    QCheckBox* FcbKernarbeitszeit = nullptr;
    QGroupBox* FgbKernarbeitszeit = nullptr;
    QLineEdit* FedKarenzzeit = nullptr;
    QCheckBox* FcbRunde = nullptr;
    QCheckBox* FcbRoundFirstAndLast = nullptr;
    QGroupBox* FgbRoundFirstAndLast = nullptr;
    QComboBox* FcbRundenaufStart = nullptr;
    QLineEdit* FedRundenkarenzStart = nullptr;
    QComboBox* FcbRundenAufStop = nullptr;
    QLineEdit* FedRundenKarenzStop = nullptr;
};
