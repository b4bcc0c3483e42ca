#include "booking/DomainData.h"

#include "persist/Errors.h"
#include "persist/Processes.h"
#include "persist/SharedFiles.h"
#include "persist/Streams.h"

#include <cerrno>
#include <cstring>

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

// A path that is there but no file (a directory) is an error, not a missing
// file: reading it as empty lists would let the next save fail or, worse,
// report an empty installation as fine.
bool FileExists(const std::filesystem::path& path)
{
    std::error_code ec;
    if (path.empty())
        return false;
    // A member of the office group may plant a link in the shared folder:
    // following it would read (and the next save replace) a file of the
    // link's choosing.
    if (IsSymbolicLink(path))
        throw EFOpenError("\"" + path.string() +
                          "\" ist eine Verknüpfung; ihr wird nicht gefolgt. Bitte löschen Sie "
                          "sie.");
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
        return false;
    if (!std::filesystem::is_regular_file(status))
        throw EFOpenError("\"" + path.string() + "\" ist keine Datei.");
    return true;
}

// Writes objects through the stream. The object writer's own error names
// no file ("Stream-Schreibfehler"): it is raised again naming the file.
template <class TWrite>
void WriteObjects(TReplacingFileStream& stream, const std::filesystem::path& file,
                  const TWrite& write)
{
    try {
        TNoxWriteReader writer(stream);
        write(writer);
    } catch (const EWriteError& e) {
        const int error = errno;
        if (std::string(e.what()).find(file.string()) != std::string::npos)
            throw;
        throw EWriteError("Fehler beim Schreiben von \"" + file.string() +
                          "\": " + (error ? WriteErrorText(error) : e.what()));
    }
}

} // namespace

TScanListContent ReadScanListFile(const std::filesystem::path& path)
{
    FileExists(path);
    TNoxWriteReader reader(std::make_unique<TFileStream>(path, TFileStream::TMode::Read));
    TScanListContent content;
    content.Scans = reader.ReadObjectAs<TzeScanList>();
    content.Bookings = reader.ReadObjectAs<TzeProjektBuchungslist>();
    return content;
}

std::unique_ptr<TzePersonalScannerList> ReadPersonalScannerFile(const std::filesystem::path& path)
{
    FileExists(path);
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

std::filesystem::path ArchiveFolderFor(const std::filesystem::path& file, TDateTime now)
{
    return file.parent_path() / "Archiv" /
           (FormatDateTime("yyyy-mm-dd_hh-nn-ss-zzz", now) + "_" +
            std::to_string(CurrentProcessId()));
}

std::filesystem::path NewArchiveFolder(const std::filesystem::path& file, TDateTime now)
{
    const std::filesystem::path archive = file.parent_path() / "Archiv";
    // A link there would put the backup into a folder of the link's choosing.
    if (IsSymbolicLink(archive))
        throw EInOutError("\"" + archive.string() +
                          "\" ist eine Verknüpfung; ihr wird nicht gefolgt, es wird keine "
                          "Sicherung angelegt. Bitte löschen Sie sie.");
    ForceSharedDirectories(archive);
    const std::filesystem::path first = ArchiveFolderFor(file, now);
    // Taken by a save of this process in the same millisecond, or a
    // leftover: the next free name, never that folder.
    for (int n = 1; n < 1000; ++n) {
        const std::filesystem::path folder =
            n == 1 ? first : std::filesystem::path(first.string() + "-" + std::to_string(n));
        if (CreateSharedDirectory(folder))
            return folder;
        if (errno != EEXIST)
            throw EInOutError("Verzeichnis \"" + folder.string() +
                              "\" kann nicht erstellt werden: " + std::strerror(errno));
    }
    throw EInOutError("Im Ordner \"" + archive.string() +
                      "\" ist kein Name für eine Sicherung frei.");
}

std::filesystem::path MoveIntoArchive(const std::filesystem::path& file, TDateTime now)
{
    std::filesystem::path folder = NewArchiveFolder(file, now);
    std::filesystem::path target = folder / file.filename();
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec)
        throw EInOutError("Datei \"" + file.string() + "\" kann nicht nach \"" + target.string() +
                          "\" verschoben werden: " + ec.message());
    return target;
}

void SaveScanList(const std::filesystem::path& file, TzeScanList& scans,
                  TzeProjektBuchungslist& bookings, const IClock& clock,
                  std::optional<std::filesystem::perms> holderMode)
{
    const bool exists = FileExists(file);
    TReplacingFileStream stream(file);
    if (holderMode)
        stream.SetTargetMode(*holderMode);
    WriteObjects(stream, file, [&](TNoxWriteReader& writer) {
        writer.WriteObject(&scans);
        writer.WriteObject(&bookings);
    });
    if (exists && stream.SameAsTarget()) {
        // Nothing changed: no backup and no new file. Only the mode the
        // holder asks for, where this user may give it.
        if (holderMode) {
            std::error_code ec;
            std::filesystem::permissions(file, *holderMode, ec);
        }
        return;
    }
    if (exists)
        CopyFileExclusive(file, NewArchiveFolder(file, clock.Now()) / file.filename());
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
    WriteObjects(stream, file, [&](TNoxWriteReader& writer) { writer.WriteObject(&list); });
    stream.Commit();
}

void SaveRecoveryCopy(const std::filesystem::path& file, TzeScanList& scans,
                      TzeProjektBuchungslist& bookings, TzePersonalScannerList& personalScanners)
{
    TReplacingFileStream stream(file);
    WriteObjects(stream, file, [&](TNoxWriteReader& writer) {
        writer.WriteObject(&scans);
        writer.WriteObject(&bookings);
        writer.WriteObject(&personalScanners);
    });
    stream.Commit();
}

TRecoveryContent LoadRecoveryCopy(const std::filesystem::path& file)
{
    TNoxWriteReader reader(std::make_unique<TFileStream>(file, TFileStream::TMode::Read));
    TRecoveryContent content;
    content.Lists.Scans = reader.ReadObjectAs<TzeScanList>();
    content.Lists.Bookings = reader.ReadObjectAs<TzeProjektBuchungslist>();
    content.PersonalScanners = reader.ReadObjectAs<TzePersonalScannerList>();
    if (!content.Lists.Scans)
        content.Lists.Scans = std::make_unique<TzeScanList>();
    if (!content.Lists.Bookings)
        content.Lists.Bookings = std::make_unique<TzeProjektBuchungslist>();
    if (!content.PersonalScanners)
        content.PersonalScanners = std::make_unique<TzePersonalScannerList>();
    return content;
}
