// Thread-chart JSON as a user imports it: any bytes must end in a chart or a documented error.
#include <cstddef>
#include <cstdint>

#include "Engine/Formats/Color/ThreadChart.h"
#include "Engine/Formats/Color/ThreadMatcher.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/ParameterError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const qm::ThreadChart chart = qm::ThreadChart::read(qm::ByteView(data, size));
        // A chart that was read writes back and reads again to the same value.
        const std::string text = qm::dumpJson(chart.toJson());
        if (!(qm::ThreadChart::read(std::string_view(text)) == chart))
            __builtin_trap();
    } catch (const qm::JsonDecodeError&) {
    } catch (const qm::ParameterError&) {
    } catch (const qm::ThreadMatcher::ValidationError&) {
    }
    return 0;
}
