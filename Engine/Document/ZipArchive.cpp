/*
 * Reads ZIP archives from memory and builds new ones in memory, on top of libzip and zlib. The
 * reader opens the bytes, builds its entry list once in the constructor, and inflates an entry
 * when extract() asks for it. The writer collects entries as libzip sources that are consumed when
 * finish() closes the archive, after which it accepts no further entries. Large entries take
 * another way in: deflateInSlices compresses them on several threads, and RawSource feeds the
 * finished stream to libzip unchanged. Failures of either library surface as ZipArchiveError, with
 * the text copied out before the object holding it is released.
 */
#include "Engine/Document/ZipArchive.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <zip.h>
#include <zlib.h>

namespace qm {

namespace {

// Returns a copy because libzip may keep the text inside the error object, where zip_error_fini
// frees it. Callers must therefore take the text before they finish the error.
std::string errorText(zip_error_t* error)
{
    const char* text = zip_error_strerror(error);
    return text != nullptr ? std::string(text) : std::string("unknown ZIP error");
}

// The error belongs to the archive handle, so this has to run before zip_discard.
std::string archiveErrorText(zip_t* archive)
{
    return errorText(zip_get_error(archive));
}

// The Unix mode wins when the entry was made on Unix, since only it can name a symbolic link. If
// the attributes cannot be read they stay 0, and the trailing slash alone decides.
ZipEntryInfo::Type entryType(zip_t* archive, zip_uint64_t index, const std::string& path)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
        // The mode sits in the upper 16 bits: attributes 0xA1FF0000 give 0xA1FF, whose type bits
        // 0xA000 are those of a symbolic link.
        const zip_uint32_t mode = attributes >> 16;
        switch (mode & S_IFMT) {
        case S_IFLNK:
            return ZipEntryInfo::Type::symbolicLink;
        case S_IFDIR:
            return ZipEntryInfo::Type::directory;
        case S_IFREG:
            return ZipEntryInfo::Type::file;
        default:
            break; // no type recorded: decide as for other systems
        }
    }
    // MS-DOS attributes: 0x10 marks a directory; a name ending in "/" is one by convention.
    if ((attributes & 0x10u) != 0 || (!path.empty() && path.back() == '/'))
        return ZipEntryInfo::Type::directory;
    return ZipEntryInfo::Type::file;
}

// Lets extract() close the entry on every way out, including its throws.
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

std::string ZipArchiveError::caseText() const
{
    switch (case_) {
    case Case::notAnArchive:
        return caseWithPayload("notAnArchive", "\"" + message_ + "\"");
    case Case::corruptEntry:
        return caseWithPayload("corruptEntry", "\"" + message_ + "\"");
    case Case::writeFailed:
        return caseWithPayload("writeFailed", "\"" + message_ + "\"");
    }
    return "unknown";
}

// MARK: - Reader

namespace {

// Goes from the last byte down so that the first one ends up lowest: 50 4B 05 06 gives 0x06054b50.
// Nothing is range-checked here; callers must make sure that `at + bytes` lies inside the data.
std::uint64_t littleEndian(ByteView data, std::size_t at, int bytes)
{
    std::uint64_t value = 0;
    for (int k = bytes - 1; k >= 0; --k)
        value = (value << 8) | data[at + static_cast<std::size_t>(k)];
    return value;
}

// For each central directory entry in order, whether its stored name holds a control
// byte. Empty when the directory cannot be walked here (the ZIP library has accepted the
// archive by then, so that only leaves the check out).
std::vector<bool> storedNamesWithControl(ByteView data)
{
    constexpr std::size_t endRecordSize = 22;
    if (data.size() < endRecordSize)
        return {};
    // The end-of-directory record lies within the last 64 KiB plus its own size.
    std::size_t end = data.size() - endRecordSize;
    // Clamped to 0 for short input, because the unsigned subtraction would wrap. With 70,000 bytes
    // the search runs from 69,978 down to 4,443.
    const std::size_t lowest = data.size() > endRecordSize + 65535 ? data.size() - endRecordSize - 65535 : 0;
    for (;; --end) {
        if (littleEndian(data, end, 4) == 0x06054b50)
            break;
        // Tested after the signature, so the lowest position is examined too and `end` is never
        // decremented below 0.
        if (end == lowest)
            return {};
    }
    std::uint64_t count = littleEndian(data, end + 10, 2);
    std::uint64_t offset = littleEndian(data, end + 16, 4);
    // These all-ones values mean that the real number did not fit the classic record and is kept
    // in the ZIP64 one.
    if (count == 0xFFFF || offset == 0xFFFFFFFF) {
        // ZIP64: the locator just before the record points at the ZIP64 end record.
        if (end < 20 || littleEndian(data, end - 20, 4) != 0x07064b50)
            return {};
        const std::uint64_t record = littleEndian(data, end - 20 + 8, 8);
        // The position comes from the file. Comparing it with the size first keeps the subtraction
        // from wrapping, and 56 bytes cover both fields read below.
        if (record > data.size() || data.size() - record < 56 || littleEndian(data, std::size_t(record), 4) != 0x06064b50)
            return {};
        count = littleEndian(data, std::size_t(record) + 32, 8);
        offset = littleEndian(data, std::size_t(record) + 48, 8);
    }
    std::vector<bool> result;
    std::uint64_t at = offset;
    // The count is also taken from the file, but each round needs another 46 bytes of data, so an
    // inflated count ends in the empty result instead of a long loop.
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at > data.size() || data.size() - at < 46 || littleEndian(data, std::size_t(at), 4) != 0x02014b50)
            return {};
        const auto p = std::size_t(at);
        const std::uint64_t nameLength = littleEndian(data, p + 28, 2);
        const std::uint64_t extraLength = littleEndian(data, p + 30, 2);
        const std::uint64_t commentLength = littleEndian(data, p + 32, 2);
        // Only the name is checked against the end of the data. Oversized extra or comment lengths
        // push `at` too far, which the test at the top of the next round catches.
        if (data.size() - at - 46 < nameLength)
            return {};
        bool control = false;
        for (std::size_t k = 0; k < nameLength; ++k) {
            const std::uint8_t byte = data[p + 46 + k];
            if (byte < 0x20 || byte == 0x7F)
                control = true;
        }
        result.push_back(control);
        // A record is 46 fixed bytes followed by name, extra field and comment. A 5-byte name with
        // a 9-byte extra field and no comment moves on by 60.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return result;
}

} // namespace

// Opens the archive and fills entries_ and firstByPath_. A throwing constructor does not run the
// destructor, so each failure branch here releases the handle itself before throwing.
ZipReader::ZipReader(ByteView data) : data_(data)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source is fine for libzip; a null pointer with size 0 is allowed.
    zip_source_t* source = zip_source_buffer_create(data.empty() ? nullptr : data.data(), data.size(), 0, &error);
    if (source == nullptr) {
        std::string text = errorText(&error);
        zip_error_fini(&error);
        throw ZipArchiveError(ZipArchiveError::Case::notAnArchive, text);
    }
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive_ == nullptr) {
        // libzip takes over the source only when opening succeeds; after a failure it still has to
        // be freed here.
        zip_source_free(source);
        std::string text = errorText(&error);
        zip_error_fini(&error);
        throw ZipArchiveError(ZipArchiveError::Case::notAnArchive, text);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0) {
        zip_discard(archive_);
        archive_ = nullptr;
        throw ZipArchiveError(ZipArchiveError::Case::notAnArchive, "Invalid entry count");
    }
    entries_.reserve(static_cast<std::size_t>(count));
    std::vector<bool> storedControl = storedNamesWithControl(data);
    // The flags are matched to entries by position, so a differing count makes them meaningless.
    // They are dropped, and every entry then reports no control byte.
    if (storedControl.size() != static_cast<std::size_t>(count))
        storedControl.clear();
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Name and size must both be known: the path is the lookup key, and extract() holds the
        // data to the declared size.
        if (zip_stat_index(archive_, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0) {
            std::string text = archiveErrorText(archive_);
            zip_discard(archive_);
            archive_ = nullptr;
            throw ZipArchiveError(ZipArchiveError::Case::notAnArchive, text);
        }
        ZipEntryInfo info;
        info.path = stat.name;
        info.type = entryType(archive_, index, info.path);
        info.declaredSize = stat.size;
        info.storedNameHasControl = !storedControl.empty() && storedControl[static_cast<std::size_t>(i)];
        // emplace leaves an existing key alone, so for duplicate paths find() returns the earliest
        // entry. The size before push_back is the index this entry is about to get.
        firstByPath_.emplace(info.path, entries_.size());
        entries_.push_back(std::move(info));
    }
}

ZipReader::~ZipReader()
{
    if (archive_ != nullptr)
        zip_discard(archive_);
}

// The match is exact, with no folding of case or separators. The result is an index for entries()
// and extract().
std::optional<std::size_t> ZipReader::find(std::string_view path) const
{
    auto found = firstByPath_.find(std::string(path));
    if (found == firstByPath_.end())
        return std::nullopt;
    return found->second;
}

// Either returns exactly the declared number of bytes or throws; partial data never reaches the
// caller.
Bytes ZipReader::extract(std::size_t index) const
{
    if (index >= entries_.size())
        throw ZipArchiveError(ZipArchiveError::Case::corruptEntry, "No such entry");
    const std::uint64_t declared = entries_[index].declaredSize;

    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive_, index, 0));
    if (!file)
        throw ZipArchiveError(ZipArchiveError::Case::corruptEntry, archiveErrorText(archive_));

    Bytes out;
    // The declared size has been checked against the package limits by the caller where it
    // matters; growth still follows the bytes actually produced.
    constexpr std::uint64_t reserveCeiling = 64u * 1024u * 1024u;
    // The declared size is only a claim, so at most 64 MiB is reserved on its word. Larger entries
    // grow as data arrives.
    out.reserve(static_cast<std::size_t>(declared < reserveCeiling ? declared : reserveCeiling));
    std::array<std::uint8_t, zipTransferChunk> chunk;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
        if (got < 0)
            throw ZipArchiveError(ZipArchiveError::Case::corruptEntry, errorText(zip_file_get_error(file.get())));
        // Reading goes on until libzip reports the end, even once all declared bytes are in. That
        // last read is what reveals surplus data.
        if (got == 0)
            break;
        const auto count = static_cast<std::uint64_t>(got);
        // out.size() never exceeds `declared` because of this very test, so the subtraction cannot
        // wrap. With 100 declared and 90 read, a chunk of 11 is refused before it is appended.
        if (count > declared - out.size())
            throw ZipArchiveError(ZipArchiveError::Case::corruptEntry, "Entry data longer than its declared size");
        out.insert(out.end(), chunk.data(), chunk.data() + count);
    }
    if (out.size() != declared)
        throw ZipArchiveError(ZipArchiveError::Case::corruptEntry, "Entry data shorter than its declared size");
    return out;
}

// MARK: - Writer

ZipWriter::Deflated deflateInSlices(ByteView data, int level, std::size_t sliceBytes, unsigned threads)
{
    constexpr std::size_t window = 32768;
    // With slices of at least 32 KiB, every slice after the first has a full window of data before
    // it to be primed with.
    sliceBytes = std::max(sliceBytes, window);
    // Rounds up: 10,000,000 bytes in slices of 4,194,304 make 3, the last holding 1,611,392. Empty
    // data still gets one slice, because a deflate stream needs a final block.
    const std::size_t count = data.empty() ? 1 : (data.size() + sliceBytes - 1) / sliceBytes;
    std::vector<Bytes> slices(count);
    std::vector<uLong> crcs(count, 0);
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    std::mutex failureMutex;
    std::exception_ptr failure;

    // Each slice but the last ends with a sync flush (byte-aligned, not final), so the
    // slices joined in order are one stream.
    auto compressSlice = [&](std::size_t index) {
        const std::size_t begin = index * sliceBytes;
        const std::size_t length = std::min(sliceBytes, data.size() - begin);
        const bool last = index + 1 == count;
        z_stream stream{};
        // Negative window bits select raw deflate without a zlib header or trailer, which is the
        // form ZIP entries store.
        if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw ZipArchiveError(ZipArchiveError::Case::writeFailed, "Cannot start compression");
        std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, deflateEnd);
        if (begin > 0) {
            const std::size_t primed = std::min(window, begin);
            // The dictionary itself is not written out. Matches may point back into it because the
            // inflater has already produced those bytes from the slices before.
            if (deflateSetDictionary(&stream, data.data() + begin - primed, static_cast<uInt>(primed)) != Z_OK)
                throw ZipArchiveError(ZipArchiveError::Case::writeFailed, "Cannot start compression");
        }
        Bytes& out = slices[index];
        // Text compresses well: start small and grow, rather than clearing the worst case.
        out.resize(std::min<std::size_t>(deflateBound(&stream, static_cast<uLong>(length)) + 16, length / 8 + 4096));
        stream.next_in = const_cast<Bytef*>(data.data() + begin);
        stream.avail_in = static_cast<uInt>(length);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            const int result = deflate(&stream, flush);
            // Z_BUF_ERROR with output space left means that no progress is possible. With a full
            // buffer it only asks for more room, which is provided below.
            if (result == Z_STREAM_ERROR || (result == Z_BUF_ERROR && stream.avail_out > 0))
                throw ZipArchiveError(ZipArchiveError::Case::writeFailed, "Compression failed");
            // A full buffer may hide pending output, so a middle slice is done only when its input
            // is used up and space remains. The last slice must reach Z_STREAM_END, or the stream
            // would lack its end.
            if (last ? result == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out > 0)
                break;
            if (stream.avail_out == 0) {
                const std::size_t used = out.size();
                out.resize(used * 2);
                // Growing may move the buffer, so the write position is worked out again.
                // avail_out was 0, hence all of the old size is in use.
                stream.next_out = out.data() + used;
                stream.avail_out = static_cast<uInt>(out.size() - used);
            }
        }
        out.resize(out.size() - stream.avail_out);
        // Taken over the uncompressed bytes of this slice alone; the values are merged after the
        // threads have finished.
        crcs[index] = crc32_z(0, data.data() + begin, length);
    };
    auto work = [&] {
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            // After a failure no thread starts another slice, though slices already under way run
            // to their end.
            if (index >= count || failed.load())
                return;
            try {
                compressSlice(index);
            } catch (...) {
                // An exception escaping a thread would terminate the program. The first one is
                // kept here and thrown again by the calling thread.
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
        }
    };
    // The calling thread works as well, so it is left out of the helpers: 3 slices with 8 threads
    // allowed start 2 helpers.
    const unsigned helpers = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), count)) - 1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    try {
        for (unsigned i = 0; i < helpers; ++i)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the rest of the slices are done here.
    }
    work();
    // The helpers use locals of this function by reference, so all must be joined before it
    // returns or throws.
    for (auto& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);

    ZipWriter::Deflated result;
    std::size_t total = 0;
    for (const auto& slice : slices)
        total += slice.size();
    result.data.reserve(total);
    uLong crc = crc32_z(0, nullptr, 0);
    for (std::size_t i = 0; i < count; ++i) {
        result.data.insert(result.data.end(), slices[i].begin(), slices[i].end());
        const std::size_t length = std::min(sliceBytes, data.size() - i * sliceBytes);
        // Combining needs the uncompressed length of the slice being appended, not its compressed
        // size.
        crc = crc32_combine(crc, crcs[i], static_cast<z_off_t>(length));
    }
    result.size = data.size();
    result.crc = static_cast<std::uint32_t>(crc);
    return result;
}

// An entry compressed already, read by the archive as it is (its method, sizes and CRC-32
// come from the statistics, so the archive neither compresses nor checks it again).
struct ZipWriter::RawSource {
    Deflated deflated;
    std::uint64_t offset = 0;
    zip_error_t error;

    explicit RawSource(Deflated bytes) : deflated(std::move(bytes)) { zip_error_init(&error); }
    ~RawSource() { zip_error_fini(&error); }
    RawSource(const RawSource&) = delete;
    RawSource& operator=(const RawSource&) = delete;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto& source = *static_cast<RawSource*>(state);
        const Bytes& bytes = source.deflated.data;
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // Rewinds, so the source can be opened and read more than once.
            source.offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Hands out at most what is left; at the end the count is 0, which libzip takes as end
            // of data.
            const std::uint64_t count = std::min<std::uint64_t>(length, bytes.size() - source.offset);
            if (count > 0)
                std::memcpy(data, bytes.data() + source.offset, static_cast<std::size_t>(count));
            source.offset += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0; // the writer owns the bytes
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            if (length < sizeof(zip_stat_t)) {
                zip_error_set(&source.error, ZIP_ER_INVAL, 0);
                return -1;
            }
            zip_stat_init(stat);
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            stat->size = source.deflated.size;
            stat->comp_size = bytes.size();
            // Declaring the data as deflated, with both sizes and the CRC-32, is what lets libzip
            // copy it through unchanged.
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->crc = source.deflated.crc;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source.error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// Sets up an empty growable buffer as the target and opens an archive on it. One reference to the
// buffer goes to the archive and one stays with the writer.
ZipWriter::ZipWriter()
{
    zip_error_t error;
    zip_error_init(&error);
    target_ = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (target_ == nullptr) {
        std::string text = errorText(&error);
        zip_error_fini(&error);
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, text);
    }
    // The archive hands the source back on close; keep it to read the result from.
    zip_source_keep(target_);
    archive_ = zip_open_from_source(target_, ZIP_TRUNCATE, &error);
    if (archive_ == nullptr) {
        std::string text = errorText(&error);
        zip_error_fini(&error);
        // The failed open took no ownership, so both references are given up here.
        zip_source_free(target_); // the reference taken by keep
        zip_source_free(target_);
        target_ = nullptr;
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, text);
    }
    zip_error_fini(&error);
}

// Without a successful finish() the archive is still open and is discarded unwritten. raw_ is
// destroyed after this body, so its objects are still there when libzip frees the sources that
// point to them.
ZipWriter::~ZipWriter()
{
    if (archive_ != nullptr)
        zip_discard(archive_);
    if (target_ != nullptr)
        zip_source_free(target_);
}

void ZipWriter::add(const std::string& path, ByteView data, bool deflate, std::time_t modified)
{
    if (archive_ == nullptr)
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, "Archive already finished");
    // Large data is compressed right here, before the call returns. Smaller or stored data is only
    // referenced and gets read in finish().
    if (deflate && data.size() >= sliceBytes) {
        addDeflated(path, deflateInSlices(data, deflateLevel, sliceBytes, compressionThreads()), modified);
        return;
    }
    addSource(path, zip_source_buffer(archive_, data.empty() ? nullptr : data.data(), data.size(), 0), deflate,
              modified);
}

void ZipWriter::addDeflated(const std::string& path, Deflated deflated, std::time_t modified)
{
    if (archive_ == nullptr)
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, "Archive already finished");
    raw_.push_back(std::make_unique<RawSource>(std::move(deflated)));
    addSource(path, zip_source_function(archive_, &RawSource::callback, raw_.back().get()), std::nullopt, modified);
}

unsigned ZipWriter::compressionThreads()
{
    // hardware_concurrency() may return 0 when the number is unknown, which the lower bound turns
    // into 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void ZipWriter::addSource(const std::string& path, zip_source* source, std::optional<bool> deflate,
                          std::time_t modified)
{
    // Callers pass on the result of creating the source unchecked; null means that this failed,
    // and the archive holds the reason.
    if (source == nullptr)
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, archiveErrorText(archive_));
    // No overwrite flag is given, so a path that was added before is an error. On success the
    // archive owns the source; on failure it must be freed here.
    const zip_int64_t index = zip_file_add(archive_, path.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, archiveErrorText(archive_));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    // A compressed source keeps the default method, which takes its data as it is.
    if ((deflate && zip_set_file_compression(archive_, entry, *deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                             *deflate ? deflateLevel : 0) != 0) ||
        zip_file_set_mtime(archive_, entry, modified, 0) != 0 ||
        zip_file_set_external_attributes(archive_, entry, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFREG | 0644) << 16) != 0)
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, archiveErrorText(archive_));
}

Bytes ZipWriter::finish()
{
    if (archive_ == nullptr)
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, "Archive already finished");
    // This is where libzip reads the sources, compresses and writes. A failed close leaves the
    // archive open, so it has to be discarded.
    if (zip_close(archive_) != 0) {
        std::string text = archiveErrorText(archive_);
        zip_discard(archive_);
        archive_ = nullptr;
        throw ZipArchiveError(ZipArchiveError::Case::writeFailed, text);
    }
    // The successful close freed the handle. Null marks the writer as finished for add() and
    // addDeflated(), and keeps the destructor from discarding it.
    archive_ = nullptr;

    auto fail = [this]() -> ZipArchiveError {
        return ZipArchiveError(ZipArchiveError::Case::writeFailed, errorText(zip_source_error(target_)));
    };
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(target_, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        throw fail();
    if (zip_source_open(target_) != 0)
        throw fail();
    Bytes out(static_cast<std::size_t>(stat.size));
    std::size_t filled = 0;
    while (filled < out.size()) {
        const zip_int64_t got = zip_source_read(target_, out.data() + filled, out.size() - filled);
        // A read of 0 before the reported size is reached counts as a failure too, so a truncated
        // archive is never returned.
        if (got <= 0) {
            zip_source_close(target_);
            throw fail();
        }
        filled += static_cast<std::size_t>(got);
    }
    zip_source_close(target_);
    return out;
}

} // namespace qm
