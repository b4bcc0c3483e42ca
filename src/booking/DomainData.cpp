#include "booking/DomainData.h"

#include "persist/Errors.h"
#include "persist/InstallDir.h"
#include "persist/Streams.h"

std::unique_ptr<TzeScanList> Scans;
std::unique_ptr<TzeProjektBuchungslist> Bookings;
std::unique_ptr<TzePersonalScannerList> PersonalScanners;

void RegisterDomainClasses()
{
    RegisterStreamClass(TzeBase::StaticClass);
    RegisterStreamClass(TzeScan::StaticClass);
    RegisterStreamClass(TzeManualScan::StaticClass);
    RegisterStreamClass(TzeScanList::StaticClass);
    RegisterStreamClass(TzePersonalScanner::StaticClass);
    RegisterStreamClass(TzePersonalScannerList::StaticClass);
    RegisterStreamClass(TzeProjektBuchung::StaticClass);
    RegisterStreamClass(TzeProjektBuchungslist::StaticClass);
}

namespace {

bool FileExists(const std::filesystem::path& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

} // namespace

TScanListContent ReadScanListFile(const std::filesystem::path& path)
{
    TNoxWriteReader reader(std::make_unique<TFileStream>(path, TFileStream::TMode::Read));
    TScanListContent content;
    content.Scans = reader.ReadObjectAs<TzeScanList>();
    content.Bookings = reader.ReadObjectAs<TzeProjektBuchungslist>();
    return content;
}

std::unique_ptr<TzePersonalScannerList> ReadPersonalScannerFile(const std::filesystem::path& path)
{
    TNoxWriteReader reader(std::make_unique<TFileStream>(path, TFileStream::TMode::Read));
    return reader.ReadObjectAs<TzePersonalScannerList>();
}

void LoadScanList(const std::filesystem::path& path)
{
    std::filesystem::path file = FileExists(path) ? path : InstallationFile(ScanListFileName);
    TScanListContent content;
    if (FileExists(file))
        content = ReadScanListFile(file);
    // A file that holds no list (class ID 0) gives an empty one.
    Scans = content.Scans ? std::move(content.Scans) : std::make_unique<TzeScanList>();
    Bookings =
        content.Bookings ? std::move(content.Bookings) : std::make_unique<TzeProjektBuchungslist>();
}

void SaveScanList(const std::filesystem::path& path, const IClock& clock)
{
    std::filesystem::path file = path.empty() ? InstallationFile(ScanListFileName) : path;
    if (!Scans && !Bookings)
        return;
    if (FileExists(file)) {
        std::filesystem::path folder =
            file.parent_path() / "Archiv" / FormatDateTime("yyyy-mm-dd_hh-nn-ss", clock.Now());
        ForceDirectories(folder);
        CopyFileReplacing(file, folder / file.filename());
    }
    TReplacingFileStream stream(file);
    {
        TNoxWriteReader writer(stream);
        writer.WriteObject(Scans.get());
        writer.WriteObject(Bookings.get());
    }
    stream.Commit();
}

void LoadPersonalScanners(const std::filesystem::path& path)
{
    std::filesystem::path file = path.empty() ? InstallationFile(PersonalScannerFileName) : path;
    std::unique_ptr<TzePersonalScannerList> list;
    if (FileExists(file))
        list = ReadPersonalScannerFile(file);
    PersonalScanners = list ? std::move(list) : std::make_unique<TzePersonalScannerList>();
}

void SavePersonalScanners(const std::filesystem::path& path)
{
    std::filesystem::path file = path.empty() ? InstallationFile(PersonalScannerFileName) : path;
    TReplacingFileStream stream(file);
    {
        TNoxWriteReader writer(stream);
        writer.WriteObject(PersonalScanners.get());
    }
    stream.Commit();
}
