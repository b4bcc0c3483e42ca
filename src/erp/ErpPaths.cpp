/*
 * Resolves ERP file names that use either separator against the disk. LocateErpFile builds the
 * shown name, splits it at separators and walks folder by folder from the root or baseDir,
 * matching each part with FindEntryNoCase. The walk stops at the first part not found, which
 * leaves Path empty.
 */
#include "erp/ErpPaths.h"

#include "persist/Text.h"

#include <vector>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Empty parts are kept: "\FIBU\" gives "", "FIBU", "", and the walk skips them.
std::vector<std::string> SplitAtSeparators(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (IsSeparator(c)) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

} // namespace

std::filesystem::path FindEntryNoCase(const std::filesystem::path& folder, const std::string& name)
{
    std::error_code ec;
    std::filesystem::path exact = folder / name;
    if (std::filesystem::exists(exact, ec))
        return exact;
    // On a folder that cannot be read, ec is set and the loop sees no entries, so the result is
    // empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string candidate = entry.path().filename().string();
        if (SameTextNoCase(candidate, name))
            return entry.path();
    }
    return {};
}

TErpFile LocateErpFile(const std::string& dirText, const std::string& relativeName,
                       const std::filesystem::path& baseDir)
{
    TErpFile file;
    std::string dir = Trim(dirText);
    // A Windows directory text (backslashes only) keeps its separator in the
    // name shown; any other text is shown as this system writes paths.
    const bool onlyBackslashes =
        dir.find('\\') != std::string::npos && dir.find('/') == std::string::npos;
    const char separator = onlyBackslashes ? '\\' : '/';
    if (dir.empty()) {
        // With no directory the separator is '/', so "FIBU\KST.DBF" is shown as "FIBU/KST.DBF" and
        // Path stays empty.
        for (char c : relativeName)
            file.DisplayName += IsSeparator(c) ? separator : c;
        return file;
    }
    std::string name = dir;
    if (!IsSeparator(name.back()))
        name += separator;
    for (char c : relativeName)
        name += IsSeparator(c) ? separator : c;
    file.DisplayName = name;

    std::filesystem::path current =
        IsSeparator(name.front()) ? std::filesystem::path("/") : baseDir;
    std::vector<std::string> parts = SplitAtSeparators(name);
    std::error_code ec;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // ".." is appended, not resolved, so later parts are looked up below a path that
            // contains it.
            current = current / "..";
            continue;
        }
        std::filesystem::path next = FindEntryNoCase(current, part);
        if (next.empty())
            return file;
        current = next;
    }
    // A walk that ends on a folder leaves Path empty.
    if (std::filesystem::is_regular_file(current, ec))
        file.Path = current;
    return file;
}
