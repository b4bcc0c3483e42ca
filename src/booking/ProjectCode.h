#pragma once

#include <string>

// Project codes: a kind letter ('P' project, 'A' order, 'E' end), the main
// part laid out by the project number format (default "nnnn/jj"), up to
// three '#' fields and an optional '$' wage type. The format is passed in.

// Empty when the code is acceptable, else the message to show.
std::string CheckProject(const std::string& code, const std::string& format);

struct TProjectCodeParts
{
    std::string MainPart;    // project codes only
    std::string OrderNumber; // order codes ('A') only
    std::string Number;      // the digits at the number position of MainPart
    std::string Field1;
    std::string Field2;
    std::string CostType; // the third '#' field
    std::string WageType; // three digits, "001" when absent
};

// Raises EConvertError "ungültiges Projektnummernformat (weder nnn, noch
// nnnn, noch nnnnn enthalten" when the format has no number run.
TProjectCodeParts SplitProjectCode(const std::string& code, const std::string& format);
// The message of the error SplitProjectCode raises for code, empty when it
// raises none (only a format without a number run makes it raise, and not
// for a blank code).
std::string SplitProjectCodeError(const std::string& code, const std::string& format);
// The parts that do not depend on the format (everything but Number); never
// raises. The bookings view shows cost type and wage type with it.
TProjectCodeParts SplitProjectCodeFields(const std::string& code);

// The five-digit ERP document number of a project or order code, empty for
// other codes.
std::string DocumentNumberOf(const std::string& code, const std::string& format);
// The ERP's year letter of the code's two-digit year ('A' 2000 ... 'Z' 2025,
// then '[' 2026 ... '`' 2031); a blank when the code has no year or the
// year has no letter.
std::string YearLetterOf(const std::string& code, const std::string& format);
// The ERP document name: P1234/14 gives PO01234, A815/14 ("nnn/jj") UO00815.
std::string DocumentKeyOf(const std::string& code, const std::string& format);
// Turns an ERP document name (PO01234) into a project code (P1234/14);
// false when it cannot (also for a year letter YearLetterOf never gives,
// such as a lower-case one), leaving name unusable.
bool ProjectFromDocumentNumber(std::string& name, const std::string& format);

// The layout of a format: width and position of the number run (width 0
// when there is none), position of "jj" (npos when there is none). Positions
// count characters, not bytes, and apply to a code without its kind letter.
struct TProjectNumberLayout
{
    size_t NumberWidth = 0;
    size_t NumberPos = std::string::npos;
    size_t YearPos = std::string::npos;
};
TProjectNumberLayout ProjectNumberLayout(const std::string& format);

// Up to count characters of a UTF-8 text from character position pos;
// empty when pos lies beyond the text. Never splits a character.
std::string CopyChars(const std::string& text, size_t pos, size_t count = std::string::npos);
