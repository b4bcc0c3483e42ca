#pragma once

#include "erp/VordaDocs.h"

#include <QObject>
#include <QThread>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Reads the ERP's document table on its own thread. It builds its own list
// and touches nothing shared: the project number format is a copy taken when
// it was created. When it has read the whole table it hands the list over
// through HandOver (queued to the receiver's thread); a loader asked to stop
// (requestInterruption) notices it before the next record and hands nothing
// over. finished() is its completion notice, after the hand-over.
class TVordaLoader : public QThread
{
    Q_OBJECT
public:
    static constexpr uint StackSize = 4 * 1024 * 1024;

    TVordaLoader(std::string path, std::string projectNumberFormat, std::filesystem::path baseDir,
                 quint64 generation, QObject* parent = nullptr);

    const std::string& Path() const { return FPath; }
    quint64 Generation() const { return FGeneration; }
    // After the end: the error of a missing or unreadable table file and
    // its reason alone (as TVordaDocumentsResult has them).
    const std::string& Error() const { return FError; }
    const std::string& Reason() const { return FReason; }
    const std::string& Damage() const { return FDamage; }

signals:
    void HandOver(quint64 generation, std::shared_ptr<TVordaDocList> docs);

protected:
    void run() override;

private:
    std::string FPath;
    std::string FFormat;
    std::filesystem::path FBaseDir;
    quint64 FGeneration;
    std::string FError;
    std::string FReason;
    std::string FDamage;
};

// The main window's share of the document load: the handed-over list
// (VordaDocs), the running loaders and the flag DocumentsLoaded. Lives on
// the GUI thread; the main window and the command-line tool own one.
//
// Every StartLoad starts one more loader and asks the earlier ones to stop.
// Only the newest loader's list is taken over, so a slower earlier loader can
// never replace the list of a later one. Shutdown (and the destructor) asks
// every loader to stop and processes events until all their completion
// notices have run; it never blocks the event queue on a thread.
class TVordaDocsHolder : public QObject
{
    Q_OBJECT
public:
    explicit TVordaDocsHolder(QObject* parent = nullptr);
    ~TVordaDocsHolder() override;

    // Starts a loader for the ERP directory text; relative texts are taken
    // relative to baseDir (the installation directory).
    void StartLoad(const std::string& vordaDataPath, const std::string& projectNumberFormat,
                   const std::filesystem::path& baseDir);
    // Reads the documents on the calling thread (command-line use) and takes
    // the list over as a hand-over would. Answers the error of a missing or
    // unreadable table file, else the empty text.
    std::string LoadNow(const std::string& vordaDataPath, const std::string& projectNumberFormat,
                        const std::filesystem::path& baseDir);
    // Asks every running loader to stop and waits for their completion
    // notices by processing events.
    void Shutdown();

    // VordaDocs: none until the first hand-over.
    const TVordaDocList* Docs() const { return FDocs.get(); }
    // Frees the list (shutdown of the normal run mode).
    void ReleaseDocs() { FDocs.reset(); }
    // True once the newest loader's completion notice has run.
    bool DocumentsLoaded() const { return FDocumentsLoaded; }
    // The newest loader while it runs, else none.
    TVordaLoader* Loader() const;
    int RunningLoaders() const { return static_cast<int>(FLoaders.size()); }
    // Why the newest finished load gave no list ("Kann Datei ... nicht
    // finden!"), else empty; empty again while a new load runs. LoadReason
    // is the same without the file ("Datei nicht gefunden").
    const std::string& LoadError() const { return FLoadError; }
    const std::string& LoadReason() const { return FLoadReason; }
    // The newest finished load read a table cut short (the documents it
    // holds are there): what is wrong with it, else empty.
    const std::string& LoadDamage() const { return FLoadDamage; }

signals:
    // A document list was taken over: the views repaint.
    void DocumentsArrived();
    // The newest loader's completion notice ran (DocumentsLoaded is true).
    void LoadFinished();

private:
    void TakeOver(quint64 generation, std::shared_ptr<TVordaDocList> docs);
    void LoaderFinished(TVordaLoader* loader);

    std::shared_ptr<TVordaDocList> FDocs;
    std::vector<TVordaLoader*> FLoaders; // owned; removed at their notice
    quint64 FGeneration = 0;
    bool FDocumentsLoaded = false;
    std::string FLoadError;
    std::string FLoadReason;
    std::string FLoadDamage;
};
