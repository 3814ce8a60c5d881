/*
 * Recognises lesson files by the digest of their bytes and turns progress on them into usage
 * events. begin() hashes a file and, on a match, hands out a session that noteSaved() takes on
 * later saves and exports; the flags in that session keep an event from being sent twice.
 * noteOrganized() needs no session: it works from content hashes and remembers in the tracker what
 * it has reported. These three do nothing unless reporting is allowed, and their events pass
 * through send(), which drops names the catalog does not know.
 */
#include "App/Help/LessonTracker.h"

#include <algorithm>
#include <cctype>

#include "Engine/Production/Checks/QualityLint.h"
#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

namespace {

std::string lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The sample text of the personalize-name lesson file.
constexpr const char* personalizeSampleName = "Mara";

} // namespace

const std::map<std::string, LessonCatalog::Lesson>& LessonCatalog::lessons()
{
    static const std::map<std::string, Lesson> table = [] {
        const Lesson libraryBasics{"library-basics", "v1", Organize{}};
        // Keyed by digest, so several files can stand for one lesson. A lesson file whose bytes
        // change needs its new digest here, or it is no longer recognised.
        return std::map<std::string, Lesson>{
            // Resources/Lessons/library-basics-*.qmdesign
            {LESSON_DIGEST_LIBRARY_1, libraryBasics},
            {LESSON_DIGEST_LIBRARY_2, libraryBasics},
            {LESSON_DIGEST_LIBRARY_3, libraryBasics},
            {LESSON_DIGEST_LIBRARY_4, libraryBasics},
            // Resources/Lessons/personalize-name.qmdesign
            {LESSON_DIGEST_PERSONALIZE, {"personalize-name", "v1", LetteringChanged{personalizeSampleName}}},
            // Resources/Lessons/svg-to-stitches.svg
            {LESSON_DIGEST_SVG, {"svg-to-stitches", "v2", ImportedFillAndRun{}}},
            // Resources/Lessons/export-checks.qmdesign
            {LESSON_DIGEST_EXPORT_CHECKS, {"export-checks", "v1", SmallTextCleared{}}},
        };
    }();
    return table;
}

std::string LessonCatalog::eventName(const Lesson& lesson, const std::string& ending)
{
    return "lesson:" + lesson.id + ":" + lesson.revision + ":" + ending;
}

const std::set<std::string>& LessonCatalog::eventNames()
{
    // The seven entries give 21 names, but four of them share one lesson; the set reduces these to
    // the 12 distinct names.
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        for (const auto& [digest, lesson] : lessons())
            for (const char* ending : {"started", "completed", "exported"})
                all.insert(eventName(lesson, ending));
        return all;
    }();
    return names;
}

std::optional<LessonCatalog::Lesson> LessonCatalog::lesson(const std::string& digest)
{
    // The keys are lower case, so the digest is lowered before the exact lookup.
    const auto found = lessons().find(lower(digest));
    if (found == lessons().end())
        return std::nullopt;
    return found->second;
}

std::optional<LessonCatalog::Lesson> LessonCatalog::lessonWithID(const std::string& id)
{
    // Several digests can carry the same id. Their lessons are equal copies, so the first one
    // found will do.
    for (const auto& [digest, lesson] : lessons())
        if (lesson.id == id)
            return lesson;
    return std::nullopt;
}

void LessonTracker::send(const std::string& event)
{
    // Only the catalog's event names ever leave.
    if (LessonCatalog::eventNames().count(event) && usage_.record)
        usage_.record(event);
}

std::optional<LessonSession> LessonTracker::begin(const std::filesystem::path& file)
{
    // Asked first, so that no file is read or hashed while reporting is off.
    if (!allowed())
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        // Opened first, then measured on the open file: a regular file of at most 4 MiB,
        // whatever the name leads to by the time it is read.
        bytes = readFileBounded(file, LessonCatalog::maximumFileBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto digest = sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const auto lesson = LessonCatalog::lesson(digest);
    if (!lesson)
        return std::nullopt;
    send(LessonCatalog::eventName(*lesson, "started"));
    return LessonSession{lesson->id, false, false};
}

void LessonTracker::noteSaved(std::optional<LessonSession>& session, const Design& design, bool exported)
{
    // Returning here leaves the session's flags unset, so an event missed while reporting was off
    // can still be sent by a later save.
    if (!session || !allowed())
        return;
    const auto lesson = LessonCatalog::lessonWithID(session->lesson);
    if (!lesson)
        return;
    // The two events are independent: one export can send both, "completed" first, and an export
    // counts even if the goal is not met.
    if (!session->completed && isComplete(lesson->completion, design)) {
        session->completed = true;
        send(LessonCatalog::eventName(*lesson, "completed"));
    }
    if (exported && !session->exported) {
        session->exported = true;
        send(LessonCatalog::eventName(*lesson, "exported"));
    }
}

void LessonTracker::noteOrganized(const std::vector<std::string>& contentHashes)
{
    if (!allowed() || contentHashes.empty())
        return;
    for (const auto& hash : contentHashes) {
        const auto lesson = LessonCatalog::lesson(hash);
        if (!lesson || !std::holds_alternative<LessonCatalog::Organize>(lesson->completion))
            continue;
        const auto event = LessonCatalog::eventName(*lesson, "completed");
        // insert() reports true only for a new name. Tagging all four library files together
        // therefore sends one event, since they share it.
        if (reportedOrganizeEvents_.insert(event).second)
            send(event);
    }
}

bool LessonTracker::isComplete(const LessonCatalog::Completion& completion, const Design& design)
{
    const auto& objects = design.objects;
    auto any = [&](DesignObjectKind kind) {
        return std::any_of(objects.begin(), objects.end(), [kind](const DesignObject& o) { return o.kind() == kind; });
    };
    // A design's content cannot show this goal; noteOrganized() reports it instead.
    if (std::holds_alternative<LessonCatalog::Organize>(completion))
        return false;
    if (std::holds_alternative<LessonCatalog::ImportedFillAndRun>(completion))
        return any(DesignObjectKind::fill) && any(DesignObjectKind::run);
    if (std::holds_alternative<LessonCatalog::SmallTextCleared>(completion)) {
        // Without this check a design with no lettering would pass, simply because it has no small
        // text to find.
        if (!any(DesignObjectKind::lettering))
            return false;
        const auto issues = QualityLint::inspect(design);
        return std::none_of(issues.begin(), issues.end(),
                            [](const QualityIssue& issue) { return issue.kind == QualityIssue::Kind::smallText; });
    }
    // The other three goals have returned by now, so std::get cannot throw. A new goal type needs
    // its own branch above this line.
    const auto& sample = std::get<LessonCatalog::LetteringChanged>(completion).from;
    for (const auto& object : objects) {
        const auto* lettering = object.as<LetteringObject>();
        if (!lettering)
            continue;
        // Only the object's text is trimmed (white space and line breaks at both ends).
        const auto& text = lettering->text;
        const auto first = text.find_first_not_of(" \t\r\n\v\f");
        if (first == std::string::npos)
            continue;
        const auto last = text.find_last_not_of(" \t\r\n\v\f");
        // " Mara\n" has first 1 and last 4, which leaves "Mara" and counts as unchanged; "mara"
        // counts as changed. Blank lettering was skipped above, so clearing the text does not
        // complete the lesson. One changed object is enough.
        if (text.substr(first, last - first + 1) != sample)
            return true;
    }
    return false;
}

} // namespace qm
