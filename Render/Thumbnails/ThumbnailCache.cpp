/*
 * Keeps finished thumbnails in memory, up to a limit, and on disk, where each one is a PNG file
 * plus a JSON summary. Files are written under a temporary name and then renamed, so a reader
 * finds either the old file or the new one, whole. Loading treats a missing or unreadable part as
 * a miss, and saving gives up without a report.
 */
#include "Render/Thumbnails/ThumbnailCache.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "Engine/Foundation/Uuid.h"

namespace qm {

namespace {

// Cached PNGs are ours, but the folder may be shared: refuse anything unreasonably large.
constexpr std::uintmax_t kMaxCachedFileBytes = 64 * 1024 * 1024;

// Only a complete file counts: if it shrank between the size query and the read, fewer bytes
// arrive and nothing is returned.
std::optional<Bytes> readWhole(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxCachedFileBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Bytes data(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        return std::nullopt;
    return data;
}

// Writes a new hidden file beside the target (O_EXCL, 0600); its path, or nothing.
std::optional<std::filesystem::path> writeTemporary(const std::filesystem::path& folder, const void* data,
                                                    std::size_t size)
{
    const auto path = folder / ("." + Uuid::random().string() + ".tmp");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    const auto* p = static_cast<const char*>(data);
    std::size_t left = size;
    bool ok = true;
    // A write may take only part of the data: if 600 of 1000 bytes are accepted, the next round
    // sends the other 400.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Closing can report a delayed write error, so it also decides whether the file is kept.
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return path;
}

// A rename replaces the target in one step but needs both paths on one file system, which is why
// the temporary file is made beside the target.
bool replaceWith(const std::filesystem::path& temporary, const std::filesystem::path& target)
{
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

// A call adds at most one key, so one removal makes up for it. The new entry has the highest
// stamp: with a limit of 2 and stamps 5 and 7, adding 8 drops 5.
void ThumbnailMemoryCache::remember(const Thumbnail& thumbnail)
{
    ++stamp_;
    entries_[thumbnail.key] = Entry{thumbnail, stamp_};
    if (static_cast<std::int64_t>(entries_.size()) > limit_) {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->second.stamp < oldest->second.stamp)
                oldest = it;
        }
        entries_.erase(oldest);
    }
}

std::optional<Thumbnail> ThumbnailMemoryCache::lookup(const ThumbnailKey& key)
{
    auto it = entries_.find(key);
    if (it == entries_.end())
        return std::nullopt;
    // A lookup counts as use, so the entry is no longer the next to go. Only the copy is marked as
    // coming from memory.
    it->second.stamp = ++stamp_;
    Thumbnail copy = it->second.thumbnail;
    copy.source = Thumbnail::Source::memory;
    return copy;
}

ThumbnailDiskCache::ThumbnailDiskCache(std::filesystem::path folder) : folder_(std::move(folder))
{
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
}

std::optional<Bytes> ThumbnailDiskCache::pngData(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return Bytes(bytes.begin(), bytes.end());
}

std::optional<Thumbnail> ThumbnailDiskCache::load(const ThumbnailKey& key) const
{
    const auto png = readWhole(folder_ / key.fileName());
    if (!png)
        return std::nullopt;
    const auto summaryBytes = readWhole(folder_ / key.summaryFileName());
    if (!summaryBytes)
        return std::nullopt;
    auto summary = DesignSummary::fromJsonText(
        std::string_view(reinterpret_cast<const char*>(summaryBytes->data()), summaryBytes->size()));
    if (!summary)
        return std::nullopt;
    QByteArray bytes(reinterpret_cast<const char*>(png->data()), static_cast<qsizetype>(png->size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size comes from the PNG header before pixels are decoded, so a small file that declares
    // a huge image is turned away early. 8192 × 8192 is the largest square accepted, and the cast
    // keeps the product from overflowing an int.
    const QSize size = reader.size();
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > 64LL * 1024 * 1024)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return Thumbnail{std::move(image), *summary, Thumbnail::Source::disk, key};
}

void ThumbnailDiskCache::save(const Thumbnail& thumbnail) const
{
    // Both parts are encoded before either is written. The PNG goes first, so a new key stays a
    // miss until its summary is in place.
    const auto png = pngData(thumbnail.image);
    if (!png)
        return;
    std::string summary;
    try {
        summary = thumbnail.summary.jsonText();
    } catch (const std::exception&) {
        return;
    }
    if (auto temporary = writeTemporary(folder_, png->data(), png->size()))
        replaceWith(*temporary, folder_ / thumbnail.key.fileName());
    if (auto temporary = writeTemporary(folder_, summary.data(), summary.size()))
        replaceWith(*temporary, folder_ / thumbnail.key.summaryFileName());
}

// Removes everything in the folder, subfolders and leftover temporary files included, but keeps
// the folder itself for later saves.
void ThumbnailDiskCache::clear() const
{
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        std::filesystem::remove_all(entry.path());
}

// Counts PNG files only; one without a summary is counted too, although load refuses it.
std::int64_t ThumbnailDiskCache::entryCount() const
{
    std::int64_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        if (entry.path().extension() == ".png")
            ++count;
    }
    return count;
}

} // namespace qm
