/*
 * Sums up the booking rows a record view currently shows into the label's text: the number of
 * rows, how many are incomplete or not valid, and their total duration. When the filter names one
 * employee, the tooltip also lists the duration of each day, over the filter's date range or,
 * without one, over the days of the shown bookings. Each model signal calls Schedule, which queues
 * a single Update through a zero timer, so a burst of changes is counted once.
 */
#include "gui/views/BookingTotals.h"

#include "booking/ZeProjektBuchung.h"
#include "gui/views/RecordView.h"
#include "models/RecordFilter.h"
#include "persist/DateTime.h"

#include <QLocale>
#include <QTimer>

#include <cmath>
#include <map>

namespace {

// TDateTime counts days with the time as a fraction, so days times 86400 gives seconds, e.g. begin
// 45000.25 and end 45000.5 give 21600; an unset begin or end (0 or less) or an end before the
// begin counts 0.
int64_t DurationSeconds(const TzeProjektBuchung& booking)
{
    if (booking.Begin <= 0 || booking.End <= 0 || booking.End < booking.Begin)
        return 0;
    return std::llround((booking.End - booking.Begin) * 86400.0);
}

// Caps the tooltip lines; a longer range ends in "…".
constexpr int MaxTooltipDays = 62;

} // namespace

TBookingTotals::TBookingTotals(TRecordView& view, QWidget* parent) : QLabel(parent), FView(view)
{
    setObjectName(view.objectName() + QStringLiteral("Summen"));
    setAccessibleName(view.accessibleName() + QStringLiteral(": Summen"));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QAbstractItemModel* rows = view.model();
    // rowsInserted and rowsRemoved share one signature, so a single loop connects both.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &TBookingTotals::Schedule);
    connect(rows, &QAbstractItemModel::modelReset, this, &TBookingTotals::Schedule);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &TBookingTotals::Schedule);
    connect(rows, &QAbstractItemModel::dataChanged, this, &TBookingTotals::Schedule);
    Update();
}

// Truncates to whole minutes and does not wrap hours at 24, e.g. 3725 seconds give 62 minutes, "1
// Std. 02 Min.".
QString TBookingTotals::DurationText(int64_t seconds)
{
    const int64_t minutes = seconds / 60;
    return QStringLiteral("%1 Std. %2 Min.")
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void TBookingTotals::Schedule()
{
    // FScheduled stays set until Update runs, so further signals queue nothing more.
    if (FScheduled)
        return;
    FScheduled = true;
    QTimer::singleShot(0, this, &TBookingTotals::Update);
}

void TBookingTotals::Update()
{
    FScheduled = false;
    const TRecordFilter& filter = FView.Filter()->Filter();
    const bool perDay = filter.Employee.has_value();
    // A booking's whole duration counts on the day it begins, even when it runs past midnight.
    std::map<int, int64_t> days; // day number (TDateTime's whole part), seconds
    TBookingSums sums;
    const int count = FView.model()->rowCount();
    for (int row = 0; row < count; ++row) {
        const auto* booking = static_cast<const TzeProjektBuchung*>(FView.RecordAtRow(row));
        // Rows without a record are not counted.
        if (!booking)
            continue;
        ++sums.Bookings;
        if (booking->IsIncomplete() || !booking->IsValid())
            ++sums.Faulty;
        const int64_t seconds = DurationSeconds(*booking);
        sums.Seconds += seconds;
        if (perDay && booking->Begin > 0)
            days[static_cast<int>(std::floor(booking->Begin))] += seconds;
    }
    FSums = sums;
    setText(QStringLiteral("Buchungen: %1   fehlerhaft: %2   Summe: %3")
                .arg(sums.Bookings)
                .arg(sums.Faulty)
                .arg(DurationText(sums.Seconds)));

    if (!perDay) {
        setToolTip(QString());
        return;
    }
    // Without bookings and without a range, first 0 and last -1 leave the loop empty and the
    // tooltip blank; the filter's bounds replace the days found.
    int first = days.empty() ? 0 : days.begin()->first;
    int last = days.empty() ? -1 : days.rbegin()->first;
    if (filter.From.isValid())
        first = static_cast<int>(FromQDate(filter.From));
    if (filter.To.isValid())
        last = static_cast<int>(FromQDate(filter.To));
    QStringList lines;
    const QLocale locale;
    for (int day = first; day <= last && lines.size() < MaxTooltipDays; ++day) {
        auto it = days.find(day);
        lines << locale.toString(ToQDateTime(day).date(), QStringLiteral("ddd, dd.MM.yyyy")) +
                     QStringLiteral(": ") + DurationText(it == days.end() ? 0 : it->second);
    }
    // e.g. a 90-day range shows 62 day lines and then "…".
    if (last - first + 1 > MaxTooltipDays)
        lines << QStringLiteral("…");
    setToolTip(lines.join(QLatin1Char('\n')));
}
