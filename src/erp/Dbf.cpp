#include "Dbf.h"

#include "ErpPaths.h"
#include "Text.h"

#include <shapefil.h>

#include <cstdio>
#include <cstring>

namespace {

bool OpensForWriting(const char* access)
{
    return std::strpbrk(access, "wa+") != nullptr;
}

// The table library opens name.dbf, then name.DBF (and the code page files
// beside them). An ERP share keeps its own spelling, e.g. Dokument.Dbf, so a
// name that does not open as given is looked up without regard to case.
SAFile OpenNoCase(const char* name, const char* access)
{
    if (OpensForWriting(access))
        return nullptr;
    if (FILE* f = std::fopen(name, access))
        return reinterpret_cast<SAFile>(f);
    std::filesystem::path path(name);
    std::filesystem::path found = FindEntryNoCase(path.parent_path(), path.filename().string());
    if (found.empty())
        return nullptr;
    return reinterpret_cast<SAFile>(std::fopen(found.c_str(), access));
}

// Read errors of a damaged table are handled by the callers (a record that
// cannot be read ends the table); the library's text for them goes nowhere.
void IgnoreError(const char*) {}

SAHooks ReadOnlyHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = OpenNoCase;
    hooks.Error = IgnoreError;
    return hooks;
}

DBFHandle H(void* handle)
{
    return static_cast<DBFHandle>(handle);
}

} // namespace

TDbfTable::TDbfTable(const std::filesystem::path& file)
{
    SAHooks hooks = ReadOnlyHooks();
    FHandle = DBFOpenLL(file.c_str(), "rb", &hooks);
}

TDbfTable::~TDbfTable()
{
    if (FHandle)
        DBFClose(H(FHandle));
}

int TDbfTable::RecordCount() const
{
    return FHandle ? DBFGetRecordCount(H(FHandle)) : 0;
}

int TDbfTable::FieldIndex(const char* name) const
{
    return FHandle ? DBFGetFieldIndex(H(FHandle), name) : -1;
}

bool TDbfTable::Read(int record, int field, std::string& value) const
{
    value.clear();
    if (!FHandle || record < 0 || record >= DBFGetRecordCount(H(FHandle)))
        return false;
    if (field < 0)
        return true;
    // The library answers from a buffer that the next read reuses: copy now.
    const char* text = DBFReadStringAttribute(H(FHandle), record, field);
    if (!text)
        return false;
    value = Trim(text);
    return true;
}

bool TDbfTable::IsDeleted(int record) const
{
    return FHandle && DBFIsRecordDeleted(H(FHandle), record);
}
