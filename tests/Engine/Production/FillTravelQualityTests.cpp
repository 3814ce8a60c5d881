// Default row fills with holes and concave outlines, as the quality check and a DST file see
// them: no loose thread inside a fill, and the trims a fill makes survive the round trip.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Production/Checks/QualityLint.h"
#include "tests/Engine/Generation/FillShapes.h"
#include "tests/Engine/Production/DstFileReading.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;

struct Counts {
    int trims = 0;
    int untiedTrims = 0;
    int jumpsWithoutTrim = 0; // jump records between two stitches with no trim among them
};

bool tieAt(const std::vector<Stitch>& records, std::size_t first)
{
    if (first + 2 >= records.size())
        return false;
    for (std::size_t k = first; k < first + 3; ++k)
        if (records[k].kind != Stitch::Kind::stitch)
            return false;
    const Point a = records[first].point;
    const Point b = records[first + 1].point;
    return records[first + 2].point == a && a != b &&
           std::hypot(double(a.x) - b.x, double(a.y) - b.y) <= 12;
}

// Counts from the first stitch on (the way from the machine's origin to the design is not
// the fill's), over every block.
Counts count(const StitchSequence& sequence)
{
    Counts c;
    for (const auto& block : sequence.blocks) {
        const auto& records = block.stitches();
        bool started = false, trimmed = false, jumped = false;
        for (std::size_t k = 0; k < records.size(); ++k) {
            const Stitch& record = records[k];
            if (record.kind == Stitch::Kind::stitch) {
                if (started && jumped && !trimmed)
                    ++c.jumpsWithoutTrim;
                started = true;
                trimmed = jumped = false;
            } else if (record.kind == Stitch::Kind::jump) {
                jumped = true;
            } else if (record.kind == Stitch::Kind::trim && started) {
                trimmed = true;
                std::size_t landing = k + 1;
                while (landing < records.size() && records[landing].kind == Stitch::Kind::jump)
                    ++landing;
                // Only a trim followed by more stitches is inside the fill.
                if (landing >= records.size() || records[landing].kind != Stitch::Kind::stitch)
                    continue;
                ++c.trims;
                if (!(k >= 3 && tieAt(records, k - 3)) || !tieAt(records, landing))
                    ++c.untiedTrims;
            }
        }
    }
    return c;
}

TEST(FillTravelQuality, DefaultFillsPassTheCheckAndKeepTheirTrimsInDst)
{
    const std::optional<TiePolicy> policies[] = {std::nullopt, TiePolicy::automatic};
    for (double size : fillshapes::kSizesMM)
        for (const auto& shape : fillshapes::shapes(size))
            for (const auto& policy : policies) {
                std::ostringstream name;
                name << shape.name << " " << size << " mm, policy " << (policy ? rawValue(*policy) : "absent");
                auto fill = makeFill(shape.name, shape.outline);
                fill.holes = shape.holes;
                auto design = makeDesign({DesignObject(fill)});
                design.metadata.tiePolicy = policy;

                for (const auto& issue : QualityLint::inspect(design))
                    ADD_FAILURE() << name.str() << ": " << issue.message;

                const StitchSequence sequence = generateSequence(design, GenerationContext{});
                const Counts sewn = count(sequence);
                EXPECT_EQ(sewn.jumpsWithoutTrim, 0) << name.str();
                EXPECT_EQ(sewn.untiedTrims, 0) << name.str();

                const Bytes dst = DSTCodec().write(sequence, WriteOptions::defaults()).data;
                const Counts read = count(DSTCodec().read(ByteView(dst)));
                EXPECT_EQ(read.trims, sewn.trims) << name.str();
                EXPECT_EQ(read.jumpsWithoutTrim, 0) << name.str();

                // As a machine reads the file: it cuts where the fill trims, and nowhere else.
                const auto machine = dstreading::readAsMachine(dst);
                EXPECT_TRUE(machine.complete) << name.str();
                EXPECT_EQ(machine.uncutJumps, 0) << name.str();
                EXPECT_EQ(machine.landingsAfterCuts, dstreading::landingsAfterTrims(sequence)) << name.str();
            }
}

} // namespace
} // namespace qm
