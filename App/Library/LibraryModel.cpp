#include "App/Library/LibraryModel.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include <QDir>
#include <QFile>
#include <QPointer>

#include "App/Kit/MainThread.h"
#include "App/Kit/SerialQueue.h"
#include "App/Kit/WorkPool.h"
#include "App/Editor/DesignEditorModel.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Formats/ReadResult.h"
#include "Engine/Foundation/Error.h"
#include "Library/LibraryFileRef.h"
#include "Library/LibraryScanner.h"
#include "Library/PerceptualHash.h"
#include "Render/Thumbnails/ThumbnailHasher.h"
#include "Render/Thumbnails/ThumbnailService.h"

namespace qm {

const std::string LibraryModel::fallbackNotice =
    "Your design library couldn't be opened, so this session started with an empty temporary one. Designs "
    "already in your library have not been changed. Quit and reopen Quillmarsh to try again. (";

namespace {

int processors()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::string messageOf(const std::exception& error)
{
    return userFacingMessage(error);
}

std::unique_ptr<ThumbnailService> standardThumbnails(const AppEnvironment& environment)
{
    const auto folder = std::filesystem::path(environment.cacheFolder().toStdString()) / "thumbnails";
    return std::make_unique<ThumbnailService>(folder, CodecRegistry::standard(),
                                              ThumbnailService::defaultMaxConcurrentRenders(), 512);
}

} // namespace

std::shared_ptr<Completion> afterCompletion(QObject* context, const std::shared_ptr<Completion>& first,
                                 std::function<std::shared_ptr<Completion>()> next)
{
    auto done = Completion::make();
    first->whenFinished(context, [context, next = std::move(next), done] {
        auto second = next();
        second->whenFinished(context, [done] { done->finish(); });
    });
    return done;
}

LibraryModel::Services LibraryModel::Services::standard(std::shared_ptr<DialogService> dialogs)
{
    Services services;
    services.storeQueue = std::make_shared<SerialQueue>();
    services.dialogs = std::move(dialogs);
    services.exports.dialogs = services.dialogs;
    services.moveToTrash = [](const std::filesystem::path& file) -> std::optional<std::string> {
        QFile item(QString::fromStdString(file.string()));
        if (item.moveToTrash())
            return std::nullopt;
        return item.errorString().toStdString();
    };
    return services;
}

LibraryModel::LibraryModel(std::unique_ptr<LibraryStore> store, std::unique_ptr<ThumbnailService> thumbnails,
                           Services services, QObject* parent)
    : ShellLibrary(parent), store_(std::move(store)), thumbnails_(std::move(thumbnails)),
      services_(std::move(services))
{
    if (!services_.storeQueue)
        services_.storeQueue = std::make_shared<SerialQueue>();
    if (!services_.background) {
        ownPool_ = std::make_shared<WorkPool>(processors());
        services_.background = ownPool_;
    }
    if (!services_.clock)
        services_.clock = systemClock();
    scanner_ = std::make_unique<LibraryScanner>(*store_, CodecRegistry::standard(), std::max(2, processors()));
    // The gallery's renders stop when nobody waits for them any more.
    ThumbnailLoads::Render render;
    if (!services_.renderThumbnail && thumbnails_) {
        auto* service = thumbnails_.get();
        services_.renderThumbnail = [service](const std::filesystem::path& file, std::int64_t sizePx) {
            return service->thumbnail(file, sizePx).image;
        };
        render = [service](const std::filesystem::path& file, int sizePx, std::stop_token stop) {
            return service->thumbnail(file, sizePx, stop).image;
        };
    } else if (auto plain = services_.renderThumbnail) {
        render = [plain](const std::filesystem::path& file, int sizePx, std::stop_token) { return plain(file, sizePx); };
    }
    thumbnailLoads_ = std::make_unique<ThumbnailLoads>(std::move(render), &LibraryModel::filePath,
                                                       ThumbnailLoads::defaultMemoryBytes, services_.background);
    // Both guards are made here, on the main thread; the listener runs on scanning threads.
    QPointer<QObject> context(this);
    QPointer<LibraryModel> self(this);
    scanner_->setOnIndexed([context, self](const DesignRecord& record) {
        const auto hash = record.contentHash;
        postToMain(context, [self, hash] {
            if (self)
                self->noteIndexed(hash);
        });
    });
    if (!services_.startWatching) {
        auto* scanner = scanner_.get();
        services_.startWatching = [scanner] { scanner->startWatching(std::chrono::seconds(1)); };
    }
    documents_ = services_.makeDocuments ? services_.makeDocuments() : std::make_unique<DocumentSessionStore>();
    if (!services_.startRecovery) {
        auto* documents = documents_.get();
        services_.startRecovery = [documents](const std::filesystem::path& folder) {
            return documents->startRecovery(folder);
        };
    }
    if (!services_.documentLoader)
        services_.documentLoader = [](const std::filesystem::path& file, std::vector<ReadWarning>* warnings) {
            return DesignEditorModel::loadDocument(file, warnings);
        };
    watchEditors();
}

LibraryModel::~LibraryModel()
{
    // Background work uses the scanner, the thumbnail service and the store: running scans stop
    // at their next file, renders are withdrawn, and the model waits for what still runs before
    // any of them goes. Work still queued for the store must not outlive it either.
    scanner_->stop();
    thumbnailLoads_.reset();
    if (ownPool_)
        ownPool_->shutDown();
    if (auto* queue = dynamic_cast<SerialQueue*>(services_.storeQueue.get()))
        queue->waitForDone();
    scanner_.reset();
}

// --- construction from the environment

std::optional<std::int64_t> LibraryModel::stressCount(const AppEnvironment& environment)
{
    const auto text = environment.nonEmpty("QUILLMARSH_GALLERY_STRESS");
    if (!text)
        return std::nullopt;
    std::string_view digits = *text;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+' || (digits.front() == '-' && digits.size() == 1))
        return std::nullopt;
    std::int64_t count = 0;
    const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (error != std::errc() || at != digits.data() + digits.size())
        return std::nullopt;
    // A negative count asks for nothing sensible: it is ignored like any other bad value.
    if (count < 0)
        return std::nullopt;
    return count;
}

std::filesystem::path LibraryModel::recoveryFolder(const AppEnvironment& environment)
{
    return environment.recoveryFolder().toStdString();
}

std::unique_ptr<LibraryModel> LibraryModel::make(const AppEnvironment& environment, Services services)
{
    const bool testHost = environment.value("QUILLMARSH_TEST_HOST") == std::optional<std::string>("1")
                          && !environment.nonEmpty("QUILLMARSH_LIBRARY_DB");
    if (!environment.variables().empty() && testHost)
        return std::make_unique<LibraryModel>(std::make_unique<LibraryStore>(), standardThumbnails(environment),
                                              std::move(services));
    if (const auto count = environment.variables().empty() ? std::nullopt : stressCount(environment)) {
        auto model = std::make_unique<LibraryModel>(std::make_unique<LibraryStore>(),
                                                    standardThumbnails(environment), std::move(services));
        model->startupKind_ = StartupKind::stress;
        model->startupStress_ = *count;
        model->loading_ = true;
        return model;
    }
    const auto file = std::filesystem::path(environment.libraryFile().toStdString());
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    auto store = std::make_unique<LibraryStore>(file);
    auto model = std::make_unique<LibraryModel>(std::move(store), standardThumbnails(environment), std::move(services));
    model->startupKind_ = StartupKind::standard;
    model->loading_ = true;
    if (const auto root = environment.nonEmpty("QUILLMARSH_LIBRARY_ROOT"))
        model->startupRoot_ = std::filesystem::path(*root);
    model->recoveryFolder_ = recoveryFolder(environment);
    return model;
}

std::unique_ptr<LibraryModel> LibraryModel::makeWithFallback(const AppEnvironment& environment, Services services)
{
    const Services kept = services;
    try {
        return make(environment, std::move(services));
    } catch (const std::exception& failure) {
        std::unique_ptr<LibraryStore> store;
        try {
            store = std::make_unique<LibraryStore>();
        } catch (const std::exception& second) {
            qFatal("library unavailable and no in-memory fallback: %s", second.what());
        }
        auto model = std::make_unique<LibraryModel>(std::move(store), standardThumbnails(environment), kept);
        model->startupKind_ = StartupKind::fallback;
        model->recoveryFolder_ = recoveryFolder(environment);
        model->openError_ = fallbackNotice + messageOf(failure) + ")";
        return model;
    }
}

// --- start-up

std::shared_ptr<Completion> LibraryModel::runStartup()
{
    const auto kind = std::exchange(startupKind_, StartupKind::none);
    std::shared_ptr<Completion> done;
    switch (kind) {
    case StartupKind::none: done = Completion::finished(); break;
    case StartupKind::stress: done = seedStressRecords(startupStress_); break;
    case StartupKind::fallback: done = restoreRecovery(); break;
    case StartupKind::standard: done = startupStandard(startupRoot_); break;
    }
    if (!done)
        done = Completion::finished();
    QPointer<LibraryModel> self(this);
    done->whenFinished(this, [self] {
        if (self)
            self->finishLoading();
    });
    return done;
}

void LibraryModel::finishLoading()
{
    if (!loading_)
        return;
    loading_ = false;
    emit changed(LibraryField::loading);
}

std::shared_ptr<Completion> LibraryModel::restoreRecovery()
{
    if (!services_.startRecovery)
        return Completion::finished();
    return services_.startRecovery(recoveryFolder_);
}

std::shared_ptr<Completion> LibraryModel::startupStandard(std::optional<std::filesystem::path> root)
{
    auto recovered = restoreRecovery();
    auto reloaded = afterCompletion(this, recovered, [this] { return reload(); });
    auto added = afterCompletion(this, reloaded, [this, root] { return root ? addAndScan(*root) : Completion::finished(); });
    return afterCompletion(this, added, [this] {
        startWatchingQuietly();
        return Completion::finished();
    });
}

void LibraryModel::startWatchingQuietly()
{
    auto watch = services_.startWatching;
    // A failure to watch is not the user's concern: the library still rescans on request.
    onBackground<bool>(
        [watch] {
            if (watch)
                watch();
            return true;
        },
        [](std::optional<bool>, std::string) {});
}

DesignRecord LibraryModel::stressRecord(std::int64_t i, Date start)
{
    static const char* extensions[] = {"dst", "pes", "jef", "vp3", "exp"};
    const std::string ext = extensions[i % 5];
    const std::string number = std::to_string(i);
    DesignRecord record;
    record.path = "/stress/design" + number + "." + ext;
    record.fileName = "design" + number + "." + ext;
    record.contentHash = "stress-" + number;
    record.fileSize = 1000;
    record.formatID = ext;
    record.stitchCount = (37 * i) % 60000 + 500;
    record.colorCount = i % 9 + 1;
    record.widthMM = static_cast<double>(i % 180 + 20);
    record.heightMM = static_cast<double>((7 * i) % 180 + 20);
    record.rating = i % 6;
    record.notes = "";
    record.dateAdded = Date{start.millisecondsSince1970 - i * 1000};
    record.dateModified = start;
    record.lastSeenAt = start;
    return record;
}

std::shared_ptr<Completion> LibraryModel::seedStressRecords(std::int64_t count)
{
    auto written = Completion::make();
    const Date start = Date::now();
    onStore<bool>(
        [count, start](LibraryStore& store) {
            constexpr std::int64_t batchSize = 1000;
            for (std::int64_t first = 0; first < count; first += batchSize) {
                std::vector<DesignRecord> batch;
                const auto last = std::min(count, first + batchSize);
                batch.reserve(static_cast<std::size_t>(last - first));
                for (auto i = first; i < last; ++i)
                    batch.push_back(stressRecord(i, start));
                try {
                    store.upsert(batch);
                } catch (const std::exception&) {
                    // A failed batch is skipped; the next one is still written.
                }
            }
            return true;
        },
        [written](std::optional<bool>, std::string) { written->finish(); });
    return afterCompletion(this, written, [this] { return reload(); });
}

// --- worker plumbing

void LibraryModel::noteIndexed(const std::string& contentHash)
{
    thumbnailLoads_->forgetFailures(contentHash);
    if (indexedReload_ && indexedReload_->isActive())
        return;
    // Many designs arrive in a burst: one reload for each quarter second of them.
    QPointer<LibraryModel> self(this);
    indexedReload_ = services_.clock->schedule(std::chrono::milliseconds(250), false, [self] {
        if (self)
            self->reload();
    });
}

std::shared_ptr<Completion> LibraryModel::writeQuietly(std::function<void(LibraryStore&)> write)
{
    // The catalogue edits whose failure is not the user's concern: the lists are reloaded as
    // after success.
    auto written = Completion::make();
    onStore<bool>(
        [write = std::move(write)](LibraryStore& store) {
            write(store);
            return true;
        },
        [written](std::optional<bool>, std::string) { written->finish(); });
    return written;
}

// --- view state

std::vector<DesignRecord> LibraryModel::selectedDesigns() const
{
    std::vector<DesignRecord> out;
    for (const auto& record : *designs_)
        if (record.id && selection_.selected.count(*record.id))
            out.push_back(record);
    return out;
}

namespace {

struct ReloadResult {
    // A newer reload was asked for before this one ran: nothing was read.
    bool superseded = false;
    LibraryStore::DesignList designs;
    std::optional<std::vector<WatchedRoot>> roots;
    std::optional<std::vector<SmartFolder>> smartFolders;
    std::optional<std::int64_t> totalCount;
    std::optional<std::vector<LibraryStore::TagCount>> tagCounts;
    std::string error;
};

} // namespace

std::shared_ptr<Completion> LibraryModel::reload()
{
    auto done = Completion::make();
    const auto query = query_;
    const auto field = sortField_;
    const bool ascending = sortAscending_;
    // A damaged smart folder shows nothing rather than the whole library.
    std::optional<SmartFolder> damaged;
    if (selectedSmartFolderID_)
        for (const auto& folder : smartFolders_)
            if (folder.id == selectedSmartFolderID_ && folder.isDamaged)
                damaged = folder;
    // Latest only: a reload still queued when a newer one is asked for (a keystroke in the
    // search field) reads nothing, and its callers are answered with the newer one.
    const auto generation = ++*reloadGeneration_;
    latestReload_ = done;
    onStore<ReloadResult>(
        [query, field, ascending, damaged, generation, latest = reloadGeneration_](LibraryStore& store) {
            ReloadResult result;
            if (latest->load() != generation) {
                result.superseded = true;
                return result;
            }
            try {
                result.designs = damaged ? store.designList(*damaged, field, ascending)
                                         : store.designList(query, field, ascending);
                result.roots = store.watchedRoots();
                result.smartFolders = store.smartFolders();
                result.totalCount = store.count(LibraryQuery());
                result.tagCounts = store.tagCounts();
            } catch (const std::exception& failure) {
                result.error = messageOf(failure);
            }
            return result;
        },
        [this, done, generation](std::optional<ReloadResult> result, std::string error) {
            if (generation != reloadGeneration_->load()) {
                latestReload_->whenFinished(this, [done] { done->finish(); });
                return;
            }
            if (!result)
                result = ReloadResult{.error = error};
            if (result->designs)
                publishDesigns(std::move(result->designs));
            if (result->roots)
                publish(roots_, std::move(*result->roots), LibraryField::roots);
            if (result->smartFolders)
                publish(smartFolders_, std::move(*result->smartFolders), LibraryField::smartFolders);
            if (result->totalCount)
                publish(totalCount_, *result->totalCount, LibraryField::totalCount);
            if (result->tagCounts)
                publish(tagCounts_, std::move(*result->tagCounts), LibraryField::tagCounts);
            finishLoading();
            if (!result->error.empty()) {
                setOpenError(result->error);
                done->finish();
                return;
            }
            if (selection_ == Selection()) {
                refreshSelectionTags()->whenFinished(this, [done] { done->finish(); });
                return;
            }
            // One pass over the list against the (few) selected ids, with nothing built per design.
            Selection pruned;
            for (const auto& record : *designs_) {
                if (!record.id)
                    continue;
                const auto id = *record.id;
                if (selection_.selected.count(id))
                    pruned.selected.insert(id);
                if (selection_.anchor == id)
                    pruned.anchor = id;
                if (selection_.cursor == id)
                    pruned.cursor = id;
            }
            setSelection(pruned);
            refreshSelectionTags()->whenFinished(this, [done] { done->finish(); });
        });
    return done;
}

void LibraryModel::publishDesigns(LibraryStore::DesignList list)
{
    if (!list || list == designs_)
        return;
    // An equal list is still taken (silently), so the model and the store share one copy.
    const bool same = *list == *designs_;
    designs_ = std::move(list);
    if (!same)
        emit changed(LibraryField::designs);
}

std::shared_ptr<Completion> LibraryModel::refreshSelectionTags()
{
    auto done = Completion::make();
    const std::vector<std::int64_t> ids(selection_.selected.begin(), selection_.selected.end());
    onStore<std::vector<std::string>>([ids](LibraryStore& store) { return store.commonTags(ids); },
                                      [this, done](std::optional<std::vector<std::string>> tags, std::string) {
                                          publish(selectionTags_, tags.value_or(std::vector<std::string>{}),
                                                  LibraryField::selectionTags);
                                          done->finish();
                                      });
    return done;
}

void LibraryModel::setQuery(LibraryQuery query)
{
    if (query == query_)
        return;
    if (selectedSmartFolderID_) {
        const auto folder = std::find_if(smartFolders_.begin(), smartFolders_.end(),
                                         [&](const SmartFolder& f) { return f.id == selectedSmartFolderID_; });
        if (folder == smartFolders_.end() || folder->query != query)
            publish(selectedSmartFolderID_, std::optional<std::int64_t>(), LibraryField::selectedSmartFolderID);
    }
    query_ = std::move(query);
    emit changed(LibraryField::query);
    reload();
}

void LibraryModel::setSortField(LibraryStore::SortField field)
{
    publish(sortField_, field, LibraryField::sortField);
    reload();
}

void LibraryModel::setSortAscending(bool ascending)
{
    publish(sortAscending_, ascending, LibraryField::sortAscending);
    reload();
}

void LibraryModel::setSelection(Selection selection)
{
    const bool idsChanged = selection.selected != selection_.selected;
    publish(selection_, std::move(selection), LibraryField::selection);
    if (idsChanged)
        refreshSelectionTags();
}

void LibraryModel::selectSmartFolder(const std::optional<SmartFolder>& folder)
{
    const auto id = folder ? folder->id : std::nullopt;
    const bool wasDamaged = [&] {
        for (const auto& f : smartFolders_)
            if (f.id == selectedSmartFolderID_)
                return f.isDamaged;
        return false;
    }();
    publish(selectedSmartFolderID_, id, LibraryField::selectedSmartFolderID);
    const auto query = folder ? folder->query : LibraryQuery();
    // A damaged folder (or leaving one) shows a different list under the same query.
    if ((folder && folder->isDamaged) || wasDamaged) {
        if (query != query_) {
            query_ = query;
            emit changed(LibraryField::query);
        }
        reload();
        return;
    }
    setQuery(query);
}

std::shared_ptr<Completion> LibraryModel::saveSmartFolder(const std::string& name,
                                                          std::function<void(std::optional<SmartFolder>)> done)
{
    const auto first = name.find_first_not_of(" \t");
    const auto last = name.find_last_not_of(" \t");
    if (first == std::string::npos) {
        if (done)
            done(std::nullopt);
        return Completion::finished();
    }
    SmartFolder folder(std::nullopt, name.substr(first, last - first + 1), query_, 0, services_.now());
    auto finished = Completion::make();
    onStore<std::int64_t>([folder](LibraryStore& store) { return store.addSmartFolder(folder); },
                          [this, done, finished](std::optional<std::int64_t> id, std::string error) {
                              if (!id) {
                                  setOpenError(error);
                                  if (done)
                                      done(std::nullopt);
                                  finished->finish();
                                  return;
                              }
                              reload()->whenFinished(this, [this, id, done, finished] {
                                  publish(selectedSmartFolderID_, std::optional<std::int64_t>(*id),
                                          LibraryField::selectedSmartFolderID);
                                  std::optional<SmartFolder> saved;
                                  for (const auto& f : smartFolders_)
                                      if (f.id == *id)
                                          saved = f;
                                  if (done)
                                      done(saved);
                                  finished->finish();
                              });
                          });
    return finished;
}

std::shared_ptr<Completion> LibraryModel::deleteSmartFolder(const SmartFolder& folder)
{
    if (!folder.id)
        return Completion::finished();
    const auto id = *folder.id;
    auto deleted = writeQuietly([id](LibraryStore& store) {
        store.deleteSmartFolder(id);
    });
    return afterCompletion(this, deleted, [this, id] {
        if (selectedSmartFolderID_ == id) {
            publish(selectedSmartFolderID_, std::optional<std::int64_t>(), LibraryField::selectedSmartFolderID);
            if (!query_.isEmpty()) {
                query_ = LibraryQuery();
                emit changed(LibraryField::query);
            }
        }
        return reload();
    });
}

// --- watched folders

void LibraryModel::beginScan()
{
    if (scanningCount_++ == 0)
        emit changed(LibraryField::isScanning);
}

void LibraryModel::endScan()
{
    if (scanningCount_ > 0 && --scanningCount_ == 0)
        emit changed(LibraryField::isScanning);
}

std::shared_ptr<Completion> LibraryModel::addFolder()
{
    if (!services_.dialogs)
        return Completion::finished();
    const auto folder = services_.dialogs->chooseFolder(
        {.title = "Choose a folder of embroidery designs to watch. Files stay where they are."});
    if (!folder)
        return Completion::finished();
    return addAndScan(*folder);
}

std::shared_ptr<Completion> LibraryModel::addAndScan(const std::filesystem::path& folder)
{
    beginScan();
    auto done = Completion::make();
    auto* scanner = scanner_.get();
    onBackground<ScanReport>([scanner, folder] { return scanner->addRoot(folder); },
                             [this, done](std::optional<ScanReport> report, std::string error) {
                                 if (report)
                                     publish(lastReports_, std::vector<ScanReport>{*report}, LibraryField::lastReports);
                                 else
                                     setOpenError(error);
                                 thumbnailLoads_->forgetFailures();
                                 reload()->whenFinished(this, [this, done] {
                                     startWatchingQuietly();
                                     endScan();
                                     done->finish();
                                 });
                             });
    return done;
}

std::shared_ptr<Completion> LibraryModel::rescan()
{
    beginScan();
    auto done = Completion::make();
    auto* scanner = scanner_.get();
    onBackground<std::vector<ScanReport>>([scanner] { return scanner->scanAll(); },
                                          [this, done](std::optional<std::vector<ScanReport>> reports,
                                                       std::string error) {
                                              if (reports)
                                                  publish(lastReports_, std::move(*reports), LibraryField::lastReports);
                                              else
                                                  setOpenError(error);
                                              thumbnailLoads_->forgetFailures();
                                              reload()->whenFinished(this, [this, done] {
                                                  endScan();
                                                  done->finish();
                                              });
                                          });
    return done;
}

std::shared_ptr<Completion> LibraryModel::removeFolder(std::optional<std::int64_t> rootID)
{
    if (!rootID)
        return Completion::finished();
    const auto id = *rootID;
    auto removed = writeQuietly([id](LibraryStore& store) {
        store.removeRoot(id);
    });
    return afterCompletion(this, removed, [this] {
        return afterCompletion(this, reload(), [this] {
            startWatchingQuietly();
            return Completion::finished();
        });
    });
}

std::optional<std::filesystem::path> LibraryModel::filePath(const DesignRecord& record)
{
    std::error_code error;
    if (!record.bookmark.empty()) {
        try {
            const auto resolved = LibraryFileRef::resolve(record.bookmark);
            if (std::filesystem::is_regular_file(resolved.url, error))
                return resolved.url;
        } catch (const std::exception&) {
        }
    }
    const std::filesystem::path stored(record.path);
    if (!record.path.empty() && std::filesystem::is_regular_file(stored, error))
        return stored;
    return std::nullopt;
}

// --- design operations

std::shared_ptr<Completion> LibraryModel::moveToTrash(const std::filesystem::path& file, std::function<void(bool)> done)
{
    auto trash = services_.moveToTrash;
    auto finished = Completion::make();
    onBackground<std::optional<std::string>>(
        [trash, file]() -> std::optional<std::string> {
            if (!trash)
                return std::string("The Trash is not available.");
            return trash(file);
        },
        [this, done, finished](std::optional<std::optional<std::string>> failure, std::string error) {
            const auto message = failure ? *failure : std::optional<std::string>(error);
            if (message) {
                setOpenError("Couldn't move to Trash: " + *message);
                if (done)
                    done(false);
                finished->finish();
                return;
            }
            auto* scanner = scanner_.get();
            auto scanned = Completion::make();
            onBackground<bool>(
                [scanner] {
                    scanner->scanAll();
                    return true;
                },
                [scanned](std::optional<bool>, std::string) { scanned->finish(); });
            auto regrouped = afterCompletion(this, afterCompletion(this, scanned, [this] { return reload(); }),
                                  [this] { return computeDuplicateGroups(4); });
            regrouped->whenFinished(this, [done, finished] {
                if (done)
                    done(true);
                finished->finish();
            });
        });
    return finished;
}

namespace {

std::vector<std::string> hashesOf(const std::vector<DesignRecord>& designs, const std::vector<std::int64_t>& ids)
{
    std::vector<std::string> hashes;
    for (const auto& record : designs)
        if (std::find(ids.begin(), ids.end(), record.id.value_or(-1)) != ids.end())
            hashes.push_back(record.contentHash);
    return hashes;
}

} // namespace

std::shared_ptr<Completion> LibraryModel::setRating(std::int64_t rating, const std::vector<std::int64_t>& designIDs)
{
    auto written = writeQuietly([rating, designIDs](LibraryStore& store) {
        store.setRating(designIDs, rating);
    });
    return afterCompletion(this, afterCompletion(this, written, [this] { return reload(); }), [this, rating, designIDs] {
        if (rating >= 1 && noteOrganized)
            noteOrganized(hashesOf(*designs_, designIDs));
        return Completion::finished();
    });
}

std::shared_ptr<Completion> LibraryModel::setColorLabel(const std::optional<std::string>& label,
                                                        const std::vector<std::int64_t>& designIDs)
{
    auto written = writeQuietly([label, designIDs](LibraryStore& store) {
        store.setColorLabel(designIDs, label);
    });
    return afterCompletion(this, written, [this] { return reload(); });
}

std::shared_ptr<Completion> LibraryModel::addTagToSelection(const std::string& tag)
{
    const std::vector<std::int64_t> ids(selection_.selected.begin(), selection_.selected.end());
    auto written = writeQuietly([tag, ids](LibraryStore& store) {
        store.addTag(tag, ids);
    });
    return afterCompletion(this, afterCompletion(this, written, [this] { return reload(); }), [this, ids] {
        if (noteOrganized)
            noteOrganized(hashesOf(*designs_, ids));
        return Completion::finished();
    });
}

std::shared_ptr<Completion> LibraryModel::removeTag(const std::string& tag, const std::vector<std::int64_t>& ids)
{
    auto written = writeQuietly([tag, ids](LibraryStore& store) {
        store.removeTag(tag, ids);
    });
    return afterCompletion(this, written, [this] { return reload(); });
}

std::shared_ptr<Completion> LibraryModel::setNotes(const std::string& notes, std::optional<std::int64_t> designID,
                                                   std::function<void(std::optional<std::string>)> done)
{
    if (!designID) {
        if (done)
            done(std::nullopt);
        return Completion::finished();
    }
    const auto id = *designID;
    std::optional<std::string> previous;
    for (const auto& record : *designs_)
        if (record.id == id && !previous)
            previous = record.notes;
    auto replaceNotes = [this, id](const std::string& text) {
        auto updated = *designs_;
        const auto found = std::find_if(updated.begin(), updated.end(), [&](const auto& r) { return r.id == id; });
        if (found == updated.end())
            return;
        found->notes = text;
        publishDesigns(std::make_shared<const std::vector<DesignRecord>>(std::move(updated)));
    };
    replaceNotes(notes);
    // Writes go through the store's one queue, so they land in the order they were made. A
    // failed write puts back the notes stored before and tells `done`, rather than showing
    // unsaved notes as saved. No alert: the notes field says it under the text, and an alert
    // would take the keystrokes of someone still typing.
    auto finished = Completion::make();
    onStore<bool>(
        [id, notes](LibraryStore& store) {
            store.setNotes(id, notes);
            return true;
        },
        [this, id, notes, previous, replaceNotes, finished, done](std::optional<bool> written, std::string error) {
            std::optional<std::string> failure;
            if (!written) {
                failure = error;
                // Only when no later edit has replaced the failed text meanwhile.
                const auto shown =
                    std::find_if(designs_->begin(), designs_->end(), [&](const auto& r) { return r.id == id; });
                if (previous && shown != designs_->end() && shown->notes == notes)
                    replaceNotes(*previous);
            }
            if (done)
                done(failure);
            finished->finish();
        });
    return finished;
}

bool LibraryModel::canStartBatchConversion() const
{
    return !focusedSession() && !selectedDesigns().empty() && !batchConversion_;
}

void LibraryModel::startBatchConversion()
{
    if (!canStartBatchConversion())
        return;
    std::vector<BatchConversionModel::Source> sources;
    for (const auto& record : selectedDesigns())
        sources.push_back({record.fileName, filePath(record)});
    batchConversion_ = std::make_unique<BatchConversionModel>(std::move(sources), services_.exports);
    emit changed(LibraryField::batchConversion);
}

void LibraryModel::endBatchConversion()
{
    if (!batchConversion_)
        return;
    // The sheet may still be unwinding from the signal that ended it.
    batchConversion_.release()->deleteLater();
    emit changed(LibraryField::batchConversion);
}

// --- duplicates

void LibraryModel::setShowDuplicatesSheet(bool show)
{
    publish(showDuplicatesSheet_, show, LibraryField::showDuplicatesSheet);
}

std::shared_ptr<Completion> LibraryModel::findDuplicates(int maxDistance)
{
    // One search at a time: a second request joins the running one, so the progress counts
    // always belong to one run.
    if (duplicateRun_)
        return duplicateRun_;
    duplicateRun_ = Completion::make();
    auto run = duplicateRun_;
    emit changed(LibraryField::isFindingDuplicates);
    duplicateDistance_ = maxDistance;
    onStore<std::vector<DesignRecord>>([](LibraryStore& store) { return store.designsWithoutPerceptualHash(); },
                                       [this](std::optional<std::vector<DesignRecord>> designs, std::string) {
                                           toHash_ = designs.value_or(std::vector<DesignRecord>{});
                                           nextHash_ = 0;
                                           hashesOutstanding_ = 0;
                                           publish(hashTotal_, static_cast<std::int64_t>(toHash_.size()),
                                                   LibraryField::hashTotal);
                                           publish(hashedCount_, std::int64_t(0), LibraryField::hashedCount);
                                           runHashing(duplicateDistance_);
                                       });
    return run;
}

void LibraryModel::runHashing(int maxDistance)
{
    const auto width = static_cast<std::size_t>(std::max(processors(), 2));
    while (hashesOutstanding_ < static_cast<int>(width) && nextHash_ < toHash_.size())
        startNextHash();
    if (hashesOutstanding_ == 0 && nextHash_ >= toHash_.size()) {
        toHash_.clear();
        computeDuplicateGroups(maxDistance)->whenFinished(this, [this] {
            auto run = std::exchange(duplicateRun_, nullptr);
            emit changed(LibraryField::isFindingDuplicates);
            if (run)
                run->finish();
        });
    }
}

void LibraryModel::startNextHash()
{
    const DesignRecord record = toHash_[nextHash_++];
    ++hashesOutstanding_;
    auto render = services_.renderThumbnail;
    using Result = std::pair<std::int64_t, std::optional<std::uint64_t>>;
    onBackground<Result>(
        [record, render]() -> Result {
            const auto id = record.id.value_or(-1);
            if (!record.id || !render)
                return {id, std::nullopt};
            const auto file = filePath(record);
            if (!file)
                return {id, std::nullopt};
            try {
                const QImage image = render(*file, 128);
                if (image.isNull())
                    return {id, std::nullopt};
                return {id, ThumbnailHasher::dHash(image)};
            } catch (const std::exception&) {
                return {id, std::nullopt};
            }
        },
        [this](std::optional<Result> result, std::string) {
            auto counted = [this] {
                --hashesOutstanding_;
                publish(hashedCount_, hashedCount_ + 1, LibraryField::hashedCount);
                runHashing(duplicateDistance_);
            };
            if (result && result->second && result->first >= 0) {
                const auto id = result->first;
                const auto hash = *result->second;
                onStore<bool>(
                    [id, hash](LibraryStore& store) {
                        store.setPerceptualHash(id, hash);
                        return true;
                    },
                    [counted](std::optional<bool>, std::string) { counted(); });
                return;
            }
            counted();
        });
}

namespace {

struct GroupInputs {
    std::vector<DesignRecord> designs;
    std::vector<std::vector<DesignLocation>> locations;
    std::vector<PerceptualHash::Entry> hashes;
    PerceptualHash::PairSet ignored;
};

template <typename F>
auto orEmpty(F fetch) -> decltype(fetch())
{
    try {
        return fetch();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

std::shared_ptr<Completion> LibraryModel::computeDuplicateGroups(int maxDistance)
{
    auto done = Completion::make();
    onStore<GroupInputs>(
        [](LibraryStore& store) {
            GroupInputs inputs;
            inputs.designs = orEmpty([&] { return store.designs(LibraryStore::SortField::dateAdded, true); });
            inputs.locations = orEmpty([&] { return store.duplicateLocationGroups(); });
            inputs.hashes = orEmpty([&] { return store.perceptualHashes(false); });
            inputs.ignored = orEmpty([&] { return store.ignoredDuplicates(); });
            return inputs;
        },
        [this, done, maxDistance](std::optional<GroupInputs> inputs, std::string) {
            if (!inputs)
                inputs = GroupInputs{};
            std::map<std::int64_t, const DesignRecord*> byID;
            for (const auto& record : inputs->designs)
                if (record.id)
                    byID[*record.id] = &record;
            std::vector<DuplicateGroup> groups;
            for (const auto& locations : inputs->locations) {
                if (locations.empty())
                    continue;
                const auto found = byID.find(locations.front().designID);
                if (found == byID.end())
                    continue;
                groups.push_back({"exact-" + std::to_string(found->first), DuplicateGroup::Kind::exact, 0,
                                  {*found->second}, locations});
            }
            for (const auto& ids : PerceptualHash::groups(inputs->hashes, maxDistance, inputs->ignored)) {
                std::vector<DesignRecord> members;
                for (auto id : ids)
                    if (const auto found = byID.find(id); found != byID.end())
                        members.push_back(*found->second);
                if (members.size() >= 2)
                    groups.push_back({"near-" + std::to_string(ids.front()), DuplicateGroup::Kind::near,
                                      std::clamp(maxDistance, 0, 7), std::move(members), {}});
            }
            publish(duplicateGroups_, std::move(groups), LibraryField::duplicateGroups);
            done->finish();
        });
    return done;
}

std::shared_ptr<Completion> LibraryModel::ignoreDuplicates(const std::vector<DesignRecord>& members)
{
    std::vector<std::int64_t> ids;
    for (const auto& record : members)
        if (record.id)
            ids.push_back(*record.id);
    auto written = writeQuietly([ids](LibraryStore& store) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            for (std::size_t j = i + 1; j < ids.size(); ++j)
                try {
                    store.ignoreDuplicate(ids[i], ids[j]);
                } catch (const std::exception&) {
                }
    });
    return afterCompletion(this, written, [this] { return computeDuplicateGroups(4); });
}

// --- thumbnails

std::optional<QImage> LibraryModel::cachedThumbnail(const DesignRecord& record, std::int64_t sizePx) const
{
    const auto cached = thumbnailLoads_->cached(record, static_cast<int>(sizePx));
    if (!cached)
        return std::nullopt;
    return cached->value_or(QImage());
}

std::uint64_t LibraryModel::thumbnail(const DesignRecord& record, std::int64_t sizePx,
                                      std::function<void(QImage)> done)
{
    return thumbnailLoads_->request(record, static_cast<int>(sizePx), std::move(done));
}

void LibraryModel::cancelThumbnail(const DesignRecord& record, std::int64_t sizePx, std::uint64_t ask)
{
    thumbnailLoads_->cancel(record, static_cast<int>(sizePx), ask);
}

// --- sessions and window state

void LibraryModel::setShowingLibrary(bool showing)
{
    publish(showingLibrary_, showing, LibraryField::showingLibrary);
}

void LibraryModel::setOpenError(std::optional<std::string> message)
{
    publish(openError_, std::move(message), LibraryField::openError);
}

void LibraryModel::setPreviewOnly(std::optional<PreviewOnlyItem> item)
{
    publish(previewOnly_, std::move(item), LibraryField::previewOnly);
}

} // namespace qm

#include "moc_LibraryModel.cpp"
