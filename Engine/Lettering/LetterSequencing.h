#pragma once

// How the pieces of one letter follow each other: the order and direction they sew in, so
// that each next piece starts near where the last ended or under stitching still to come,
// and the travel from one piece to another carried under the columns still to be sewn.

#include <functional>
#include <optional>
#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"

namespace qm {

class DesignObject;

// Where the needle starts and ends a piece, as far as its geometry says: a satin sews from
// the start of its rails to their end, a run from its first point to its last (back to the
// first when it sews an even number of passes), a fill is taken at its middle.
struct PieceEnds {
    FPoint start, end;
    // A satin of plain rails or a run path that may be sewn the other way round.
    bool reversible = false;
};
std::optional<PieceEnds> pieceEnds(const DesignObject& object);

// The piece sewn the other way round (rails or path reversed, the start and end settings
// swapped); unchanged when it is not reversible.
DesignObject reversedPiece(const DesignObject& object);

// Orders and turns the pieces of one letter so that travel between them lies under pieces
// still to be sewn or is as short as it can be, beginning near `from` (where the letter
// before ended) and ending towards the right. The travel and trim flags stay with the
// positions (the first piece keeps the first piece's flags). Returns where the letter ends.
// An open run sewn out and back is entered where the pieces near it are: split there into
// two runs sewn out and back, or, entered at a tip with a piece near its other tip too, into
// its two passes, so that the letter may hold more pieces than it was given (at most 16, or
// four more than it was given).
// Where the order found still cuts, such a run is split instead where another piece comes
// near inside it, when that order cuts less. Travel may follow the path of a run still to
// come, which sews over it. Where a step still cuts, jumps or lies on top of stitching sewn,
// a column another stroke meets part way along (an "H"'s stem at its crossbar) is parted there
// when the letter then sews without such a step. An order without such a step is taken over
// any with one. Letters of one piece, or of more than 24, are left as they are.
// `parts` are the areas (rings each) of the parts the glyph draws apart, an accent and its
// letter, the dots of a diaeresis: each piece belongs to the part that holds its start. Each
// part is sewn whole before the next, and the piece sewn first in a part other than the one
// before is cut to (its trim flag set): travel to it would lie across the bare gap.
std::optional<FPoint> sequenceLetterPieces(std::vector<DesignObject>& pieces, std::optional<FPoint> from,
                                           const std::vector<std::vector<Polyline>>& parts = {});

// How many steps between pieces that touch (outlines within 0.1 mm of each other, as those
// cut from one outline are at their cut) part each two of `pieces`: row by row, n by n, the
// largest value where no chain of touching pieces joins them.
std::vector<std::size_t> touchingStepsApart(const std::vector<DesignObject>& pieces);
// Whether pieces so many touching steps apart are strokes of a letter that meet only far round
// it (three steps or more): bare cloth between them is open cloth, a counter or the mouth
// between two arms, however narrow, not a crack between a serif and its stem; travel across
// it shows.
bool farApartInLetter(std::size_t stepsApart);
// A stretch this long (mm) that no piece of a letter covers lies over the cloth (a shorter
// one is the rounding of the points tested at the pieces' edges).
inline constexpr double kOpenStretchMM = 0.5;

// A column travel may follow: its centre line (or the path of a run still to come, which sews
// over the travel), and what a millimetre along it costs (at least 1; more for a column
// already sewn, on top of which the travel lies).
struct TravelColumn {
    Polyline centre;
    double weight = 1;
};

// Whether a route along `columns` is small enough to be searched (routeAlongColumns finds none
// over more than a few hundred points along their centre lines).
bool routableAlongColumns(const std::vector<TravelColumn>& columns);

// The cheapest route for travel from `from` to `to` (mm) along the columns' centre lines and
// across straight steps between them whose bare stretch (`bareMM(a, b, enoughMM)`, the longest
// part no stitching covers, or any found longer than `enoughMM`) is at most `hopMM`: a narrow
// gap between pieces that nearly touch, or the step from the edge of the stitching just sewn.
// The points after `from`, ending at `to`; nothing when there is none.
std::optional<std::vector<FPoint>>
routeAlongColumns(const FPoint& from, const FPoint& to, const std::vector<TravelColumn>& columns, double hopMM,
                  const std::function<double(const FPoint&, const FPoint&, double)>& bareMM);

} // namespace qm
