/*
 * Pins down which embroidery fonts are accepted and how they travel to JSON and back. The table
 * test takes a fresh small font for each case, applies the case's change and compares the failure
 * text, which fixes both the limits and the message each breach gets. The other tests fill a font
 * to its budgets, round-trip it through encodeFont and readFont, refuse foreign component kinds
 * and look up glyphs. Since readFont also validates what it decodes, validation messages can come
 * out of reading too.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Engine/Foundation/Json.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;

// These messages are compared word for word, so rewording one in the validator means changing it
// here as well.
const std::string kMetadata = "Invalid font metadata, size or glyph budget.";
const std::string kGlyph = "Invalid glyph key, advance or component count.";
const std::string kVersion = "Font version 1 does not support hoop sewing sections or photo coverage fields.";
const std::string kGeometry =
    "Font glyphs require finite authored/vector geometry; stitch-derived glyphs are not accepted.";
const std::string kKerning = "Invalid or duplicate kerning pair.";

struct FontCase {
    const char* name;
    // Edits the font in place, before it is validated.
    std::function<void(EmbroideryFont&)> change;
    std::string expected; // empty: accepted
};

TEST(EmbroideryFontValidation, LimitsInOrder)
{
    // Many limits are tested from both sides: cap heights 0.1 and 1000 pass, 0.09 and 1000.01
    // fail. Kerning pairs are ordered, so A-B given twice is a duplicate while A-B together with
    // B-A is accepted.
    const std::vector<FontCase> cases = {
        {"valid", [](EmbroideryFont&) {}, ""},
        {"version 2", [](EmbroideryFont& f) { f.version = 2; }, kMetadata},
        {"blank licence", [](EmbroideryFont& f) { f.license = " \n\r\t "; }, kMetadata},
        {"empty licence", [](EmbroideryFont& f) { f.license = ""; }, kMetadata},
        {"id 200 bytes", [](EmbroideryFont& f) {
             // The accented letter takes two bytes in UTF-8, so 100 of them make exactly 200
             // bytes, the longest id accepted.
             f.id.clear();
             for (int i = 0; i < 100; ++i)
                 f.id += "é";
         }, ""},
        {"id 201 bytes", [](EmbroideryFont& f) { f.id = std::string(201, 'a'); }, kMetadata},
        {"empty name", [](EmbroideryFont& f) { f.name = ""; }, kMetadata},
        {"licence 20001 bytes", [](EmbroideryFont& f) { f.license = std::string(20001, 'a'); }, kMetadata},
        {"cap 0.1", [](EmbroideryFont& f) { f.capHeight = 0.1; }, ""},
        {"cap 1000", [](EmbroideryFont& f) { f.capHeight = 1000; }, ""},
        {"cap 0.09", [](EmbroideryFont& f) { f.capHeight = 0.09; }, kMetadata},
        {"cap 1000.01", [](EmbroideryFont& f) { f.capHeight = 1000.01; }, kMetadata},
        {"cap inf", [](EmbroideryFont& f) { f.capHeight = kInf; }, kMetadata},
        {"cap nan", [](EmbroideryFont& f) { f.capHeight = kNaN; }, kMetadata},
        {"no glyphs", [](EmbroideryFont& f) { f.glyphs.clear(); }, kMetadata},
        {"513 glyphs", [](EmbroideryFont& f) {
             // The small font's own glyphs count too, so the loop stops at exactly 513, one over
             // the budget.
             for (char32_t c = 0x4E00; f.glyphs.size() < 513; ++c) {
                 std::string key;
                 // Builds the three-byte UTF-8 form by hand: the top 4 bits, then 6, then 6. For
                 // 0x4E00 that gives the bytes E4 B8 80.
                 key += char(0xE0 | (c >> 12));
                 key += char(0x80 | ((c >> 6) & 0x3F));
                 key += char(0x80 | (c & 0x3F));
                 // The added glyphs stay empty, so the component budget is not what fails here.
                 f.glyphs[key] = {};
             }
         }, kMetadata},
        {"2049 components", [](EmbroideryFont& f) {
             // These glyphs add 31 × 64 + 62 = 2046 components, and the small font's own must
             // bring the rest to pass 2048. No added glyph exceeds the 64 allowed to one glyph, so
             // it is the total that is refused.
             for (int g = 0; g < 32; ++g) {
                 std::string key;
                 char32_t c = 0x4E00 + char32_t(g);
                 key += char(0xE0 | (c >> 12));
                 key += char(0x80 | ((c >> 6) & 0x3F));
                 key += char(0x80 | (c & 0x3F));
                 f.glyphs[key].components.assign(g == 31 ? 62 : 64,
                                                  runComponent({{{0, 0}, {1, 1}}, false}));
             }
         }, kMetadata},
        {"4097 kerning", [](EmbroideryFont& f) { f.kerning.assign(4097, {"A", "B", 1}); }, kMetadata},
        {"two-letter key", [](EmbroideryFont& f) { f.glyphs["AB"] = {}; }, kGlyph},
        {"combining accent key", [](EmbroideryFont& f) { f.glyphs["e\u0301"] = {}; }, ""},
        {"space key", [](EmbroideryFont& f) { f.glyphs[" "] = {}; }, ""},
        {"line feed key", [](EmbroideryFont& f) { f.glyphs["\n"] = {}; }, kGlyph},
        {"carriage return key", [](EmbroideryFont& f) { f.glyphs["\r"] = {}; }, kGlyph},
        {"tab key", [](EmbroideryFont& f) { f.glyphs["\t"] = {}; }, kGlyph},
        {"advance 0", [](EmbroideryFont& f) { f.glyphs["A"].advance = 0; }, ""},
        {"advance 2000", [](EmbroideryFont& f) { f.glyphs["A"].advance = 2000; }, ""},
        {"advance -0.001", [](EmbroideryFont& f) { f.glyphs["A"].advance = -0.001; }, kGlyph},
        {"65 components", [](EmbroideryFont& f) {
             // One more than a single glyph may hold. The font's total stays far below its budget,
             // hence the glyph message.
             f.glyphs["A"].components.assign(65, runComponent({{{0, 0}, {1, 1}}, false}));
         }, kGlyph},
        {"hidden component", [](EmbroideryFont& f) {
             // std::get throws if the variant holds another type, so this case and those like it
             // need the small font's \"A\" to begin with a run.
             std::get<RunObject>(f.glyphs["A"].components[0].value).base.visible = false;
         }, kGeometry},
        {"imported component", [](EmbroideryFont& f) {
             std::get<RunObject>(f.glyphs["A"].components[0].value).base.provenance = Provenance::imported;
         }, kGeometry},
        {"stitch-derived component", [](EmbroideryFont& f) {
             std::get<RunObject>(f.glyphs["A"].components[0].value).base.provenance =
                 Provenance::recoveredFromStitches;
         }, kGeometry},
        {"empty path", [](EmbroideryFont& f) { std::get<RunObject>(f.glyphs["A"].components[0].value).path = {}; },
         kGeometry},
        {"beyond 10000", [](EmbroideryFont& f) {
             std::get<RunObject>(f.glyphs["A"].components[0].value).path.points[0].x = 10000.5;
         }, kGeometry},
        {"sewing clip", [](EmbroideryFont& f) {
             // A clip is refused with the version message, not the geometry one.
             std::get<RunObject>(f.glyphs["A"].components[0].value).base.sewingClip =
                 SewingClip({{{{0, 0}, {5, 0}, {5, 5}}, true}}, {});
         }, kVersion},
        {"unknown kerning glyph", [](EmbroideryFont& f) { f.kerning = {{"A", "Z", 1}}; }, kKerning},
        {"kerning beyond 2 cap", [](EmbroideryFont& f) { f.kerning = {{"A", "B", 20.5}}; }, kKerning},
        {"duplicate kerning", [](EmbroideryFont& f) { f.kerning = {{"A", "B", 1}, {"A", "B", 2}}; }, kKerning},
        {"both directions", [](EmbroideryFont& f) { f.kerning = {{"A", "B", 1}, {"B", "A", -20}}; }, ""},
    };
    for (const auto& c : cases) {
        // A new font for each case, so that one change cannot leak into the next.
        EmbroideryFont font = tinyFont();
        c.change(font);
        EXPECT_EQ(failureText([&] { validateFont(font); }), c.expected) << c.name;
    }
}

TEST(EmbroideryFontValidation, Budgets512GlyphsAnd2048ComponentsAccepted)
{
    EmbroideryFont font = tinyFont();
    font.glyphs.clear();
    for (char32_t c = 0x4E00; font.glyphs.size() < 512; ++c) {
        std::string key;
        key += char(0xE0 | (c >> 12));
        key += char(0x80 | ((c >> 6) & 0x3F));
        key += char(0x80 | (c & 0x3F));
        // Since C++17 the glyph is inserted before the size is read, so the first 32 glyphs get 64
        // components each, 32 × 64 = 2048. The rest stay empty.
        font.glyphs[key].components.assign(font.glyphs.size() <= 32 ? 64 : 0, runComponent({{{0, 0}, {1, 1}}, false}));
    }
    std::size_t total = 0;
    for (auto& [key, glyph] : font.glyphs)
        total += glyph.components.size();
    ASSERT_GE(total, 2048u);
    // Trim to exactly 2,048.
    for (auto& [key, glyph] : font.glyphs)
        while (total > 2048 && !glyph.components.empty()) {
            glyph.components.pop_back();
            // The count must fall with each component removed, or the loop would strip more than
            // the excess.
            --total;
        }
    EXPECT_NO_THROW(validateFont(font));
    font.kerning.clear();
    // Pairs each of the first 64 keys with each of them, itself included: 64 × 64 = 4096 distinct
    // ordered pairs, all naming glyphs the font has. That is the most accepted, as 4097 is refused
    // above.
    auto it = font.glyphs.begin();
    for (int i = 0; i < 64; ++i, ++it) {
        auto jt = font.glyphs.begin();
        for (int j = 0; j < 64; ++j, ++jt)
            font.kerning.push_back({it->first, jt->first, 0.5});
    }
    EXPECT_EQ(font.kerning.size(), 4096u);
    EXPECT_NO_THROW(validateFont(font));
}

TEST(EmbroideryFontFile, ReadsWhatItWritesAndChecksSizeFirst)
{
    EmbroideryFont font = tinyFont();
    // (A glyph's choice to keep its widened columns between its lines is read back too.)
    font.glyphs["B"].widenedBetweenLines = true;
    const std::string text = encodeFont(font);
    EXPECT_EQ(readFont(text), font);

    // Padded with spaces to exactly 2,000,000 bytes: still parsed.
    std::string padded = text + std::string(kFontFileByteLimit - text.size(), ' ');
    EXPECT_EQ(readFont(padded), font);
    // One byte over the limit. The text is still valid JSON, so its length alone is what gets it
    // refused.
    padded.push_back(' ');
    EXPECT_EQ(failureText([&] { readFont(padded); }), "Font files are limited to 2 MB.");

    // Malformed JSON and missing members fail with the decoder's error.
    EXPECT_THROW(readFont(std::string_view("{")), JsonDecodeError);
    Json missing = font.toJson();
    // The rest of the object stays intact, so the error can come from nothing but the absent
    // member.
    missing.erase("kerning");
    EXPECT_THROW(readFont(dumpJson(missing)), JsonDecodeError);

    // Decoding validates: a blank licence is refused by read.
    Json blank = font.toJson();
    blank["license"] = "  ";
    EXPECT_EQ(failureText([&] { readFont(dumpJson(blank)); }), kMetadata);
}

TEST(EmbroideryFontFile, ComponentKindsOtherThanRunSatinFillAreRefused)
{
    // \"Run\" is in the list because kinds are matched with their case.
    for (const char* kind : {"motif", "curveRun", "Run", "lettering"}) {
        Json json = tinyFont().toJson();
        // Only the kind changes; the component's other members stay as they were written.
        json["glyphs"]["A"]["components"][0]["kind"] = kind;
        EXPECT_EQ(failureText([&] { readFont(dumpJson(json)); }), "Font components must be run, satin or fill objects.")
            << kind;
    }
}

TEST(EmbroideryFontFile, GlyphLookupMatchesCanonicallyEquivalentSpellings)
{
    EmbroideryFont font = tinyFont();
    font.glyphs["é"] = font.glyphs["A"];
    EXPECT_NE(findGlyph(font, "é"), nullptr);
    // A plain e followed by a combining accent finds the glyph stored under the accented letter.
    EXPECT_NE(findGlyph(font, "e\u0301"), nullptr);
    // Canonical equivalence does not fold case: the font has \"A\", yet \"a\" is not found.
    EXPECT_EQ(findGlyph(font, "a"), nullptr);
    EXPECT_EQ(findGlyph(font, " "), nullptr);
}

} // namespace
} // namespace qm
