// Reads arbitrary bytes as a custom motif file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/ParameterError.h"
#include "Engine/Model/CustomMotif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const auto motif = qm::CustomMotif::decode(std::string_view(reinterpret_cast<const char*>(data), size));
        // A motif that passed validation encodes and reads back unchanged.
        if (!(qm::fromJson<qm::CustomMotif>(qm::toJson(motif)) == motif))
            __builtin_trap();
    } catch (const qm::ParameterError&) {
    } catch (const qm::JsonDecodeError&) {
    }
    return 0;
}
