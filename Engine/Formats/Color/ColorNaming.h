#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/RGB.h"

namespace qm {

// Readable English names for palette colours that arrive without one: the name of the
// perceptually nearest colour of a fixed vocabulary (Brother's thread table without its three
// appliqué rows).
struct ColorNaming {
    ColorNaming() = delete;

    // Brother rows 1 to 61 in table order, each with its colour and name and the thread
    // ("vocabulary", index in decimal). Built once, on first use; safe from any thread.
    static const std::vector<ColorStop>& vocabulary();

    // The name of the vocabulary entry nearest to the colour by CIEDE2000 (the lower Brother
    // index wins ties); "Color" when no name can be found.
    static std::string descriptiveName(const RGB& color);

    // An entry with a thread, or with a real name, comes back unchanged. An entry whose name is
    // absent, empty or a hexadecimal colour code comes back with the descriptive name of its
    // colour and without a thread.
    static ColorStop named(const ColorStop& entry);

    // Whether the text is a colour code: an optional leading "#", then exactly 6 or 8
    // hexadecimal digits (ASCII or their full-width forms).
    static bool looksLikeHex(std::string_view text);
};

} // namespace qm
