#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Formats/Bytes.h"

namespace qm {

// What can be shown of a Bernina ART, Wilcom EMB or Janome JAN file: the summary texts, the
// colour count the vendor recorded and the embedded pictures. Their stitch data is stored in
// a protected form and is never read; such files open as previews only.
struct WilcomPreview {
    // The preview-only file kinds, by file extension.
    enum class Kind { art, emb, jan };

    Kind kind = Kind::art;
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> comments;
    std::optional<std::int64_t> reportedColorCount;
    std::optional<Bytes> designIconBMP;
    std::optional<Bytes> trueViewJPEG;

    bool operator==(const WilcomPreview&) const = default;

    // The TrueView JPEG when present, else the design icon BMP, else nothing.
    const std::optional<Bytes>& bestImage() const { return trueViewJPEG ? trueViewJPEG : designIconBMP; }
    // Why the file opens only as a preview, and how to get a file that can be sewn.
    std::string guidance() const { return guidance(kind); }

    // Reads the preview of a compound file. Throws CompoundFile::Error when the bytes are not
    // a readable compound file, and CodecError::corrupt("no Wilcom preview streams") when
    // none of the summary, design information and pictures could be read. A name without a
    // recognised extension is read as `art`.
    static WilcomPreview read(ByteView data, std::string_view fileName);

    // The kind named by the lower-cased extension of a file name or path, or nothing.
    static std::optional<Kind> kindForFileName(std::string_view fileName);
    // Exact, case-sensitive match of "art", "emb" or "jan".
    static std::optional<Kind> kindFromRawValue(std::string_view rawValue);
    static std::string_view rawValue(Kind kind);
    static std::string_view formatName(Kind kind);
    static std::string guidance(Kind kind);
    // Every kind, in case order.
    static const std::vector<Kind>& allKinds();
    // "art", "emb", "jan".
    static const std::vector<std::string>& extensions();
    // The names of the four streams that are read.
    static const std::set<std::string>& streamsRead();

    // Largest picture a length prefix may announce: 8 MiB.
    static constexpr std::uint32_t maxPictureLength = 8388608;
    // Inflates one compressed picture stream (length prefix, zlib header, deflate data).
    // Nothing when the stream is malformed or does not inflate to exactly the announced
    // length; inflation stops once the announced length is exceeded.
    static std::optional<Bytes> inflatePicture(ByteView stream);
};

} // namespace qm
