// Writes the HEIC fixtures of the artwork tests (libheif with its HEVC encoder). From this
// folder:
//   g++ -std=c++20 -fPIC -I../../.. $(pkg-config --cflags Qt6Gui libheif) make_heic.cpp \
//       $(pkg-config --libs Qt6Gui libheif) -o /tmp/make_heic && /tmp/make_heic
// pattern-12x8.heic: the test pattern as stored; turned-16x8.heic: a 16 × 8 pattern stored
// with the orientation "turn 90° clockwise to show".
#include <fstream>
#include <iostream>

#define QM_TEST_DATA_DIR "."
#include "tests/Platform/RasterTestImages.h"

int main()
{
    using namespace qm::testimages;
    auto save = [](const char* name, const ByteVector& data) {
        if (data.empty()) {
            std::cerr << "no HEVC encoder\n";
            std::exit(1);
        }
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                    static_cast<std::streamsize>(data.size()));
    };
    save("pattern-12x8.heic", heic(12, 8));
    save("turned-16x8.heic", heic(16, 8, heif_orientation_rotate_90_cw));
}
