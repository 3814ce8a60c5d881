#pragma once

// Four canvas handles on a lettering object and what dragging them does: the origin handle
// moves the text, the height handle sets the cap height, the radius handle resizes an arc or
// circle baseline, the bend handle bends straight text into an arc, re-bends it or
// straightens it. Geometry is taken in the lettering's own frame, so the handles follow its
// transform. Lettering is laid out through the installed lettering layout
// (setLetteringLayoutObjects).

#include <array>
#include <optional>
#include <string_view>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/LetteringObject.h"

namespace qm {

struct LetteringBaselineEditing {
    LetteringBaselineEditing() = delete;

    enum class Handle { origin, radius, height, bend };
    static constexpr std::array<Handle, 4> allHandles = {Handle::origin, Handle::radius, Handle::height, Handle::bend};

    static std::string_view rawText(Handle handle);
    static std::optional<Handle> handle(std::string_view rawText);

    // The handle's canvas position; nothing when it does not apply (no radius on straight
    // text, no bend on circle text, text with a line break or text that cannot be measured).
    // Fails with ObjectTransformError::invalidTransform when the point leaves the range.
    static std::optional<FPoint> position(Handle handle, const LetteringObject& lettering);

    // The lettering after dragging the handle from one canvas point to another. Fails with
    // ObjectTransformError (locked, unusable transform), GenerationError::invalidParameter with
    // the user's sentence, or the layout's error.
    static LetteringObject dragging(Handle handle, const LetteringObject& lettering, FPoint from, FPoint to);

    // How far the text reaches along its baseline from the origin (negative for text left of
    // its origin). Fails with "Lettering has no glyphs to bend." or the layout's error.
    static double bendExtent(const LetteringObject& lettering);
    // The arc radius whose drop over |extent| is the sagitta, between the smallest radius the
    // text allows and 10,000 mm.
    static double bendRadius(const LetteringObject& lettering, double sagittaMM, double extentMM);
};

} // namespace qm
