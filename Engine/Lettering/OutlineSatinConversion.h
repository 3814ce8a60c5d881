#pragma once

// Turning closed outlines (letters of an outline font, united strokes) into stitchable
// satin and fill objects.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/FillParameters.h"
#include "Engine/Model/SatinObject.h"
#include "Engine/Model/SatinParameters.h"

namespace qm {

class DesignObject;

namespace OutlineSatinConversion {

struct Options {
    double maxSatinWidthMM = 7.0;
    double minSatinWidthMM = 0.6;
    // Widens every outline by this much in all (half on each side); may be negative.
    double weightMM = 0.0;
    // Parts drawn apart (an accent and its letter, the dot of "!" or "i") closer than this
    // are set apart: a part above another moves up (a sixth further than this), a part centred
    // below the baseline moves down, and a part resting below another cuts that one back. 0
    // leaves them as drawn.
    double partGapMM = 0.0;
    // A column ending on a cut slanted to its stroke (a foot cut along the baseline, a mitre
    // into an apex) is cut square where its straight stretch ends and the slanted end sewn as
    // a short piece of its own, so that the rows stand square along the leg.
    bool squareSlantedEnds = true;
    // With squared ends: a free end that turns over a rounded corner into a spur or a wedge
    // (the slanted, spurred tops of a slab serif's "l", "i", "u"), where one rail runs on round
    // the head while the other stops under it, is cut square where the stem's straight stretch
    // ends too, the head sewn as a short piece whose rows turn from square at the cut into it.
    // Off unless asked for: in fonts without such heads it may lean a letter's rows the more.
    bool squareHookedEnds = false;
    // With hooked ends squared: a hooked end whose spur is a serif dropping off the arm at a
    // corner (the arms of a slab serif "E", "L" or "z", the flag of a "1"), its rows fanning
    // round the inner corner into the drop, is parted along the line of the arm's side there:
    // the arm's end is sewn square across the arm and the drop with its rows across it, or
    // the end is sewn whole across its narrowest (a serif standing across the arm's end),
    // whichever leans less. So is a column cut off an arm that runs on at its free end round a
    // bracketed corner down into such a drop (the arms of a serif "E" or "T", whose centre line
    // turns down the drop: its rows fanned round the corner), a short serif at a free end then
    // being no corner to mitre: the arm sewn on square to its end, the drop across, its rows
    // reaching across its bracket as far as the fanned rows did, where they then run over
    // their stroke less. Off unless asked for: a drop as long as the arm is wide sews a column
    // of its own beside the arm's end.
    bool partDroppedSerifs = false;
    // With hooked heads squared: the head's spur is parted off along the line of the stem's
    // side and sewn as a short column from that line out to its tip, the head between the
    // stem's sides sewn down them, its rows level with the stem's (the bracketed spur of a
    // serif "u"), where the rows turning from the cut into the spur reached across the whole
    // head. Off unless asked for: the spur and the head meet along the line, where rows butt.
    bool partSpursOffHookedHeads = false;
    // Corners turned so sharply that the centre line runs off towards the tip (the acute
    // corners of a "Z", a "2", the apexes of an "M") are found on their legs' own centre
    // lines, so that they too may be butt joined (one leg running through, the other cut
    // square) or capped, instead of mitred along a cut that runs far along both legs. Where
    // the mitred corners' legs, their ends squared, stand squarer still, they stay mitred.
    bool joinAcuteCorners = true;
    // A butt joined corner whose leg, cut square across, would be cut over the end of the leg
    // it leaves (the arm of "r", leaving the head of its stem at a slant) is cut from the inner
    // corner along the line of the other leg's side: that leg runs on with its rows square up
    // to its end, and the arm sews as a column of its own from its side. Off unless asked for.
    bool armsOffStemSides = false;
    // A corner between a stroke and a spur too short to be a leg of its own (the spurred,
    // slanted heads of a slab serif's "i", "j", "u", where the stem turns into its spur) may be
    // butt joined like the corners between two legs: the spur runs on over the stem's head as
    // a short column, its rows across the head, the stem cut square under it, where mitred the
    // head's rows fanned from the stem round the corner into the spur, up to twice the stem's
    // width. Near a free end a turn into a spur counts as a corner from 52 degrees rather than
    // 60 (the head of Lora's "h", whose stem's centre line rounds off into its spur over the
    // head's bracket). Off unless asked for: elsewhere the spur is a sliver sewn apart from its
    // stroke.
    bool buttJoinSpurs = false;
    // Corners are found by their turn over a longer stretch of the centre line, measured on
    // the stroke's widest half-width about them rather than its own there: at a flat-topped
    // apex (a circumflex's) the centre line turns in two blunt steps on either side of a
    // narrower flat, and is then found turning as one corner, to be butt joined or mitred
    // like any other. Off unless asked for: in other letters it finds corners in their bends.
    bool cornersOverFlatApexes = false;
    // A stem that an arch or a bowl leaves (the stems of "n", "h", "u", "d") is cut square where
    // the branch widens it; the stem's head, or the place the branch leaves from, is sewn with
    // the branch, so that the stem's rows stand square up to the crotch.
    bool squareStemsAtBranches = true;
    // A column whose straight stretch turns into a bend (the stems of "U" and "J" into their
    // bowl, the stem of "t" into its hook, the stem of "d" or "q" into its tail) is cut square
    // where the stretch ends, the bend sewn as a column of its own, so that the rows stand
    // square along the stretch and turn only round the bend.
    bool squareStretchesAtBends = true;
    // With stretches cut at their bends: a stretch runs on past the places where another
    // column's end meets its side (the stem of an "a" past its bowl's joins, up to its hook),
    // its square cuts taken across its own column there, and the end beyond it, sewn square
    // to it, passes over a shallow notch in its outline (where the bowl meets the stem's foot).
    // Off unless asked for: in some letters the longer stretches lean the rows the more.
    bool squareStretchesPastJoins = false;
    // A short stub that a bar leaves beyond a stem it crosses (the bar of a "4" right of its
    // stem), sewn with the stem so that the stem's rail runs out round it and back, is cut off
    // along the line of the stem's side and sewn as a short column of its own, its rows square
    // to the bar, so that the stem's rows stand square past it. Off unless asked for.
    bool splitStubsOffStems = false;
    // A stub that stands out beside the end of a stem's straight stretch, where the stem ends
    // (the spur of a slab serif's "y" or "u" head) or runs on too short to stretch straight again
    // (the bar of an "f" below its hook), is parted off along the line of the stem's side and
    // sewn as a short column of its own; a stem that ended in it then ends square across its
    // own end. Where columns are cut at their bends, the stem is also tried cut square where
    // its stretch ends. Off unless asked for: a stem's rows stand square past the stub, but
    // where the stem then turns into a bowl they may lean the more.
    bool splitStubsOffStemEnds = false;
    // With stubs parted off stems' ends: a stem whose side bends off under a spur that its head
    // runs into over a bracket (the spurred head of a serif "d") is parted from the spur along
    // the line of that side, and where the stem cannot then end across its own end (the head
    // rises past it over the bracket), it is cut square where its straight stretch ends and its
    // head sewn as a short column of its own: its rows run on across the stem and turn up to
    // the bracket, where the stem and spur sewn as one column fanned its rows round the corner
    // from spur to stem. Off unless asked for.
    bool cutHeadsOffStemsUnderSpurs = false;
    // The wedges that a bowl's ends flare out into where they meet a stem (the joins of a "q"
    // or a "p"), sewn with the stem so that its rail runs out round them, are cut off along
    // the line of the stem's straight side and sewn with the bowl, its ends cut off across
    // where they run thin beside the stem, so that the stem's rows stand square from its head
    // to its foot. Where columns are cut at their bends, a stem that, freed of its wedges, still
    // turns into a bend beyond them (the stem of a "g" into its tail) is cut square where its
    // stretch ends there too. Off unless asked for.
    bool giveJoinWedgesToBowls = false;
    // A free end cut flat across its stroke (the top of a stem, a square dot) is the column's
    // end: its rails start at the end's corners, its first row lying along it once, where
    // rails meeting at the end's middle lay row upon row along it. A wedge whose centre line
    // runs off into a corner of its flat end (an apostrophe) takes the end found square to its
    // stroke further in. Off unless asked for: where a stem ends in a wedge or a slab's spur,
    // the corners may lean its rows the more.
    bool flatEnds = false;
    // With flat ends: a free end cut flat but slanted up to 30 degrees off square to its stroke
    // (the cut terminal of a bowl or a hook, the flat top or the foot of a leaning leg, where
    // the centre line veers off towards a corner as it reaches the end), or bulging out of the line
    // between its corners by no more than a tenth of the stroke's width (a blunt end), is the
    // column's end too, its rails starting at the end's corners, where split at the tip they
    // ran along the end and laid row upon row there. Off unless asked for: the rows near a
    // slanted end run along it, longer than the stroke is wide, and a blunt end's first row
    // cuts across its bulge.
    bool slantedFlatEnds = false;
    // With squared ends: a diagonal's free end that runs on past its sides into a head (the
    // serif and the top of the stem that the diagonals of an "M" leave from) is cut square
    // where the diagonal's straight stretch starts, and the end parted along the line of its
    // sides: the diagonal's end is sewn down its sides, each head as a short column of its own,
    // or end and heads together across their narrowest where their rows then lean less (the
    // serif of a "Y"'s arm); a diagonal two stroke widths long is squared so (a column is
    // otherwise squared from four), and a serif it stands on (the feet of "A") is sewn across
    // its narrowest where its rows then run along the letter less; an end that runs through a
    // corner (the stem of a slab serif "D" into its serifs) may be squared too. A first square
    // cut may then be made where it leaves the column too wide for the slanted end still to
    // come, on the way to cutting that end too, and a short end between a square cut and a
    // mitre (at an apex, a crossing) is sewn across its narrowest where its rails along the
    // stroke would fan. Off unless asked for: a head's own rows may lean, and a squared end's
    // last row lies along the letter's edge beside the head.
    bool squareHeadsOfDiagonals = false;
    // A stretch that bends one way and turns back the other only a little (the hook of a "?"
    // turning back into its stem) is cut where it turns back, as a stretch bending far both
    // ways (an "S") is: one column over both bends shares its rails' lengths out over the
    // turn back, its outer rail the inner one there, and the rows lean. Off unless asked for.
    bool cutShallowInflections = false;
    // With squared ends: a column only three stroke widths long (an arm of an "X" from its
    // foot to the crossing) has its slanted ends squared too, where the rule keeps columns
    // shorter than four widths whole. Off unless asked for: the end pieces are then much of
    // the column.
    bool squareShortColumnEnds = false;
    // A long column whose rails share their length unevenly along it (the bowl of a "c", the
    // spine of an "s": one rail runs further round one bend than the other does round the
    // next) pairs its rows by their share of each rail and leans them by as far as the rails
    // drift apart. Such a column is cut square across its stroke, once or a few times, where
    // the parts' rows, each pairing its own rails, lean clearly less. Off unless asked for:
    // every cut is a join where the parts' rows butt.
    bool cutColumnsWhereRowsLean = false;
    // With columns cut where their rows lean: a column that no one cut stands clearly squarer,
    // its rows leaning one way near one end and the other way near the other (a "C" whose
    // beaks each skew the rows of the bowl beside them), is tried cut at two places together,
    // where the three parts' rows lean clearly less. Off unless asked for.
    bool cutColumnsTwiceWhereRowsLean = false;
    // With squared ends: a leg that runs through an acute corner (the thick leg of an "M" into
    // its bottom vertex, the hairline of a "4" into its apex) has its end there squared too,
    // the cut searched for further in, where its straight stretch begins beyond the corner's
    // wedge. Off unless asked for: the end piece then holds the whole wedge of the corner.
    bool squareEndsThroughCorners = false;
    // A stretch bending one way only through more than a half turn (the bowl of a "C" or a
    // "5" from terminal to terminal) is cut where it has turned half of it: its rails, paired
    // by their share of length, are paired afresh from there, where one column from end to
    // end skews its rows all round. Off unless asked for.
    bool cutBowlsHalfway = false;
    // Where a stroke runs straight through a node that others branch from (the bar of a "t"
    // or an "f" crossing its stem), the branches end just past the through stroke's sides,
    // not past the node's widest circle, which at a crossing reaches to the inner corners and
    // leaves the through stroke a block of the branches' length, its rows running along them.
    // Off unless asked for.
    bool branchesToThroughStroke = false;
    // With diagonals' heads apart: a diagonal's free end that flares through a bracket into a
    // slab serif (the feet of an "X", its arms too short to run straight for long) is cut
    // square where the diagonal still keeps its width, even where its rows would lean no
    // less so, provided they then run over their stroke clearly less: the diagonal's rows
    // cross the diagonal only, no longer reaching from the bracket across the serif. Off
    // unless asked for: the serif's own rows stand across it rather than square to the
    // diagonal.
    bool partSerifsOffDiagonals = false;
    // A diagonal's end and the slab serif beyond its square cut, sewn as one piece (the serifs
    // of a slab serif "Y", "x" or "k", jutting out little beside the diagonal, which meets their
    // underside at a slant), are parted along the slab's underside: the wedge between the cut
    // and the underside is sewn on square to the diagonal, its rows shortening from the cut to
    // the wedge's tip, and the slab across its narrowest, its rows no longer than it is thick.
    // Sewn as one, the slab's upright rows reached from its outer edge down into the
    // diagonal's end, up to half as long again. So are the serifs cut off a stroke's free end
    // and sewn across their thickness (the spurred head of a slab serif "r" over its stem), and,
    // with diagonals' heads apart, an end sewn whole with its slab; a wedge so shallow that its
    // rows would stack more than twice as densely as the satin spaces them is left whole. Off
    // unless asked for: three pieces meet at the wedge's thin corner, where the rows of a small
    // letter may pile a layer more.
    bool partSlabsOffDiagonalEnds = false;
    // A stroke cut back from a junction is cut one junction's radius away from it: a stem that
    // flares into the bracket of a serif it stands on is cut where the bracket starts, and the
    // serif's rows, sewn across it, run up the stem's end along the stroke. The cut is moved on
    // into the flare while the stroke there is no more than a fifth wider: the stem's rows carry
    // on across the flare, and the serif's run no further up than its bracket's last part.
    // Off unless asked for: where the strokes meet without a flare, the junction is left less.
    bool endsIntoFlares = false;
    // A stem cut back from a foot that runs through under it (the bracketed foot serif of an
    // "i", an "l", the stem of an "E"), where the foot's column sews rows up under the stem
    // along it, runs on down to the outline instead: the foot is parted along the lines of the
    // stem's sides, and each part beside the stem is sewn as a short column across the foot's
    // thickness. Off unless asked for: the parts beside the stem may lean where the foot's
    // bracket rises into it.
    bool runStemsThroughFeet = false;
    // The piece at a vertex where two legs meet (the point of a "V" or a "W", sewn across from
    // leg to leg or down from the crotch) is parted from the crotch to the middle of its outer
    // edge, each half sewn on with its leg: the legs' rows run on up to the seam, where rows
    // across the vertex stack as wide as both legs together. Off unless asked for.
    bool partVerticesBetweenLegs = false;
    // Two strokes crossing (the diagonals of an "X" or an "x", the tail of an "&" through its
    // bowl) thin to two junctions a little apart, and the strokes were paired through the short
    // link between them, each a leg of one and a leg of the other turning twice: the crossing
    // was sewn in rows lying across both strokes. One stroke runs through the crossing instead,
    // its rows square to it there, the other's legs ending at its sides. Where one stroke is
    // clearly the wider (by more than a twelfth, but less than half as wide again: the thick
    // and thin diagonals of a slab serif "X"), it is made straight across the crossing and the
    // other's legs end a cell past its sides; otherwise (strokes of about one width, a hairline
    // crossing a much wider stroke) the two junctions, where nearer each other than their
    // radii, are made one node midway between them and the straighter stroke runs through, the
    // other's halves branching off its sides. Strokes crossing at a narrow angle (the steep
    // diagonals of a condensed "X"), whose junctions lie further apart than their radius but
    // within two and a quarter times it (the waist of an "8"), run the wider straight through
    // whatever their widths, and the other's halves, cut along its sides, have those ends
    // squared as free ends are: the link between the junctions was sewn as a piece of its own,
    // its rows level across both diagonals. Off unless asked for.
    bool straightThroughCrossings = false;
    // A butt joined apex (the top of an "A", its legs turning back more than a right angle) is
    // cut from the inner corner along the line of each leg's side: the leg running through
    // keeps its own width up to its end, the other ends along its side, and what lies beyond
    // both (a flag, a head) is sewn apart from them. Off unless asked for.
    bool legsAlongApexSides = false;
    // A short spur off a junction into the corner of a head (the serif topping the stem of an
    // "N", which its diagonal leaves), running on with the diagonal, goes on with the stem
    // instead where the stem runs on fairly straight into it: the stem runs up through its
    // head, and the diagonal ends a cell past its side. Off unless asked for.
    bool stemsThroughHeads = false;
    // A region of one straight stroke, free at both ends, whose ends are cut flat and parallel
    // to each other but slanted to the stroke (the wedge of an acute or a grave accent, level at
    // its top and its foot), is sewn as a column between its two sides, cut square across it at
    // the corner of each end that lies further in, its rows square to the stroke from cut to
    // cut, and the slivers beyond the cuts sewn across their narrowest without underlay.
    // Squared as other columns are, such a wedge was cut into an end piece longer than the
    // rest, its rails meeting in a point on its end, and the rows fanning from there ran corner
    // to side, longer than the stroke is wide. Off unless asked for: the slivers' rows run
    // along the stroke, and they sew the wedge's ends out to their corners, nearer a letter
    // below.
    bool wedgesBetweenParallelEnds = false;
    // With `wedgesBetweenParallelEnds`, the sliver at the wedge's foot (its lower end) is sewn
    // with its rows level with the foot, from the corner where the cut meets the side, and the
    // sliver at its top with its rows on square to the wedge as the column's are, narrowing to
    // the top's corner. Sewn across their narrowest, the slivers' rows ran along the stroke,
    // and lettering, widening the short ones at the sliver's point across its centre line, stood
    // them on end past the foot, a few tenths of a millimetre nearer a letter below; level, the
    // foot sews where it is drawn. Off unless asked for: rows narrowing to the top's corner
    // widen past the top, and at a small size the foot's short rows, widened, cross the column's
    // end.
    bool wedgeFeetLevel = false;
    SatinParameters satin;
    FillParameters fill;

    bool operator==(const Options&) const = default;
};

struct Result {
    // Satin and fill objects in sewing order.
    std::vector<DesignObject> objects;
    // Narrow places where a stroke was cut between two pieces.
    std::int64_t necks = 0;
    // One short reason for every piece sewn as fill instead of satin.
    std::vector<std::string> fallbacks;
};

// The longest cover stitch a satin of the conversion sews: a row across `maxSatinWidthMM`
// with the satin's pull compensation. Longer rows are divided (its `maxColumnWidth`).
double longestCoverStitchMM(const Options& options, const SatinParameters& satin);

// Every region becomes stitchable objects named after `name` ("name", "name 2", …): its
// strokes, found along its centre line and cut at rings, necks, sharp turns, junctions and
// where they outgrow `maxSatinWidthMM`, become satin columns whose rails follow the outline;
// where strokes meet without one running through, or a stub is too short for a column, a
// neighbouring column sews it (or a short satin of its own, where its stitches stay short);
// pieces that cannot be a satin (too wide, too narrow, dots, junctions, shapes with holes)
// are tatami fills, each with its reason in `fallbacks`. No satin sews a cover stitch longer
// than longestCoverStitchMM: longer rows (where rails part round a serif or into a junction,
// or the letter is sewn larger) are divided. Regions are sewn in the order given, the pieces
// of one region from its leftmost end onwards. Fails with
// GenerationError::invalidParameter "Use a positive satin width range and a weight within
// ±5 mm." for bad options (or a part gap that is negative or not a number).
Result convert(const std::vector<PolygonGeometry::Region>& regions, const Options& options, const std::string& name);

// The vertices among a letter's satin columns (`columns`, in sewing order) parted between
// their legs, as `partVerticesBetweenLegs` parts them in a conversion: a leg takes in its half
// of a vertex whose crotch and outer corner its end meets within `nearMM`, and the vertex's
// column is left empty.
void partVerticesBetweenLegs(std::vector<std::optional<SatinRails>>& columns, double nearMM);

// The column at `index` among a letter's satin columns, a vertex's piece between two legs that
// end on it (the point of a "V", sewn across from leg to leg, its rows standing from the crotch
// down to the point, longer than the vertex is wide), parted as partVerticesBetweenLegs parts
// it, from the crotch to the middle of its outer edge, each half sewn as a column of its own:
// from its leg's end, its rows running on from the leg's last row, to a point at the seam's
// foot. The legs stay as they end (run on round the vertex, one rail runs on further than the
// other, and the leg's rows, paired at equal shares of the rails' lengths, skew all along it).
// The halves in sewing order, the one finishing the leg sewn first from that leg down to the
// foot; the column alone where it is no such vertex (the caller judges whether the letter sews
// better so).
std::vector<SatinRails> partVertexIntoHalves(const std::vector<std::optional<SatinRails>>& columns, std::size_t index,
                                             double nearMM);

// The vertices that one leg among a letter's satin columns runs through (starting at the
// vertex's tip, its rail running round the other leg's outer corner into the crotch, where the
// other leg ends within `nearMM`) parted as partVerticesBetweenLegs parts a vertex's column:
// from the crotch to the middle of the vertex's outer edge, the other leg running on to the
// seam, so that neither leg's rows fan across the whole vertex. Kept only where neither leg's
// rows grow longer.
void partVerticesLegsRunThrough(std::vector<std::optional<SatinRails>>& columns, double nearMM);

// The seams between a stem's column and the column beside its end moved onto the line of the
// stem's side: where the stem's rail turns off its straight side up a seam to the stroke's flat
// end, and the column beyond starts along that seam, its rail running on up the side from the
// seam's foot into a crotch (the top of a "4", its hairline's wedge mitred against the stem's
// head from the crotch to the top, its rows fanning from the crotch across the head), the stem
// runs on up its side to the end, its rows square across it, and the other column starts from
// where the side's line meets its outer rail, down the line into the crotch. Kept only where
// the stem's rows grow no longer and the other column's shorten, and where the stem's end so
// lies along the outline.
void seamsAlongStemSides(std::vector<std::optional<SatinRails>>& columns, double nearMM);

// The columns among a letter's satin columns whose rail runs out round the root of a branch
// that another column starts or ends at (the bowl of a "g" round the root of its ear, from the
// notch above the ear out along its root and back into the notch below; the stem of an "R"
// round the end of its bowl), its rows reaching out from the other rail to the root's corners,
// longer than the column is wide: the rail runs straight across from notch to notch, and the
// branch runs on to there. Kept only where the column's rows shorten and the branch's grow no
// longer.
void bridgeBranchRoots(std::vector<std::optional<SatinRails>>& columns, double nearMM);

// A column ending in a beak (the terminal of a slab serif "S", "C" or "r", where the bend
// turns at a sharp outer corner into a straight side that runs on past the inner side's
// straight end, the column ending square across both) parted at each such end along the line
// of the beak's inner side, run on to the outer rail: the bend ends along that line; the beak's
// straight stretch, from the corner's depth to its end, is sewn as a column of its own, its
// rows square across it; the cap between the line and the corner (where the outer side rounds
// over past the corner's depth) as a short column from the line into the corner, or, without
// `capsApart`, with the beak, its rows turning from square to meet the line at its top. One
// column leaned its rows from the inner side's end across the corner, longer than the beak is
// wide. With `cutBendWhereRowsLean`, the bend left beside the beaks parted (its outer rail running
// round further than its inner one, its rows leaning by as far as the rails drift apart) is cut
// across, once or at two places together, where its parts' rows, each pairing its own rails,
// lean clearly less. With `notchedBeaks`, a beak standing up past the bend's outer side at a
// notch, the bend's inner side running on round into the beak's (the terminals of a serif "S"),
// is parted too: the bend ends square across itself from the notch's foot, and the beak is sewn
// from its top down, its inner rail running down its side beside the notch, along the bend's
// end and on down the inner side, its rows square across its straight side, where one column
// fanned them from the inner side round the beak's top corner. The pieces in sewing order; the
// column alone where it ends in no beak.
std::vector<SatinRails> partBeaksOffBends(const SatinRails& column, bool capsApart = true,
                                          bool cutBendWhereRowsLean = false, bool notchedBeaks = false);

// The stems among a letter's satin columns that end on a foot cut a little above the foot's
// top beside them (the bracketed slab feet of an "n", an "m", an "H", cut level with the
// bracket's end: the foot's rail steps up beside the stem and runs across under it), run on
// down to that top: the foot's rail runs level across under the stem where the notch is
// shallower beside it, and the stem's rails follow the foot's down to it. The foot's rows under
// the stem were longer than the foot is thick beside it. A notch deeper than 0.07 of the
// stem's width, or with no step square to the cut on either side, is left as it is. With
// `shortOfTopMM`, the foot's rail runs across that much above the top. With `downBrackets`, a
// stem standing within 35 degrees of square on the foot's baseline (its other rail) whose end
// stands higher above the foot's top, at one corner or both (the slanted legs of an "A", their
// ends cut square above the wedge the foot took under them; a stem cut where its bracket starts,
// the stem of a "T"), runs on down the foot's rail over the brackets beside it, as far as they
// fall steeply, to the higher of the two tops, the foot's rail level across under it there: the
// foot's rows under the stem were as long as the stem's end stood high. A stem whose end would
// drop more than half its width, or come out more than 1.3 times as wide, runs down only as far
// as it stays within both (a thin stem on a tall bracketed foot; with `sidesRunOn`, it is left
// as it is). A
// foot whose rails start together at the stem's corner, where a bowl's end meets the stem (the
// foot of a "u" or a "d", its rows fanned from the stem's other corner across the whole foot),
// has the stem run on through it down to its baseline (its longest, level stretch), down the
// bowl's end and the foot's side on the one hand, down the foot's bracket as far as it falls
// steeply and on straight down on the other; the foot beyond is sewn from there. With
// `uprightOnly` too, only a stem standing within 5 degrees of square on the baseline runs down
// its brackets: a slanted stem run on down level (the arms of a slab serif "Y" up under their
// slabs, the legs of an "A") runs one rail on further than the other, and its rows, paired at
// equal shares of the rails' lengths, skew all along it. With `sidesRunOn` too, where the foot's
// rail runs on straight along a stem's side beyond its corner (the thick leg of a serif "w" cut
// square well short of its slab, its outer side running on up to the slab's underside at a
// corner), that stretch is the stem's own: the stem runs on up it and over the bracket beside
// it, only the bracket's depth held to half the stem's width.
void endStemsLevelWithFeet(std::vector<std::optional<SatinRails>>& columns, double shortOfTopMM = 0,
                           bool downBrackets = false, bool uprightOnly = false, bool sidesRunOn = false);

// A slanted stem run on down to the foot it stands on (`after`, the stem `before` as
// endStemsLevelWithFeet ran it on down its foot's brackets, its end level across the foot's top:
// the legs of a slab serif "A", the arms of a "Y" up under their slabs), its run on end cut off
// square across the stem `inWidths` of its width in past where it ended: the stem's rows stand
// square up to the cut, and the end's turn from there to lie along the foot's top. Run on
// whole, one rail ran on further than the other and the stem's rows skewed all along it. The
// pieces in sewing order; the column alone where no end was run on, or where the stem stands
// within 5 degrees of upright.
std::vector<SatinRails> partRunOnEndsOff(const SatinRails& before, const SatinRails& after, double inWidths);

// A column turning at a sharp outer corner round a bracket, from an arm into a serif that
// drops off it (the corner between the cut off arm of a serif "E", "T" or "z" and its drop, cut
// square at both ends), parted along the line of one stroke's side from where the bracket has
// turned part of the way off it, out to the other stroke's outer side: that stroke runs on to its
// end there, its rows square up to the outer corner, and the other starts along the line, its
// rows square across it. One column paired its rails round the corner, fanning its rows from the
// bracket to the outer corner, longer than either stroke is wide. Parted at the line (and through
// the stroke) whose pieces' longest rows run least over their strokes' widths, neither piece a
// sliver along the line, kept only where the longest row comes out at most nine tenths as long.
// The pieces in sewing order; the column alone where it turns round no such corner. With
// `curvedDrops`, the stroke the corner turns into may curve round a bowl, bending towards its
// inner side by less than a right angle (the bowl of an "e" rising from the end of its bar, the
// bar's underside turning at a sharp corner up the bowl's outer side): the arm runs on across
// the bowl's end, and the bowl starts along the line of the arm's side, its rows square to it.
// With `startRunsThrough`, only the partings in which the stroke at the column's start runs on
// through the corner are made (the foot of a "Z" run on to its rising serif's outer side, the
// serif starting along the line of the foot's top). With `partDegrees` (one of 20, 30, 45, 60,
// 70), only the partings along the line from where the inner side has turned that far are made,
// kept where no row comes out longer than the column's longest: the caller judges whether the
// letter sews better so (the top drop of Lora's "z", run through the corner and parted where
// its bracket has turned 20 degrees off it, its rows level up to the arm's top, where the
// parting at 30 degrees, whose rows ran less over their strokes, laid its last row along the
// arm's top).
std::vector<SatinRails> partDropsOffBends(const SatinRails& column, bool curvedDrops = false,
                                          bool startRunsThrough = false,
                                          std::optional<double> partDegrees = std::nullopt);

// A column ending in a ball (the teardrop terminal of a serif "J", "y" or comma: the rails
// meet at the end's tip and part round a ball wider than the neck that joins it to the rest
// of the stroke) parted across between a point of each rail near the end: the ball is sewn as
// a column of its own from its tip to the parting, its rows across it, and the stroke from the
// parting on, where one column paired its rails round the ball and down the stroke, leaning
// its rows along the ball. Parted where the pieces' rows, judged against the column's own
// outline, run least over their stroke, neither piece fanning from a point of one side, kept
// only where fewer of their rows run over it than the column's: a ball curling in past a notch
// (the tail of a "y"), its rows across the ball, leaves the stroke between the neck and the
// parting fanned round the notch (the caller judges whether the letter sews better so). The
// pieces in sewing order; the column alone where it ends in no ball. With `nth`, the nth of
// the partings in the order tried, whatever their rows' count, the piece running on from the
// ball free to fan round the neck's inner corner (the caller judges them sewn): the column
// alone where there are fewer.
std::vector<SatinRails> partBallsOffEnds(const SatinRails& column, std::optional<std::size_t> nth = std::nullopt);

// A column ending at a point in a ball wider than its other end (the ball of an opening quote
// cut off its stroke across the neck, its rails meeting far round the ball's side) with the
// tip moved `count` of its shorter rail's points back round the ball onto the longer rail, the
// end still a point: the ball's rows fan from the neck's inner corner round the ball, where
// they turned to lie along it towards the tip. The column as it is where it ends in no such
// ball or its shorter rail would keep fewer than two points (the caller judges whether the
// letter sews better so).
SatinRails ballTipSlid(const SatinRails& column, std::size_t count);

// A column whose end rises to a point (or nearly) over a slanted top, one rail running up the
// slant from the corner where it turns sharply down the stroke's side (the top of a serif "n",
// its spur butted against the stem's side under the slant), parted square across the stroke
// from that corner: the top is sewn from the point down to the parting, and the stroke's rows
// run level from there. One column paired the slant with the other side's straight rail,
// leaning its rows from the corner up to the point, longer than the stroke is wide. The
// pieces in sewing order; the column alone where it ends in no such top.
std::vector<SatinRails> partSlantedTopsOffStems(const SatinRails& column);

// A column whose straight stem turns into a bend at a sharp inner corner, the other side running
// on straight past it (the stem of a "G" into the foot of its bowl), parted square across the
// stem from that corner: the stem's rows run level down to the corner, and the bend turns its
// rows from there. One column shared the rails' lengths out over the corner, its outer rail the
// longer, and leaned the stem's last rows across the corner. The pieces in sewing order; the
// column alone where it has no such corner.
std::vector<SatinRails> partStemsAtInnerCorners(const SatinRails& column);

// A column whose end is sewn from a point at one corner of a square end, one rail running along
// the end from there to the other corner and turning down the stroke's side (the top of the
// stem of a slab serif "R", beside the serif and the bowl's top), its rails started at the end's
// two corners instead: the first row lies along the end and the rest run level from there, where
// from the corner they fanned across the end, longer than the stroke is wide. The column as it
// is where neither end is so.
SatinRails endsSquaredOffCorners(const SatinRails& column);

// The column at `index` among a letter's satin columns parted at each free end cut level but
// slanted across its stroke (the top of a "Y"'s or "V"'s arm along the cap line, an "X"'s feet
// along the baseline: no other column's rails within `nearMM` of the end's middle), square across
// the stroke from the end's obtuse corner: the column's rows stand square up to that corner, and
// the acute corner beyond is sewn as a triangle of its own from there to the tip, one rail along
// the end, its rows turning from square across the stroke to its last along the end by the tip,
// as wide as lettering sews a satin (at the font's own size) or `lastRowShare` of the end, where
// that is wider: at a smaller size a narrower last row is widened about its centre line, up past
// the end. Sewn whole, the end's rows turned to lie along the whole end, longer than the stroke
// is wide. The pieces in sewing order, or the column alone where it ends in no such end (the
// caller judges whether the letter sews better so).
std::vector<SatinRails> partAcuteCornersOffFreeEnds(const std::vector<std::optional<SatinRails>>& columns,
                                                    std::size_t index, double nearMM, double lastRowShare = 0);

// The columns among a letter's satin columns whose end lies along a cut slanted to run nearly
// along the stroke, far longer than the column is wide (a hairline's end butted against the
// thick leg that runs through the point of an "M", along that leg's side down to the point),
// sewn to a point there: the rail ending at one corner of the end runs on along it to the
// other, so that the rows cross the column down to the point, where they fanned out from the
// crotch to lie along the whole end. Each end of each column is tried so, from either rail;
// the only test is that the column's longest row then comes out at most six tenths as long
// (the caller judges whether the letter sews better so).
void pointEndsAlongCuts(std::vector<std::optional<SatinRails>>& columns);

// The columns among a letter's satin columns whose ends, moved along the outline the rails
// bound, pair far shorter rows: a stem's head cut off its bowl's join along a long slanted
// seam from the crotch (the head of a "q" or a "p"), the seam its start and a corner's chamfer
// its end, laid its rows along the stem from the seam to the chamfer. One end may be sewn to a
// point (as pointEndsAlongCuts sews it) and the other end slid a few of a rail's points along
// onto the other rail (the head's end then its flat top, its rows across the stem). Kept only
// where the column's longest row then comes out clearly shorter, at most `shorterShare` as long
// (the caller judges whether the letter sews better so).
void seatEndsAcrossStrokes(std::vector<std::optional<SatinRails>>& columns, double shorterShare = 0.85);

// A column butting against other stitching along a stretch of its outline (a cedilla converted
// apart from its letter, its neck meeting the bowl's foot), its rails run round its outline
// from one point to another (the neck paired from the outer corner where it turns into the hook
// to the corner where it meets the bowl, its rows running diagonally along the neck), paired
// afresh from that stretch: the points of its outline within `nearMM` of `seam`, the longest
// run of them, are its start; its rails run on round either side from the run's ends; its end
// is the nearly straight stretch beyond (its points within a tenth of its length of the line
// across it) whose widest span comes out least. Kept only where that comes out at most
// `shorterShare` of the column's widest span, or narrower at all with no row longer than the
// one along the seam; the column as it is otherwise.
SatinRails pairedFromSeam(const SatinRails& column, const std::vector<Polyline>& seam, double nearMM,
                          double shorterShare = 0.9);

// The column at `index` among a letter's satin columns parted where it heads a stem: a stem
// whose end lies along its rail's last stretch, its other rail ending within `nearMM` of the
// same corner (the flag-serifed head of a slab serif "n" or "p", sewn from the spur's tip
// across the stem's top down to the crotch the arch leaves from, its rows leaning as its top
// runs on round the corner and down the seam). It is parted along the line of the stem's side
// run on up to the top: the spur is sewn from its tip to that line, its rows across its
// thickness, and the stem's top from the top down to the stem's end, its rows across the stem.
// The pieces in sewing order, or the column alone where it heads no stem so.
std::vector<SatinRails> partHeadOverStem(const std::vector<std::optional<SatinRails>>& columns, std::size_t index,
                                         double nearMM);

// The column at `index` among a letter's satin columns, a vertex's piece that a leg ends on (the
// foot of a "v" under its thin leg, sewn from the leg's end across the whole foot, its rows
// fanning from the crotch round the other leg's end), parted along the line of the leg's inner
// side run on through the vertex to where it leaves the outline (`nearMM` the reach of a
// corner): the leg runs on to the foot, its rows square across it, and the rest, between the
// line and the other leg's end (or the crotch), is sewn from that end to a point where the line
// leaves the outline. Kept only where the leg run on is no wider than its end and the rest no
// wider than its start. The pieces in sewing order, or the column alone where no leg runs on so.
std::vector<SatinRails> runLegOnThroughVertex(const std::vector<std::optional<SatinRails>>& columns, std::size_t index,
                                              double nearMM);

// The column at `index` among a letter's satin columns that runs a diagonal's end on over the
// head of a stem cut square under it (the right diagonal of a serif "M" joining the top of its
// right stem: one rail runs up the diagonal's inner side, across the stem's cut and on up the
// head's bracket, the other up the diagonal's outer side), parted along the line of the stem's
// side run on up from the cut's corner, a stem being a column one of whose ends lies along a
// stretch of that rail within `nearMM`: the diagonal's end is sewn up to the line, and the
// stem's head from the cut up as a column of its own, its rows level with the stem's, where one
// column fanned the diagonal's rows across the whole head to its bracket. Each piece is sewn
// from its far end: the diagonal's end from the line back down the diagonal, the head from its
// top down to the cut. The pieces in sewing order, or the column alone where it runs over no
// such stem (the caller judges whether the letter sews better so). Where the other rail runs on
// from the line straight across the head, square to the stem's side, up to the column's end
// (the flat top of a "1" over its stem, the flag's top edge running on over it; the left end
// of a "2"'s base bar, the diagonal's outer side running on down it), that stretch is the
// head's end, its rows level with the stem's, where paired round it they fanned from it to the
// stem's other side; a stem whose side ends on a fillet (off the cut's corner, or turning off
// square to the cut) is read along its side's straight stretch, and parted so only under such a
// top. The diagonal's end is then sewn to a point where the line meets the top, or, with
// `endAlongLine`, ends along the line, its rows turning to lie along it (and only columns
// parted under such a top are parted).
std::vector<SatinRails> partStemTopsOffDiagonals(const std::vector<std::optional<SatinRails>>& columns,
                                                 std::size_t index, double nearMM, bool endAlongLine = false);

} // namespace OutlineSatinConversion
} // namespace qm
