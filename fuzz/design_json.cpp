// design.json bytes through the document's design reader: every input either decodes or
// fails with one of the reader's documented errors.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Engine/Foundation/ParameterError.h"
#include "Engine/Geometry/BezierPathError.h"
#include "Engine/Model/DesignJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        auto content = qm::readDesignJson(std::string_view(reinterpret_cast<const char*>(data), size));
        // What was read can be written again unless it holds a number JSON cannot carry.
        try {
            (void)qm::designJsonText(content.design);
        } catch (const qm::JsonEncodeError&) {
        }
    } catch (const qm::JsonDecodeError&) {
    } catch (const qm::BezierPathError&) {
    } catch (const qm::ParameterError&) {
    }
    return 0;
}
