#pragma once

// The centre lines of the built-in Sans glyphs: one to four strokes per character, drawn in
// table units (cap height 10, y downward, baseline at 0), and the rule that composes the
// accented Latin letters from a base letter and accent strokes.

#include <map>
#include <string>
#include <vector>

#include "Engine/Geometry/FPoint.h"

namespace qm {

struct SansStroke {
    // At least two points.
    std::vector<FPoint> points;
    // The last point joins back to the first.
    bool closed = false;
    // An accent composed over or under a base letter.
    bool accent = false;
    // Sewn as a satin column of its own rather than united with the glyph's other strokes:
    // where it meets them its column runs under or over theirs (the bar of "e" under the
    // side of its bowl).
    bool apart = false;
    // Its ends cut level on a guide line across its slant (the feet and tops of "v", "/",
    // "A") are sewn as short satins of their own, their rows turning from square across the
    // stroke to level with the cut; the stroke's column ends square across it. Where the
    // column took the cut's slant as its end, its rows leaned along it the whole leg long.
    bool levelEndsApart = false;
    // With `apart`: sewn as one satin column whose rails are its centre line set off half a
    // stroke to either side, each row square across the line, so that a bend too tight for
    // the outline's own rails (the hook of "t", its inner side shorter than the stroke is
    // wide) turns its rows with it. For open strokes.
    bool railsOffItsLine = false;
    // Its column is cut square where a straight stretch turns into a bend (the stems of "U"
    // and "J" into their bowl, the legs of "m" into their arches), the bend sewn as a column
    // of its own: one column round stem and bend leaned every row of the stem towards it.
    // Where it is drawn with others, the glyph's united outline is cut so.
    bool squareAtBends = false;
    // With `apart`: where an end meets a stroke drawn before it, the column is cut along that
    // stroke's side, tucked a little under it, rather than square half a stroke from its end
    // (the diagonals of "M" leaving the stems' tops at a slant: cut square, their first rows
    // lay over the stems' upper third).
    bool endsOnSides = false;

    bool operator==(const SansStroke&) const = default;
};

using SansStrokeTable = std::map<std::string, std::vector<SansStroke>>;

namespace BuiltInFonts {

// The 125 glyphs' strokes: "A"–"Z", "0"–"9", ". , - ! ? ' /", "a"–"z", 54 accented letters and
// the two typographic apostrophes. Built once, on first use.
const SansStrokeTable& sansStrokes();

// Points (x0, y0), (x1, y1), … of a flat list; a trailing unpaired number is ignored.
std::vector<FPoint> points(const std::vector<double>& coordinates);

// Points of an elliptical arc from `from` to `to` degrees (90° points down), both ends
// included, in max(4, ⌈|to − from| ÷ 6⌉) segments.
std::vector<FPoint> arc(double cx, double cy, double rx, double ry, double from, double to);

// A closed stroke of 60 points around the ellipse, starting at its rightmost point.
SansStroke ellipse(double cx, double cy, double rx, double ry);

// An open stroke made of the runs one after another; nothing is merged.
SansStroke openStroke(const std::vector<std::vector<FPoint>>& runs);

// Adds the accented letter `character` to the table from its canonical decomposition (base
// letter and one combining grave, acute, circumflex, tilde, diaeresis, ring or cedilla),
// the accent centred over the letter's strokes with its foot 2.6 units above their top (the
// cedilla hanging from their foot), its strokes marked `accent`; skips a letter it cannot
// compose.
void composeAccents(SansStrokeTable& table, const std::string& character);

} // namespace BuiltInFonts
} // namespace qm
