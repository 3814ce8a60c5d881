#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QImage>
#include <QObject>
#include <QString>

#include "Library/LibraryRecords.h"

class QThreadPool;

namespace qm {

class Executor;
class ThumbnailService;

// The thumbnails of library designs by content hash and pixel size, for the gallery, the
// duplicate review and the library model alike.
//
// Results (an image, or none when none could be made) are remembered in a least-recently-used
// memory bounded in bytes. A request is served by a result of its own size or by a larger
// image, never by a smaller one. One load runs per content hash and size, shared by every
// asker; it stops, remembering nothing, when its last asker withdraws, and the answer of a
// load that was withdrawn never counts once a newer load of the same thumbnail started.
// Remembered failures are forgotten when the files may have changed (a rescan, a file coming
// back), so the next ask loads again. Main thread only; loads run on a small pool of their
// own or on a given executor.
class ThumbnailLoads : public QObject {
    Q_OBJECT
public:
    // The render of one file at a size; throws on failure. Runs on a worker thread.
    using Render = std::function<QImage(const std::filesystem::path& file, int sizePx, std::stop_token stop)>;
    // The file of a record, when there is one. Runs on a worker thread.
    using Resolve = std::function<std::optional<std::filesystem::path>(const DesignRecord&)>;
    // The answer of one ask on the main thread: the image, null when none could be made.
    using Done = std::function<void(const QImage&)>;

    static constexpr std::int64_t defaultMemoryBytes = 96ll << 20;
    // What a remembered failure counts against the memory bound (its bookkeeping).
    static constexpr std::int64_t failureBytes = 256;
    // At most this many results are remembered, so that a library of many designs without
    // thumbnails does not fill the memory bound with remembered failures.
    static constexpr std::size_t maxEntries = 4096;

    // Loads on a pool of `workers` threads of its own.
    ThumbnailLoads(Render render, Resolve resolve, std::int64_t memoryBytes = defaultMemoryBytes, int workers = 4,
                   QObject* parent = nullptr);
    // Loads on `executor`; an inline executor answers before request() returns.
    ThumbnailLoads(Render render, Resolve resolve, std::int64_t memoryBytes, std::shared_ptr<Executor> executor,
                   QObject* parent = nullptr);
    // A render through the thumbnail service.
    static Render serviceRender(std::shared_ptr<ThumbnailService> service);
    ~ThumbnailLoads() override;

    // The remembered result serving `sizePx` (an image, or none when none could be made);
    // nothing when none is remembered. Counts as a use of it.
    std::optional<std::optional<QImage>> cached(const DesignRecord& record, int sizePx) const;
    // Starts or joins the load of the record's thumbnail at `sizePx`; `done` (optional) gets the
    // answer and `ready` follows. Answers the number of the ask, 0 when it was answered at once.
    std::uint64_t request(const DesignRecord& record, int sizePx, Done done = {});
    // Withdraws the ask of that number (an ask already answered is ignored): its `done` is not
    // called, and the load stops when nobody else waits for it.
    void cancel(const DesignRecord& record, int sizePx, std::uint64_t ask);
    // Withdraws the latest ask at that size made without `done`.
    void cancel(const DesignRecord& record, int sizePx);
    // Forgets the remembered failures, of every design or of one content, so they load again;
    // a failure of a load running now is answered but not remembered.
    void forgetFailures();
    void forgetFailures(const std::string& contentHash);

    std::int64_t memoryBytes() const { return bytes_; }
    std::int64_t memoryLimit() const { return limit_; }
    std::size_t entryCount() const { return ages_.size(); }
    std::size_t loadsRunning() const { return loads_.size(); }
    // Blocks until every load started on the own pool has ended (tests and benchmarks).
    void waitForLoads();

signals:
    void ready(const QString& contentHash);

private:
    struct Load {
        std::uint64_t number = 0;
        std::string contentHash;
        int sizePx = 0;
        std::stop_source stop;
        std::vector<std::pair<std::uint64_t, Done>> askers;
        // The files may have changed since the load started: a failure is not remembered.
        bool failureStale = false;
    };
    struct Entry {
        std::string contentHash;
        int sizePx = 0;
        QImage image; // null: none could be made
        std::int64_t bytes = 0;
    };
    using Ages = std::list<Entry>;

    static std::string keyOf(const std::string& contentHash, int sizePx);
    Ages::iterator find(const std::string& contentHash, int sizePx) const;
    void start(const DesignRecord& record, Load& load, const std::string& key);
    void finish(const std::string& key, std::uint64_t number, const QImage& image);
    void withdraw(std::unordered_map<std::string, Load>::iterator load, std::uint64_t ask);
    void remember(const std::string& contentHash, int sizePx, QImage image);
    void forget(Ages::iterator entry);

    Render render_;
    Resolve resolve_;
    std::int64_t limit_;
    std::int64_t bytes_ = 0;
    std::unique_ptr<QThreadPool> pool_; // the own pool, when no executor was given
    std::shared_ptr<Executor> executor_;
    std::uint64_t lastAsk_ = 0;
    std::unordered_map<std::string, Load> loads_; // by content hash and size
    mutable Ages ages_; // most recently used first
    std::unordered_map<std::string, std::map<int, Ages::iterator>> index_; // content hash -> size
};

} // namespace qm
