// design.json bytes through the design reader and then the whole generation pipeline: every
// input either decodes and generates, or fails with one of the documented errors of the
// reader and the generators. Inputs are capped, and a design whose objects would produce
// more than a small budget of records in all is not run through the pipeline, so that one
// input cannot run for long.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Foundation/ParameterError.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Geometry/BezierPathError.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/DesignJson.h"

namespace {

constexpr std::size_t kMaxInputBytes = 16 * 1024;
constexpr std::size_t kMaxObjects = 32;
constexpr std::size_t kRecordBudget = 200000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInputBytes)
        return 0;
    try {
        const auto content = qm::readDesignJson(std::string_view(reinterpret_cast<const char*>(data), size));
        const qm::Design& design = content.design;
        if (design.objects.size() > kMaxObjects)
            return 0;
        const qm::GenerationContext context;
        // Each object alone first, within the record budget.
        std::size_t records = 0;
        for (const auto& object : design.objects) {
            records += generateStitches(object, context).stitches().size();
            if (records > kRecordBudget)
                return 0;
        }
        const auto generated = generateDetailedSequence(design, context);
        // Every span lies inside its block.
        for (const auto& span : generated.objectSpans) {
            const auto& blocks = generated.sequence.blocks;
            if (span.blockIndex < 0 || static_cast<std::size_t>(span.blockIndex) >= blocks.size() ||
                span.records.lowerBound < 0 || span.records.upperBound < span.records.lowerBound ||
                static_cast<std::size_t>(span.records.upperBound) >
                    blocks[static_cast<std::size_t>(span.blockIndex)].stitches().size())
                __builtin_trap();
        }
    } catch (const qm::JsonDecodeError&) {
    } catch (const qm::BezierPathError&) {
    } catch (const qm::GenerationError&) {
    } catch (const qm::ParameterError&) {
    } catch (const qm::PolygonGeometry::Failure&) {
    }
    return 0;
}
