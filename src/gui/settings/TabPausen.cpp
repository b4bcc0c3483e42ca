/*
 * Builds the breaks page as a grid of seven weekdays by three breaks, each with a check box and
 * begin and end time fields, plus two buttons that copy Monday and the box for proportional
 * deduction. The object names "P" d n followed by "Enable", "S" or "E" tie a box to its fields:
 * PEnableClick finds the fields from the box's name. Attach fills the controls while FSession is
 * null, then sets it and, in rmNormal runs only, installs the leave check and a hook run on every
 * change. Both call ApplyBreaks, the first on the session's settings with messages, the second
 * silently on a copy that is copied back only when the whole check passes.
 */
#include "gui/settings/TabPausen.h"

#include "booking/Settings.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/widgets/TimeEdit.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

// Indexed by the weekday d, 1 (Montag) to 7 (Sonntag); slot 0 is empty so the day needs no offset.
const char* const Days[8] = {"",           "Montag",  "Dienstag", "Mittwoch",
                             "Donnerstag", "Freitag", "Samstag",  "Sonntag"};
// Indexed by the break n; ApplyBreaks checks the breaks of a day in this order, an earlier one
// having to end before a later one begins.
const char* const Breaks[4] = {"", "Frühstückspause", "Mittagspause", "Kaffeepause"};

// A label in the bold version of its own font, for the column headings.
QLabel* Heading(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

TTabPausen::TTabPausen(QWidget* parent) : TSettingsPage(parent)
{
    setObjectName(QStringLiteral("TabPausen"));
    auto* page = new QVBoxLayout(this);
    // Row 0 holds the break names, row 1 the "von"/"bis" labels, and rows 2 to 8 the days.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    page->addLayout(grid);

    // Columns: the day, then per break its check box, "von" and "bis".
    grid->addWidget(Heading("Tag", this), 0, 0);
    for (int n = 1; n <= 3; ++n) {
        // Break n takes three columns from 1 + (n - 1) * 3: n = 1 gives columns 1 to 3, n = 2
        // gives 4 to 6, n = 3 gives 7 to 9; the heading spans all three.
        const int column = 1 + (n - 1) * 3;
        grid->addWidget(Heading(Breaks[n], this), 0, column, 1, 3, Qt::AlignLeft);
        grid->addWidget(new QLabel(QStringLiteral("von"), this), 1, column + 1);
        grid->addWidget(new QLabel(QStringLiteral("bis"), this), 1, column + 2);
    }
    for (int d = 1; d <= 7; ++d) {
        // Day d lies in row d + 1, below the two heading rows.
        grid->addWidget(new QLabel(QString::fromUtf8(Days[d]), this), d + 1, 0);
        for (int n = 1; n <= 3; ++n) {
            const int column = 1 + (n - 1) * 3;
            // d = 2, n = 3 gives "P23", so Tuesday's Kaffeepause is P23Enable, P23S and P23E. With
            // single-digit d and n the prefix is always three characters, which PEnableClick
            // relies on.
            const QString prefix = QStringLiteral("P%1%2").arg(d).arg(n);
            const QString spoken =
                QString::fromUtf8(Days[d]) + QLatin1Char(' ') + QString::fromUtf8(Breaks[n]);
            auto* box = new QCheckBox(this);
            box->setObjectName(prefix + QStringLiteral("Enable"));
            box->setAccessibleName(spoken);
            Enable[d][n] = box;
            Start[d][n] =
                TimeField(prefix + QLatin1Char('S'), spoken + QStringLiteral(" von"), this);
            End[d][n] = TimeField(prefix + QLatin1Char('E'), spoken + QStringLiteral(" bis"), this);
            grid->addWidget(box, d + 1, column);
            grid->addWidget(Start[d][n], d + 1, column + 1);
            grid->addWidget(End[d][n], d + 1, column + 2);
        }
    }
    // Column 10, beyond the last break's columns, takes the spare width.
    grid->setColumnStretch(10, 1);

    auto* buttons = new QHBoxLayout;
    FbtnMon2Sun = new QPushButton(QStringLiteral("Montag für alle übernehmen"), this);
    FbtnMon2Sun->setObjectName(QStringLiteral("btnMon2Sun"));
    FbtnMon2Fri = new QPushButton(QStringLiteral("Montag für werktags übernehmen"), this);
    FbtnMon2Fri->setObjectName(QStringLiteral("btnMon2Fri"));
    buttons->addWidget(FbtnMon2Sun);
    buttons->addWidget(FbtnMon2Fri);
    buttons->addStretch();
    page->addLayout(buttons);
    FchkPausenAnteilig = new QCheckBox(QStringLiteral("Pausen anteilig abziehen"), this);
    FchkPausenAnteilig->setObjectName(QStringLiteral("chkPausenAnteilig"));
    FchkPausenAnteilig->setAccessibleName(FchkPausenAnteilig->text());
    FchkPausenAnteilig->setToolTip(QStringLiteral(
        "Der Export zieht von jeder Buchung die Pausenminuten ab, die in ihr liegen, auch "
        "teilweise. Aus: nur Pausen, die ganz in einer Buchung liegen; eine Pause über einem "
        "Projektwechsel wird dann von keiner Buchung abgezogen."));
    page->addWidget(FchkPausenAnteilig);
    page->addStretch();

    for (int d = 1; d <= 7; ++d)
        for (int n = 1; n <= 3; ++n) {
            QCheckBox* box = Enable[d][n];
            // Also a box set by the copy buttons or by Attach switches.
            connect(box, &QCheckBox::toggled, this, [this, box] { PEnableClick(box); });
            // Run once so every pair of time fields starts disabled, its box being unchecked and
            // no toggled having been emitted.
            PEnableClick(box);
        }
    // Both buttons share one slot; the button passed decides the last day copied to.
    connect(FbtnMon2Sun, &QPushButton::clicked, this, [this] { btnMon2SunClick(FbtnMon2Sun); });
    connect(FbtnMon2Fri, &QPushButton::clicked, this, [this] { btnMon2SunClick(FbtnMon2Fri); });
}

void TTabPausen::Attach(TzeSession& session, IUserDialogs& ui)
{
    // Not attached while the fields are filled: a half-filled page must not
    // be taken over (the fields' changes try to).
    FSession = nullptr;
    FUi = &ui;
    const TzeSettings& settings = session.Settings();
    for (int d = 1; d <= 7; ++d)
        for (int n = 1; n <= 3; ++n) {
            const TzeSettings::TPause& pause = settings.Pausen[d][n];
            ShowTime(Start[d][n], pause.S_Time);
            ShowTime(End[d][n], pause.E_Time);
            // setChecked emits toggled only when the state changes, so PEnableClick runs
            // explicitly for boxes that keep their state.
            Enable[d][n]->setChecked(pause.Enable);
            PEnableClick(Enable[d][n]);
        }
    FchkPausenAnteilig->setChecked(settings.PausenAnteilig);
    // Set only after every control shows the settings, so the change hook's calls while filling
    // return at once.
    FSession = &session;
    // A read-only run saves nothing and its pages cannot be edited: a check
    // could only keep the window from closing over values nobody can fix.
    if (session.RunMode() == rmNormal) {
        LeaveCheck = [this] { return CheckAndApplyBreaks(); };
        ApplyOnEveryChange(this, [this] { ApplyBreaksIfValid(); });
    }
}

void TTabPausen::PEnableClick(QCheckBox* sender)
{
    // The box's name begins with the break's prefix "P" d n.
    const QString prefix = sender->objectName().left(3);
    const bool on = sender->isChecked();
    for (QChar which : {QLatin1Char('S'), QLatin1Char('E')})
        if (auto* field = findChild<TTimeEdit*>(prefix + which))
            field->setEnabled(on);
}

void TTabPausen::btnMon2SunClick(QPushButton* sender)
{
    // Friday is day 5. Day 1 is the source and is never overwritten; days 2 to 5 or 2 to 7 take
    // all three of Monday's breaks.
    const int last = sender == FbtnMon2Fri ? 5 : 7;
    for (int d = 2; d <= last; ++d)
        for (int n = 1; n <= 3; ++n) {
            Start[d][n]->setTime(Start[1][n]->time());
            End[d][n]->setTime(End[1][n]->time());
            // Setting the box emits toggled when its state changes, which switches the copied
            // day's time fields like a click would.
            Enable[d][n]->setChecked(Enable[1][n]->isChecked());
        }
}

bool TTabPausen::CheckAndApplyBreaks()
{
    // Without an attached session there is nothing to check and the page may be left.
    if (!FSession)
        return true;
    TDialogCommand command(*FUi, "Pausenzeiten");
    // Writes straight into the session's settings, so the days and breaks taken before a fault
    // stay written.
    return ApplyBreaks(FSession->Settings(), true);
}

void TTabPausen::ApplyBreaksIfValid()
{
    if (!FSession)
        return;
    // Tried on a copy: a page in the middle of being typed leaves the
    // session's breaks as they were.
    TzeSettings tried = FSession->Settings();
    if (!ApplyBreaks(tried, false))
        return;
    // Only the breaks and PausenAnteilig are copied back; the rest of the copy is dropped.
    FSession->Settings().Pausen = tried.Pausen;
    FSession->Settings().PausenAnteilig = tried.PausenAnteilig;
}

bool TTabPausen::ApplyBreaks(TzeSettings& settings, bool report)
{
    // Taken before any break is checked, so it reaches the settings even when a break is refused.
    settings.PausenAnteilig = FchkPausenAnteilig->isChecked();
    auto& pausen = settings.Pausen;
    auto refuse = [this, report](const char* message, QWidget* focus) {
        if (report) {
            ShowError(*FUi, message);
            focus->setFocus(Qt::OtherFocusReason);
        }
        return false;
    };
    for (int d = 1; d <= 7; ++d) {
        // Indexed by n like the controls; on stays false for switched-off breaks, which the
        // overlap checks below thereby skip.
        bool on[4] = {};
        TDateTime s[4] = {}, e[4] = {};
        TTimeEdit* lastStart = nullptr;
        for (int n = 1; n <= 3; ++n) {
            TzeSettings::TPause& pause = pausen[d][n];
            s[n] = TimeIn(Start[d][n]);
            e[n] = TimeIn(End[d][n]);
            if (Enable[d][n]->isChecked()) {
                on[n] = true;
                lastStart = Start[d][n];
                // The end must lie strictly after the begin: 12:00 to 12:00 is refused, 12:00 to
                // 12:30 passes.
                if (!(e[n] > s[n]))
                    return refuse("Das Ende der Pause muss nach dem Beginn sein!", End[d][n]);
            }
            // The times of switched-off breaks are written too, as they stand in the fields.
            pause.S_Time = s[n];
            pause.E_Time = e[n];
            pause.Enable = on[n];
        }
        // Equal times are allowed: with Frühstückspause 09:00 to 09:15, a Mittagspause starting
        // 09:10 is refused, one starting 09:15 passes. The focus goes to the begin field of the
        // day's last switched-on break.
        if (on[1] && on[2] && s[2] < e[1])
            return refuse("Die Mittagspause kann nicht beginnen, bevor die Frühstückspause endet!",
                          lastStart);
        if (on[1] && on[3] && s[3] < e[1])
            return refuse("Die Kaffeepause kann nicht beginnen, bevor die Frühstückspause endet!",
                          lastStart);
        if (on[2] && on[3] && s[3] < e[2])
            return refuse("Die Kaffeepause kann nicht beginnen, bevor die Mittagspause endet!",
                          lastStart);
    }
    return true;
}
