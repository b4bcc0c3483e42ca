#include "booking/BookingEngine.h"

#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "persist/Log.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

NOX_DEFINE_CLASS(TzeHelpItem, TzeBase)
NOX_DEFINE_CLASS(TzeHelpList, TzeBase)
NOX_DEFINE_CLASS(TScanMa, TNoxPersistent)
NOX_DEFINE_CLASS(TScnList, TNoxPersistent)

TzeHelpItem::TzeHelpItem(int32_t employee, std::string scannerId, std::string project,
                         TDateTime since, std::string wageType, std::string costCentre)
    : ScannerId(std::move(scannerId)), Employee(employee), Since(since),
      Project(std::move(project)), CostCentre(std::move(costCentre)), WageType(std::move(wageType))
{}

TzeHelpItem* TzeHelpList::FindByEmployee(int32_t employee) const
{
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->Employee == employee)
            return Item(i);
    return nullptr;
}

TzeHelpItem* TzeHelpList::FindByScanner(const std::string& scannerId) const
{
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->ScannerId == scannerId)
            return Item(i);
    return nullptr;
}

TScanMa* TScnList::FindByScanner(const std::string& scannerId) const
{
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->ScannerId == scannerId)
            return Item(i);
    return nullptr;
}

bool TryBadgeEmployee(std::string_view barcode, int32_t& employee)
{
    if (barcode.empty())
        return false;
    std::string_view digits = barcode.substr(1, barcode.find('$', 1) - 1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return false;
    employee = value;
    return true;
}

namespace {

constexpr std::string_view ValidCodeType = "Code 128";

// The state of one run over the scans: the running activities, the last
// badge per scanner and the current item, which links a badge to the project
// scan that follows it.
//
// Activities carried over from open bookings join the replay only once it
// has passed their begin. Present from the start, they would be taken up by
// badges scanned long before they began and pull other employees' project
// scans into them, so that a mere rerun invented bookings. By the time they
// join, the scans that began them (when they are still there) have begun the
// activity anew, and the carried-over one is not needed; an activity that
// has only a badge so far takes the carried-over project over.
class TRebuildRun
{
public:
    // uniqueKeys: no two bookings have an equal key, so that the bookings can
    // be looked up near the previous one (AddBookingNear).
    TRebuildRun(TzeProjektBuchungslist& bookings, const TzePersonalScannerList& personalScanners,
                bool uniqueKeys)
        : FBookings(bookings), FUniqueKeys(uniqueKeys)
    {
        // The first entry of a scanner counts, as a search from the front
        // would find it.
        for (int i = 0; i < personalScanners.Count(); ++i)
            FPersonalScanners.emplace(personalScanners[i]->ScannerId,
                                      personalScanners[i]->Employee);
    }

    void CarryOverOpenBookings();
    void Replay(const TzeScanList& scans,
                const std::function<void(long long done, long long total)>& progress);
    void AddOpenBookings();
    // Takes the bookings that wait in FPending into the list.
    void MergePending();

private:
    void BadgeScan(const TzeScan& scan);
    void ProjectScan(const TzeScan& scan);
    void EndScan(const TzeScan& scan);
    void CostCentreScan(const TzeScan& scan);
    // Makes the current item the activity an end or cost-centre scan refers
    // to: that of the scanner's owner or last badge, else the one begun on
    // the scanner.
    void FindCurrentForScanner(const TzeScan& scan);
    // Lets the carried-over activities that began before time join, or all
    // when time is none; each only if its employee has no activity yet.
    void JoinCarriedOver(const TDateTime* time);
    void AddBooking(int32_t employee, const std::string& scannerId, const std::string& project,
                    TDateTime since, TDateTime end, const std::string& bookingText,
                    const std::string& costCentre);

    // The owner of a personal scanner, or -1.
    int32_t PersonalEmployeeOf(const std::string& scannerId) const;
    // The employee of the scanner's last badge scan, or none.
    const int32_t* BadgeEmployeeOf(const std::string& scannerId) const;

    TzeProjektBuchungslist& FBookings;
    // Every scan looks its scanner up in both: by hash rather than along
    // the lists.
    std::unordered_map<std::string, int32_t> FPersonalScanners; // scanner -> owner
    std::unordered_map<std::string, int32_t> FBadges; // scanner -> employee of its last badge
    TzeHelpList FHelp;
    TzeHelpItem* FCurrent = nullptr;                    // an entry of FHelp or none
    std::vector<std::unique_ptr<TzeHelpItem>> FCarried; // by begin; joined ones are empty
    size_t FNextCarried = 0;
    bool FUniqueKeys;
    int FHint = 0; // where the previous booking was found or added
    // New bookings whose place lies inside the list, by key.
    std::map<std::pair<uint32_t, int32_t>, std::unique_ptr<TzeProjektBuchung>> FPending;
};

int32_t TRebuildRun::PersonalEmployeeOf(const std::string& scannerId) const
{
    auto it = FPersonalScanners.find(scannerId);
    return it == FPersonalScanners.end() ? -1 : it->second;
}

const int32_t* TRebuildRun::BadgeEmployeeOf(const std::string& scannerId) const
{
    auto it = FBadges.find(scannerId);
    return it == FBadges.end() ? nullptr : &it->second;
}

void TRebuildRun::AddBooking(int32_t employee, const std::string& scannerId,
                             const std::string& project, TDateTime since, TDateTime end,
                             const std::string& bookingText, const std::string& costCentre)
{
    // The replay adds bookings nearly in key order: each is looked up near
    // the previous one, unless equal keys make the halving's choice among
    // them matter.
    if (FUniqueKeys) {
        // A booking that belongs in the middle of the list (an open one
        // added again, a rebuild beside exported bookings) waits in FPending
        // and is merged in at the end: inserting it at once would move the
        // tail of the list each time, quadratic in the bookings.
        int index = 0;
        const bool found = FBookings.FindKeyNear(FHint, since, employee, index);
        FHint = index;
        if (found || index == FBookings.Count()) {
            FBookings.AddBookingNear(FHint, employee, scannerId, project, since, since, end,
                                     bookingText, costCentre);
            return;
        }
        auto [at, added] = FPending.try_emplace(std::pair(BookingTimeSlot(since), employee));
        if (added) {
            at->second = std::make_unique<TzeProjektBuchung>(employee, scannerId, project, since,
                                                             since, end, bookingText, costCentre);
        } else if (at->second->End == 0 && end != 0) {
            at->second->End = end;
        }
    } else
        FBookings.AddBooking(employee, scannerId, project, since, since, end, bookingText,
                             costCentre);
}

void TRebuildRun::CarryOverOpenBookings()
{
    // The first open booking of each employee in key order gives the
    // activity; every open booking is removed.
    FBookings.DeleteWhere([this](TNoxPersistent* entry, int) {
        auto* booking = static_cast<TzeProjektBuchung*>(entry);
        if (booking->End != 0)
            return false;
        if (std::none_of(FCarried.begin(), FCarried.end(),
                         [&](const auto& item) { return item->Employee == booking->Employee; }))
            FCarried.push_back(std::make_unique<TzeHelpItem>(booking->Employee, booking->ScannerId,
                                                             booking->Project, booking->ScanBegin,
                                                             std::string(), booking->CostCentre));
        return true;
    });
    std::stable_sort(FCarried.begin(), FCarried.end(),
                     [](const auto& a, const auto& b) { return a->Since < b->Since; });
}

void TRebuildRun::JoinCarriedOver(const TDateTime* time)
{
    for (; FNextCarried < FCarried.size(); ++FNextCarried) {
        std::unique_ptr<TzeHelpItem>& item = FCarried[FNextCarried];
        if (time && !(item->Since < *time))
            return;
        TzeHelpItem* existing = FHelp.FindByEmployee(item->Employee);
        if (!existing) {
            FHelp.Add(std::move(item));
        } else if (existing->Project.empty()) {
            // The employee has only badged so far: the open booking is what
            // the badge was for, as when it was present from the start.
            existing->ScannerId = item->ScannerId;
            existing->Project = item->Project;
            existing->Since = item->Since;
            if (!item->CostCentre.empty())
                existing->CostCentre = item->CostCentre;
        }
    }
}

void TRebuildRun::Replay(const TzeScanList& scans,
                         const std::function<void(long long done, long long total)>& progress)
{
    const int total = scans.Count();
    for (int i = 0; i < total; ++i) {
        if (progress && i % 1024 == 0)
            progress(i, total);
        const TzeScan& scan = *scans[i];
        // A scan whose scanner clock cannot be trusted has no time to book.
        if (scan.RawTimeStamp())
            continue;
        JoinCarriedOver(&scan.ScanTime);
        if (scan.CodeType != ValidCodeType || scan.Barcode.empty())
            continue;
        switch (scan.Barcode[0]) {
        case 'M':
        case 'm':
            BadgeScan(scan);
            break;
        case 'A':
        case 'P':
        case 'a':
        case 'p':
            if (scan.Barcode.size() > 1)
                ProjectScan(scan);
            break;
        case 'E':
        case 'e':
            EndScan(scan);
            break;
        case 'K':
        case 'k':
            CostCentreScan(scan);
            break;
        default:
            break;
        }
    }
    if (progress)
        progress(total, total);
    JoinCarriedOver(nullptr);
}

void TRebuildRun::AddOpenBookings()
{
    for (int i = 0; i < FHelp.Count(); ++i) {
        const TzeHelpItem& item = *FHelp[i];
        AddBooking(item.Employee, item.ScannerId, item.Project, item.Since, 0, std::string(),
                   item.CostCentre);
    }
}

void TRebuildRun::MergePending()
{
    std::vector<std::unique_ptr<TzeProjektBuchung>> bookings;
    bookings.reserve(FPending.size());
    for (auto& [key, booking] : FPending)
        bookings.push_back(std::move(booking));
    FPending.clear();
    FBookings.MergeInKeyOrder(std::move(bookings));
}

void TRebuildRun::BadgeScan(const TzeScan& scan)
{
    int32_t employee = 0;
    if (!TryBadgeEmployee(scan.Barcode, employee)) {
        // The scan stays as it is, so that the user can see and fix it, and
        // the run goes on without it.
        Log("Ausweis \"" + scan.Barcode + "\" von Scanner \"" + scan.ScannerId + "\" am " +
                FormatDateTime("dd.mm.yyyy hh:nn:ss", scan.ScanTime) +
                " enthält keine gültige Personalnummer und wird übergangen",
            ltInfo);
        return;
    }
    // The scan keeps its wage type, so every run (a rerun, a reorganise)
    // finds it again. Scans of older versions were cut here and have none.
    std::string wageType;
    if (size_t dollar = scan.Barcode.find('$'); dollar != std::string::npos)
        wageType = scan.Barcode.substr(dollar + 1);

    FBadges[scan.ScannerId] = employee;

    FCurrent = FHelp.FindByEmployee(employee);
    if (!FCurrent)
        FHelp.Add(std::make_unique<TzeHelpItem>(employee, scan.ScannerId, std::string(),
                                                scan.ScanTime, wageType, std::string()));
}

void TRebuildRun::ProjectScan(const TzeScan& scan)
{
    int32_t employee = PersonalEmployeeOf(scan.ScannerId);
    if (employee != -1)
        FCurrent = nullptr;
    const int32_t* badge = BadgeEmployeeOf(scan.ScannerId);
    if (!FCurrent) {
        if (badge && employee < 0)
            employee = *badge;
        if (employee >= 0)
            FCurrent = FHelp.FindByEmployee(employee);
        if (!FCurrent)
            FCurrent = FHelp.FindByScanner(scan.ScannerId);
        if (!FCurrent) {
            FHelp.Add(std::make_unique<TzeHelpItem>(employee, scan.ScannerId, std::string(),
                                                    scan.ScanTime, std::string(), std::string()));
            FCurrent = FHelp[FHelp.Count() - 1];
        }
    }

    TzeHelpItem& item = *FCurrent;
    if (!item.Project.empty()) {
        if (DateOf(item.Since) == DateOf(scan.ScanTime)) {
            if (item.Since < scan.ScanTime)
                AddBooking(item.Employee, scan.ScannerId, item.Project, item.Since, scan.ScanTime,
                           scan.BookingText, item.CostCentre);
        } else {
            // The activity ran past midnight without an end: it stays open on
            // its own day.
            AddBooking(item.Employee, scan.ScannerId, item.Project, item.Since, 0, scan.BookingText,
                       item.CostCentre);
        }
    }

    item.Project = scan.Barcode;
    if (!item.WageType.empty() && scan.Barcode.find('$') == std::string::npos)
        item.Project += "$" + item.WageType;
    item.Since = scan.ScanTime;
    FCurrent = nullptr;
}

void TRebuildRun::FindCurrentForScanner(const TzeScan& scan)
{
    int32_t employee = PersonalEmployeeOf(scan.ScannerId);
    if (employee < 0)
        if (const int32_t* badge = BadgeEmployeeOf(scan.ScannerId))
            employee = *badge;
    if (employee >= 0)
        FCurrent = FHelp.FindByEmployee(employee);
    if (!FCurrent)
        FCurrent = FHelp.FindByScanner(scan.ScannerId);
}

void TRebuildRun::EndScan(const TzeScan& scan)
{
    FindCurrentForScanner(scan);
    if (!FCurrent)
        return;
    if (!FCurrent->Project.empty())
        AddBooking(FCurrent->Employee, scan.ScannerId, FCurrent->Project, FCurrent->Since,
                   scan.ScanTime, scan.BookingText, FCurrent->CostCentre);
    FHelp.DeleteItem(FCurrent);
    FCurrent = nullptr;
}

void TRebuildRun::CostCentreScan(const TzeScan& scan)
{
    FindCurrentForScanner(scan);
    if (FCurrent)
        FCurrent->CostCentre = scan.Barcode.substr(1);
}

} // namespace

void TzeProjektBuchungslist::RebuildFromScans(
    const TzeScanList& scans, const TzePersonalScannerList& personalScanners,
    const std::function<void(long long done, long long total)>& progress)
{
    // AddBooking searches by halving: a list read from a file written while
    // hand edits of Employee did not re-sort it would make it miss bookings
    // or insert at wrong places. Equal keys keep their order.
    bool uniqueKeys = true;
    if (!IsInKeyOrder(uniqueKeys)) {
        std::stable_sort(Entries().begin(), Entries().end(),
                         [](const TNoxPersistent* a, const TNoxPersistent* b) {
                             auto* x = static_cast<const TzeProjektBuchung*>(a);
                             auto* y = static_cast<const TzeProjektBuchung*>(b);
                             return CompareBookingKeys(x->ScanBegin, x->Employee, y->ScanBegin,
                                                       y->Employee) < 0;
                         });
        IsInKeyOrder(uniqueKeys);
    }

    TRebuildRun run(*this, personalScanners, uniqueKeys);
    run.CarryOverOpenBookings();
    run.Replay(scans, progress);
    run.AddOpenBookings();
    run.MergePending();
}
