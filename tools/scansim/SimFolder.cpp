/*
 * Converts between three forms of simulated-scanner data: a hand-written description, one COMn.sim
 * file per port, and a registry file with one tab-separated line per entry. ParseSimDescription
 * walks the description line by line into a TSimSetup, turning barcode statements into packets
 * through BarcodeBytes, StampOf, TimeStampBytes and MakePacket. WriteSimSetup then deletes stale
 * COM*.sim files, writes one file per scanner and writes the registry. ReadSimScanner and
 * WriteSimScanner read and write a single port's file, with the device ID, clock and packets as
 * hex. Parse errors are rethrown with a line number, or with the file and line, in front.
 */
#include "SimFolder.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace ScanSim {

const std::vector<TCodeType>& CodeTypes()
{
    // The same static table serves both lookups: by Id for csp2GetCodeType and by Token for the
    // description's barcode statements.
    static const std::vector<TCodeType> types = {
        {1, "Code 39", "code39"},         {2, "EAN-13", "ean13"},     {3, "EAN-8", "ean8"},
        {4, "Interleaved 2 of 5", "itf"}, {5, "Code 128", "code128"}, {6, "QR Code", "qr"},
    };
    return types;
}

// Returns a pointer into the static table, which stays valid for the program's lifetime; an
// unknown id gives nullptr.
const TCodeType* FindCodeType(int id)
{
    for (const TCodeType& t : CodeTypes())
        if (t.Id == id)
            return &t;
    return nullptr;
}

// The match is exact and case-sensitive on Token, so "Code128" is not found, and the caller then
// tries it as a number.
const TCodeType* FindCodeType(std::string_view token)
{
    for (const TCodeType& t : CodeTypes())
        if (token == t.Token)
            return &t;
    return nullptr;
}

const std::vector<std::string>& FailingCalls()
{
    // These are the only names a description's fail statement accepts; ReadSimScanner does not
    // check its fail lines against this list.
    static const std::vector<std::string> calls = {"initex",    "interrogate", "restore",
                                                   "deviceid",  "readdata",    "getpacket",
                                                   "cleardata", "settime"};
    return calls;
}

std::optional<int> TSimScanner::Failure(const std::string& call) const
{
    auto it = Failures.find(call);
    if (it == Failures.end())
        return std::nullopt;
    // The stored code can be any int, 0 included, which the simulated library then returns as the
    // call's result.
    return it->second;
}

std::string TimeStampBytes(int year, int month, int day, int hour, int minute, int second)
{
    auto check = [](int value, int low, int high, const char* what) {
        if (value < low || value > high)
            throw std::invalid_argument(std::string(what) + " " + std::to_string(value) +
                                        " does not fit a time stamp (" + std::to_string(low) + "-" +
                                        std::to_string(high) + ")");
    };
    // The ranges follow the widths of the bit fields, not the calendar, so month 0 or day 31 in
    // any month passes.
    check(year, 2000, 2063, "year");
    check(month, 0, 15, "month");
    check(day, 0, 31, "day");
    check(hour, 0, 31, "hour");
    check(minute, 0, 63, "minute");
    check(second, 0, 63, "second");
    // The fields are packed as second in bits 26-31, minute in 20-25, hour in 15-19, day in 10-14,
    // month in 6-9 and year-2000 in 0-5, then emitted high byte first: hour 1 with every other
    // field at its minimum is 1<<15 = 0x8000, giving 00 00 80 00.
    uint32_t v = static_cast<uint32_t>(second) << 26 | static_cast<uint32_t>(minute) << 20 |
                 static_cast<uint32_t>(hour) << 15 | static_cast<uint32_t>(day) << 10 |
                 static_cast<uint32_t>(month) << 6 | static_cast<uint32_t>(year - 2000);
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xFF),
            static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string MakePacket(int codeId, std::string_view barcode, std::string_view stamp)
{
    // The cap keeps the length byte within 255 (250 + 5).
    if (barcode.size() > 250)
        throw std::invalid_argument("a barcode has at most 250 bytes");
    if (codeId < 0 || codeId > 255)
        throw std::invalid_argument("a code ID lies in 0-255");
    if (stamp.size() != 4)
        throw std::invalid_argument("a time stamp has 4 bytes");
    std::string packet;
    // The length byte counts every byte after itself: for "ABC" it is 8, and the packet is 9 bytes
    // long (length, code ID, 3 data bytes, 4 stamp bytes).
    packet += static_cast<char>(barcode.size() + 5);
    packet += static_cast<char>(codeId);
    packet += barcode;
    packet += stamp;
    return packet;
}

namespace {

// Writes two uppercase digits per byte with no separators; FromHexText accepts these, so packets
// read back unchanged.
std::string ToHexText(std::string_view bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += Hex[c >> 4];
        out += Hex[c & 15];
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hex digits to bytes; blanks between the digits are ignored.
std::string FromHexText(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        if (HexDigit(c) < 0)
            throw std::runtime_error("not a hex digit: '" + std::string(1, c) + "'");
        digits += c;
    }
    if (digits.size() % 2 != 0)
        throw std::runtime_error("odd number of hex digits");
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes += static_cast<char>(HexDigit(digits[i]) << 4 | HexDigit(digits[i + 1]));
    return bytes;
}

int ToInt(std::string_view text)
{
    int value = 0;
    // The whole text must be a decimal number: a leading '-' is accepted, but a '+', blanks, empty
    // text or a value outside int all throw.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        throw std::runtime_error("not a number: '" + std::string(text) + "'");
    return value;
}

// The first blank-separated field of rest, which loses it and the blanks
// after it.
std::string_view NextField(std::string_view& rest)
{
    // Only spaces separate fields, so a tab stays inside a field.
    std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    std::size_t end = rest.find(' ');
    std::string_view field = rest.substr(0, end);
    // Only the one space after the field is dropped; further spaces stay at the front of rest, and
    // statements that take rest as free text (name, barcode, registry) keep them.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

std::string_view RequireField(std::string_view& rest, const char* what)
{
    std::string_view field = NextField(rest);
    // An empty field can only mean the line ran out.
    if (field.empty())
        throw std::runtime_error(std::string("missing ") + what);
    return field;
}

template <std::size_t N> std::array<uint8_t, N> FixedBytes(std::string_view hex, const char* what)
{
    std::string bytes = FromHexText(hex);
    // The length must be exact, so a 7-byte device ID fails.
    if (bytes.size() != N)
        throw std::runtime_error(std::string(what) + " needs " + std::to_string(N) + " bytes");
    std::array<uint8_t, N> out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // Splits at '\n' and strips one trailing '\r' so CRLF files work; "a\n\nb" gives "a", "", "b",
    // and a final newline adds no empty line.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + temp.string());
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec)
        throw std::runtime_error("cannot replace " + file.string() + ": " + ec.message());
}

// UTF-8 with "\xHH" and "\\" escapes to ISO-8859-1 bytes.
std::string BarcodeBytes(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            // "\\\\" becomes one backslash and "\\xHH" becomes one byte, with digits in either
            // case; any other backslash throws.
            if (i + 1 < text.size() && text[i + 1] == '\\') {
                out += '\\';
                i += 2;
            } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
                       HexDigit(text[i + 3]) >= 0) {
                out += static_cast<char>(HexDigit(text[i + 2]) << 4 | HexDigit(text[i + 3]));
                i += 4;
            } else {
                throw std::runtime_error("a backslash starts \\xHH or \\\\");
            }
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            unsigned code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            if (code < 0x80 || code > 0xFF)
                throw std::runtime_error("the barcode holds a character outside ISO-8859-1");
            out += static_cast<char>(code);
            i += 2;
        } else {
            throw std::runtime_error("the barcode holds a character outside ISO-8859-1");
        }
    }
    return out;
}

// A tab would split a line of the registry file.
void RejectTab(std::string_view text)
{
    // Each registry line is a sub-key, a tab and a friendly name, so a tab inside the sub-key
    // would move the split.
    if (text.find('\t') != std::string_view::npos)
        throw std::runtime_error("a sub-key name holds no tab");
}

// "yyyy-mm-dd" and "hh:mm:ss" to the stamp bytes.
std::string StampOf(std::string_view date, std::string_view time)
{
    // Fixed positions are checked before anything is parsed; ToInt then rejects non-digits in the
    // fields, and TimeStampBytes rejects out-of-range values.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 8 ||
        time[2] != ':' || time[5] != ':')
        throw std::runtime_error("a time is written yyyy-mm-dd hh:mm:ss");
    return TimeStampBytes(ToInt(date.substr(0, 4)), ToInt(date.substr(5, 2)),
                          ToInt(date.substr(8, 2)), ToInt(time.substr(0, 2)),
                          ToInt(time.substr(3, 2)), ToInt(time.substr(6, 2)));
}

} // namespace

std::filesystem::path SimScannerFile(const std::filesystem::path& folder, int port)
{
    // Port 3 maps to COM3.sim; the simulated library looks up a port by this name.
    return folder / ("COM" + std::to_string(port) + ".sim");
}

std::optional<TSimScanner> ReadSimScanner(const std::filesystem::path& folder, int port)
{
    std::filesystem::path file = SimScannerFile(folder, port);
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file is not an error here; the simulated library turns it into a
    // communication error.
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    TSimScanner scanner;
    scanner.Port = port;
    int number = 0;
    for (std::string_view line : Lines(text)) {
        ++number;
        // A comment must start in the first column; an indented '#' becomes an unknown keyword.
        if (line.empty() || line.front() == '#')
            continue;
        try {
            std::string_view rest = line;
            std::string_view keyword = NextField(rest);
            if (keyword == "device") {
                // Later device, clock or fail lines overwrite earlier ones, while packet lines
                // accumulate in file order.
                scanner.DeviceId = FixedBytes<8>(rest, "a device ID");
            } else if (keyword == "clock") {
                scanner.Clock = FixedBytes<6>(rest, "a clock");
            } else if (keyword == "fail") {
                std::string call(RequireField(rest, "call"));
                scanner.Failures[call] = ToInt(RequireField(rest, "code"));
            } else if (keyword == "packet") {
                scanner.Packets.push_back(FromHexText(rest));
            } else {
                throw std::runtime_error("unknown keyword '" + std::string(keyword) + "'");
            }
        } catch (const std::exception& e) {
            // Every error is prefixed with the file and its 1-based line number, which counts
            // blank and comment lines too.
            throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": " +
                                     e.what());
        }
    }
    return scanner;
}

void WriteSimScanner(const std::filesystem::path& folder, const TSimScanner& scanner)
{
    // The header starts with '#', so ReadSimScanner skips it, and the rest uses only the keywords
    // ReadSimScanner reads back.
    std::string text = "# Simulated scanner on COM" + std::to_string(scanner.Port) + "\n";
    text += "device " +
            ToHexText(std::string_view(reinterpret_cast<const char*>(scanner.DeviceId.data()),
                                       scanner.DeviceId.size())) +
            "\n";
    text += "clock " +
            ToHexText(std::string_view(reinterpret_cast<const char*>(scanner.Clock.data()),
                                       scanner.Clock.size())) +
            "\n";
    for (const auto& [call, code] : scanner.Failures)
        text += "fail " + call + " " + std::to_string(code) + "\n";
    for (const std::string& packet : scanner.Packets)
        text += "packet " + ToHexText(packet) + "\n";
    WriteFileAtomically(SimScannerFile(folder, scanner.Port), text);
}

TSimSetup ParseSimDescription(std::string_view text)
{
    TSimSetup setup;
    // The current scanner and its sub-key (an index into Registry, or NoEntry
    // when it is unlisted).
    constexpr std::size_t NoEntry = static_cast<std::size_t>(-1);
    // Points into Scanners and is reset after each push_back, so a reallocation never leaves it
    // stale.
    TSimScanner* scanner = nullptr;
    std::size_t entry = NoEntry;
    int number = 0;
    for (std::string_view line : Lines(text)) {
        ++number;
        std::string_view rest = line;
        std::string_view keyword = NextField(rest);
        // The keyword is found after leading spaces are skipped, so unlike .sim files an indented
        // '#' line is a comment here.
        if (keyword.empty() || keyword.front() == '#')
            continue;
        try {
            if (keyword == "scanner") {
                TSimScanner next;
                next.Port = ToInt(RequireField(rest, "port"));
                if (next.Port < 0)
                    throw std::runtime_error("a port number is not negative");
                for (const TSimScanner& s : setup.Scanners)
                    if (s.Port == next.Port)
                        throw std::runtime_error("two scanners on COM" + std::to_string(s.Port));
                // The device ID is a single field, so it takes 16 hex digits with no blanks.
                next.DeviceId = FixedBytes<8>(RequireField(rest, "device ID"), "a device ID");
                setup.Scanners.push_back(next);
                scanner = &setup.Scanners.back();
                std::string port = std::to_string(next.Port);
                // Every scanner gets a default registry entry; key, name, noname and unlisted edit
                // that entry until the next scanner or registry statement.
                setup.Registry.push_back(
                    {"SIM" + port, "Opticon USB Code Reader (COM" + port + ")"});
                entry = setup.Registry.size() - 1;
                continue;
            }
            if (keyword == "registry") {
                TSimRegistryEntry extra;
                extra.SubKey = RequireField(rest, "sub-key name");
                RejectTab(extra.SubKey);
                if (!rest.empty())
                    extra.FriendlyName = std::string(rest);
                setup.Registry.push_back(extra);
                // A registry statement ends the current scanner, so clock, barcode and similar
                // statements after it need a new scanner statement.
                scanner = nullptr;
                entry = NoEntry;
                continue;
            }
            if (scanner == nullptr)
                throw std::runtime_error("'" + std::string(keyword) + "' before any scanner");
            if (keyword == "clock") {
                std::string_view date = RequireField(rest, "date");
                std::string_view time = RequireField(rest, "time");
                // The stamp is used only to check the fields; the clock stores the same fields in
                // reverse order: 13:45:30 gives first bytes 30, 45, 13, and year 2000+n gives last
                // byte n.
                std::string stamp = StampOf(date, time);
                // The clock bytes as csp2SetTime takes them.
                scanner->Clock = {static_cast<uint8_t>(ToInt(time.substr(6, 2))),
                                  static_cast<uint8_t>(ToInt(time.substr(3, 2))),
                                  static_cast<uint8_t>(ToInt(time.substr(0, 2))),
                                  static_cast<uint8_t>(ToInt(date.substr(8, 2))),
                                  static_cast<uint8_t>(ToInt(date.substr(5, 2))),
                                  static_cast<uint8_t>(ToInt(date.substr(0, 4)) - 2000)};
            } else if (keyword == "barcode") {
                std::string_view date = RequireField(rest, "date");
                std::string_view time = RequireField(rest, "time");
                std::string_view code = RequireField(rest, "code type");
                const TCodeType* type = FindCodeType(code);
                // A known token such as "code128" gives its table ID (5); any other text must be a
                // number, which MakePacket limits to 0-255.
                int codeId = type != nullptr ? type->Id : ToInt(code);
                scanner->Packets.push_back(
                    MakePacket(codeId, BarcodeBytes(rest), StampOf(date, time)));
            } else if (keyword == "packet") {
                scanner->Packets.push_back(FromHexText(rest));
            } else if (keyword == "fail") {
                std::string call(RequireField(rest, "call"));
                if (std::find(FailingCalls().begin(), FailingCalls().end(), call) ==
                    FailingCalls().end())
                    throw std::runtime_error("no call '" + call + "' can be made to fail");
                scanner->Failures[call] = ToInt(RequireField(rest, "code"));
            } else if (keyword == "key") {
                std::string key(RequireField(rest, "sub-key name"));
                RejectTab(key);
                // After unlisted the scanner has no entry, and key, name and noname then do
                // nothing.
                if (entry != NoEntry)
                    setup.Registry[entry].SubKey = key;
            } else if (keyword == "name") {
                if (rest.empty())
                    throw std::runtime_error("missing friendly name");
                if (entry != NoEntry)
                    setup.Registry[entry].FriendlyName = std::string(rest);
            } else if (keyword == "noname") {
                if (entry != NoEntry)
                    setup.Registry[entry].FriendlyName.reset();
            } else if (keyword == "unlisted") {
                if (entry != NoEntry) {
                    // Only entries after the erased one shift, and none of them is referred to, so
                    // entry is the only index to reset.
                    setup.Registry.erase(setup.Registry.begin() +
                                         static_cast<std::ptrdiff_t>(entry));
                    entry = NoEntry;
                }
            } else {
                throw std::runtime_error("unknown statement '" + std::string(keyword) + "'");
            }
        } catch (const std::exception& e) {
            // Description errors carry only the line number; the caller adds the file name.
            throw std::runtime_error("line " + std::to_string(number) + ": " + e.what());
        }
    }
    return setup;
}

void WriteSimSetup(const TSimSetup& setup, const std::filesystem::path& folder,
                   const std::filesystem::path& registryFile)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("cannot create " + folder.string() + ": " + ec.message());
    // Old COM*.sim files are deleted first so that scanners dropped from the description
    // disappear; errors in listing or removing leave the files in place and are not reported.
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = item.path().filename().string();
        if (name.rfind("COM", 0) == 0 && item.path().extension() == ".sim")
            std::filesystem::remove(item.path(), ec);
    }
    for (const TSimScanner& scanner : setup.Scanners)
        WriteSimScanner(folder, scanner);

    std::string registry = "# Scanner registry written by scansim-setup\n";
    for (const TSimRegistryEntry& e : setup.Registry) {
        registry += e.SubKey;
        // An entry without a friendly name is written as the sub-key alone, with no tab.
        if (e.FriendlyName)
            registry += "\t" + *e.FriendlyName;
        registry += "\n";
    }
    // An error creating the parent folder surfaces when WriteFileAtomically cannot write the file.
    if (!registryFile.parent_path().empty())
        std::filesystem::create_directories(registryFile.parent_path(), ec);
    WriteFileAtomically(registryFile, registry);
}

} // namespace ScanSim
