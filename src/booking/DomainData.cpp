#include "booking/DomainData.h"

#include "persist/Errors.h"
#include "persist/Streams.h"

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

TScanListContent LoadScanList(const std::filesystem::path& file)
{
    TScanListContent content;
    if (FileExists(file))
        content = ReadScanListFile(file);
    if (!content.Scans)
        content.Scans = std::make_unique<TzeScanList>();
    if (!content.Bookings)
        content.Bookings = std::make_unique<TzeProjektBuchungslist>();
    return content;
}

void SaveScanList(const std::filesystem::path& file, TzeScanList& scans,
                  TzeProjektBuchungslist& bookings, const IClock& clock)
{
    if (FileExists(file)) {
        std::filesystem::path folder =
            file.parent_path() / "Archiv" / FormatDateTime("yyyy-mm-dd_hh-nn-ss", clock.Now());
        ForceDirectories(folder);
        CopyFileReplacing(file, folder / file.filename());
    }
    TReplacingFileStream stream(file);
    {
        TNoxWriteReader writer(stream);
        writer.WriteObject(&scans);
        writer.WriteObject(&bookings);
    }
    stream.Commit();
}

std::unique_ptr<TzePersonalScannerList> LoadPersonalScanners(const std::filesystem::path& file)
{
    std::unique_ptr<TzePersonalScannerList> list;
    if (FileExists(file))
        list = ReadPersonalScannerFile(file);
    return list ? std::move(list) : std::make_unique<TzePersonalScannerList>();
}

void SavePersonalScanners(const std::filesystem::path& file, TzePersonalScannerList& list)
{
    TReplacingFileStream stream(file);
    {
        TNoxWriteReader writer(stream);
        writer.WriteObject(&list);
    }
    stream.Commit();
}
