#pragma once

#include "gui/settings/SettingsPage.h"

#include <array>

class IUserDialogs;
class QCheckBox;
class QPushButton;
class TTimeEdit;
class TzeSession;
struct TzeSettings;

// The page "Pausenzeiten" (TabPausen): up to three breaks per weekday, each
// a check box "P" d n "Enable" and the time fields "P" d n "S" (start) and
// "P" d n "E" (end), weekday d = 1 (Monday) to 7, break n = 1
// (Frühstückspause) to 3 (Kaffeepause); below them the buttons that copy
// Monday's breaks and the box "Pausen anteilig abziehen" (PausenAnteilig),
// taken over with the breaks as soon as the page passes its check, and when
// it is left.
class TTabPausen final : public TSettingsPage
{
    Q_OBJECT
public:
    explicit TTabPausen(QWidget* parent = nullptr);

    // Shows the breaks of session's settings and, from now on, checks them
    // when the page is left (LeaveCheck); ui shows what is wrong. Both must
    // outlive the page's use.
    void Attach(TzeSession& session, IUserDialogs& ui);

    // The page check: each switched-on break must end after it starts and
    // the later breaks of a day may not start before the earlier ones end.
    // The first fault is shown, its field focused, and false returned;
    // entries written until then stay written. Switched-off breaks are not
    // checked; their times are taken as they stand, so that the settings
    // file keeps what the page shows.
    bool CheckAndApplyBreaks();
    // Takes the page's breaks into the session when the check passes,
    // silently: what a command started from the page uses.
    void ApplyBreaksIfValid();

    // Switches the time fields of break "P" d n on or off with its box.
    void PEnableClick(QCheckBox* sender);
    // Copies Monday's breaks to Tuesday ... Friday (btnMon2Fri) or to every
    // day (btnMon2Sun). Only the controls change.
    void btnMon2SunClick(QPushButton* sender);

    // [d][n]; index 0 is unused.
    std::array<std::array<QCheckBox*, 4>, 8> Enable{};
    std::array<std::array<TTimeEdit*, 4>, 8> Start{};
    std::array<std::array<TTimeEdit*, 4>, 8> End{};
    QPushButton* btnMon2Sun() const { return FbtnMon2Sun; }
    QPushButton* btnMon2Fri() const { return FbtnMon2Fri; }
    QCheckBox* chkPausenAnteilig() const { return FchkPausenAnteilig; }

private:
    // The check and taking over into settings; report shows the fault.
    bool ApplyBreaks(TzeSettings& settings, bool report);

    TzeSession* FSession = nullptr;
    IUserDialogs* FUi = nullptr;
    QPushButton* FbtnMon2Sun = nullptr;
    QPushButton* FbtnMon2Fri = nullptr;
    QCheckBox* FchkPausenAnteilig = nullptr;
};
