/*
 * Checks the conversion of outline fonts to embroidery fonts: option limits, the choice of font
 * file, hairline outlines, damaged or unusable fonts, and the exact wording of refusals. Most
 * refusals are read through failureText, which turns the thrown error into text to compare; an
 * empty text means the call was accepted. Tests that need DejaVu Sans skip when it is not
 * installed, while the pure checks run anywhere. For the failures no ordinary font shows, tests
 * patch font bytes in memory, write them to the temporary folder, convert that file and delete it
 * again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "Engine/Foundation/Text.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/OutlineSatinConversion.h"
#include "Engine/Lettering/TrueTypeConversion.h"
#include "Engine/Model/DesignObject.h"
#include "Platform/Fonts/OutlineFont.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;

TEST(OutlineSatinConversion, OptionChecks)
{
    // One sentence covers each refused option below, so a case that fails cannot tell which option
    // was at fault; the values streamed after the expectation do.
    const std::string message = "Use a positive satin width range and a weight within ±5 mm.";
    const std::vector<PolygonGeometry::Region> square{{{{{0, 0}, {5, 0}, {5, 5}, {0, 5}}, true}, {}}};
    struct Case {
        double maxWidth, minWidth, weight;
        bool accepted;
    };
    // The rows pin the edges. A minimum of 0 passes but must stay below the maximum, so 7 with 7
    // is refused. The weight limit includes its ends: 5 and -5 pass, 5.0001 does not. Infinity and
    // NaN are refused too; NaN makes ordinary comparisons false, so a check that only looks for
    // values out of range would let it through.
    for (const auto& c : std::vector<Case>{{7, 0.6, 0, true},
                                           {7, 7, 0, false},
                                           {7, 0, 0, true},
                                           {7, -0.1, 0, false},
                                           {kInf, 0.6, 0, false},
                                           {7, 0.6, 5, true},
                                           {7, 0.6, -5, true},
                                           {7, 0.6, 5.0001, false},
                                           {7, 0.6, kNaN, false}}) {
        OutlineSatinConversion::Options options;
        options.maxSatinWidthMM = c.maxWidth;
        options.minSatinWidthMM = c.minWidth;
        options.weightMM = c.weight;
        EXPECT_EQ(failureText([&] { OutlineSatinConversion::convert(square, options, "x"); }), c.accepted ? "" : message)
            << c.maxWidth << " " << c.minWidth << " " << c.weight;
    }
    // The part gap may be 0, and 24 is still accepted; negative, infinite and NaN gaps get the
    // same sentence as the width and weight checks.
    for (const auto& [gap, accepted] : std::vector<std::pair<double, bool>>{{0, true}, {24, true}, {-0.1, false},
                                                                           {kInf, false}, {kNaN, false}}) {
        OutlineSatinConversion::Options options;
        options.partGapMM = gap;
        EXPECT_EQ(failureText([&] { OutlineSatinConversion::convert(square, options, "x"); }), accepted ? "" : message)
            << gap;
    }
    // Default options must be acceptable as they are, and a single resulting object takes the
    // given name without a suffix.
    const auto result = OutlineSatinConversion::convert(square, {}, "x");
    ASSERT_EQ(result.objects.size(), 1u);
    EXPECT_EQ(result.objects[0].base().name, "x");
    // Too short for a column, the square is one small satin (a dot), not a fill.
    EXPECT_TRUE(result.fallbacks.empty());
    EXPECT_TRUE(result.objects[0].as<SatinObject>());
}

TEST(TrueTypeConversion, DefaultsAndRefusals)
{
    // The defaults are counted in graphemes, not bytes, so an accented or multi-byte character
    // adds one.
    const TrueTypeConversion::Options defaults;
    EXPECT_EQ(graphemeCount(defaults.characters), 69u);
    EXPECT_EQ(defaults.outline.fill.patternID, "tatami-standard");

    // Each refusal starts again from the defaults, so the fault of the previous case cannot
    // trigger the message. There is no skip in this test: the option checks have to come before
    // the font lookup, or a machine without DejaVu Sans would report the missing font instead.
    auto options = defaults;
    // 513 ASCII letters are 513 bytes, far below 8 KB, so it is the character limit that is
    // passed, by one.
    options.characters = std::string(513, 'A');
    EXPECT_EQ(failureText([&] { TrueTypeConversion::convert("DejaVuSans", options); }),
              "Convert at most 512 characters (8 KB) at a time.");
    options = defaults;
    options.capHeightMM = 4.9;
    EXPECT_EQ(failureText([&] { TrueTypeConversion::convert("DejaVuSans", options); }),
              "Use a conversion height of 5–200 mm and at least one character.");
    options = defaults;
    options.characters = "";
    EXPECT_EQ(failureText([&] { TrueTypeConversion::convert("DejaVuSans", options); }),
              "Use a conversion height of 5–200 mm and at least one character.");
    EXPECT_EQ(failureText([&] { TrueTypeConversion::convert("NoSuchFont-Regular", defaults); }),
              "The font “NoSuchFont-Regular” is not installed.");
}

TEST(TrueTypeConversion, InstalledFacesNameTheFamilyAndStyleOfEveryListedFont)
{
    // The two lists are compared element by element further down, so they must agree in order and
    // in repeats, not just in content.
    const auto names = TrueTypeConversion::installedFontNames();
    const auto faces = installedFontFaces();
    std::vector<std::string> faceNames;
    for (const auto& face : faces) {
        faceNames.push_back(face.postScriptName);
        EXPECT_FALSE(face.family.empty()) << face.postScriptName;
    }
    EXPECT_EQ(faceNames, names);
    const auto sans = std::find_if(faces.begin(), faces.end(), [](const auto& f) { return f.postScriptName == "DejaVuSans-Bold"; });
    // The checks above hold for whatever fonts the machine has; only the exact family and style
    // need this face.
    if (sans == faces.end())
        GTEST_SKIP() << "DejaVu Sans Bold is not installed";
    EXPECT_EQ(sans->family, "DejaVu Sans");
    EXPECT_EQ(sans->style, "Bold");
}

TEST(TrueTypeConversion, ConvertsAnInstalledFont)
{
    const auto names = TrueTypeConversion::installedFontNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    if (std::find(names.begin(), names.end(), "DejaVuSans") == names.end())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    TrueTypeConversion::Options options;
    // Seven graphemes: A, V, É, a space, e with a combining accent, A again and €. The e and its
    // accent are two code points but one character. Without the space and the second A five
    // reports remain, in order of first appearance, which puts É at index 2.
    options.characters = "AVÉ e\u0301A€";
    options.capHeightMM = 20;
    const auto output = TrueTypeConversion::convert("DejaVuSans", options);
    EXPECT_EQ(output.font.id, "converted-DejaVuSans-20mm");
    EXPECT_EQ(output.font.name, "DejaVu Sans (satin, 20 mm)");
    // A fatal assertion, because the next line indexes the reports and would read past the end of
    // a shorter list.
    ASSERT_EQ(output.reports.size(), 5u); // A V É é €, repeats and the space dropped
    EXPECT_EQ(output.reports[2].character, "É");
    // The space gets no report, yet the font must still hold a glyph for it, with an advance that
    // separates words.
    EXPECT_TRUE(output.font.glyphs.contains(" "));
    EXPECT_GE(output.font.glyphs.at(" ").advance, 6.0);
    EXPECT_NO_THROW(validateFont(output.font));
    // "AV" kerns tighter in DejaVu Sans.
    const auto pair = std::find_if(output.font.kerning.begin(), output.font.kerning.end(),
                                   [](const auto& k) { return k.left == "A" && k.right == "V"; });
    // Stops here when the pair is absent, since the next line dereferences the iterator.
    ASSERT_NE(pair, output.font.kerning.end());
    EXPECT_LT(pair->adjustment, 0);
    // The cap height of "A" is about the conversion height.
    const auto bounds = LetteringLayout::bounds(lettering("A", output.font, 20));
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->height(), 20, 0.6);
}

TEST(TrueTypeConversion, InstalledFontPrefersTheOpenTypeOrTrueTypeCopy)
{
    using Files = std::vector<InstalledFontFile>;
    // The cases fix the ranking: TrueType before CFF before Type 1, wherever the file stands in
    // the list. Among equals the first wins, and an empty list gives no choice. The number is
    // carried along with the path, so the .ttc case must return 2 and not 0.
    struct Case {
        Files files;
        std::optional<std::pair<std::filesystem::path, int>> chosen;
    } const cases[] = {
        {{{"/f/NimbusSans-Regular.t1", 0, "Type 1"}, {"/f/NimbusSans-Regular.otf", 0, "CFF"}},
         std::make_pair(std::filesystem::path("/f/NimbusSans-Regular.otf"), 0)},
        {{{"/f/a.pfb", 0, "Type 1"}, {"/f/a.otf", 0, "CFF"}, {"/f/a.ttc", 2, "TrueType"}},
         std::make_pair(std::filesystem::path("/f/a.ttc"), 2)},
        {{{"/f/b.t1", 0, "Type 1"}}, std::make_pair(std::filesystem::path("/f/b.t1"), 0)},
        {{{"/f/c.ttf", 0, "TrueType"}, {"/f/d.ttf", 0, "TrueType"}}, std::make_pair(std::filesystem::path("/f/c.ttf"), 0)},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preferredFontFile(c.files), c.chosen);
}

TEST(TrueTypeConversion, RefusesFontsWithNothingToSew)
{
    const auto names = TrueTypeConversion::installedFontNames();
    if (std::find(names.begin(), names.end(), "DejaVuSans") == names.end())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    TrueTypeConversion::Options options;
    options.characters = "\u4E00\u4E8C"; // not in DejaVu Sans
    EXPECT_EQ(failureText([&] { TrueTypeConversion::convert("DejaVuSans", options); }),
              "The font “DejaVuSans” has none of the requested characters. Choose another font or other characters.");
    // Some characters present: the rest are reported missing, as before.
    options.characters = "A\u4E00";
    // One usable character is enough for the conversion to succeed; the absent one is listed in
    // the output instead of being thrown as an error.
    const auto output = TrueTypeConversion::convert("DejaVuSans", options);
    EXPECT_EQ(output.missing, std::vector<std::string>{"\u4E00"});
}

TEST(TrueTypeConversion, HairlineOutlines)
{
    auto rect = [](double w, double h) {
        return PolygonGeometry::Region{Polyline{{{0, 0}, {w, 0}, {w, h}, {0, h}}, true}, {}};
    };
    // Thinness is what counts, not small area: the 0.5 by 0.5 dot covers 0.25 and is ordinary,
    // while the 20 by 0.05 strip covers 1 and is a hairline. One solid region makes the whole
    // glyph ordinary. The hollow square needs its hole counted: 100 less 9.9 × 9.9 leaves 1.99,
    // spread along walls 0.05 thick.
    struct Case {
        std::vector<PolygonGeometry::Region> regions;
        bool hairline;
    } const cases[] = {
        {{rect(20, 0.05)}, true},             // a stroke drawn as a thin outline
        {{rect(20, 0.0)}, true},              // no area at all
        {{}, true},                           // contours that enclose nothing
        {{rect(20, 2)}, false},               // an ordinary stem
        {{rect(0.5, 0.5)}, false},            // a full stop
        {{rect(20, 0.05), rect(20, 3)}, false},
        {{PolygonGeometry::Region{Polyline{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
                                  {Polyline{{{0.05, 0.05}, {9.95, 0.05}, {9.95, 9.95}, {0.05, 9.95}}, true}}}},
         true}, // a hollow square with hairline walls
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(TrueTypeConversion::isHairlineOutline(cases[i].regions), cases[i].hairline) << i;
}

TEST(TrueTypeConversion, DamagedGlyphTableIsReportedAsDamage)
{
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Font files store numbers with the high byte first. The casts to unsigned keep bytes above
    // 0x7F from being sign-extended.
    auto u16 = [&](std::size_t at) { return (std::uint8_t(bytes[at]) << 8) | std::uint8_t(bytes[at + 1]); };
    auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) << 16 | std::uint32_t(u16(at + 2)); };
    bool damaged = false;
    // The table count sits at byte 4 and the 16-byte directory records start at byte 12. Within a
    // record the tag comes first, the table's offset at 8 and its length at 12.
    for (std::size_t k = 0, n = u16(4); k < n; ++k) {
        const std::size_t record = 12 + 16 * k;
        if (bytes.compare(record, 4, "glyf") == 0) {
            // Every glyph claims 0x7FFF contours: FreeType cannot load any outline.
            for (std::size_t at = u32(record + 8), end = at + u32(record + 12); at + 1 < end; at += 2) {
                // The pattern fills the table from its start, two bytes at a time, so a glyph that
                // begins at an even offset reads 0x7FFF as its contour count. The directory and
                // the other tables stay intact, so the font still opens and the failure comes from
                // the outlines.
                bytes[at] = char(0x7F);
                bytes[at + 1] = char(0xFF);
            }
            damaged = true;
        }
    }
    // Without this, a font that has no such table would be written out unharmed and the test would
    // check the wrong thing.
    ASSERT_TRUE(damaged);
    const auto file = std::filesystem::temp_directory_path() / "qm-damaged-glyphs.ttf";
    // The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed
    // and the file closed before the conversion opens it.
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    TrueTypeConversion::Options options;
    options.characters = "AB";
    const std::string message = failureText([&] { TrueTypeConversion::convertFile(file, options); });
    std::filesystem::remove(file);
    EXPECT_NE(message.find("is damaged"), std::string::npos) << message;
    // These two rule out the other explanations, which would send the user looking for a simpler
    // glyph or a different height.
    EXPECT_EQ(message.find("too detailed"), std::string::npos) << message;
    EXPECT_EQ(message.find("no cap height"), std::string::npos) << message;
}

// DejaVu Sans with its "H" emptied and no cap height in its OS/2 table: nothing to measure.
std::string fontWithoutCapHeight(const std::string& bytes)
{
    std::string out = bytes;
    // Reads from the copy being edited, so a value already patched is seen in its new form.
    auto u16 = [&](std::size_t at) { return std::uint32_t((std::uint8_t(out[at]) << 8) | std::uint8_t(out[at + 1])); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        out[at] = char(v >> 8);
        out[at + 1] = char(v);
    };
    std::map<std::string, std::size_t> tables;
    for (std::size_t k = 0, n = u16(4); k < n; ++k)
        tables[out.substr(12 + 16 * k, 4)] = u32(12 + 16 * k + 8);
    const std::size_t os2 = tables.at("OS/2"), head = tables.at("head"), loca = tables.at("loca");
    // The field exists only from version 2 of the table; in an older one these bytes would lie
    // outside it.
    if (u16(os2) >= 2)
        put16(os2 + 88, 0); // sCapHeight
    // The "H" glyph's data runs from loca[H] to loca[H + 1]; starting it at its end empties it.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "qm-probe.ttf";
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    // The glyph number comes from an unpatched copy of the font, written out just for this lookup
    // and removed at once.
    const auto h = *OutlineFont::open(file).glyphFor("H");
    std::filesystem::remove(file);
    // This field of the head table gives the width of the loca entries: 0 means two bytes each,
    // otherwise four. Either way entry H is overwritten with entry H + 1, leaving a length of
    // zero. No glyph data moves, so the other offsets remain valid; only the range of the glyph
    // before H grows over the old data.
    if (u16(head + 50) == 0)
        put16(loca + 2 * h, u16(loca + 2 * (h + 1)));
    else
        for (int i = 0; i < 4; ++i)
            out[loca + 4 * h + i] = out[loca + 4 * (h + 1) + i];
    return out;
}

// A font that cannot be converted says which font it is, whatever stopped it.
TEST(TrueTypeConversion, RefusalsOfAFontNameTheFont)
{
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto folder = std::filesystem::temp_directory_path();
    // Returns the path once the temporary stream has closed the file. The name matters, because
    // two of the expected sentences quote it.
    const auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(folder / name, std::ios::binary).write(content.data(), std::streamsize(content.size()));
        return folder / name;
    };
    // A bitmap font: FreeType reads it, but it has no outlines.
    const std::string bitmap = "STARTFONT 2.1\nFONT -qm-dots-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
                               "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\n"
                               "CHARS 1\nSTARTCHAR H\nENCODING 72\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
                               "81\n81\n81\nFF\n81\n81\n81\n81\nENDCHAR\nENDFONT\n";
    TrueTypeConversion::Options options;
    options.characters = "AH";
    // The sentence names the font by its own name in the two cases built from DejaVu Sans, and by
    // the file name for the bitmap and the empty file. The detailed case uses a 200 mm height with
    // flatness 0.01, and must blame ‘@’ alone although A is converted with it.
    struct Case {
        std::string file, content, characters;
        double capHeightMM, flatness;
        std::string message;
    } const cases[] = {
        {"qm-no-cap-height.ttf", fontWithoutCapHeight(bytes), "AH", 25, 0.08,
         "The font reports no cap height. “DejaVuSans” cannot be converted; choose another font."},
        {"qm-detailed.ttf", bytes, "A@", 200, 0.01,
         "This glyph's outline is too detailed to convert. Leave ‘@’ out or choose a font other than “DejaVuSans”."},
        {"qm-dots.bdf", bitmap, "AH", 25, 0.08,
         "The font “qm-dots.bdf” has only bitmap glyphs and no outlines to convert. Choose another font."},
        {"qm-empty.ttf", "", "AH", 25, 0.08,
         "The font “qm-empty.ttf” is damaged: its glyph outlines cannot be read. Choose another font."},
    };
    for (const auto& c : cases) {
        const auto file = write(c.file, c.content);
        options.characters = c.characters;
        options.capHeightMM = c.capHeightMM;
        options.flatness = c.flatness;
        EXPECT_EQ(failureText([&] { TrueTypeConversion::convertFile(file, options); }), c.message) << c.file;
        std::filesystem::remove(file);
    }
}

TEST(LetteringText, ControlCharactersInErrorSentencesAreShownNotObeyed)
{
    // Control and direction characters become their code point in angle brackets, with at least
    // four hex digits, so a tab shows as <U+0009>. Accents, € and emoji pass unchanged. In the
    // malformed case the z is no hex digit, so the escape ends at FF and the z must survive behind
    // the replacement character.
    struct Case {
        std::string text, shown;
    } const cases[] = {
        {"abc", "abc"},
        {"a\u202Eb", "a<U+202E>b"},            // right-to-left override
        {"\u2067x\u2069", "<U+2067>x<U+2069>"}, // isolates
        {"\u200F\u061C", "<U+200F><U+061C>"},   // marks
        {"tab\tnl\n", "tab<U+0009>nl<U+000A>"},
        {"\xFFz", "\uFFFDz"},                   // a malformed byte
        {"é€\U0001F600", "é€\U0001F600"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quotedForDisplay(c.text), c.shown) << c.shown;

    // A lettering whose text carries an override and a missing character: the sentence shows both.
    const std::string message =
        failureText([&] { LetteringLayout::objects(lettering("\u202E\u4E00", tinyFont(), 10), false); });
    // Finding the visible form also proves that an error was raised, so the absence of the raw
    // character checked next is not met by an empty message.
    EXPECT_NE(message.find("<U+202E>"), std::string::npos) << message;
    EXPECT_EQ(message.find("\u202E"), std::string::npos) << message;
}

} // namespace
} // namespace qm
