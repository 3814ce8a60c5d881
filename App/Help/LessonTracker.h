#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "App/Editor/EditorEnvironment.h"
#include "Engine/Model/Design.h"

namespace qm {

// The lesson sample files the program ships, recognised by the SHA-256 digest of their bytes,
// and the only usage events lessons may send.
struct LessonCatalog {
    LessonCatalog() = delete;

    // The goal that completes a lesson.
    struct LetteringChanged {
        std::string from; // some lettering no longer says the sample text
        bool operator==(const LetteringChanged&) const = default;
    };
    struct Organize { // the lesson file was rated or tagged in the library
        bool operator==(const Organize&) const = default;
    };
    struct ImportedFillAndRun { // the design holds a fill and a run
        bool operator==(const ImportedFillAndRun&) const = default;
    };
    struct SmallTextCleared { // the design holds lettering and no small-text finding
        bool operator==(const SmallTextCleared&) const = default;
    };
    using Completion = std::variant<LetteringChanged, Organize, ImportedFillAndRun, SmallTextCleared>;

    struct Lesson {
        std::string id;
        std::string revision;
        Completion completion;
        bool operator==(const Lesson&) const = default;
    };

    // Digest (64 lower-case hexadecimal digits) → lesson; seven entries.
    static const std::map<std::string, Lesson>& lessons();
    // The twelve event names "lesson:<id>:<revision>:started|completed|exported".
    static const std::set<std::string>& eventNames();
    // The lesson of a digest, in either letter case.
    static std::optional<Lesson> lesson(const std::string& digest);
    // The lesson with this id.
    static std::optional<Lesson> lessonWithID(const std::string& id);
    static std::string eventName(const Lesson& lesson, const std::string& ending);
    // The lesson files read at most this many bytes.
    static constexpr std::uint64_t maximumFileBytes = 4'194'304;
};

// Follows the lessons of open designs and reports their progress as anonymous usage events,
// only while reporting is allowed. Nothing is shown and nothing is written to the design;
// any failure simply means that no lesson is followed. Main thread only.
class LessonTracker {
public:
    struct Usage {
        // Reporting is on and not silenced.
        std::function<bool()> allowed;
        std::function<void(const std::string&)> record;
    };

    explicit LessonTracker(Usage usage) : usage_(std::move(usage)) {}

    // The session for a file just opened (or imported as vector artwork): a lesson sample
    // read whole (regular files of at most 4 MiB), recognised by its digest; "started" is sent.
    std::optional<LessonSession> begin(const std::filesystem::path& file);
    // After a save (exported false) or a written machine file (true): "completed" once the
    // goal holds, "exported" once per session.
    void noteSaved(std::optional<LessonSession>& session, const Design& design, bool exported);
    // After rating (1 or more) or tagging designs: an organize lesson's "completed", once per run.
    void noteOrganized(const std::vector<std::string>& contentHashes);

    static bool isComplete(const LessonCatalog::Completion& completion, const Design& design);

private:
    bool allowed() const { return usage_.allowed && usage_.allowed(); }
    void send(const std::string& event);

    Usage usage_;
    std::set<std::string> reportedOrganizeEvents_;
};

} // namespace qm
