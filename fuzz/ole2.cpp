// Compound files, property sets and the preview reader on arbitrary bytes. Damaged input
// must end in CompoundFile::Error or CodecError, never in a crash, a hang or a huge
// allocation.
#include <cstddef>
#include <cstdint>

#include "Engine/Document/CompoundFile.h"
#include "Engine/Document/OLEPropertySet.h"
#include "Engine/Document/WilcomPreview.h"
#include "Engine/Formats/CodecError.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteView input(data, size);
    try {
        CompoundFile file(input);
        for (const auto& name : file.streamNames()) {
            try {
                Bytes stream = file.stream(name);
                try {
                    OLEPropertySet set(stream);
                    (void)set.codePage();
                } catch (const CodecError&) {
                }
                (void)WilcomPreview::inflatePicture(stream);
            } catch (const CompoundFile::Error&) {
            }
        }
    } catch (const CompoundFile::Error&) {
    }

    try {
        WilcomPreview::read(input, "fuzz.emb");
    } catch (const CompoundFile::Error&) {
    } catch (const CodecError&) {
    }

    // The same bytes taken as a bare property-set stream and as a picture stream.
    try {
        OLEPropertySet set(input);
    } catch (const CodecError&) {
    }
    (void)WilcomPreview::inflatePicture(input);
    return 0;
}
