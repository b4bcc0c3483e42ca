#pragma once

// The scanner simulator's folder and the description it is written from.
//
// The folder (named by QUARNEL_SCANNER_SIM when the simulator runs) holds one
// text file per COM port, "COM<n>.sim":
//
//   # comment lines and empty lines are ignored
//   device 000000012A0B00FF         the 8 device ID bytes in hex
//   clock 030302 0A040E             six clock bytes in hex, as csp2SetTime
//                                   sets them (second minute hour day month
//                                   year-2000); blanks between digits allowed
//   fail interrogate -1             the named call fails with the code
//   packet 0C01...                  one stored barcode, exactly the bytes
//                                   csp2GetPacket hands out, in hex
//
// Calls that can be made to fail: initex, interrogate, restore, deviceid,
// readdata, getpacket, cleardata, settime. A port without a file has no
// scanner: csp2InitEx fails on it.
//
// The description (input of scansim-setup) is UTF-8 text, one statement a
// line, fields separated by blanks, '#' starting a comment line:
//
//   scanner <port> <device ID, 16 hex digits>
//       starts a scanner on COM<port>; it also gets a registry sub-key
//       "SIM<port>" with the friendly name "Opticon USB Code Reader (COM<port>)".
//       The lines below, up to the next scanner, belong to it:
//   clock <yyyy-mm-dd> <hh:mm:ss>            its clock (default all zero)
//   barcode <yyyy-mm-dd> <hh:mm:ss> <code> <text>
//       a stored barcode. <code> is a code type token (see CodeTypes()) or a
//       code ID number. The text is the rest of the line, stored as
//       ISO-8859-1 (characters above U+00FF are an error); "\xHH" puts in a
//       byte, "\\" a backslash. The date and time are not checked beyond the
//       widths of the time-stamp fields (year 2000-2063, month 0-15, day
//       0-31, hour 0-31, minute and second 0-63), so invalid stamps can be
//       written on purpose.
//   packet <hex bytes>                       a raw packet, lengths unchecked
//   fail <call> <code>                       see the calls above
//   key <sub-key name>                       another sub-key name
//   name <friendly name>                     another friendly name
//   noname                                   the sub-key has no FriendlyName
//   unlisted                                 the scanner has no sub-key
//   registry <sub-key name> [<friendly name>]
//       a sub-key without a scanner (anywhere in the file; ends the current
//       scanner's lines).
//
// Sub-keys appear in the registry file in the order of their lines.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ScanSim {

struct TCodeType
{
    int Id;
    const char* Name;  // as csp2GetCodeType reports it
    const char* Token; // as the description names it
};
// The simulator's symbologies.
const std::vector<TCodeType>& CodeTypes();
const TCodeType* FindCodeType(int id);
const TCodeType* FindCodeType(std::string_view token);

// Calls that a scanner can be set to fail.
const std::vector<std::string>& FailingCalls();

struct TSimScanner
{
    int Port = 0;
    std::array<uint8_t, 8> DeviceId{};
    std::array<uint8_t, 6> Clock{};
    std::vector<std::string> Packets; // raw bytes each
    std::map<std::string, int> Failures;

    std::optional<int> Failure(const std::string& call) const;
};

// The 4 time-stamp bytes for the fields; throws std::invalid_argument when
// a field does not fit its width.
std::string TimeStampBytes(int year, int month, int day, int hour, int minute, int second);
// A packet: L, code ID, barcode bytes, the 4 stamp bytes. Throws
// std::invalid_argument for a barcode longer than 250 bytes or a code ID
// outside 0-255.
std::string MakePacket(int codeId, std::string_view barcode, std::string_view stamp);

std::filesystem::path SimScannerFile(const std::filesystem::path& folder, int port);
// The scanner on the port, or nothing when the folder has none. Throws
// std::runtime_error for a malformed file.
std::optional<TSimScanner> ReadSimScanner(const std::filesystem::path& folder, int port);
// Writes the scanner's file (through a temporary file, so that a reader
// never sees half a file). Throws std::runtime_error on failure.
void WriteSimScanner(const std::filesystem::path& folder, const TSimScanner& scanner);

struct TSimRegistryEntry
{
    std::string SubKey;
    std::optional<std::string> FriendlyName;
};

struct TSimSetup
{
    std::vector<TSimScanner> Scanners;
    std::vector<TSimRegistryEntry> Registry;
};

// Throws std::runtime_error naming the line for a statement it cannot read.
TSimSetup ParseSimDescription(std::string_view text);
// Creates the folder, replaces all its COM*.sim files by the setup's
// scanners and writes the registry file (the format TFileScannerRegistry
// reads). Throws std::runtime_error on failure.
void WriteSimSetup(const TSimSetup& setup, const std::filesystem::path& folder,
                   const std::filesystem::path& registryFile);

} // namespace ScanSim
