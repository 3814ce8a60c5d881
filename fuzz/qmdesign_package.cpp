// Package bytes through the native document reader: every input either reads or fails with
// one of the reader's documented errors, never a crash, hang or unbounded allocation. A
// document that reads and may be written is written again, and the result must read.
#include <cstddef>
#include <cstdint>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Document/PackageWriter.h"
#include "Engine/Vector/VectorDocument.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QMDesignDocument document;
    try {
        document = PackageReader::read(ByteView(data, size));
    } catch (const QMDesignDocument::Error&) {
        return 0;
    } catch (const RasterArtwork::Error&) {
        return 0;
    } catch (const JsonDecodeError&) {
        return 0;
    } catch (const VectorDocument::Failure&) {
        return 0;
    }
    if (document.isReadOnly)
        return 0;
    const Bytes written = PackageWriter::archiveBytes(document);
    const QMDesignDocument again = PackageReader::read(ByteView(written));
    if (again.design != document.design || again.extraEntries != document.extraEntries ||
        again.foreignObjects != document.foreignObjects)
        __builtin_trap();
    return 0;
}
