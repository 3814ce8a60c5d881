#pragma once

// A small, allow-listed summary of a problem that the user reviews as exact JSON before
// exporting or sending it: versions, architecture, an exception category, the crashed
// thread's frames inside the application's own image, and the user's description.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

struct DiagnosticReport {
    struct Frame {
        std::string imageUUID;
        std::uint64_t offset = 0;
        bool operator==(const Frame&) const = default;
    };

    class ReportError : public Error {
    public:
        enum class Case { invalidCrash, tooLarge, invalidReport };
        explicit ReportError(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        bool operator==(const ReportError& other) const { return case_ == other.case_; }
        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Case case_;
    };

    static constexpr std::size_t maximumBytes = 24576;
    static constexpr std::size_t maximumCrashBytes = 8388608;

    std::int64_t schema = 1;
    Uuid id;
    std::string kind;
    std::string appVersion;
    std::string build;
    std::string osVersion;
    std::string architecture;
    std::string exception;
    std::vector<Frame> frames;
    std::string notes;

    bool operator==(const DiagnosticReport&) const = default;

    static DiagnosticReport manual(const std::string& appVersion, const std::string& build,
                                   const std::string& osVersion, const std::string& architecture);
    // Fails with tooLarge, invalidCrash or CancellationError.
    static DiagnosticReport importingCrash(ByteView data);

    // Validates every field again, then the pretty-printed JSON with sorted keys; fails with
    // invalidReport.
    Bytes encoded() const;
    // A copy with the description; a changed description gets a fresh id.
    DiagnosticReport replacingNotes(const std::string& notes) const;

    // Reads the wire form back, without the checks of encoded().
    static DiagnosticReport fromJson(const Json& json);

    static std::string normalizedVersion(const std::string& text);
    static std::string normalizedArchitecture(const std::string& text);
    static const std::vector<std::string>& exceptionNames();
};

} // namespace qm
