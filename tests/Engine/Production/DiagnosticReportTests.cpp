/*
 * Feeds small synthetic crash files to the report importer and checks what survives, what is
 * refused and what is replaced by "unknown". crashBody() builds a complete, acceptable body; a
 * test changes one part, dumps it to text and imports the bytes, so a different result comes from
 * that change. importFailure() turns a refusal into a value that can be compared. Later tests
 * start from DiagnosticReport::manual() instead and alter the report's fields directly, because
 * encoding has to hold the same limits without relying on import. The last one runs an import
 * under a stop that was already requested.
 */
#include <gtest/gtest.h>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Production/Diagnostics/DiagnosticReport.h"

namespace qm {
namespace {

using Case = DiagnosticReport::ReportError::Case;
const char* kImageUUID = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";

// Places the given frames in the second thread, the one marked triggered. The first thread holds a
// valid frame with offset 1, so reading the wrong thread shows up in the results. Both default
// images share one UUID, which means a frame can only be told apart by its image index.
Json crashBody(Json frames, Json images = Json::array({{{"name", "Quillmarsh"}, {"uuid", kImageUUID}},
                                                       {{"name", "libsystem"}, {"uuid", kImageUUID}}}))
{
    return Json{{"bundleInfo",
                 {{"CFBundleIdentifier", "net.valdrin.quillmarsh"},
                  {"CFBundleShortVersionString", "1.4.2"},
                  {"CFBundleVersion", "212"}}},
                {"usedImages", images},
                {"threads", Json::array({{{"frames", Json::array({{{"imageIndex", 0}, {"imageOffset", 1}}})}},
                                         {{"triggered", true}, {"frames", frames}}})},
                {"osVersion", {{"train", "macOS 14.4.1"}}},
                {"exception", {{"type", "EXC_BAD_ACCESS"}}},
                {"cpuType", "ARM-64"},
                {"procPath", "/Users/someone/Applications/Quillmarsh.app"}};
}

Bytes bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Gives nullopt when the import succeeds. Only ReportError is caught, so another exception type
// escapes and fails the calling test.
std::optional<Case> importFailure(const Bytes& data)
{
    try {
        DiagnosticReport::importingCrash(data);
    } catch (const DiagnosticReport::ReportError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// Takes Json rather than integers so that FrameRules can pass booleans, fractions and negative
// numbers.
Json frame(Json index, Json offset)
{
    return Json{{"imageIndex", index}, {"imageOffset", offset}};
}

TEST(DiagnosticReport, ImportsTheAllowListOnly)
{
    Json frames = Json::array({frame(0, 4096), frame(1, 10), frame(0, 0)});
    // A one-line JSON header precedes the body here, so the file as a whole is not a single JSON
    // value.
    std::string file = "{\"app_name\":\"Quillmarsh\",\"bug_type\":\"309\"}\n" + crashBody(frames).dump();
    auto report = DiagnosticReport::importingCrash(bytes(file));
    EXPECT_EQ(report.kind, "crash");
    EXPECT_EQ(report.appVersion, "1.4.2");
    EXPECT_EQ(report.build, "212");
    EXPECT_EQ(report.osVersion, "14.4.1");
    EXPECT_EQ(report.architecture, "arm64");
    EXPECT_EQ(report.exception, "EXC_BAD_ACCESS");
    // Of the three frames, the one in image 1 is dropped and the two in image 0 stay in their
    // order, offsets 4096 and 0.
    ASSERT_EQ(report.frames.size(), 2u);
    EXPECT_EQ(report.frames[0], (DiagnosticReport::Frame{"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", 4096}));
    Bytes encodedBytes = report.encoded();
    std::string encoded(encodedBytes.begin(), encodedBytes.end());
    // The body's procPath contains "Users"; finding it here would mean that a field outside the
    // allow list had leaked through.
    EXPECT_EQ(encoded.find("Users"), std::string::npos);
    // Counts top-level keys, so a field added to the encoded report must be accounted for here
    // too.
    EXPECT_EQ(Json::parse(encoded).size(), 10u);
    EXPECT_EQ(DiagnosticReport::fromJson(Json::parse(encoded)), report);

    // The body alone imports too.
    EXPECT_EQ(DiagnosticReport::importingCrash(bytes(crashBody(frames).dump())).frames.size(), 2u);
}

TEST(DiagnosticReport, RefusedCrashFiles)
{
    EXPECT_EQ(importFailure(bytes("not json at all")), Case::invalidCrash);
    Json other = crashBody(Json::array());
    // Differs from the accepted identifier only in its capital Q, which pins the comparison as
    // case-sensitive.
    other["bundleInfo"]["CFBundleIdentifier"] = "net.valdrin.Quillmarsh";
    EXPECT_EQ(importFailure(bytes(other.dump())), Case::invalidCrash);
    Json empty = crashBody(Json::array());
    empty["bundleInfo"] = Json::object();
    EXPECT_EQ(importFailure(bytes(empty.dump())), Case::invalidCrash);

    std::string body = crashBody(Json::array()).dump();
    // Trailing spaces are legal after a JSON value, so the padding changes the size and nothing
    // else. Exactly maximumCrashBytes passes, and the single byte added next gives tooLarge.
    Bytes exact = bytes(body + std::string(DiagnosticReport::maximumCrashBytes - body.size(), ' '));
    EXPECT_EQ(importFailure(exact), std::nullopt);
    exact.push_back(' ');
    EXPECT_EQ(importFailure(exact), Case::tooLarge);
}

TEST(DiagnosticReport, FrameRules)
{
    // Two of these nine survive: 4294967295.0, a whole number that just fits 32 bits, and 0.
    // Booleans, 1.5, -1 and 4294967296 are dropped as offsets, and -1 and 2 as indexes, since the
    // two images are numbered 0 and 1. A bad frame is skipped without refusing the file.
    Json frames = Json::array({frame(0, true), frame(0, false), frame(0, 1.5), frame(0, -1), frame(0, 4294967296.0),
                               frame(-1, 5), frame(2, 5), frame(0, 4294967295.0), frame(0, 0)});
    auto report = DiagnosticReport::importingCrash(bytes(crashBody(frames).dump()));
    ASSERT_EQ(report.frames.size(), 2u);
    EXPECT_EQ(report.frames[0].offset, 4294967295u);
    EXPECT_EQ(report.frames[1].offset, 0u);

    // Offsets equal positions, so finding 63 in the last slot proves that the first 64 of the 300
    // frames are kept.
    Json many = Json::array();
    for (int i = 0; i < 300; ++i)
        many.push_back(frame(0, i));
    auto first64 = DiagnosticReport::importingCrash(bytes(crashBody(many).dump()));
    ASSERT_EQ(first64.frames.size(), 64u);
    EXPECT_EQ(first64.frames[63].offset, 63u);

    // The only frame in image 0 comes after 256 others and must not be reached: the search through
    // the frames is bounded as well as the result.
    Json late = Json::array();
    for (int i = 0; i < 256; ++i)
        late.push_back(frame(1, i));
    late.push_back(frame(0, 7));
    EXPECT_TRUE(DiagnosticReport::importingCrash(bytes(crashBody(late).dump())).frames.empty());

    // Without a triggered thread there is no falling back to another one. In the next case the
    // first triggered thread has no frames, and the second one is not used in its place.
    Json noTrigger = crashBody(many);
    noTrigger["threads"] = Json::array({{{"frames", many}}});
    EXPECT_TRUE(DiagnosticReport::importingCrash(bytes(noTrigger.dump())).frames.empty());
    Json noFrames = crashBody(many);
    noFrames["threads"] = Json::array({{{"triggered", true}}, {{"triggered", true}, {"frames", many}}});
    EXPECT_TRUE(DiagnosticReport::importingCrash(bytes(noFrames.dump())).frames.empty());
}

TEST(DiagnosticReport, Normalization)
{
    struct Row {
        const char* in;
        const char* out;
    };
    // One to four dot-separated numbers pass unchanged. A fifth part, an empty part or any other
    // text makes the whole value "unknown"; nothing is cut out of it.
    for (auto [in, out] : {Row{"14.4.1", "14.4.1"}, Row{"1.2.3.4", "1.2.3.4"}, Row{"1.2.3.4.5", "unknown"},
                           Row{"1.4 (212)", "unknown"}, Row{"Mac OS X 10.15.7", "unknown"}, Row{"", "unknown"},
                           Row{"1..2", "unknown"}})
        EXPECT_EQ(DiagnosticReport::normalizedVersion(in), out) << in;
    EXPECT_EQ(DiagnosticReport::normalizedVersion(std::string(33, '1')), "unknown");
    EXPECT_EQ(DiagnosticReport::normalizedVersion(std::string(32, '1')), std::string(32, '1'));
    for (auto [in, out] : {Row{"ARM-64", "arm64"}, Row{"X86-64", "x86_64"}, Row{"arm64e", "unknown"},
                           Row{"", "unknown"}, Row{"ARM64", "arm64"}})
        EXPECT_EQ(DiagnosticReport::normalizedArchitecture(in), out) << in;
    Json body = crashBody(Json::array());
    // Unrecognised values do not refuse the file; they become "unknown", as does an exception
    // entry that is absent.
    body["exception"]["type"] = "EXC_WHATEVER";
    body["osVersion"]["train"] = "Mac OS X 10.15.7";
    auto report = DiagnosticReport::importingCrash(bytes(body.dump()));
    EXPECT_EQ(report.exception, "unknown");
    EXPECT_EQ(report.osVersion, "unknown");
    body.erase("exception");
    EXPECT_EQ(DiagnosticReport::importingCrash(bytes(body.dump())).exception, "unknown");
}

TEST(DiagnosticReport, EncodingChecksEverythingAgain)
{
    auto report = DiagnosticReport::manual("1.4", "212", "14.4", "ARM64");
    EXPECT_EQ(report.architecture, "arm64");
    EXPECT_EQ(report.exception, "none");
    // True only for invalidReport. A ReportError with another case counts as not failing, so it
    // cannot pass for the expected refusal.
    auto fails = [](const DiagnosticReport& r) {
        try {
            r.encoded();
        } catch (const DiagnosticReport::ReportError& error) {
            return error.errorCase() == Case::invalidReport;
        }
        return false;
    };
    EXPECT_FALSE(fails(report.replacingNotes(std::string(2000, 'a'))));
    EXPECT_TRUE(fails(report.replacingNotes(std::string(2001, 'a'))));
    // A character outside the Basic Multilingual Plane counts as two units.
    std::string emoji = "\U0001F9F5";
    // 1998 letters plus two units make 2000 and fit, while 1999 plus two make 2001. Counting UTF-8
    // bytes would refuse the first as well, since the emoji takes four.
    EXPECT_FALSE(fails(report.replacingNotes(std::string(1998, 'a') + emoji)));
    EXPECT_TRUE(fails(report.replacingNotes(std::string(1999, 'a') + emoji)));

    auto altered = report;
    altered.frames.assign(65, {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", 1});
    EXPECT_TRUE(fails(altered));
    altered.frames.assign(1, {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", 1});
    EXPECT_FALSE(fails(altered));
    altered.frames[0].offset = 4294967296ull;
    EXPECT_TRUE(fails(altered));
    // Starting again from the valid report keeps one fault at a time, so each failure belongs to
    // the field just changed.
    altered = report;
    altered.kind = "other";
    EXPECT_TRUE(fails(altered));
    altered = report;
    altered.schema = 2;
    EXPECT_TRUE(fails(altered));
    altered = report;
    // Encoding refuses a malformed version outright, where normalizedVersion() would have turned
    // it into "unknown".
    altered.appVersion = "/home/someone";
    EXPECT_TRUE(fails(altered));
}

TEST(DiagnosticReport, ReplacingNotesRenewsTheId)
{
    auto report = DiagnosticReport::manual("1.0", "1", "14.0", "x86_64");
    // Replacing empty notes with empty notes changes nothing, so the id stays; different text
    // gives the copy a new id and leaves the original report untouched.
    EXPECT_EQ(report.replacingNotes("").id, report.id);
    auto edited = report.replacingNotes("It stopped.");
    EXPECT_NE(edited.id, report.id);
    EXPECT_EQ(report.notes, "");
    EXPECT_EQ(edited.notes, "It stopped.");
}

TEST(DiagnosticReport, ImportObservesCancellation)
{
    std::stop_source source;
    source.request_stop();
    // Must stay alive during the import, which finds the stop through it and not through an
    // argument. The body is valid, so only the cancellation can make the call throw.
    CancellationScope scope(source.get_token());
    EXPECT_THROW(DiagnosticReport::importingCrash(bytes(crashBody(Json::array()).dump())), CancellationError);
}

} // namespace
} // namespace qm
