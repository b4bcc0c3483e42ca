#pragma once

#include "booking/ZeBase.h"

#include <string>
#include <string_view>

// Working records of the booking engine (TzeProjektBuchungslist::
// RebuildFromScans). They live for one run only and are never registered
// with the stream registry nor written to a stream.

// One employee's running activity: who, since when, on which project, with
// which cost centre and the wage type the badge carried.
class TzeHelpItem : public TzeBase
{
    NOX_DECLARE_CLASS()
public:
    TzeHelpItem() = default;
    TzeHelpItem(int32_t employee, std::string scannerId, std::string project, TDateTime since,
                std::string wageType, std::string costCentre);

    std::string ScannerId; // scanner that started the activity
    int32_t Employee = -1; // -1: no employee known
    TDateTime Since = 0;   // start of the current project (or the badge)
    std::string Project;   // empty until a project is scanned
    std::string CostCentre;
    std::string WageType; // appended to project codes scanned for this activity
};

// The running activities in order of creation. Lookups answer the first
// match in list order and compare exactly.
class TzeHelpList : public TzeTypedList<TzeHelpItem>
{
    NOX_DECLARE_CLASS()
public:
    TzeHelpItem* FindByEmployee(int32_t employee) const;
    TzeHelpItem* FindByScanner(const std::string& scannerId) const;
};

// The employee of the last badge scanned on one scanner.
class TScanMa : public TNoxPersistent
{
    NOX_DECLARE_CLASS()
public:
    TScanMa() = default;
    TScanMa(int32_t employee, std::string scannerId)
        : Employee(employee), ScannerId(std::move(scannerId))
    {}

    int32_t Employee = -1;
    std::string ScannerId;
};

class TScnList : public TNoxPersistent
{
    NOX_DECLARE_CLASS()
public:
    TScanMa* Item(int index) const { return ItemAs<TScanMa>(index); }
    // First entry of the scanner (exact comparison), or none.
    TScanMa* FindByScanner(const std::string& scannerId) const;
};

// The personnel number of a badge: the text between the letter and the
// first '$' (or the end). Only decimal digits that fit a signed 32-bit
// number count; a sign, blanks or anything else make the badge unreadable.
bool TryBadgeEmployee(std::string_view barcode, int32_t& employee);
