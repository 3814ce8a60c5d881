/*
 * Builds, checks and serialises diagnostic reports. A report starts either from values given by
 * hand or from a crash file, from which only selected fields are taken; both ways reduce versions
 * and architecture to known forms, with "unknown" as the fallback. The user's description is added
 * afterwards through a copy. Because the fields are public and reading from JSON checks only their
 * types, encoded repeats the checks on values before it writes anything. The normalising functions
 * and the list of exception names serve both import and encoding, so a change to them alters what
 * each accepts.
 */
#include "Engine/Production/Diagnostics/DiagnosticReport.h"

#include <algorithm>
#include <cmath>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

using Case = DiagnosticReport::ReportError::Case;

// At most 64 frames are kept, out of at most 256 looked at, so a long stack from other images
// cannot prolong the scan.
constexpr std::size_t kMaxFrames = 64;
constexpr std::size_t kScannedFrames = 256;
constexpr std::size_t kMaxNotesUnits = 2000;
constexpr double kMaxOffset = 4294967295.0;

bool isVersion(const std::string& text)
{
    // One to four runs of ASCII digits joined by single dots.
    int runs = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        // An empty run covers empty text, a leading dot, a double dot and a trailing dot: "1."
        // fails on the pass after its dot. The length of a run is not limited here;
        // normalizedVersion does that.
        if (i == start)
            return false;
        ++runs;
        if (i == text.size())
            return runs <= 4;
        if (text[i] != '.')
            return false;
        ++i;
    }
}

// Counts from the lead bytes alone, so the text must already be valid UTF-8. A four-byte sequence
// needs a surrogate pair and counts as 2; shorter ones count as 1.
std::size_t utf16Units(const std::string& text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

// The pointer refers into the given object, so it is usable only while that object lives
// unchanged.
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A missing member and one of another type both read as empty text, which the normalising
// functions turn into "unknown".
std::string stringMember(const Json* object, const char* key)
{
    if (!object)
        return {};
    const Json* value = member(*object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// A list of objects throughout, else empty.
std::vector<const Json*> objectList(const Json* value)
{
    std::vector<const Json*> list;
    if (!value || !value->is_array())
        return list;
    for (const auto& entry : *value) {
        // One wrong entry empties the whole list. Skipping it would shift the later entries, and a
        // frame's imageIndex would then select the wrong image.
        if (!entry.is_object())
            return {};
        list.push_back(&entry);
    }
    return list;
}

std::optional<Json> parseObject(const std::uint8_t* begin, const std::uint8_t* end)
{
    // The last argument turns off parse exceptions, so bad input comes back as a discarded value.
    // Content left over after the first JSON value also counts as bad input.
    Json parsed = Json::parse(begin, end, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

} // namespace

// The limits are written out in these texts, so they must be changed together with
// maximumCrashBytes and kMaxNotesUnits.
std::optional<std::string> DiagnosticReport::ReportError::errorDescription() const
{
    switch (case_) {
    case Case::invalidCrash:
        return "Choose one of Quillmarsh's own crash reports, from its Crashes folder. Other programs' crash logs are "
               "not supported.";
    case Case::tooLarge:
        return "This crash report exceeds the 8 MB import limit.";
    case Case::invalidReport:
        return "Check the diagnostic report and keep your description within 2,000 characters.";
    }
    return std::nullopt;
}

std::string DiagnosticReport::ReportError::caseText() const
{
    // Indexed by the enumerator's value, so the order must match the declaration of Case.
    static const char* names[] = {"invalidCrash", "tooLarge", "invalidReport"};
    return names[static_cast<int>(case_)];
}

// "none" is what a manual report carries and "unknown" is the import's fallback; encoded rejects a
// name that is not in this list, so both must stay.
const std::vector<std::string>& DiagnosticReport::exceptionNames()
{
    static const std::vector<std::string> names = {
        "none",           "unknown",          "EXC_BAD_ACCESS", "EXC_BAD_INSTRUCTION", "EXC_ARITHMETIC",
        "EXC_EMULATION",  "EXC_SOFTWARE",     "EXC_BREAKPOINT", "EXC_SYSCALL",         "EXC_MACH_SYSCALL",
        "EXC_RPC_ALERT",  "EXC_CRASH",        "EXC_RESOURCE",   "EXC_GUARD",           "EXC_CORPSE_NOTIFY"};
    return names;
}

std::string DiagnosticReport::normalizedVersion(const std::string& text)
{
    // "14.2" is kept, while "14.2b1" becomes "unknown". Normalising "unknown" gives "unknown"
    // again, which lets encoded test a field by comparing it with its normalised form.
    if (graphemeCount(text) > 32 || !isVersion(text))
        return "unknown";
    return text;
}

std::string DiagnosticReport::normalizedArchitecture(const std::string& text)
{
    std::string lower = text;
    // Only ASCII letters are lowered, whatever the locale, so "ARM-64" ends as "arm64".
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (lower == "arm-64" || lower == "arm64")
        return "arm64";
    if (lower == "x86-64" || lower == "x86_64")
        return "x86_64";
    return "unknown";
}

DiagnosticReport DiagnosticReport::manual(const std::string& appVersion, const std::string& build,
                                          const std::string& osVersion, const std::string& architecture)
{
    DiagnosticReport report;
    report.id = Uuid::random();
    report.kind = "manual";
    report.appVersion = normalizedVersion(appVersion);
    report.build = normalizedVersion(build);
    report.osVersion = normalizedVersion(osVersion);
    report.architecture = normalizedArchitecture(architecture);
    report.exception = "none";
    return report;
}

DiagnosticReport DiagnosticReport::importingCrash(ByteView data)
{
    // The size is tested before parsing, so an oversized file costs no parsing work.
    if (data.size() > maximumCrashBytes)
        throw ReportError(Case::tooLarge);
    checkCancellation();
    const std::uint8_t* begin = data.data();
    const std::uint8_t* end = begin + data.size();
    auto body = parseObject(begin, end);
    if (!body) {
        // A crash file may hold a one-line JSON header followed by the body. Parsing the whole
        // then fails on the second value, and the second attempt starts after the first newline.
        const std::uint8_t* newline = std::find(begin, end, std::uint8_t('\n'));
        if (newline == end)
            throw ReportError(Case::invalidCrash);
        body = parseObject(newline + 1, end);
        if (!body)
            throw ReportError(Case::invalidCrash);
    }
    const Json* bundle = member(*body, "bundleInfo");
    if (!bundle || !bundle->is_object() || bundle->empty())
        throw ReportError(Case::invalidCrash);
    const Json* identifier = member(*bundle, "CFBundleIdentifier");
    if (!identifier || !identifier->is_string() || identifier->get<std::string>() != "net.valdrin.quillmarsh")
        throw ReportError(Case::invalidCrash);

    auto images = objectList(member(*body, "usedImages"));
    std::vector<const Json*> frameList;
    // Only the first thread marked as triggered supplies frames. Without one, the report is still
    // made, with no frames.
    for (const Json* thread : objectList(member(*body, "threads"))) {
        const Json* triggered = member(*thread, "triggered");
        if (triggered && triggered->is_boolean() && triggered->get<bool>()) {
            frameList = objectList(member(*thread, "frames"));
            break;
        }
    }

    DiagnosticReport report;
    std::size_t scanned = std::min(frameList.size(), kScannedFrames);
    for (std::size_t i = 0; i < scanned && report.frames.size() < kMaxFrames; ++i) {
        checkCancellation();
        const Json& entry = *frameList[i];
        const Json* index = member(entry, "imageIndex");
        if (!index || !index->is_number_integer())
            continue;
        // An unsigned index above INT64_MAX is capped before the cast; otherwise it could turn
        // negative. The capped value then fails the range test below.
        std::int64_t imageIndex = index->is_number_unsigned()
                                      ? static_cast<std::int64_t>(std::min<std::uint64_t>(index->get<std::uint64_t>(),
                                                                                          INT64_MAX))
                                      : index->get<std::int64_t>();
        if (imageIndex < 0 || imageIndex >= static_cast<std::int64_t>(images.size()))
            continue;
        const Json& image = *images[static_cast<std::size_t>(imageIndex)];
        if (stringMember(&image, "name") != "Quillmarsh")
            continue;
        const Json* uuidText = member(image, "uuid");
        if (!uuidText || !uuidText->is_string())
            continue;
        auto uuid = Uuid::parse(uuidText->get<std::string>());
        if (!uuid)
            continue;
        const Json* offset = member(entry, "imageOffset");
        if (!offset || !offset->is_number())
            continue;
        double value = offset->get<double>();
        // Written as a negated range so that NaN is refused as well. The rounding test drops
        // fractions: 4096.0 passes and 4096.5 does not. Doubles hold whole numbers of this size
        // exactly.
        if (!(value >= 0 && value <= kMaxOffset) || std::round(value) != value)
            continue;
        report.frames.push_back(Frame{uuid->string(), static_cast<std::uint64_t>(value)});
    }

    const Json* os = member(*body, "osVersion");
    std::string train = os && os->is_object() ? stringMember(os, "train") : std::string();
    // Removes the six characters of the prefix, so "macOS 14.2" becomes "14.2"; other text left in
    // the value makes the version "unknown".
    if (train.rfind("macOS ", 0) == 0)
        train = train.substr(6);
    const Json* exception = member(*body, "exception");
    std::string type = exception && exception->is_object() ? stringMember(exception, "type") : std::string();
    const auto& names = exceptionNames();
    // Text from the crash file is not passed on unless it equals a listed name.
    if (type.empty() || std::find(names.begin(), names.end(), type) == names.end())
        type = "unknown";

    report.id = Uuid::random();
    report.kind = "crash";
    report.appVersion = normalizedVersion(stringMember(bundle, "CFBundleShortVersionString"));
    report.build = normalizedVersion(stringMember(bundle, "CFBundleVersion"));
    report.osVersion = normalizedVersion(train);
    report.architecture = normalizedArchitecture(stringMember(&*body, "cpuType"));
    report.exception = type;
    return report;
}

Bytes DiagnosticReport::encoded() const
{
    auto invalid = [] { return ReportError(Case::invalidReport); };
    if (schema != 1 || (kind != "manual" && kind != "crash"))
        throw invalid();
    // A version is valid when normalising leaves it unchanged.
    for (const auto* version : {&appVersion, &build, &osVersion})
        if (normalizedVersion(*version) != *version)
            throw invalid();
    if (architecture != "arm64" && architecture != "x86_64" && architecture != "unknown")
        throw invalid();
    const auto& names = exceptionNames();
    if (std::find(names.begin(), names.end(), exception) == names.end())
        throw invalid();
    if (frames.size() > kMaxFrames)
        throw invalid();
    for (const auto& frame : frames)
        if (!Uuid::parse(frame.imageUUID) || frame.offset > 4294967295ull)
            throw invalid();
    // Validity comes first because utf16Units relies on it, and because dump throws its own
    // exception on malformed UTF-8.
    if (!isValidUTF8(notes) || utf16Units(notes) > kMaxNotesUnits)
        throw invalid();

    // nlohmann's json keeps object members sorted by key.
    Json frameArray = Json::array();
    for (const auto& frame : frames)
        frameArray.push_back(Json{{"imageUUID", frame.imageUUID}, {"offset", frame.offset}});
    Json object = {{"appVersion", appVersion}, {"architecture", architecture},
                   {"build", build},           {"exception", exception},
                   {"frames", frameArray},     {"id", id.string()},
                   {"kind", kind},             {"notes", notes},
                   {"osVersion", osVersion},   {"schema", schema}};
    std::string text = object.dump(2);
    // Measured on the finished text because escaping lengthens the notes: a control character such
    // as U+0001 takes six bytes.
    if (text.size() > maximumBytes)
        throw invalid();
    return Bytes(text.begin(), text.end());
}

DiagnosticReport DiagnosticReport::replacingNotes(const std::string& newNotes) const
{
    DiagnosticReport copy = *this;
    // Compared before the notes are overwritten, so saving the same description keeps the id.
    // Length is not checked until encoded.
    if (newNotes != notes)
        copy.id = Uuid::random();
    copy.notes = newNotes;
    return copy;
}

DiagnosticReport DiagnosticReport::fromJson(const Json& json)
{
    // Returns a reference into the input. Input that is not an object fails in the same way as a
    // missing key.
    auto required = [&](const char* key) -> const Json& {
        if (!json.is_object() || !json.contains(key))
            throw ReportError(Case::invalidReport);
        return json.at(key);
    };
    auto text = [&](const char* key) {
        const Json& value = required(key);
        if (!value.is_string())
            throw ReportError(Case::invalidReport);
        return value.get<std::string>();
    };
    DiagnosticReport report;
    const Json& schema = required("schema");
    if (!schema.is_number_integer())
        throw ReportError(Case::invalidReport);
    report.schema = schema.get<std::int64_t>();
    auto id = Uuid::parse(text("id"));
    if (!id)
        throw ReportError(Case::invalidReport);
    report.id = *id;
    report.kind = text("kind");
    report.appVersion = text("appVersion");
    report.build = text("build");
    report.osVersion = text("osVersion");
    report.architecture = text("architecture");
    report.exception = text("exception");
    report.notes = text("notes");
    const Json& frames = required("frames");
    if (!frames.is_array())
        throw ReportError(Case::invalidReport);
    for (const auto& frame : frames) {
        // The presence tests must precede the at() calls, which throw a different exception for a
        // missing key. The parser stores non-negative whole numbers as unsigned, so offsets of -1
        // and 1.5 are both refused.
        if (!frame.is_object() || !frame.contains("imageUUID") || !frame.contains("offset") ||
            !frame.at("imageUUID").is_string() || !frame.at("offset").is_number_unsigned())
            throw ReportError(Case::invalidReport);
        report.frames.push_back(Frame{frame.at("imageUUID").get<std::string>(), frame.at("offset").get<std::uint64_t>()});
    }
    return report;
}

} // namespace qm
