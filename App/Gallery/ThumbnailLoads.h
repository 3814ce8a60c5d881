#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>

#include <QImage>
#include <QObject>
#include <QString>

#include "Library/LibraryRecords.h"

class QThreadPool;

namespace qm {

class ThumbnailService;

// The thumbnails of library designs by content hash: remembered results (an image, or none
// when none could be made) in a least-recently-used memory bounded in bytes, one load per
// content hash shared by every asker, and a load stopped when its last asker cancels.
// Main thread only; loads run on a small pool of their own.
class ThumbnailLoads : public QObject {
    Q_OBJECT
public:
    // The render of one file at a size; throws on failure. Runs on a worker thread.
    using Render = std::function<QImage(const std::filesystem::path& file, int sizePx, std::stop_token stop)>;
    using Resolve = std::function<std::optional<std::filesystem::path>(const DesignRecord&)>;

    ThumbnailLoads(Render render, Resolve resolve, std::int64_t memoryBytes = 96ll << 20, int workers = 4,
                   QObject* parent = nullptr);
    // A render through the thumbnail service.
    static Render serviceRender(std::shared_ptr<ThumbnailService> service);
    ~ThumbnailLoads() override;

    std::optional<std::optional<QImage>> cached(const DesignRecord& record);
    void request(const DesignRecord& record, int sizePx);
    void cancel(const DesignRecord& record);

    std::int64_t memoryBytes() const { return bytes_; }
    std::size_t entryCount() const { return entries_.size(); }
    std::size_t loadsRunning() const { return loads_.size(); }
    // Blocks until every started load has ended (tests and benchmarks).
    void waitForLoads();

signals:
    void ready(const QString& contentHash);

private:
    struct Load {
        std::stop_source stop;
        int askers = 0;
    };
    struct Entry {
        std::optional<QImage> image;
        std::list<std::string>::iterator age;
        std::int64_t bytes = 0;
    };
    void remember(const std::string& hash, std::optional<QImage> image);

    Render render_;
    Resolve resolve_;
    std::int64_t limit_;
    std::int64_t bytes_ = 0;
    std::unique_ptr<QThreadPool> pool_;
    std::unordered_map<std::string, Load> loads_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> ages_; // most recently used first
};

} // namespace qm
