// The extension programs' entries over any downloaded file: search attributes, the preview
// card and the thumbnail, by file name (machine formats, the native package, preview-only
// vendor files). Only the engine's typed errors may come out; a crash, another exception, a hang
// or a huge allocation is a finding.
//
// The fuzz build links the engine, renderer and library only, so the extension sources that
// these entries run are compiled into the target itself.

#include <cstddef>
#include <cstdint>

#include <QGuiApplication>

#include "Extensions/Common/DesignFile.cpp"
#include "Extensions/Preview/PreviewCard.cpp"
#include "Extensions/Metadata/SearchAttributes.cpp"
#include "Extensions/Thumbnails/Thumbnail.cpp"

// The preview card draws text, which needs a GUI application, as the programs have: an
// off-screen one, made once for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qm_fuzz_extension_entry";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const names[] = {"design.dst", "design.pes", "design.jef", "design.exp", "design.qmdesign",
                                        "design.emb", "design.art", "design.jan", "design.vp3", "design.hus",
                                        "design",     "design.xxx", "design.csd", "design.pec", "design.sew",
                                        "design.pcs"};
    if (size == 0)
        return 0;
    const std::string name = names[data[0] % (sizeof names / sizeof names[0])];
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    try {
        qm::SearchAttributes attributes;
        qm::SearchAttributes::fill(attributes, bytes, name);
        qm::Thumbnail::make(bytes, name, 32);
        if (data[0] & 0x80)
            qm::PreviewCard::make(bytes, name);
    } catch (const qm::Error&) {
        // ThumbnailError, the codecs', the package reader's and the preview reader's errors
    } catch (const nlohmann::json::exception&) {
        // a package whose design.json is not JSON
    }
    return 0;
}
