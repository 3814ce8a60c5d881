// Lettering in every built-in font as a design leaves the program: the quality check finds
// nothing wrong with its stitches, and the machine file read back cuts the thread where the
// design does.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/WriteOptions.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Production/Checks/QualityLint.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Lettering/SewingInspection.h"
#include "tests/Engine/Production/DstFileReading.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;
using namespace sewingtest;

// The text's characters the font has (Technical Digits has only digits and the dash).
std::string textFor(const EmbroideryFont& font, const std::string& text)
{
    std::string out;
    for (const auto& character : letteringCharacters(text))
        if (isBlankCharacter(character) || findGlyph(font, character))
            out += character;
    return out;
}

// Where the needle comes down first after each trim, relative to the first stitch, across
// all blocks (a file splits a long move to the first stitch into jumps, which a reader may
// take for a trim: nothing is cut before the first stitch).
std::vector<Point> landingsAfterTrims(const StitchSequence& sequence)
{
    std::vector<Point> out;
    std::optional<Point> origin;
    for (const auto& block : sequence.blocks) {
        const auto& r = block.stitches();
        bool cut = false;
        for (const auto& record : r) {
            if (record.kind == Stitch::Kind::stitch && !origin)
                origin = record.point;
            if (record.kind == Stitch::Kind::trim && origin)
                cut = true;
            if (record.kind == Stitch::Kind::stitch && cut) {
                out.push_back(Point(record.point.x - origin->x, record.point.y - origin->y));
                cut = false;
            }
        }
    }
    return out;
}

TEST(LetteringSewOut, EveryFontPassesTheQualityCheckAndKeepsItsTrimsInDst)
{
    registerLetteringGeneration();
    const std::string mixed = "Anna-Lena Åström 0123 ?!";
    for (const auto& font : BuiltInFonts::all()) {
        for (double height : {5.0, 10.0, 30.0}) {
            for (std::optional<TiePolicy> policy : {std::optional<TiePolicy>{}, std::optional(TiePolicy::automatic),
                                                    std::optional(TiePolicy::lockStitch)}) {
                const std::string where = font.id + " at " + std::to_string(int(height)) + " mm, " +
                                          (policy ? std::string(rawValue(*policy)) : std::string("no tie policy"));
                LetteringObject text(makeBase("Text", 0), textFor(font, mixed), font.id,
                                     LetteringParameters(height, 0, Baseline::straight(), SatinParameters()));
                text.embeddedFont = font;
                Design design = makeDesign({text});
                design.metadata.tiePolicy = policy;

                for (const auto& issue : QualityLint::inspect(design))
                    EXPECT_EQ(issue.kind, QualityIssue::Kind::smallText) << where << ": " << issue.message;

                const StitchSequence sequence = generateSequence(design, GenerationContext{});
                std::int64_t trims = 0;
                for (const auto& block : sequence.blocks) {
                    trims += block.trimCount();
                    const auto& r = block.stitches();
                    for (const auto& travel : travels(r)) {
                        if (!travel.trimmed)
                            continue;
                        EXPECT_TRUE(tiedOffBefore(r, travel.firstRecord)) << where << " record " << travel.firstRecord;
                        EXPECT_TRUE(tiedInAfter(r, travel.landing)) << where << " record " << travel.landing;
                    }
                }
                EXPECT_GT(trims, 0) << where;

                const auto written = DSTCodec().write(sequence, WriteOptions());
                const StitchSequence read = DSTCodec().read(written.data);
                EXPECT_EQ(landingsAfterTrims(read), landingsAfterTrims(sequence)) << where;
                // As a machine reads the file: it cuts where the lettering trims, and nowhere else.
                const auto machine = dstreading::readAsMachine(written.data);
                EXPECT_TRUE(machine.complete) << where;
                EXPECT_EQ(machine.landingsAfterCuts, dstreading::landingsAfterTrims(sequence)) << where;
            }
        }
    }
}

} // namespace
} // namespace qm
