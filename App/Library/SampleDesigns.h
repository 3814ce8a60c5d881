#pragma once

// The designs a fresh checkout opens its library on: made by the program's own engine and
// writers (the showcase, lettering in the built-in and the asset collection's fonts, plain
// stitch sequences), in the native document and several machine formats. `make run` and the
// tests write them into the build folder, so nothing outside the checkout is needed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"

namespace qm {

namespace SampleDesigns {

// One file: its name (with the extension that names its format) and its bytes.
struct File {
    std::string name;
    Bytes data;
    bool operator==(const File&) const = default;
};

// The designs, each file once, in a fixed order. With `assetFontFolder` (the asset collection's
// "fonts" folder) one more design is lettered in one of its fonts; without it, or when that font
// cannot be read, that design is left out. Throws what generation and the writers throw.
std::vector<File> make(const std::optional<std::filesystem::path>& assetFontFolder = std::nullopt);

// Writes the designs into `folder` (made when missing), each through a temporary file renamed
// into place, replacing files of the same names. Returns the paths written, in order.
std::vector<std::filesystem::path> write(const std::filesystem::path& folder,
                                         const std::optional<std::filesystem::path>& assetFontFolder = std::nullopt);

} // namespace SampleDesigns

} // namespace qm
