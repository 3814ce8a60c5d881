#pragma once

// Small fonts and lettering objects for the lettering tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/EmbroideryFont.h"
#include "Engine/Model/LetteringObject.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"

namespace qm::letteringtest {

using generationtest::failureText;
using generationtest::kInf;
using generationtest::kNaN;

inline RunObject runComponent(Polyline path)
{
    return RunObject(ObjectBase(Uuid::random(), "stroke", 0, Provenance::authored, true, false), std::move(path),
                     RunParameters(2.0, 1, false, false, 1.0));
}

// A font of cap height 10 whose glyphs "A" and "B" are one vertical run each (advance 6),
// with "I" a run of advance 10 and a space of advance 4.
inline EmbroideryFont tinyFont()
{
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["A"] = EmbroideryFont::Glyph(6, {runComponent({{{1, 0}, {1, -10}}, false})});
    glyphs["B"] = EmbroideryFont::Glyph(6, {runComponent({{{1, 0}, {3, -10}}, false})});
    glyphs["I"] = EmbroideryFont::Glyph(10, {runComponent({{{0, 0}, {0, -10}}, false})});
    return EmbroideryFont("tiny", "Tiny", "Test font licence.", 10, std::move(glyphs), {});
}

inline LetteringObject lettering(const std::string& text, const EmbroideryFont& font, double heightMM = 10)
{
    LetteringObject object(ObjectBase(Uuid::fromString("00112233-4455-6677-8899-AABBCCDDEEFF"), "Lettering", 0,
                                      Provenance::authored, true, false),
                           text, font.id, LetteringParameters(heightMM, 0, Baseline::straight(), SatinParameters()));
    object.embeddedFont = font;
    return object;
}

// Points the engine's resource lookup at the repository's resource folder (once, before its
// first use).
inline void useRepositoryResources()
{
    ::setenv("QUILLMARSH_RESOURCE_DIR", QM_SOURCE_DIR "/Resources", 0);
}

} // namespace qm::letteringtest
