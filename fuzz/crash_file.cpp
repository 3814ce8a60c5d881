// The crash-file reader of the diagnostic report on arbitrary bytes: input ends in a report
// or DiagnosticReport::ReportError; whatever imports must encode and read back unchanged.
#include <cstddef>
#include <cstdint>

#include "Engine/Production/Diagnostics/DiagnosticReport.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        DiagnosticReport report = DiagnosticReport::importingCrash(ByteView(data, size));
        if (report.frames.size() > 64)
            __builtin_trap();
        Bytes encoded = report.encoded();
        if (encoded.size() > DiagnosticReport::maximumBytes)
            __builtin_trap();
        if (DiagnosticReport::fromJson(Json::parse(encoded.begin(), encoded.end())) != report)
            __builtin_trap();
    } catch (const DiagnosticReport::ReportError&) {
    }
    return 0;
}
