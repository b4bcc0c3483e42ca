#pragma once

#include <QLabel>

#include <cstdint>

class TRecordView;

// What the visible rows of a booking grid add up to.
struct TBookingSums
{
    int Bookings = 0;
    // Rows drawn light red (incomplete) or yellow (not valid).
    int Faulty = 0;
    // The sum of end − begin over the bookings whose end is set and not
    // before their begin.
    int64_t Seconds = 0;
};

// The line under a booking grid: "Buchungen: 5   fehlerhaft: 2   Summe:
// 12 Std. 34 Min." for the rows the filter lets through. With one employee
// filtered, its tooltip lists the sum of each day of the filter's range
// (without a range, of the days of the visible bookings).
//
// Follows the view's rows: a change is counted once the event loop runs
// again, so a burst of changes (a keystroke in the filter, a fill) is
// counted once.
class TBookingTotals final : public QLabel
{
    Q_OBJECT
public:
    TBookingTotals(TRecordView& view, QWidget* parent);

    TBookingSums Sums() const { return FSums; }
    static QString DurationText(int64_t seconds);

public slots:
    // Counts at once.
    void Update();

private:
    void Schedule();

    TRecordView& FView;
    TBookingSums FSums;
    bool FScheduled = false;
};
