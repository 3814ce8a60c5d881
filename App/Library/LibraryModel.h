#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>

#include "App/Kit/MainThread.h"
#include "Engine/Foundation/Error.h"

#include "App/Kit/AppEnvironment.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Completion.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Executor.h"
#include "App/Export/BatchConversionModel.h"
#include "App/Export/ExportServices.h"
#include "App/Gallery/GalleryLibrary.h"
#include "App/Gallery/GallerySelection.h"
#include "App/Gallery/ThumbnailLoads.h"
#include "App/Sessions/DocumentSessionStore.h"
#include "App/Library/PreviewOnlySheetContent.h"
#include "App/Sessions/ShellLibrary.h"
#include "Engine/Formats/ReadResult.h"
#include "Library/LibraryQuery.h"
#include "Library/LibraryRecords.h"
#include "Library/LibraryStore.h"
#include "Library/ScanReport.h"
#include "Library/SmartFolder.h"
#include "Render/Thumbnails/ThumbnailService.h"

namespace qm {

class DesignEditorModel;
class LibraryScanner;
class RecentDocuments;
class WorkPool;

// The fields of the library model that observers follow (one signal carries which changed).
enum class LibraryField {
    designs,
    roots,
    isScanning,
    lastReports,
    sortField,
    sortAscending,
    query,
    smartFolders,
    selectedSmartFolderID,
    totalCount,
    selection,
    tagCounts,
    selectionTags,
    showingLibrary,
    openingCount,
    openError,
    duplicateGroups,
    showDuplicatesSheet,
    isFindingDuplicates,
    hashedCount,
    hashTotal,
    batchConversion,
    previewOnly,
    detachedSessions,
    loading,
    recentDesigns,
};

// The application-wide hub of the design library: owns the catalogue store, the folder
// scanner, the thumbnail service and the open design sessions; publishes the designs of the
// current query, the watched folders, smart folders, selection, tags and duplicate groups;
// edits catalogue entries and finds duplicates. Main thread only. Store work runs strictly in
// order on one worker; scans, thumbnails and hashing run on the background executor (a pool the
// model owns unless one is given). Results come back to the main thread (directly when the
// executors are inline, as in tests). Destroying the model stops running scans and waits for
// the background work and the store queue.
class LibraryModel : public ShellLibrary {
    Q_OBJECT
public:
    // The gallery selection by design id, and one group of duplicate designs.
    using Selection = GallerySelection;
    using DuplicateGroup = qm::DuplicateGroup;

    // Where a session is shown: its own design window, or the workspace window (no id).
    struct WindowTarget {
        std::optional<Uuid> design;
        static WindowTarget workspace() { return {}; }
        static WindowTarget designWindow(const Uuid& id) { return {id}; }
        bool operator==(const WindowTarget&) const = default;
    };

    // How the start-up of the model runs.
    enum class StartupKind { none, standard, stress, fallback };

    struct Services {
        // Runs store work one item after another (a SerialQueue; inline in tests).
        std::shared_ptr<Executor> storeQueue;
        // Runs scans, thumbnail renders and hashing. Empty (the standard): a pool the model
        // owns, which it stops and waits for before the scanner, store and thumbnail service
        // that the work uses are gone.
        std::shared_ptr<Executor> background;
        std::shared_ptr<DialogService> dialogs;
        // Moves a file to the Trash; the error text on failure. QFile::moveToTrash by default.
        std::function<std::optional<std::string>(const std::filesystem::path&)> moveToTrash;
        // Renders a thumbnail of a file (for gallery cells and hashing); the thumbnail service
        // by default. Throws on failure.
        std::function<QImage(const std::filesystem::path&, std::int64_t sizePx)> renderThumbnail;
        // Restores the recovery copies of the session store from a folder.
        std::function<std::shared_ptr<Completion>(const std::filesystem::path&)> startRecovery;
        // Starts watching the watched folders (rescanning after changes); throws on failure.
        std::function<void()> startWatching;
        // Builds the session store (the standard one by default).
        std::function<std::unique_ptr<DocumentSessionStore>()> makeDocuments;
        // Reads a design file to open (off the main thread), noting what could not be read;
        // throws the reader's error.
        std::function<QMDesignDocument(const std::filesystem::path&, std::vector<ReadWarning>*)> documentLoader;
        // Counts usage events ("designsOpened", "designsSaved", "designsCreated").
        std::function<void(const std::string&)> recordUsage;
        // The clock of new smart folders.
        std::function<Date()> now = [] { return Date::now(); };
        // What the batch conversion sheet works with.
        ExportServices exports;
        // The desktop's list of recent files, which opened and saved designs join; none: the
        // list is neither read nor written.
        std::shared_ptr<RecentDocuments> recentDocuments;
        // Paces the reload that follows designs a scan wrote (the system clock by default).
        std::shared_ptr<Clock> clock;
        // A serial store queue, background work on the model's own pool, the default trash,
        // thumbnail rendering and watching.
        static Services standard(std::shared_ptr<DialogService> dialogs = {});
    };

    LibraryModel(std::unique_ptr<LibraryStore> store, std::unique_ptr<ThumbnailService> thumbnails,
                 Services services, QObject* parent = nullptr);
    ~LibraryModel() override;

    // Construction from the environment (empty values count as unset). make() throws when the
    // library file cannot be opened; makeWithFallback() then uses an in-memory library and
    // says so in openError().
    static std::unique_ptr<LibraryModel> make(const AppEnvironment& environment, Services services);
    static std::unique_ptr<LibraryModel> makeWithFallback(const AppEnvironment& environment, Services services);
    // The count of synthetic records asked for by QUILLMARSH_GALLERY_STRESS: a whole decimal
    // number (optional sign) within 64 bits; a negative count is ignored.
    static std::optional<std::int64_t> stressCount(const AppEnvironment& environment);
    static std::filesystem::path recoveryFolder(const AppEnvironment& environment);
    static const std::string fallbackNotice;

    // The one-time start-up: takes it (so it runs at most once) and runs it; the completion
    // finishes when it has ended. Without a start-up, an already finished completion.
    StartupKind startupKind() const { return startupKind_; }
    std::shared_ptr<Completion> runStartup();
    // Writes `count` synthetic records in batches of 1000, then reloads.
    std::shared_ptr<Completion> seedStressRecords(std::int64_t count);
    static DesignRecord stressRecord(std::int64_t index, Date start);

    // --- view state
    // True from the making of a library with a start-up until its first design list is
    // published (or the start-up ended without one): the lists are not known yet, so the
    // windows show that they are loading rather than an empty library.
    bool isLoading() const { return loading_; }
    const std::vector<DesignRecord>& designs() const { return *designs_; }
    const std::vector<WatchedRoot>& roots() const { return roots_; }
    bool isScanning() const { return scanningCount_ > 0; }
    const std::vector<ScanReport>& lastReports() const { return lastReports_; }
    LibraryStore::SortField sortField() const { return sortField_; }
    bool sortAscending() const { return sortAscending_; }
    const LibraryQuery& query() const { return query_; }
    const std::vector<SmartFolder>& smartFolders() const { return smartFolders_; }
    std::optional<std::int64_t> selectedSmartFolderID() const { return selectedSmartFolderID_; }
    std::int64_t totalCount() const { return totalCount_; }
    const Selection& selection() const { return selection_; }
    const std::vector<LibraryStore::TagCount>& tagCounts() const { return tagCounts_; }
    const std::vector<std::string>& selectionTags() const { return selectionTags_; }
    std::vector<DesignRecord> selectedDesigns() const;

    std::shared_ptr<Completion> reload();
    void setQuery(LibraryQuery query);
    void setSortField(LibraryStore::SortField field);
    void setSortAscending(bool ascending);
    void setSelection(Selection selection);
    std::shared_ptr<Completion> refreshSelectionTags();
    void selectSmartFolder(const std::optional<SmartFolder>& folder);
    std::shared_ptr<Completion> saveSmartFolder(const std::string& name,
                                                std::function<void(std::optional<SmartFolder>)> done = {});
    std::shared_ptr<Completion> deleteSmartFolder(const SmartFolder& folder);

    // --- watched folders
    std::shared_ptr<Completion> addFolder();
    std::shared_ptr<Completion> addAndScan(const std::filesystem::path& folder);
    std::shared_ptr<Completion> rescan();
    std::shared_ptr<Completion> removeFolder(std::optional<std::int64_t> rootID);
    // The file of a record: its bookmark when that leads to a file, else its stored path when
    // a file is there. Any thread.
    static std::optional<std::filesystem::path> filePath(const DesignRecord& record);

    // --- design operations
    std::shared_ptr<Completion> moveToTrash(const std::filesystem::path& file, std::function<void(bool)> done = {});
    std::shared_ptr<Completion> setRating(std::int64_t rating, const std::vector<std::int64_t>& designIDs);
    std::shared_ptr<Completion> setColorLabel(const std::optional<std::string>& label,
                                              const std::vector<std::int64_t>& designIDs);
    std::shared_ptr<Completion> addTagToSelection(const std::string& tag);
    std::shared_ptr<Completion> removeTag(const std::string& tag, const std::vector<std::int64_t>& designIDs);
    // `done` gets the failure's sentence, or nothing once the notes are stored.
    std::shared_ptr<Completion> setNotes(const std::string& notes, std::optional<std::int64_t> designID,
                                         std::function<void(std::optional<std::string>)> done = {});
    // Hands the selected designs to batch conversion: nothing while a design tab is in front,
    // with nothing selected, or while a conversion is open.
    void startBatchConversion();
    bool canStartBatchConversion() const;
    BatchConversionModel* batchConversion() const { return batchConversion_.get(); }
    void endBatchConversion();
    const ExportServices& exportServices() const { return services_.exports; }
    // Opens a production order's personalised copies of `editor`'s design as new untitled
    // sessions and brings the workspace forward. Throws GenerationError::invalidParameter when
    // the design changed since the order was made, the editor's session is gone or the count
    // is outside 1...100; passes on the session store's failure.
    void openPersonalizedCopies(std::vector<QMDesignDocument> documents, const DesignEditorModel& editor,
                                const Design& templateDesign);
    // Opens a design made by the program (a hoop split's section) as a new untitled session that
    // needs a first save, under the source name; with `activate` it becomes the active session
    // and the workspace comes forward. Returns the session's editor.
    DesignEditorModel* openGeneratedDesign(Design design, const std::string& sourceName, bool activate);
    // ShellLibrary: the sheets' openings, through the two above (each design under its name).
    void openGeneratedDesigns(std::vector<Design> designs) override;
    void openOrderCopies(std::vector<QMDesignDocument> documents, const DesignEditorModel& editor,
                         const Design& templateDesign) override;
    // Reports designs a lesson may be waiting for ("organize" step).
    std::function<void(const std::vector<std::string>& contentHashes)> noteOrganized;

    // --- duplicates
    const std::vector<DuplicateGroup>& duplicateGroups() const { return duplicateGroups_; }
    bool isFindingDuplicates() const { return duplicateRun_ != nullptr; }
    std::int64_t hashedCount() const { return hashedCount_; }
    std::int64_t hashTotal() const { return hashTotal_; }
    bool showDuplicatesSheet() const { return showDuplicatesSheet_; }
    void setShowDuplicatesSheet(bool show);
    // A search asked for while one runs joins it: both wait for the same run.
    std::shared_ptr<Completion> findDuplicates(int maxDistance = 4);
    std::shared_ptr<Completion> computeDuplicateGroups(int maxDistance = 4);
    std::shared_ptr<Completion> ignoreDuplicates(const std::vector<DesignRecord>& members);

    // --- thumbnails: bounded memory keyed by content hash and pixel size, one load per thumbnail
    // The cached image of at least `sizePx` (null when the last render failed); nothing when
    // not cached.
    std::optional<QImage> cachedThumbnail(const DesignRecord& record, std::int64_t sizePx) const;
    // Renders when not cached; `done` gets the image (null on failure) on the main thread.
    // Answers the number of this ask, by which cancelThumbnail() withdraws it (0 when the
    // answer came at once).
    std::uint64_t thumbnail(const DesignRecord& record, std::int64_t sizePx, std::function<void(QImage)> done);
    // Withdraws one ask: its `done` is not called, and the render stops (remembering nothing)
    // when nobody else waits for it. An ask already answered is ignored.
    void cancelThumbnail(const DesignRecord& record, std::int64_t sizePx, std::uint64_t ask);
    ThumbnailLoads& thumbnailLoads() { return *thumbnailLoads_; }
    const ThumbnailLoads& thumbnailLoads() const { return *thumbnailLoads_; }
    bool thumbnailsPending() const { return thumbnailLoads_->loadsRunning() > 0; }

    // --- sessions and window state
    using CloseDecision = DocumentSessionStore::CloseDecision;
    using Confirm = std::function<CloseDecision(const DocumentSessionStore::Session&)>;
    struct FocusedSession {
        DesignEditorModel* editor = nullptr;
    };

    DocumentSessionStore& documents() { return *documents_; }
    const DocumentSessionStore& documents() const { return *documents_; }
    DesignEditorModel* editor(const Uuid& session) const;
    const std::set<Uuid>& detachedSessionIDs() const { return detached_; }
    std::vector<DocumentSessionStore::Session> workspaceSessionList() const;
    // The design tab in front of the workspace, when one is.
    std::optional<FocusedSession> focusedSession() const;
    const Uuid& focusGeneration() const { return focusGeneration_; }
    const Uuid& lifetimeGeneration() const { return lifetimeGeneration_; }

    bool showingLibrary() const { return showingLibrary_; }
    void setShowingLibrary(bool showing);
    int openingCount() const { return openingCount_; }
    const std::optional<std::string>& openError() const { return openError_; }
    void setOpenError(std::optional<std::string> message);
    void clearOpenError() { setOpenError(std::nullopt); }
    const std::optional<PreviewOnlyItem>& previewOnly() const { return previewOnly_; }
    void setPreviewOnly(std::optional<PreviewOnlyItem> item);
    std::function<void(const WindowTarget&)> presentWindow;

    // Opening: a library record, one file, several files and folders, a new design.
    std::shared_ptr<Completion> open(const DesignRecord& record);
    std::shared_ptr<Completion> openFile(const std::filesystem::path& file);
    std::shared_ptr<Completion> openURLs(const std::vector<std::filesystem::path>& urls);
    void newDesign();
    // An item of the built-in asset collection (or, for a font, its specimen) as a new session
    // in front, its first lettering selected. Throws for an identifier the collection lacks.
    void openAsNewSession(const std::string& identifier, bool isFont);
    void focusSession(const Uuid& id);
    void forgetDetachedSession(const Uuid& id);
    void refocusWorkspace(std::optional<Uuid> near);
    // The extensions the open panel offers: every readable format, then the preview-only ones.
    static std::vector<std::string> openableExtensions();
    // Asks for files with the open panel and opens them.
    std::shared_ptr<Completion> openWithPanel();
    // The designs this program opened or saved last (File › Open Recent), most recent first,
    // those whose file is gone left out; and Clear Menu.
    std::vector<std::filesystem::path> recentDesigns() const;
    void clearRecentDesigns();

    // Saving and closing.
    bool saveSession(std::optional<Uuid> id, bool saveAs = false);
    DocumentSessionStore::SaveResult save(const Uuid& id, const DocumentSessionStore::SaveRequest& request);
    bool confirmClose(const DocumentSessionStore::Session& session);
    bool closeSession(const Uuid& id, const Confirm& confirm);
    bool closeAllSessions(bool workspaceOnly, const Confirm& confirm);
    bool closeSessionDiscardingChanges(const Uuid& id);
    void didCloseSession(const Uuid& id);

    // ShellLibrary: the session store's sessions.
    std::vector<Session> sessions() const override;
    bool isDetached(const Uuid& session) const override;
    bool closeAllSessions(bool workspaceOnly) override { return closeAllSessions(workspaceOnly, {}); }
    bool closeSession(const Uuid& session) override { return closeSession(session, {}); }
    const QObject* sessionStore() const override { return documents_.get(); }
    std::shared_ptr<Completion> recoveryWork() const override;
    std::optional<Uuid> focusedSessionID() const override;
    void showLibrary() override;
    void selectAdjacentTab(int offset) override;
    void moveSessionToWindow(const Uuid& id) override;
    void moveSessionToWorkspace(const Uuid& id) override;
    void designWindowClosed(const Uuid& id) override { forgetDetachedSession(id); }
    std::optional<Uuid> sessionIDOf(const QObject* editor) const override;
    bool saveSession(const Uuid& session, bool saveAs) override { return saveSession(std::optional<Uuid>(session), saveAs); }

    LibraryStore& store() { return *store_; }
    LibraryScanner& scanner() { return *scanner_; }
    ThumbnailService* thumbnailService() { return thumbnails_.get(); }

signals:
    void changed(qm::LibraryField field);

private:
    template <typename R>
    void onStore(std::function<R(LibraryStore&)> work, std::function<void(std::optional<R>, std::string)> done);
    template <typename R>
    void onBackground(std::function<R()> work, std::function<void(std::optional<R>, std::string)> done);
    template <typename R>
    void deliver(Executor& executor, std::function<R()> work, std::function<void(std::optional<R>, std::string)> done);
    template <typename T>
    void publish(T& field, T value, LibraryField which);
    void publishDesigns(LibraryStore::DesignList list);

    std::shared_ptr<Completion> startupStandard(std::optional<std::filesystem::path> root);
    std::shared_ptr<Completion> restoreRecovery();
    void startWatchingQuietly();
    void beginScan();
    void endScan();
    void runHashing(int maxDistance);
    // A store write whose failure is dropped; finishes once it has run.
    std::shared_ptr<Completion> writeQuietly(std::function<void(LibraryStore&)> write);
    // A design the scanner wrote (any scan, also one the folder watcher started): the lists
    // follow shortly after, and a failed thumbnail of that content is tried again.
    void noteIndexed(const std::string& contentHash);
    void watchEditors();
    void present(const WindowTarget& target);
    void noteUsage(const std::string& event);
    void noteRecent(const std::filesystem::path& opened);
    std::optional<CloseDecision> decide(const DocumentSessionStore::Session& session, const Confirm& confirm);
    void startNextHash();

    std::unique_ptr<LibraryStore> store_;
    std::unique_ptr<ThumbnailService> thumbnails_;
    // The pool background work runs on when no executor was given.
    std::shared_ptr<WorkPool> ownPool_;
    Services services_;
    std::unique_ptr<LibraryScanner> scanner_;
    std::unique_ptr<DocumentSessionStore> documents_;
    std::set<Uuid> detached_;
    Uuid focusGeneration_ = Uuid::random();
    Uuid lifetimeGeneration_ = Uuid::random();
    std::optional<PreviewOnlyItem> previewOnly_;

    StartupKind startupKind_ = StartupKind::none;
    bool loading_ = false;
    void finishLoading();
    std::int64_t startupStress_ = 0;
    std::optional<std::filesystem::path> startupRoot_;
    std::filesystem::path recoveryFolder_;

    // Shared with the store, which hands the same list out again while nothing changed.
    LibraryStore::DesignList designs_ = std::make_shared<const std::vector<DesignRecord>>();
    // The number of the latest reload asked for, read by queued reloads; its completion.
    std::shared_ptr<std::atomic<std::uint64_t>> reloadGeneration_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<Completion> latestReload_;
    std::vector<WatchedRoot> roots_;
    int scanningCount_ = 0;
    std::vector<ScanReport> lastReports_;
    LibraryStore::SortField sortField_ = LibraryStore::SortField::dateAdded;
    bool sortAscending_ = false;
    LibraryQuery query_;
    std::vector<SmartFolder> smartFolders_;
    std::optional<std::int64_t> selectedSmartFolderID_;
    std::int64_t totalCount_ = 0;
    Selection selection_;
    std::vector<LibraryStore::TagCount> tagCounts_;
    std::vector<std::string> selectionTags_;
    bool showingLibrary_ = false;
    int openingCount_ = 0;
    std::optional<std::string> openError_;
    // This program's part of the recent list, read when first asked for.
    mutable std::optional<std::vector<std::filesystem::path>> recent_;

    std::vector<DuplicateGroup> duplicateGroups_;
    bool showDuplicatesSheet_ = false;
    std::shared_ptr<Completion> duplicateRun_;
    std::int64_t hashedCount_ = 0;
    std::int64_t hashTotal_ = 0;
    std::vector<DesignRecord> toHash_;
    std::size_t nextHash_ = 0;
    int hashesOutstanding_ = 0;
    int duplicateDistance_ = 4;

    std::unique_ptr<BatchConversionModel> batchConversion_;
    std::unique_ptr<ThumbnailLoads> thumbnailLoads_;
    std::unique_ptr<ClockTimer> indexedReload_;
};

// Runs `next` once `first` has finished (on the main thread, while `context` lives); the
// answer finishes when the completion `next` returns has.
std::shared_ptr<Completion> afterCompletion(QObject* context, const std::shared_ptr<Completion>& first,
                                 std::function<std::shared_ptr<Completion>()> next);

template <typename R>
inline void LibraryModel::deliver(Executor& executor, std::function<R()> work,
                           std::function<void(std::optional<R>, std::string)> done)
{
    if (executor.isInline()) {
        std::optional<R> value;
        std::string error;
        try {
            value = work();
        } catch (const std::exception& failure) {
            error = userFacingMessage(failure);
        }
        done(std::move(value), std::move(error));
        return;
    }
    QPointer<QObject> self = this;
    executor.run([self, work = std::move(work), done = std::move(done)]() mutable {
        auto value = std::make_shared<std::optional<R>>();
        auto error = std::make_shared<std::string>();
        try {
            *value = work();
        } catch (const std::exception& failure) {
            *error = userFacingMessage(failure);
        } catch (...) {
            *error = "An unexpected error occurred.";
        }
        postToMain(self, [done = std::move(done), value, error]() mutable { done(std::move(*value), *error); });
    });
}

template <typename R>
inline void LibraryModel::onStore(std::function<R(LibraryStore&)> work, std::function<void(std::optional<R>, std::string)> done)
{
    auto* store = store_.get();
    deliver<R>(*services_.storeQueue, [store, work = std::move(work)] { return work(*store); }, std::move(done));
}

template <typename R>
inline void LibraryModel::onBackground(std::function<R()> work, std::function<void(std::optional<R>, std::string)> done)
{
    deliver<R>(*services_.background, std::move(work), std::move(done));
}

template <typename T>
inline void LibraryModel::publish(T& field, T value, LibraryField which)
{
    if (field == value)
        return;
    field = std::move(value);
    emit changed(which);
}

} // namespace qm
