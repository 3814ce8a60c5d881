// Real machine files go through recovery without failure, random stitch blocks never crash it
// or yield a proposal beyond the limits, and a proposal can be drawn beside its original.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Engine/Document/DesignFileReader.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Recovery/PathDeviation.h"
#include "Engine/Recovery/StitchRecovery.h"
#include "RecoveryTestSupport.h"
#include "tests/Engine/Generation/StitchPng.h"

using namespace qm;
using namespace qm::test;

namespace {

// Both tests feed StitchRecovery::recover with input whose true shape is unknown, so they check
// limits and not parameters, and both accept that nothing is recovered. The file test relies on
// the deviation that recovery reports, while the random test generates each verified proposal
// again and measures it itself. The limit is 0.4 mm in both. The random test also counts stitches
// over all pieces, to show that none is lost or doubled.
TEST(RecoverySamples, EveryMachineFileGoesThroughRecovery)
{
    const CodecRegistry registry = CodecRegistry::standard();
    int files = 0;
    int objects = 0;
    int recoveredPieces = 0;
    // The project's own designs, and the real files of other programs where they are present.
    for (const auto& path : designFiles()) {
        const std::filesystem::directory_entry entry(path);
        Design design;
        try {
            design = DesignFileReader::design(entry.path(), registry);
        } catch (const std::exception& error) {
            // Reading is not recovery's job; only files that read are recovered.
            continue;
        }
        ++files;
        for (const DesignObject& object : design.objects) {
            // A design may also hold objects that are not imported stitches; they have no stitch
            // block to recover.
            const auto* stitches = object.as<ImportedStitchObject>();
            if (stitches == nullptr) {
                continue;
            }
            ++objects;
            std::optional<StitchRecovery::BlockRecovery> result;
            // An exception ends the whole test here, whereas the random test tolerates Error.
            ASSERT_NO_THROW(result = StitchRecovery::recover(*stitches)) << entry.path();
            if (!result) {
                continue;
            }
            recoveredPieces += static_cast<int>(result->recoveredCount());
            if (std::getenv("QM_RENDER_DIR") != nullptr) {
                std::printf("%s: %s\n", entry.path().filename().c_str(), result->summary().c_str());
            }
            for (const auto& piece : result->pieces) {
                if (const auto* proposal = piece.proposal(); proposal && proposal->verifiedDeviationMM) {
                    EXPECT_LE(*proposal->verifiedDeviationMM, 0.4);
                }
            }
            // The object counter runs on across files, so two objects of one file get different
            // picture names.
            const std::string name = entry.path().filename().string() + "." + std::to_string(objects);
            writeRenderIfRequested("recovery." + name, sideBySide(*stitches, *result));
        }
    }
    // These lower bounds keep the test from passing on nothing when files are absent or fail to
    // read.
    EXPECT_GT(files, 5);
    EXPECT_GT(objects, 0);
    // The count goes into the test report for comparison between runs and is not itself a
    // condition.
    RecordProperty("recoveredPieces", recoveredPieces);
}

// Random blocks in the style of the generation robustness tests: runs, zigzags, rows and
// noise with jumps and trims mixed in.
StitchBlock randomBlock(std::mt19937& random)
{
    // The generator is passed by reference, so each call continues its sequence. Adding, removing
    // or reordering a draw changes every later block of the same seed.
    std::uniform_int_distribution<int> shape(0, 4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    StitchBlock block(0);
    const int parts = 1 + static_cast<int>(unit(random) * 4);
    double x = 0;
    double y = 0;
    for (int part = 0; part < parts; ++part) {
        const int kind = shape(random);
        // This gives 3 to 62 points, so very short parts occur as well.
        const int count = 3 + static_cast<int>(unit(random) * 60);
        const double step = 0.2 + unit(random) * 3;
        const double width = 0.5 + unit(random) * 8;
        const double angle = unit(random) * 6.283;
        // The first part can get a trim too, so a block may begin with a trim before any point.
        if (unit(random) < 0.3) {
            block.append(Stitch::trim);
        }
        block.append(Stitch::jumpTo(FPoint{x, y}.quantized()));
        for (int i = 0; i < count; ++i) {
            double along = i * step;
            double across = 0;
            // The shapes are a straight run, a zigzag advancing a fifth of the step per point,
            // rows of eight points 0.4 mm apart, noise in a 20 mm square and a sine wave. Odd rows
            // run backwards: point 7 ends row 0 at 7 steps, and point 8 starts row 1 at 7 - 0 = 7
            // steps, directly beside it.
            switch (kind) {
            case 0: across = 0; break;
            case 1: across = (i % 2) * width; along = i * step * 0.2; break;
            case 2: across = std::floor(i / 8.0) * 0.4; along = (static_cast<int>(i / 8) % 2 == 0 ? i % 8 : 7 - i % 8) * step; break;
            case 3: along = unit(random) * 20; across = unit(random) * 20; break;
            default: across = std::sin(i * 0.3) * width; break;
            }
            // Turns the along and across distances by the part's angle about its start (x, y).
            const FPoint p{x + along * std::cos(angle) - across * std::sin(angle),
                           y + along * std::sin(angle) + across * std::cos(angle)};
            block.append(Stitch::stitchTo(p.quantized()));
            // Now and then the same point is sewn twice, which gives a stitch of zero length.
            if (unit(random) < 0.03) {
                block.append(Stitch::stitchTo(p.quantized()));
            }
        }
        // The next start moves by 10 to 30 mm in x, which can be less than the length of the part
        // just sewn, so parts may overlap.
        x += 10 + unit(random) * 20;
        y += unit(random) * 10;
    }
    return block;
}

TEST(RecoveryRobustness, RandomBlocksNeverCrashOrExceedTheLimits)
{
    // The fixed seed makes a failing round repeatable with the same standard library; the round
    // number in the messages tells which block it was.
    std::mt19937 random(20261217);
    for (int round = 0; round < 120; ++round) {
        const ImportedStitchObject object = imported(randomBlock(random));
        std::optional<StitchRecovery::BlockRecovery> result;
        try {
            result = StitchRecovery::recover(object);
        } catch (const Error&) {
            // The generation error of an unverified whole-object proposal is the only way out.
            continue;
        }
        if (!result) {
            continue;
        }
        std::int64_t records = 0;
        for (const auto& piece : result->pieces) {
            const ImportedStitchObject& original =
                piece.proposal() ? piece.proposal()->original : *piece.stitches();
            // Counted before the checks below skip anything, so that plain stitches and unverified
            // proposals enter the total too.
            records += original.block.stitchCount();
            const auto* proposal = piece.proposal();
            if (proposal == nullptr || !proposal->verifiedDeviationMM) {
                continue;
            }
            const StitchBlock regenerated = generateStitches(proposal->object, GenerationContext::defaultContext());
            const auto deviation = recovery::pathDeviation(regenerated, proposal->original.block, false);
            ASSERT_TRUE(deviation) << "round " << round;
            // The small addition absorbs floating-point rounding when a deviation lies right at
            // the limit.
            EXPECT_LE(deviation->first, 0.4 + 1e-9) << "round " << round;
        }
        // The pieces together sew every stitch of the original exactly once.
        EXPECT_EQ(records, object.block.stitchCount()) << "round " << round;
    }
}

} // namespace
