#include "erp/VordaLoader.h"

#include "persist/Log.h"

#include <QCoreApplication>

#include <algorithm>

TVordaLoader::TVordaLoader(std::string path, std::string projectNumberFormat,
                           std::filesystem::path baseDir, quint64 generation, QObject* parent)
    : QThread(parent), FPath(std::move(path)), FFormat(std::move(projectNumberFormat)),
      FBaseDir(std::move(baseDir)), FGeneration(generation)
{
    setStackSize(StackSize);
}

void TVordaLoader::run()
{
    TVordaDocumentsResult result =
        ReadVordaDocuments(FPath, FFormat, FBaseDir, [this] { return isInterruptionRequested(); });
    FError = result.Error;
    FReason = result.Reason;
    FDamage = result.Damage;
    if (result.Docs && !result.Stopped && !isInterruptionRequested())
        emit HandOver(FGeneration, std::shared_ptr<TVordaDocList>(std::move(result.Docs)));
}

TVordaDocsHolder::TVordaDocsHolder(QObject* parent) : QObject(parent) {}

TVordaDocsHolder::~TVordaDocsHolder()
{
    Shutdown();
}

TVordaLoader* TVordaDocsHolder::Loader() const
{
    if (!FLoaders.empty() && FLoaders.back()->Generation() == FGeneration)
        return FLoaders.back();
    return nullptr;
}

void TVordaDocsHolder::StartLoad(const std::string& vordaDataPath,
                                 const std::string& projectNumberFormat,
                                 const std::filesystem::path& baseDir)
{
    // An earlier load of another directory is of no use any more.
    for (TVordaLoader* loader : FLoaders)
        loader->requestInterruption();
    FDocumentsLoaded = false;
    FLoadError.clear();
    FLoadReason.clear();
    FLoadDamage.clear();
    quint64 generation = ++FGeneration;
    auto* loader = new TVordaLoader(vordaDataPath, projectNumberFormat, baseDir, generation);
    connect(loader, &TVordaLoader::HandOver, this, &TVordaDocsHolder::TakeOver,
            Qt::QueuedConnection);
    // The notice names the loader by its generation: after a Shutdown without
    // an event loop the loader may be gone when a stale notice arrives.
    connect(
        loader, &QThread::finished, this,
        [this, generation] {
            auto it = std::find_if(FLoaders.begin(), FLoaders.end(),
                                   [&](TVordaLoader* l) { return l->Generation() == generation; });
            if (it != FLoaders.end())
                LoaderFinished(*it);
        },
        Qt::QueuedConnection);
    FLoaders.push_back(loader);
    loader->start();
}

std::string TVordaDocsHolder::LoadNow(const std::string& vordaDataPath,
                                      const std::string& projectNumberFormat,
                                      const std::filesystem::path& baseDir)
{
    for (TVordaLoader* loader : FLoaders)
        loader->requestInterruption();
    quint64 generation = ++FGeneration;
    TVordaDocumentsResult result = ReadVordaDocuments(vordaDataPath, projectNumberFormat, baseDir);
    if (result.Docs)
        TakeOver(generation, std::shared_ptr<TVordaDocList>(std::move(result.Docs)));
    FDocumentsLoaded = true;
    FLoadError = result.Error;
    FLoadReason = result.Reason;
    FLoadDamage = result.Damage;
    if (!result.Damage.empty())
        Log(result.Damage);
    return result.Error;
}

void TVordaDocsHolder::Shutdown()
{
    for (TVordaLoader* loader : FLoaders)
        loader->requestInterruption();
    if (FLoaders.empty())
        return;
    if (QCoreApplication::instance() && thread() == QThread::currentThread()) {
        // The notices arrive through the event queue: keep it running.
        while (!FLoaders.empty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return;
    }
    // No event queue to deliver the notices (the application object is
    // gone): wait for the threads; what they posted is discarded with this
    // object or ignored as stale.
    for (TVordaLoader* loader : FLoaders) {
        loader->wait();
        delete loader;
    }
    FLoaders.clear();
}

void TVordaDocsHolder::TakeOver(quint64 generation, std::shared_ptr<TVordaDocList> docs)
{
    if (generation != FGeneration || !docs)
        return;
    FDocs = std::move(docs);
    emit DocumentsArrived();
}

void TVordaDocsHolder::LoaderFinished(TVordaLoader* loader)
{
    FLoaders.erase(std::find(FLoaders.begin(), FLoaders.end(), loader));
    // finished() was emitted by the thread itself; this waits only for its
    // last instructions after that.
    loader->wait();
    if (!loader->Error().empty())
        Log(loader->Error());
    if (!loader->Damage().empty())
        Log(loader->Damage());
    bool newest = loader->Generation() == FGeneration;
    if (newest) {
        FLoadError = loader->Error();
        FLoadReason = loader->Reason();
        FLoadDamage = loader->Damage();
    }
    delete loader;
    if (newest) {
        FDocumentsLoaded = true;
        emit LoadFinished();
    }
}
