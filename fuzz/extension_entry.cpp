// The extension programs' entry over any downloaded file: the design loader by name (machine
// formats, the native package, preview-only vendor files with their embedded picture), the
// search keywords and captions, and the stitch drawing of what loaded. Only ExtensionError may
// come out; a crash, another exception, a hang or a huge allocation is a finding.
//
// The fuzz build links the engine, renderer and library only, so the extension sources that
// this entry runs are compiled into the target itself.

#include <cstddef>
#include <cstdint>

#include <QGuiApplication>

#include "Extensions/Common/DesignFile.cpp"
#include "Extensions/Common/ExtensionError.cpp"
#include "Extensions/Common/StitchDrawing.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const qm::CodecRegistry registry = qm::CodecRegistry::standard();
    static const char* const names[] = {"design.dst", "design.pes", "design.jef", "design.exp", "design.qmdesign",
                                        "design.emb", "design.art", "design.jan", "design.vp3", "design.hus",
                                        "design",     "design.xxx", "design.csd", "design.pec", "design.sew",
                                        "design.pcs"};
    if (size == 0)
        return 0;
    const std::string name = names[data[0] % (sizeof names / sizeof names[0])];
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    try {
        if (qm::WilcomPreview::kindForFileName(name)) {
            const auto preview = qm::DesignFile::loadPreviewOnly(bytes, name);
            qm::DesignFile::previewCaption(preview.preview);
            qm::DesignFile::previewKeywords(preview.preview);
        } else {
            const auto loaded = qm::DesignFile::load(bytes, name, registry);
            qm::StitchDrawing::render(loaded.sequence, 64, 64, Qt::white);
        }
    } catch (const qm::ExtensionError&) {
    }
    return 0;
}
