#pragma once

// Ready-made content that needs no file: the editable demonstration design "Showcase" and the
// plain stitch sequences the library window draws on its "Sample" canvas. Pure builders: they
// read no files or settings, and every call returns a new value (new object identifiers, and
// for the showcase a creation date of now).

#include <cstdint>
#include <functional>
#include <string>

#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

class LibraryModel;

namespace ShowcaseDesign {

// A heart and its highlight (fills), a four-letter name in the built-in satin sans font on an
// arc, and a satin underline, tuned to the "toweling" fabric preset.
Design make();

} // namespace ShowcaseDesign

namespace SampleStitches {

// Five three-turn spirals of 600 records each, one colour each, their start angles taken from
// the seed: the same seed always gives the same sequence.
StitchSequence spirals(std::uint64_t seed);
// A zigzag column 12 mm wide and 40 mm tall, then a short narrow zigzag in a second colour.
StitchSequence satinColumn();

} // namespace SampleStitches

// Opens the showcase design in a new untitled session with the source name "Showcase", makes it
// the active design with its first lettering object selected, counts "showcaseOpened" and
// brings the workspace to the front.
void openShowcase(LibraryModel& library, const std::function<void(const std::string&)>& recordUsage);

} // namespace qm
