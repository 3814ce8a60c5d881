#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Date.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Model/Hoop.h"

namespace qm {

// The "meta.json" record of a design package: which program and format version wrote it,
// which reader version it needs, its dates, which design it holds and a summary of that
// design, plus the descriptions of the thumbnail and stitch-cache entries.
//
// Required fields are always written; optional ones only when present, and a missing or
// null key reads as absent. Unknown keys are ignored and not kept.
struct QMDesignMeta {
    // The program that last wrote the package.
    struct Generator {
        std::string app;
        std::string appVersion;
        std::string engineVersion;
        std::string build;

        bool operator==(const Generator&) const = default;
        Json toJson() const;
        static Generator fromJson(const Json& json);
    };

    // Statistics of the design; the stitch values are present only when stitches were
    // generated for the write.
    struct Summary {
        std::int64_t objectCount = 0;
        std::int64_t colorCount = 0;
        std::int64_t colorChangeCount = 0;
        std::optional<std::int64_t> stitchCount;
        std::optional<FBounds> boundsMM;
        std::optional<Hoop> hoop;
        std::optional<double> threadLengthMM;

        bool operator==(const Summary&) const = default;
        Json toJson() const;
        static Summary fromJson(const Json& json);
    };

    // The thumbnail entry; a size of 0 means not recorded.
    struct Thumbnail {
        std::string path;
        std::int64_t widthPx = 0;
        std::int64_t heightPx = 0;

        bool operator==(const Thumbnail&) const = default;
        Json toJson() const;
        static Thumbnail fromJson(const Json& json);
    };

    // The stitch-cache entry and the hash ("sha256:" + 64 lower-case hex digits) of the
    // design JSON it was made from.
    struct StitchCache {
        std::string path;
        std::string designHash;

        bool operator==(const StitchCache&) const = default;
        Json toJson() const;
        static StitchCache fromJson(const Json& json);
    };

    std::int64_t formatVersion = 1;
    Generator generator;
    std::string minReaderVersion;
    Date created;
    Date modified;
    Uuid designID;
    std::string name;
    Summary summary;
    std::optional<Thumbnail> thumbnail;
    std::optional<StitchCache> stitchCache;
    std::optional<std::vector<std::string>> tags;

    bool operator==(const QMDesignMeta&) const = default;
    Json toJson() const;
    static QMDesignMeta fromJson(const Json& json);

    // The coding of every JSON entry of a package ("meta.json", "design.json",
    // "history.json"): keys sorted, pretty printed, dates as RFC 3339 UTC text with three
    // fractional digits. A non-finite number fails with JsonEncodeError. A fresh encoder is
    // made for each use.
    struct Encoder {
        std::string encode(const Json& json) const;
        template <class T>
        std::string encode(const T& value) const
        {
            return encode(qm::toJson(value));
        }
    };
    static Encoder makeEncoder() { return Encoder{}; }

    // A package version text: exactly three dot-separated decimal numbers, each without a
    // leading zero (except "0" itself) and within the signed 64-bit range. Versions compare
    // number by number, so 0.2.10 is higher than 0.2.2.
    using Version = std::array<std::int64_t, 3>;
    static std::optional<Version> parseVersion(std::string_view text);
};

} // namespace qm
