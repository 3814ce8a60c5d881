#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/HUSCodec.h"
#include "Engine/Formats/Codecs/SHVCodec.h"

using namespace qm;

TEST(HUSCodecProbe, Sample)
{
    auto load = [](const char* name) {
        std::ifstream in(std::filesystem::path(QM_SAMPLES_DIR) / "machine-files" / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto dst = DSTCodec().read(load("Embroidermodder.DST"));
    auto print = [](const char* what, const StitchSequence& s) {
        Bounds b = s.sewnBounds();
        std::cout << what << " blocks " << s.blocks.size() << " stitches " << s.totalStitchCount() << " jumps "
                  << s.totalJumpCount() << " trims " << s.totalTrimCount() << " bounds " << b.minX << "," << b.minY
                  << " " << b.maxX << "," << b.maxY << " colors " << s.colors.size() << "\n";
    };
    print("dst", dst);
    try {
        print("hus", HUSCodec().read(load("Embroidermodder.HUS")));
    } catch (const CodecError& e) {
        std::cout << "hus " << e.caseText() << "\n";
    }
    try {
        auto shv = SHVCodec().read(load("Embroidermodder.SHV"));
        print("shv", shv);
        for (auto& b : shv.blocks) { std::cout << "block " << b.colorIndex << " n=" << b.stitches().size() << " last kinds:"; for (size_t i = b.stitches().size() > 4 ? b.stitches().size() - 4 : 0; i < b.stitches().size(); ++i) std::cout << " " << int(b.stitches()[i].kind) << "@" << b.stitches()[i].point.x << "," << b.stitches()[i].point.y; std::cout << "\n"; }
        auto hus = HUSCodec().read(load("Embroidermodder.HUS"));
        for (auto& b : hus.blocks) { std::cout << "hblock n=" << b.stitches().size() << " first:"; for (size_t i = 0; i < 5; ++i) std::cout << " " << int(b.stitches()[i].kind) << "@" << b.stitches()[i].point.x << "," << b.stitches()[i].point.y; std::cout << "\n"; }
        for (size_t i = 0; i < 5; ++i) std::cout << " " << int(dst.blocks[0].stitches()[i].kind) << "@" << dst.blocks[0].stitches()[i].point.x << "," << dst.blocks[0].stitches()[i].point.y; std::cout << "\n";
    } catch (const CodecError& e) {
        std::cout << "shv " << e.caseText() << "\n";
    }
}
