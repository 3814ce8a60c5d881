#pragma once

// One monogram built for a design: the initials laid out in the chosen arrangement, the frame
// around them, the colours they sew in, the outlines the gallery draws, and the design with the
// monogram added after its existing objects.

#include <string>
#include <vector>

#include "Engine/Geometry/Polyline.h"
#include "Engine/Lettering/Monogram.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/ColorStop.h"

namespace qm {

struct EmbroideryFont;

struct MonogramPreparation {
    // One editable outline at the finished size, in millimetres with y downwards.
    struct PreviewPath {
        Polyline path;
        // Set on the outlines of the frame.
        bool isFrame = false;

        bool operator==(const PreviewPath&) const = default;
    };

    // The design the monogram was prepared for.
    Design source;
    // The monogram's objects in sewing order: an appliqué frame, the letters (one lettering
    // object each, travel over bare fabric between them trimmed), an embroidered frame.
    std::vector<DesignObject> objects;
    // The palette of `result`.
    std::vector<ColorStop> colors;
    std::vector<PreviewPath> paths;
    // `source` with `colors` as its palette and `objects` appended after its own objects.
    Design result;

    // Builds the monogram of one style. The initials the arrangement places are trimmed of white
    // space and upper-cased, and must then be one character each that the font has. The letters
    // take colour 0; the frame takes colour 1 when the palette has two colours (an empty palette
    // gains "Navy" and "Gold"). The monogram is centred on x = 0 below the visible content, or
    // on the origin when nothing is visible. Every new object is generated once as a check.
    // Fails with GenerationError::invalidParameter ("Choose a monogram height from 10 to 400 mm.",
    // "Enter one letter for the first initial.", "The font has no glyph for ‘Q’.", "The font's
    // glyphs have no height."), the font's validation errors, the layout's and generators'
    // errors, or CancellationError.
    MonogramPreparation(const Design& source, const Monogram::Style& style, const Monogram::Initials& initials,
                        const EmbroideryFont& font, Monogram::Use use, double heightMM);

    bool operator==(const MonogramPreparation&) const = default;
};

} // namespace qm
