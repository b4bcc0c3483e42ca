#pragma once

#include "booking/ZeBase.h"

#include <functional>

class TzePersonalScannerList;
class TzeScanList;

// One project booking: an employee worked on a project from Begin to End.
// ScanBegin and Employee form the key under which the engine finds it again.
class TzeProjektBuchung : public TzeBase
{
    NOX_DECLARE_CLASS()
public:
    TzeProjektBuchung() = default;
    TzeProjektBuchung(int32_t employee, std::string scannerId, std::string project,
                      TDateTime scanBegin, TDateTime begin, TDateTime end, std::string bookingText,
                      std::string costCentre);

    void Load(TNoxWriteReader& reader) override;
    void Store(TNoxWriteReader& writer) override;
    std::optional<TColumnEditor> CreateColumnEditor(int column,
                                                    const TzeMasterData& data) const override;
    std::string GetColumnText(int column, const TzeMasterData& data) const override;

    // No employee, project, begin or end: never exported, shown as an error.
    bool IsIncomplete() const;
    // ManuallyValid when set, else not OutsideCoreTime.
    bool IsValid() const;

    // Setters used by the views' editing, the export and its undo. A change
    // of Employee changes the key: the list's SetEmployeeOf keeps the order.
    void SetEmployee(int32_t employee) { Employee = employee; }
    void SetProject(const std::string& project) { Project = project; }
    void SetBegin(TDateTime begin) { Begin = begin; }
    void SetEnd(TDateTime end) { End = end; }
    void SetExportedAt(TDateTime exportedAt) { ExportedAt = exportedAt; }
    void SetCostCentre(const std::string& costCentre) { CostCentre = costCentre; }
    void SetManuallyValid(bool valid) { ManuallyValid = valid; }
    void SetBookingText(const std::string& text) { BookingText = text; }

    bool IsFirstOfDay = false;    // not stored
    bool IsLastOfDay = false;     // not stored
    bool OutsideCoreTime = false; // not stored
    bool ManuallyValid = false;
    int32_t Employee = 0;
    std::string Project;
    TDateTime ScanBegin = 0;
    TDateTime Begin = 0;
    TDateTime End = 0;
    TDateTime ExportedAt = 0;
    std::string BookingText;
    std::string CostCentre;
    std::string ScannerId;

    static constexpr uint8_t CurrentVersion = 8;
};

// The booking key order: ScanBegin in 2-second slots (begins before 1980 or
// from 2100 on all fall into slot 0), then Employee. The slots are counted
// from 1 January 1980 00:00:00 (slot 1); they order and tie exactly as the
// packed date-and-time values (year - 1980, month, day, hour, minute,
// second / 2) of the same begins, without decoding the calendar date.
uint32_t BookingTimeSlot(TDateTime scanBegin);
int CompareBookingKeys(TDateTime scanBeginA, int32_t employeeA, TDateTime scanBeginB,
                       int32_t employeeB);

// Every booking, current and archived (ExportedAt set), in key order.
class TzeProjektBuchungslist : public TzeTypedList<TzeProjektBuchung>
{
    NOX_DECLARE_CLASS()
public:
    // Finds the booking with the key (ScanBegin, Employee). Found: fills its
    // missing End when End is given, nothing else. Not found: inserts a new
    // booking at its place. Answers the index of the found or new booking.
    int AddBooking(int32_t employee, const std::string& scannerId, const std::string& project,
                   TDateTime scanBegin, TDateTime begin, TDateTime end,
                   const std::string& bookingText, const std::string& costCentre);

    // AddBooking for a caller that adds many bookings in nearly ascending key
    // order (the engine): the search gallops from hint, the index the
    // previous call answered, instead of halving the whole list. Only for a
    // list without two bookings of equal key, where every search finds what
    // the halving finds. Answers the index and leaves it in hint.
    int AddBookingNear(int& hint, int32_t employee, const std::string& scannerId,
                       const std::string& project, TDateTime scanBegin, TDateTime begin,
                       TDateTime end, const std::string& bookingText,
                       const std::string& costCentre);
    // The search of AddBookingNear alone: whether a booking has the key, and
    // the index of that booking or of the place it belongs to. Leaves hint.
    bool FindKeyNear(int hint, TDateTime scanBegin, int32_t employee, int& index) const;
    // Takes bookings in key order, none with a key of a booking in the list,
    // into the list at their places in one pass. For the engine, which would
    // otherwise move the tail of a long list once per booking it adds in
    // the middle.
    void MergeInKeyOrder(std::vector<std::unique_ptr<TzeProjektBuchung>> bookings);
    // Whether the list is in key order, and whether no two bookings in it
    // have an equal key.
    bool IsInKeyOrder(bool& uniqueKeys) const;

    // Changes a booking's Employee and moves it to the place its new key
    // belongs to, so the list stays in key order for AddBooking's search.
    void SetEmployeeOf(TzeProjektBuchung* booking, int32_t employee);

    // Replays all scans into bookings (the booking engine). Changes this list
    // in place and leaves the scans as they are: a badge keeps its wage type
    // for the next run. progress, when given, hears how many scans were
    // replayed out of all, now and then and once at the end.
    void
    RebuildFromScans(const TzeScanList& scans, const TzePersonalScannerList& personalScanners,
                     const std::function<void(long long done, long long total)>& progress = {});

    bool SearchKey(TDateTime scanBegin, int32_t employee, int& index);

private:
    // The rest of AddBooking once the key was searched.
    int CompleteOrInsert(bool found, int index, int32_t employee, const std::string& scannerId,
                         const std::string& project, TDateTime scanBegin, TDateTime begin,
                         TDateTime end, const std::string& bookingText,
                         const std::string& costCentre);
};
