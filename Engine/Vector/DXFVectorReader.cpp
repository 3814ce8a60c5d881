/*
 * Turns the bytes of an ASCII DXF into a vector document of cubic Bézier paths in millimetres.
 * read() checks the bytes and cuts them into code/value pairs; a Reader then finds the sections,
 * gathers units, layers and blocks, and walks the entities, unfolding block references on the way.
 * Geometry goes through PathBuilder in drawing units and waits as pending shapes, which a last
 * pass scales and flips. One segment counter and one id source are shared by the whole read, so
 * the limits hold for the document and not per entity. Broken limits and unusable input throw
 * through refuse(), while entities that cannot be drawn are mostly just counted as skipped.
 */
#include "Engine/Vector/DXFVectorReader.h"

#include "Engine/Geometry/PathSimplification.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Text.h"
#include "Engine/Vector/DXFColors.h"
#include "Engine/Vector/VectorIdSource.h"

namespace qm {

namespace {

using Failure = VectorDocument::Failure;
using Format = VectorDocument::Format;

const char* const tooLarge = "Use a DXF under 20 MB.";
const char* const binaryDXF = "Binary DXF is not supported. Save as ASCII DXF.";
const char* const notText = "The file is not text.";
const char* const noGeometry =
    "No supported visible 2D geometry (lines, polylines, circles, arcs, ellipses or splines).";
const char* const tooManyShapes = "The DXF exceeds 25000 shapes or 1000000 curve segments.";
static_assert(DXFVectorReader::maximumShapes == 25'000 && DXFVectorReader::maximumSegments == 1'000'000,
              "the limit sentence names the limits");
const char* const notFinite = "The DXF has coordinates too large to import.";

// Width in millimetres for entities whose lineweight, once layer and block are resolved, is not a
// positive number.
constexpr double defaultLineweightMM = 0.25;
constexpr double pi = std::numbers::pi;

// Brings a counter-clockwise sweep from `start` to `end` (one unit of `turn` per revolution)
// into start < end ≤ start + turn + slack, in constant time whatever the stored values; a
// start beyond a few turns is first brought near zero, so that huge angles keep their sweep.
// False for values that are not finite.
bool normalizeSweep(double& start, double& end, double turn, double slack)
{
    if (!std::isfinite(start) || !std::isfinite(end))
        return false;
    // A span already in range is left alone, so 0 to 360 stays a full turn instead of wrapping to
    // 0. Otherwise 350 to 10 in degrees has span −340, becomes 20, and ends at 370. Equal start
    // and end give a whole turn.
    double span = end - start;
    if (!(span > 0 && span <= turn + slack)) {
        // Two finite ends can still differ by more than a double holds; each is then reduced on
        // its own before subtracting.
        span = std::isfinite(span) ? std::fmod(span, turn) : std::fmod(std::fmod(end, turn) - std::fmod(start, turn), turn);
        if (span <= 0)
            span += turn;
    }
    if (std::abs(start) > 4 * turn)
        start = std::fmod(start, turn);
    // The end is rebuilt from the start after any reduction, so both move together and the sweep
    // stays as computed.
    end = start + span;
    return true;
}

// The single exit for input that cannot be imported. It never returns, so callers need no value or
// branch after it.
[[noreturn]] void refuse(const char* message) { throw Failure::unreadable(Format::dxf, message); }

// The value is a view into the bytes handed to read(). Pairs, and the entities and blocks made
// from them, are valid only while those bytes live.
struct Pair {
    int code = 0;
    std::string_view value;
};

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Splits the text into group code / value pairs. A code line that is not an integer ends
// the list: whatever came before is still read.
std::vector<Pair> tokenize(std::string_view text)
{
    std::vector<Pair> pairs;
    std::size_t pos = 0;
    // The last line counts even without a newline. Stepping past the end leaves pos beyond the
    // text, which the first test catches on the next call.
    auto nextLine = [&](std::string_view& line) {
        if (pos >= text.size())
            return false;
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        line = text.substr(pos, end - pos);
        pos = end + 1;
        return true;
    };
    std::string_view codeLine, valueLine;
    while (nextLine(codeLine)) {
        codeLine = trimmed(codeLine);
        if (codeLine.empty() && pos >= text.size())
            break;
        int code = 0;
        auto [ptr, ec] = std::from_chars(codeLine.data(), codeLine.data() + codeLine.size(), code);
        // The number must fill the whole trimmed line: "10" is a code, while "10x" or a blank line
        // ends the list.
        if (ec != std::errc() || ptr != codeLine.data() + codeLine.size() || codeLine.empty())
            break;
        // A code whose value line is missing is dropped, so a pair is complete whenever it is in
        // the list.
        if (!nextLine(valueLine))
            break;
        // Only the carriage return goes here. Blanks stay because they may belong to a text value;
        // readers that need a bare word or number trim it themselves.
        std::string_view value = valueLine;
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        pairs.push_back(Pair{code, value});
    }
    return pairs;
}

// Reads the length of each sequence from its lead byte and checks the 10xxxxxx marks of the bytes
// after it. The value 9 stands for a byte that cannot lead a sequence.
bool isUTF8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        // For a lead byte the sequence must end inside the text: a two-byte lead in the last
        // position has i + 1 equal to the size and fails. With no extra bytes the limit is one
        // higher, so a final ASCII character passes.
        if (extra == 9 || i + extra >= text.size() + (extra == 0 ? 1 : 0))
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// Cuts the code point into six-bit groups behind a lead byte that tells the length. For example
// 0xE9 becomes the two bytes C3 A9.
void appendUTF8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A name as UTF-8: the bytes as they stand when they are UTF-8 (R2007 and later), else
// Windows-1252; "\U+XXXX" escapes become their characters.
std::string nameText(std::string_view raw)
{
    static constexpr std::uint16_t cp1252[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string decoded;
    if (isUTF8(raw)) {
        decoded = std::string(raw);
    } else {
        for (char ch : raw) {
            const auto c = static_cast<unsigned char>(ch);
            // Only bytes 0x80 to 0x9F need the table; from 0xA0 on, Windows-1252 agrees with
            // Unicode and the byte is the code point.
            appendUTF8(decoded, c < 0x80 ? c : c < 0xA0 ? cp1252[c - 0x80] : c);
        }
    }
    std::string out;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        // An escape is seven characters long, three for the prefix and four hex digits. The length
        // test keeps the digit parse inside the string.
        if (decoded.compare(i, 3, "\\U+") == 0 && i + 7 <= decoded.size()) {
            std::uint32_t code = 0;
            auto [ptr, ec] = std::from_chars(decoded.data() + i + 3, decoded.data() + i + 7, code, 16);
            // All four digits must parse. Zero and surrogate halves are not turned into
            // characters; such an escape stays in the name as written.
            if (ec == std::errc() && ptr == decoded.data() + i + 7 && code != 0 && (code < 0xD800 || code > 0xDFFF)) {
                appendUTF8(out, code);
                // Six here and one from the loop's own step pass the seven characters of the
                // escape.
                i += 6;
                continue;
            }
        }
        out += decoded[i];
    }
    return out;
}

// Accepts a text only when the whole of it is one finite number. from_chars takes no leading plus
// sign, so that is removed first, and it would read "inf" and "nan", so those are turned away at
// the end. Coordinates from here are therefore finite, though later arithmetic can still overflow.
std::optional<double> number(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Goes through the floating-point reader, so "70.0" is taken as 70 and a fraction is cut off. The
// bound lies just under 2^53, which keeps the value exact as a double and the cast within range.
std::int64_t integer(std::string_view text, std::int64_t fallback = 0)
{
    auto value = number(text);
    if (!value || std::abs(*value) > 9.0e15)
        return fallback;
    return static_cast<std::int64_t>(*value);
}

// Millimetres per drawing unit of $INSUNITS; nothing for unitless and unknown codes.
std::optional<double> unitMM(std::int64_t code)
{
    switch (code) {
    case 1: return 25.4;
    case 2: return 304.8;
    case 3: return 1'609'344.0;
    case 4: return 1.0;
    case 5: return 10.0;
    case 6: return 1000.0;
    case 7: return 1'000'000.0;
    case 8: return 25.4e-6;
    case 9: return 0.0254;
    case 10: return 914.4;
    case 11: return 1.0e-7;
    case 12: return 1.0e-6;
    case 13: return 1.0e-3;
    case 14: return 100.0;
    case 15: return 10'000.0;
    case 16: return 100'000.0;
    case 17: return 1.0e12;
    case 18: return 1.495978707e14;
    case 19: return 9.46073047258e18;
    case 20: return 3.08567758149137e19;
    case 21: return 304.8006096012192;
    case 22: return 25.4000508001016;
    case 23: return 914.4018288036576;
    case 24: return 1'609'347.218694437;
    default: return std::nullopt;
    }
}

// The defaults also serve entities that name a layer the table does not define: visible, colour 7
// and the default width. A true colour, when set, wins over the index.
struct Layer {
    int colorIndex = 7;
    std::optional<std::int64_t> trueColor;
    std::int64_t lineweight = -3;
    bool hidden = false;
};

// One entity's groups, in file order.
struct Entity {
    std::string_view type;
    std::vector<Pair> groups;

    // Returns the first group with the code. Codes that repeat, such as the coordinates of an
    // LWPOLYLINE, must be read by walking the groups in order instead.
    std::optional<std::string_view> text(int code) const
    {
        for (const auto& g : groups)
            if (g.code == code)
                return g.value;
        return std::nullopt;
    }
    // A missing group and an unreadable value both give the fallback, so callers cannot tell the
    // two apart.
    double real(int code, double fallback = 0) const
    {
        auto t = text(code);
        if (!t)
            return fallback;
        return number(*t).value_or(fallback);
    }
    std::int64_t whole(int code, std::int64_t fallback = 0) const
    {
        auto t = text(code);
        return t ? integer(*t, fallback) : fallback;
    }
};

// Builds one path from points in drawing units: straight pieces and arcs in the frame
// p(t) = c + u·cos t + v·sin t, each as cubics of at most 90°. Every piece starts exactly
// where the previous one ended.
class PathBuilder {
public:
    // Keeps references only: the segments go into the caller's vector, and the counter is shared
    // with the other builders of the same read. Several builders may append to one vector in turn.
    explicit PathBuilder(std::vector<CubicBezierSegment>& out, VectorIdSource& ids, std::size_t& segmentCount)
        : out_(out), ids_(ids), segmentCount_(segmentCount)
    {
    }

    // Sets the position without emitting anything, so a path that is moved to and never drawn
    // leaves its vector empty.
    void moveTo(FPoint p)
    {
        current_ = p;
        started_ = true;
    }
    bool started() const { return started_; }
    FPoint current() const { return current_; }

    void lineTo(FPoint p)
    {
        // Pieces without length are dropped. Callers rely on this: an empty vector is how a
        // degenerate entity or hatch edge is recognised.
        if (p == current_)
            return;
        FPoint a = current_;
        // Control points at one and two thirds of the way make the cubic run along the straight
        // line at even speed.
        add(a, FPoint{a.x + (p.x - a.x) / 3.0, a.y + (p.y - a.y) / 3.0},
            FPoint{a.x + (p.x - a.x) * 2.0 / 3.0, a.y + (p.y - a.y) * 2.0 / 3.0}, p);
    }

    void cubicTo(FPoint c1, FPoint c2, FPoint p)
    {
        // A cubic that returns to its start but has control points elsewhere is a real loop and is
        // kept; only one collapsed to a single point is dropped.
        if (p == current_ && c1 == current_ && c2 == current_)
            return;
        add(current_, c1, c2, p);
    }

    // Arc from the current point (which should be p(t0)) to p(t1); `end` when given is the
    // exact final point, so that a following piece joins without a gap.
    void arc(FPoint c, FPoint u, FPoint v, double t0, double t1, std::optional<FPoint> end = std::nullopt)
    {
        const double sweep = t1 - t0;
        if (!std::isfinite(sweep))
            refuse(notFinite);
        // A sweep of 100° gives two pieces of 50°. The small subtraction keeps a full turn at four
        // pieces when rounding puts the quotient just above 4. Callers pass about one turn at
        // most, which also keeps the cast to int in range.
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (pi / 2) - 1e-9)));
        const double step = sweep / pieces;
        // Handle length, in units of the tangent, for a cubic that follows the arc; about 0.5523
        // for 90°. It takes the sign of the step, so negative sweeps run clockwise with the same
        // formula.
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        auto point = [&](double t) {
            return FPoint{c.x + u.x * std::cos(t) + v.x * std::sin(t), c.y + u.y * std::cos(t) + v.y * std::sin(t)};
        };
        auto tangent = [&](double t) {
            return FPoint{-u.x * std::sin(t) + v.x * std::cos(t), -u.y * std::sin(t) + v.y * std::cos(t)};
        };
        for (int i = 0; i < pieces; ++i) {
            const double a = t0 + step * i, b = (i + 1 == pieces) ? t1 : t0 + step * (i + 1);
            // The start is the point actually reached and not one computed again from the angle,
            // so rounding cannot open a gap between pieces.
            FPoint pa = current_;
            FPoint pb = (i + 1 == pieces && end) ? *end : point(b);
            FPoint da = tangent(a), db = tangent(b);
            cubicTo(FPoint{pa.x + k * da.x, pa.y + k * da.y}, FPoint{pb.x - k * db.x, pb.y - k * db.y}, pb);
        }
    }

private:
    void add(FPoint a, FPoint c1, FPoint c2, FPoint b)
    {
        // Finite input can overflow on the way here, for instance in a huge radius or centre.
        // Checking the four points catches it for lines, arcs and splines alike.
        for (const FPoint& p : {a, c1, c2, b})
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                refuse(notFinite);
        // Counts segments over the whole document, including those of block copies and of hatch
        // loops.
        if (++segmentCount_ > DXFVectorReader::maximumSegments)
            refuse(tooManyShapes);
        out_.emplace_back(ids_.next(), a, c1, c2, b);
        current_ = b;
    }

    std::vector<CubicBezierSegment>& out_;
    VectorIdSource& ids_;
    std::size_t& segmentCount_;
    FPoint current_;
    bool started_ = false;
};

// The bulge belongs to the piece that starts at this vertex. It is the tangent of a quarter of the
// arc's angle: 0 is straight, 1 a half circle, and a positive sign runs counter-clockwise.
struct Vertex {
    FPoint p;
    double bulge = 0;
};

// A polyline with bulges (arc pieces between vertices).
void bulgePolyline(PathBuilder& builder, const std::vector<Vertex>& vertices, bool closed)
{
    if (vertices.empty())
        return;
    builder.moveTo(vertices.front().p);
    const std::size_t n = vertices.size();
    // A closed polyline has one more piece, from the last vertex back to the first, which the
    // modulo below finds.
    const std::size_t pieces = closed ? n : n - 1;
    for (std::size_t i = 0; i < pieces; ++i) {
        const Vertex& a = vertices[i];
        const FPoint b = vertices[(i + 1) % n].p;
        const double bulge = a.bulge;
        // A bulge near zero would put the centre at infinity, since the offset divides by it.
        // Coinciding vertices have no chord to bend.
        if (std::abs(bulge) < 1e-12 || a.p == b) {
            builder.lineTo(b);
            continue;
        }
        const FPoint w{b.x - a.p.x, b.y - a.p.y};
        // The centre lies on the perpendicular through the middle of the chord, at this fraction
        // of the chord's length. From (0,0) to (2,0), bulge 1 gives offset 0 and centre (1,0); a
        // bulge of tan 22.5° gives 0.5 and centre (1,1), with a 90° sweep.
        const double offset = (1 - bulge * bulge) / (4 * bulge);
        const FPoint c{(a.p.x + b.x) / 2 - w.y * offset, (a.p.y + b.y) / 2 + w.x * offset};
        const double r = std::hypot(a.p.x - c.x, a.p.y - c.y);
        const double t0 = std::atan2(a.p.y - c.y, a.p.x - c.x);
        const double sweep = 4 * std::atan(bulge);
        // Passing the vertex as the end makes the next piece start on the stored coordinates and
        // not on a rounded point of the circle.
        builder.arc(c, FPoint{r, 0}, FPoint{0, r}, t0, t0 + sweep, b);
    }
}

// De Boor evaluation of a (rational) B-spline at t.
FPoint deBoor(int degree, const std::vector<double>& knots, const std::vector<FPoint>& points,
              const std::vector<double>& weights, double t, std::size_t span, std::vector<double>& scratch)
{
    const int p = degree;
    // One buffer split into three runs of degree + 1 values, for weighted x, weighted y and
    // weight. The caller owns it, so repeated evaluations reuse the memory.
    scratch.assign(static_cast<std::size_t>(3 * (p + 1)), 0.0);
    double* xs = scratch.data();
    double* ys = xs + (p + 1);
    double* ws = ys + (p + 1);
    for (int j = 0; j <= p; ++j) {
        // Reads the control points span − degree to span. The span must therefore be at least the
        // degree and below the number of points, and t must lie between the span's two knots.
        const std::size_t index = span - static_cast<std::size_t>(p) + static_cast<std::size_t>(j);
        const double w = weights.empty() ? 1.0 : weights[index];
        xs[j] = points[index].x * w;
        ys[j] = points[index].y * w;
        ws[j] = w;
    }
    // Each round blends neighbours in place. The inner loop runs downwards because entry j needs
    // the value that j − 1 had in the previous round.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const std::size_t i = span - static_cast<std::size_t>(p) + static_cast<std::size_t>(j);
            const double denominator = knots[i + static_cast<std::size_t>(p) + 1 - static_cast<std::size_t>(r)] - knots[i];
            // Repeated knots can make the interval empty; alpha 0 then carries the left neighbour
            // over instead of dividing by zero.
            const double alpha = denominator == 0 ? 0 : (t - knots[i]) / denominator;
            xs[j] = (1 - alpha) * xs[j - 1] + alpha * xs[j];
            ys[j] = (1 - alpha) * ys[j - 1] + alpha * ys[j];
            ws[j] = (1 - alpha) * ws[j - 1] + alpha * ws[j];
        }
    // Weights may cancel to zero. The weighted point is then returned undivided, which avoids an
    // infinite result.
    if (ws[p] == 0)
        return FPoint{xs[p], ys[p]};
    return FPoint{xs[p] / ws[p], ys[p] / ws[p]};
}

// Largest distance between a spline and the straight pieces that stand for it, and how
// often a knot span may be halved to get there.
constexpr double kSplineToleranceMM = 0.02;
// Ten halvings turn one knot span into at most 1024 pieces, which bounds the recursion even where
// the tolerance is never met.
constexpr int kSplineMaxDepth = 10;

// A spline as a chain of straight pieces within a fixed distance of it, however many
// control points it has (drawing units scaled to mm by `unitMM`).
bool splinePath(PathBuilder& builder, const Entity& e, double unitMM, bool& closed)
{
    int degree = static_cast<int>(e.whole(71, 3));
    std::vector<double> knots, weights;
    std::vector<FPoint> control, fit;
    // Holds an x until its y arrives. An unreadable x leaves this empty, so the y after it is
    // ignored and no point is made.
    std::optional<double> pendingX;
    bool pendingFit = false;
    for (const auto& g : e.groups) {
        if (g.code == 40) {
            if (auto v = number(g.value))
                knots.push_back(*v);
        } else if (g.code == 41) {
            if (auto v = number(g.value))
                weights.push_back(*v);
        } else if (g.code == 10 || g.code == 11) {
            pendingX = number(g.value);
            pendingFit = g.code == 11;
        } else if ((g.code == 20 || g.code == 21) && pendingX) {
            FPoint p{*pendingX, number(g.value).value_or(0)};
            (pendingFit ? fit : control).push_back(p);
            pendingX.reset();
        }
        // Tested while collecting, so that an oversized spline is refused before any of it is
        // evaluated.
        if (control.size() + fit.size() + knots.size() > DXFVectorReader::maximumSegments)
            refuse(tooManyShapes);
    }
    // Only reports the flag. The path built here is left as it ends, and closing it is up to the
    // caller.
    closed = (e.whole(70) & 1) != 0;
    std::vector<double> scratch;
    // The curve needs more control points than its degree. When this does not hold, the fit points
    // further down are tried instead.
    if (!control.empty() && degree >= 1 && degree <= 11 && control.size() > static_cast<std::size_t>(degree)) {
        // A B-spline has exactly points + degree + 1 knots; another count is replaced. With five
        // points and degree 3 the vector becomes 0 0 0 0 1 2 2 2 2, which is nine knots, and the
        // curve starts and ends on its outer control points.
        if (knots.size() != control.size() + static_cast<std::size_t>(degree) + 1) {
            // Missing knots: a clamped uniform vector.
            knots.clear();
            const std::size_t n = control.size();
            for (int i = 0; i <= degree; ++i)
                knots.push_back(0);
            for (std::size_t i = 1; i + static_cast<std::size_t>(degree) < n; ++i)
                knots.push_back(static_cast<double>(i));
            for (int i = 0; i <= degree; ++i)
                knots.push_back(static_cast<double>(n - static_cast<std::size_t>(degree)));
        }
        // Weights that do not pair up with the points are dropped, and the spline is drawn as a
        // non-rational one.
        if (weights.size() != control.size())
            weights.clear();
        // The evaluation assumes knots that never decrease. Returning false lets the caller count
        // the spline as unreadable.
        for (std::size_t i = 0; i + 1 < knots.size(); ++i)
            if (knots[i + 1] < knots[i])
                return false;
        // The curve is defined only between these two knots; the spans outside lack some of the
        // control points they would need.
        const std::size_t first = static_cast<std::size_t>(degree), last = control.size();
        // Moves the tolerance into drawing units, as the points are not scaled yet. In a drawing
        // in inches 0.02 mm is about 0.00079 units.
        const double tolerance =
            std::isfinite(unitMM) && unitMM > 0 ? kSplineToleranceMM / unitMM : kSplineToleranceMM;
        std::vector<FPoint> sampled{deBoor(degree, knots, control, weights, knots[first], first, scratch)};
        for (std::size_t span = first; span < last; ++span) {
            const double a = knots[span], b = knots[span + 1];
            // Repeated knots form spans of no length, which hold no curve.
            if (!(b > a))
                continue;
            auto at = [&](double t) { return deBoor(degree, knots, control, weights, t, span, scratch); };
            // Halved until the curve lies within the tolerance of each chord, judged at the
            // quarter points.
            auto piece = [&](auto& self, double ta, FPoint pa, double tb, FPoint pb, int depth) -> void {
                // Becomes true only after all three quarter points pass, or at once when the depth
                // limit is reached. Testing the middle alone would take an S-shaped piece for a
                // straight one.
                bool flat = depth >= kSplineMaxDepth;
                for (int q = 1; q <= 3 && !flat; ++q) {
                    if (distanceToSegment(at(ta + (tb - ta) * q / 4), pa, pb) > tolerance)
                        break;
                    flat = q == 3;
                }
                if (flat) {
                    // Only the end is stored, because the start is already there as the end of the
                    // piece before it, or as the very first sample.
                    sampled.push_back(pb);
                    if (sampled.size() > DXFVectorReader::maximumSegments)
                        refuse(tooManyShapes);
                    return;
                }
                const double tm = (ta + tb) / 2;
                const FPoint pm = at(tm);
                self(self, ta, pa, tm, pm, depth + 1);
                self(self, tm, pm, tb, pb, depth + 1);
            };
            piece(piece, a, at(a), b, at(b), 0);
        }
        // Many short knot spans (a densely fitted spline) are joined where they run straight.
        const std::vector<FPoint> kept = simplifiedPoints(sampled, tolerance);
        builder.moveTo(kept.front());
        for (std::size_t k = 1; k < kept.size(); ++k)
            builder.lineTo(kept[k]);
        return true;
    }
    if (fit.size() >= 2) {
        // Fit points only: a Catmull-Rom curve through them.
        builder.moveTo(fit.front());
        const std::size_t n = fit.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // The first and last point stand in for their missing neighbours, so the outermost
            // handles are a sixth of their own chord long.
            const FPoint p0 = i == 0 ? fit[i] : fit[i - 1];
            const FPoint p1 = fit[i], p2 = fit[i + 1];
            const FPoint p3 = i + 2 < n ? fit[i + 2] : fit[i + 1];
            builder.cubicTo(FPoint{p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6},
                            FPoint{p2.x - (p3.x - p1.x) / 6, p2.y - (p3.y - p1.y) / 6}, p2);
        }
        return true;
    }
    return false;
}

// A plane affine map p → (a·x + c·y + e, b·x + d·y + f): the placement of a block
// reference's contents.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    FPoint apply(const FPoint& p) const { return FPoint{a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // This map applied after `inner`.
    Affine after(const Affine& inner) const
    {
        // The inner map acts first. Swapping the two operands would change the result as soon as
        // one rotates or scales and the other shifts.
        return Affine{a * inner.a + c * inner.b, b * inner.a + d * inner.b, a * inner.c + c * inner.d,
                      b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
    }
    // Compares exactly. It lets entities outside any block keep their coordinates without a pass
    // through the multiplication.
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
    // The mean linear scale (square root of the area factor).
    double scale() const { return std::sqrt(std::abs(a * d - b * c)); }
};

// An affine map of the four control points moves the whole curve exactly, so nothing has to be
// sampled again.
CubicBezierSegment mapped(const CubicBezierSegment& s, const Affine& m)
{
    return CubicBezierSegment(s.id(), m.apply(s.start()), m.apply(s.control1()), m.apply(s.control2()), m.apply(s.end()));
}

// The control points stay where they were, so this is meant for shifts as small as the join
// tolerance.
CubicBezierSegment withEnds(const CubicBezierSegment& s, FPoint start, FPoint end)
{
    return CubicBezierSegment(s.id(), start, s.control1(), s.control2(), end);
}

// Both the order of the segments and the direction of each one must turn; doing only one would
// break the chain.
void reverse(std::vector<CubicBezierSegment>& segments)
{
    std::reverse(segments.begin(), segments.end());
    for (auto& s : segments)
        s = CubicBezierSegment(s.id(), s.end(), s.control2(), s.control1(), s.start());
}

// Hatch boundary edges that end within this distance (drawing units) of the next edge's
// start are joined there; wider gaps are closed with a straight piece.
constexpr double joinTolerance = 1e-4;

bool near(const FPoint& p, const FPoint& q) { return std::hypot(p.x - q.x, p.y - q.y) <= joinTolerance; }

// Appends one boundary edge to a loop, turning it round when it was stored the other way.
void joinEdge(std::vector<CubicBezierSegment>& loop, std::vector<CubicBezierSegment> edge, VectorIdSource& ids,
              std::size_t& segmentCount)
{
    // An edge without length, or one that could not be read, adds nothing, and the next edge joins
    // to the end before it.
    if (edge.empty())
        return;
    if (!loop.empty()) {
        const FPoint end = loop.back().end();
        // Turned round only when the stored start does not fit and the stored end does. The first
        // edge of a loop is never turned, so it sets the direction for the rest.
        if (!near(end, edge.front().start()) && near(end, edge.back().end()))
            reverse(edge);
        if (near(end, edge.front().start())) {
            // Moves the start onto the previous end, so that neighbours share identical
            // coordinates and not merely near ones.
            edge.front() = withEnds(edge.front(), end, edge.front().end());
        } else {
            // The bridge is written into the loop before the edge is inserted below, which puts it
            // between the two. It counts towards the segment limit like other pieces.
            PathBuilder bridge(loop, ids, segmentCount);
            bridge.moveTo(end);
            bridge.lineTo(edge.front().start());
        }
    }
    loop.insert(loop.end(), edge.begin(), edge.end());
}

// Closes a hatch boundary loop exactly at its start.
void closeLoop(std::vector<CubicBezierSegment>& loop, VectorIdSource& ids, std::size_t& segmentCount)
{
    if (loop.empty())
        return;
    const FPoint start = loop.front().start(), end = loop.back().end();
    if (end == start)
        return;
    // A loop of a single segment is not snapped; a small gap in it is closed by the straight piece
    // below.
    if (near(end, start) && loop.size() > 1) {
        loop.back() = withEnds(loop.back(), loop.back().start(), start);
        return;
    }
    PathBuilder bridge(loop, ids, segmentCount);
    bridge.moveTo(end);
    bridge.lineTo(start);
}

// Reads the groups of a HATCH in order: the boundary path count (91), then per path its
// flags (92) and either a polyline (72 bulges, 73 closed, 93 vertices) or edges (93 count;
// per edge 72 type: 1 line, 2 circular arc, 3 elliptic arc, 4 spline). Every boundary
// becomes one closed loop in drawing units; a truncated hatch keeps the loops read so far.
class HatchReader {
public:
    // Borrows the entity's groups, so the entity must outlive the reader. The cursor only moves
    // forward, which makes one object good for one call of loops().
    HatchReader(const Entity& e, VectorIdSource& ids, std::size_t& segmentCount, double unitMM)
        : groups_(e.groups), ids_(ids), segmentCount_(segmentCount), unitMM_(unitMM)
    {
    }

    std::vector<std::vector<CubicBezierSegment>> loops()
    {
        std::vector<std::vector<CubicBezierSegment>> result;
        // Passes over whatever stands before the path count, such as the hatch's elevation point,
        // whose codes 10 and 20 also occur in the boundaries.
        while (i_ < groups_.size() && groups_[i_].code != 91)
            ++i_;
        const auto count = take(91);
        if (!count)
            return result;
        const std::int64_t paths = integer(*count);
        // The stated count is only an upper limit. The loop ends as soon as no further flags are
        // found, so a huge number costs nothing.
        for (std::int64_t path = 0; path < paths; ++path) {
            // Finds the next path from wherever the last one stopped. Groups left unread, such as
            // a list of source objects, are skipped here.
            while (i_ < groups_.size() && groups_[i_].code != 92)
                ++i_;
            const auto flags = take(92);
            if (!flags)
                break;
            // Bit 2 of the flags marks a polyline boundary; without it the path is a list of
            // edges.
            std::vector<CubicBezierSegment> loop = (integer(*flags) & 2) != 0 ? polyline() : edges();
            closeLoop(loop, ids_, segmentCount_);
            if (!loop.empty())
                result.push_back(std::move(loop));
            if (result.size() > DXFVectorReader::maximumSegments)
                refuse(tooManyShapes);
        }
        return result;
    }

private:
    // Consumes the next group only if it has the wanted code and otherwise leaves the cursor in
    // place. Optional groups can thus be asked for in order without losing the one that follows.
    std::optional<std::string_view> take(int code)
    {
        if (i_ < groups_.size() && groups_[i_].code == code)
            return groups_[i_++].value;
        return std::nullopt;
    }
    double takeReal(int code, double fallback = 0)
    {
        auto t = take(code);
        return t ? number(*t).value_or(fallback) : fallback;
    }
    std::int64_t takeInteger(int code)
    {
        auto t = take(code);
        return t ? integer(*t) : 0;
    }
    bool atCode(int code) const { return i_ < groups_.size() && groups_[i_].code == code; }

    std::vector<CubicBezierSegment> polyline()
    {
        const bool bulges = takeInteger(72) != 0;
        // The closed flag is consumed but not used, because a boundary is drawn closed in either
        // case.
        take(73);
        const auto count = take(93);
        std::vector<Vertex> vertices;
        const std::int64_t n = count ? integer(*count) : 0;
        // Stops at the first group that is not an x, so a count larger than the data reads just
        // the vertices present.
        for (std::int64_t k = 0; k < n && atCode(10); ++k) {
            const double x = takeReal(10);
            const double y = takeReal(20);
            const double bulge = bulges && atCode(42) ? takeReal(42) : 0;
            vertices.push_back(Vertex{FPoint{x, y}, bulge});
            if (vertices.size() > DXFVectorReader::maximumSegments)
                refuse(tooManyShapes);
        }
        // The closing piece is made by bulgePolyline, so a last vertex that repeats the first is
        // dropped. This comes before the size test, which then sees two equal vertices as one and
        // gives no loop.
        if (vertices.size() > 1 && vertices.back().p == vertices.front().p)
            vertices.pop_back();
        std::vector<CubicBezierSegment> loop;
        if (vertices.size() < 2)
            return loop;
        PathBuilder builder(loop, ids_, segmentCount_);
        bulgePolyline(builder, vertices, true);
        return loop;
    }

    std::vector<CubicBezierSegment> edges()
    {
        std::vector<CubicBezierSegment> loop;
        const auto count = take(93);
        const std::int64_t n = count ? integer(*count) : 0;
        // The loop condition has already seen code 72, which is why the result of take(72) can be
        // used without a test.
        for (std::int64_t k = 0; k < n && atCode(72); ++k) {
            const std::int64_t type = integer(*take(72));
            std::vector<CubicBezierSegment> edge;
            PathBuilder builder(edge, ids_, segmentCount_);
            if (type == 1) {
                const auto g = fields({10, 20, 11, 21});
                builder.moveTo(FPoint{value(g, 10), value(g, 20)});
                builder.lineTo(FPoint{value(g, 11), value(g, 21)});
            } else if (type == 2 || type == 3) {
                // One code list serves circular and elliptic edges; whatever a kind does not store
                // is missing from the map and gets its fallback from value().
                const auto g = fields({10, 20, 11, 21, 40, 50, 51, 73});
                const FPoint c{value(g, 10), value(g, 20)};
                FPoint u, v;
                double ratio = 1;
                if (type == 2) {
                    const double r = std::abs(value(g, 40));
                    u = FPoint{r, 0};
                    v = FPoint{0, r};
                } else {
                    ratio = value(g, 40, 1);
                    u = FPoint{value(g, 11), value(g, 21)};
                    // The minor axis is the major one turned by 90° and shortened: u = (4,0) with
                    // ratio 0.5 gives v = (0,2).
                    v = FPoint{-u.y * ratio, u.x * ratio};
                }
                // An arc with an axis of no length is left out, which keeps the edge empty for
                // joinEdge to ignore.
                if (std::hypot(u.x, u.y) > 0 && std::hypot(v.x, v.y) > 0) {
                    // Clockwise edges store complementary angles: the same arc runs
                    // counter-clockwise from 360 − end to 360 − start, and is turned round.
                    const bool counterClockwise = value(g, 73, 1) != 0;
                    double a0 = value(g, 50), a1 = value(g, 51, 360.0);
                    if (!std::isfinite(a0) || !std::isfinite(a1))
                        a0 = a1 = 0;
                    if (!counterClockwise) {
                        const double s0 = a0;
                        // A clockwise edge stored as 0 to 90 is built from 270 to 360. Turned
                        // round, it runs from 0° down to −90°.
                        a0 = 360.0 - a1;
                        a1 = 360.0 - s0;
                    }
                    // Leaves a span above 0 and at most about one turn: 0 to 360 gives remainder 0
                    // and so a full circle, and 350 to 10 gives −340 and so 20.
                    double span = std::fmod(a1 - a0, 360.0);
                    if (!std::isfinite(span))
                        span = 0;
                    if (span <= 1e-9)
                        span += 360.0;
                    a0 = std::fmod(a0, 360.0);
                    double t0 = a0 * pi / 180, t1 = (a0 + span) * pi / 180;
                    if (type == 3 && ratio > 0) {
                        // Elliptic edges give angles from the centre; the curve needs parameters.
                        auto parameter = [&](double angle) { return std::atan2(std::sin(angle) / ratio, std::cos(angle)); };
                        const double p0 = parameter(t0);
                        double p1 = parameter(t1);
                        // atan2 answers within half a turn of zero, so the end can come out below
                        // the start; whole turns are added until it lies after it.
                        while (p1 <= p0 + 1e-12)
                            p1 += 2 * pi;
                        // For a full ellipse both ends map to the same parameter up to rounding.
                        // Setting one turn outright avoids ending with a sliver.
                        if (span >= 360.0 - 1e-9)
                            p1 = p0 + 2 * pi;
                        t0 = p0;
                        t1 = p1;
                    }
                    builder.moveTo(FPoint{c.x + u.x * std::cos(t0) + v.x * std::sin(t0),
                                          c.y + u.y * std::cos(t0) + v.y * std::sin(t0)});
                    builder.arc(c, u, v, t0, t1);
                    // Turned only after the arc is complete, since the builder always draws along
                    // increasing angles here.
                    if (!counterClockwise)
                        reverse(edge);
                }
            } else if (type == 4) {
                spline(builder);
            } else {
                // The length of an unknown edge type cannot be told, so reading stops and the
                // edges joined so far are kept.
                break;
            }
            joinEdge(loop, std::move(edge), ids_, segmentCount_);
        }
        return loop;
    }

    // The groups of one edge that carry the given codes, in any order, up to the next
    // code outside them or a repeated one.
    std::map<int, double> fields(std::initializer_list<int> codes)
    {
        std::map<int, double> values;
        // Stopping at a repeated code matters because the same codes can start the next item. An
        // unlisted code, such as the 72 of the next edge, is left for the caller.
        while (i_ < groups_.size() && std::find(codes.begin(), codes.end(), groups_[i_].code) != codes.end() &&
               !values.count(groups_[i_].code)) {
            values[groups_[i_].code] = number(groups_[i_].value).value_or(0);
            ++i_;
        }
        return values;
    }
    static double value(const std::map<int, double>& values, int code, double fallback = 0)
    {
        auto found = values.find(code);
        return found == values.end() ? fallback : found->second;
    }

    // A spline edge: 94 degree, 73 rational, 74 periodic, 95 knot count, 96 control point
    // count, the knots (40), the control points (10, 20, and 42 weights when rational),
    // then from R2010 on the fit points (97 count, 11, 21) and end tangents (12/22, 13/23).
    // Drawn by the SPLINE entity's sampler.
    void spline(PathBuilder& builder)
    {
        // Rewrites the edge as a SPLINE entity, with the degree moving from code 94 to 71 and
        // weights from 42 to 41, so that splinePath can read it. The values remain views of the
        // same text.
        Entity e;
        e.type = "SPLINE";
        const auto degree = take(94);
        if (degree)
            e.groups.push_back(Pair{71, *degree});
        const bool rational = takeInteger(73) != 0;
        take(74);
        const auto knotCount = take(95);
        const auto controlCount = take(96);
        const std::int64_t knots = knotCount ? integer(*knotCount) : 0;
        const std::int64_t controls = controlCount ? integer(*controlCount) : 0;
        for (std::int64_t k = 0; k < knots && atCode(40); ++k)
            e.groups.push_back(Pair{40, *take(40)});
        for (std::int64_t k = 0; k < controls && atCode(10); ++k) {
            e.groups.push_back(Pair{10, *take(10)});
            if (auto y = take(20))
                e.groups.push_back(Pair{20, *y});
            if (rational && atCode(42))
                e.groups.push_back(Pair{41, *take(42)});
        }
        // A 97 right after the control points counts fit points only when fit data
        // follows; otherwise it is the boundary's source-object count.
        if (atCode(97) && i_ + 1 < groups_.size() &&
            (groups_[i_ + 1].code == 11 || groups_[i_ + 1].code == 12 || groups_[i_ + 1].code == 13)) {
            const std::int64_t fit = integer(*take(97));
            for (std::int64_t k = 0; k < fit && atCode(11); ++k) {
                e.groups.push_back(Pair{11, *take(11)});
                if (auto y = take(21))
                    e.groups.push_back(Pair{21, *y});
            }
            // The end tangents are read only to move the cursor past them; the result is dropped.
            fields({12, 22, 13, 23});
        }
        if (e.groups.size() > DXFVectorReader::maximumSegments)
            refuse(tooManyShapes);
        bool closed = false;
        // The closed flag and the result are not needed: closeLoop joins the ends later, and a
        // spline that fails leaves its edge empty.
        splinePath(builder, e, unitMM_, closed);
    }

    const std::vector<Pair>& groups_;
    VectorIdSource& ids_;
    std::size_t& segmentCount_;
    double unitMM_;
    std::size_t i_ = 0;
};

const char* const tooDeep = "The DXF nests block references deeper than 32 levels.";
const char* const tooManyExpanded = "The DXF block references expand to more than 100000 entities.";

// One entity as read, with the vertices of a POLYLINE and the attribute count of an INSERT.
struct ParsedEntity {
    Entity entity;
    std::vector<Entity> vertices;
    std::int64_t attributes = 0;
};

// The base is the point of the block's own coordinates that a reference puts on its insertion
// point.
struct Block {
    FPoint base;
    std::vector<ParsedEntity> entities;
};

// What a block reference passes on to its contents: the placement, the layer that
// replaces layer "0", and the colour and lineweight that BYBLOCK entities take.
struct Context {
    Affine transform;
    std::optional<std::string> layer;
    std::optional<RGB> color;
    std::optional<double> widthMM;
    int depth = 0;
};

class Reader {
public:
    // Good for one run(): the document is moved out at its end, and the layers, blocks and
    // counters are not reset.
    explicit Reader(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    VectorDocument run()
    {
        document_.format = Format::dxf;
        // Sections by name; blocks and tables are read before the entities that use them.
        std::vector<std::pair<std::string_view, std::pair<std::size_t, std::size_t>>> sections;
        std::size_t i = 0;
        while (i < pairs_.size()) {
            // A section counts only when its name follows directly; other pairs between sections
            // are stepped over one at a time.
            if (pairs_[i].code == 0 && trimmed(pairs_[i].value) == "SECTION" && i + 1 < pairs_.size() &&
                pairs_[i + 1].code == 2) {
                std::string_view name = trimmed(pairs_[i + 1].value);
                i += 2;
                std::size_t end = i;
                // Without an ENDSEC the section reaches to the end of the pairs, so a file cut
                // short still yields what it has.
                while (end < pairs_.size() && !(pairs_[end].code == 0 && trimmed(pairs_[end].value) == "ENDSEC"))
                    ++end;
                sections.emplace_back(name, std::make_pair(i, end));
                i = end + 1;
            } else {
                ++i;
            }
        }
        // Follows this list and not the file's order. Entities need the layers and blocks, and
        // sampling splines and hatches needs the unit from the header. Sections sharing a name are
        // read in file order.
        for (std::string_view wanted : {"HEADER", "TABLES", "BLOCKS", "ENTITIES"})
            for (const auto& [name, range] : sections) {
                if (name != wanted)
                    continue;
                if (name == "HEADER")
                    header(range.first, range.second);
                else if (name == "TABLES")
                    tables(range.first, range.second);
                else if (name == "BLOCKS")
                    blocks(range.first, range.second);
                else
                    entities(range.first, range.second);
            }
        // A missing, unitless or unknown code makes one drawing unit one millimetre, and the flag
        // tells the caller that this was not declared.
        if (insunits_ && unitMM(*insunits_)) {
            document_.drawingUnitMM = *unitMM(*insunits_);
            document_.drawingUnitDeclared = true;
        } else {
            document_.drawingUnitMM = 1.0;
            document_.drawingUnitDeclared = false;
        }
        const double unit = *document_.drawingUnitMM;
        // Shapes come out in the order in which their entities were read.
        for (auto& pending : pending_)
            document_.shapes.push_back(finish(std::move(pending), unit));
        if (document_.shapes.empty())
            refuse(noGeometry);
        return std::move(document_);
    }

private:
    // One shape in drawing units with y still pointing up. Entry k of closed belongs to entry k of
    // paths, so both must grow together; finish() consumes them side by side.
    struct PendingShape {
        std::string name;
        std::vector<std::vector<CubicBezierSegment>> paths;
        std::vector<bool> closed;
        RGB color;
        double widthMM = defaultLineweightMM;
        bool filled = false;
        std::string layer;
    };

    void header(std::size_t begin, std::size_t end)
    {
        for (std::size_t i = begin; i + 1 < end; ++i)
            if (pairs_[i].code == 9 && trimmed(pairs_[i].value) == "$INSUNITS" && pairs_[i + 1].code == 70)
                insunits_ = integer(pairs_[i + 1].value);
    }

    void tables(std::size_t begin, std::size_t end)
    {
        // LAYER records are taken only inside the table of that name.
        bool inLayerTable = false;
        std::size_t i = begin;
        while (i < end) {
            const Pair& pair = pairs_[i];
            if (pair.code == 0 && trimmed(pair.value) == "TABLE") {
                inLayerTable = i + 1 < end && pairs_[i + 1].code == 2 && trimmed(pairs_[i + 1].value) == "LAYER";
                ++i;
                continue;
            }
            if (pair.code == 0 && trimmed(pair.value) == "ENDTAB") {
                inLayerTable = false;
                ++i;
                continue;
            }
            if (inLayerTable && pair.code == 0 && trimmed(pair.value) == "LAYER") {
                std::size_t j = i + 1;
                std::string name;
                Layer layer;
                std::int64_t flags = 0;
                for (; j < end && pairs_[j].code != 0; ++j) {
                    const Pair& g = pairs_[j];
                    switch (g.code) {
                    case 2: name = nameText(trimmed(g.value)); break;
                    // Clamped before the cast, and with the sign kept, because a negative index
                    // marks a layer that is switched off.
                    case 62: layer.colorIndex = static_cast<int>(std::clamp<std::int64_t>(integer(g.value, 7), -256, 256)); break;
                    case 420: layer.trueColor = integer(g.value); break;
                    case 70: flags = integer(g.value); break;
                    case 370: layer.lineweight = integer(g.value, -3); break;
                    default: break;
                    }
                }
                // The sign must be read before the next line removes it. An index of −3 gives a
                // hidden layer with colour 3; bit 1 of the flags, for a frozen layer, hides it
                // too.
                layer.hidden = layer.colorIndex < 0 || (flags & 1) != 0;
                layer.colorIndex = std::abs(layer.colorIndex);
                layers_[name] = layer;
                i = j;
                continue;
            }
            ++i;
        }
    }

    // The groups of the entity at `i` (a code 0 pair) up to the next code 0.
    Entity groupsAt(std::size_t& i, std::size_t end) const
    {
        // The caller must stand on a code 0 pair. On return the position is at the next one or at
        // the end, so the loops that call this always advance.
        Entity e;
        e.type = trimmed(pairs_[i].value);
        std::size_t j = i + 1;
        for (; j < end && pairs_[j].code != 0; ++j)
            e.groups.push_back(pairs_[j]);
        i = j;
        return e;
    }

    bool at(std::size_t i, std::size_t end, std::string_view type) const
    {
        return i < end && pairs_[i].code == 0 && trimmed(pairs_[i].value) == type;
    }

    // Reads the entity at `i` with what belongs to it: a POLYLINE's vertices up to its
    // SEQEND, an INSERT's attributes up to theirs.
    ParsedEntity parseEntity(std::size_t& i, std::size_t end) const
    {
        ParsedEntity parsed;
        parsed.entity = groupsAt(i, end);
        if (parsed.entity.type == "POLYLINE") {
            while (at(i, end, "VERTEX")) {
                parsed.vertices.push_back(groupsAt(i, end));
                if (parsed.vertices.size() > DXFVectorReader::maximumSegments)
                    refuse(tooManyShapes);
            }
            // A missing SEQEND is tolerated: the entity that follows is then read as the next one.
            if (at(i, end, "SEQEND"))
                groupsAt(i, end);
        } else if (parsed.entity.type == "INSERT") {
            while (at(i, end, "ATTRIB")) {
                // The attribute's groups are read past and only its number is kept, for push() to
                // count as skipped text.
                groupsAt(i, end);
                ++parsed.attributes;
            }
            if (parsed.attributes > 0 && at(i, end, "SEQEND"))
                groupsAt(i, end);
        }
        return parsed;
    }

    void entities(std::size_t begin, std::size_t end)
    {
        std::size_t i = begin;
        while (i < end) {
            // Groups ahead of the first entity belong to nothing and are passed over.
            if (pairs_[i].code != 0) {
                ++i;
                continue;
            }
            const ParsedEntity parsed = parseEntity(i, end);
            if (parsed.entity.type == "INSERT")
                expand(parsed);
            else
                entity(parsed.entity, &parsed.vertices, Context{});
        }
    }

    // BLOCK definitions up to their ENDBLK; a later definition of a name replaces an
    // earlier one.
    void blocks(std::size_t begin, std::size_t end)
    {
        std::size_t i = begin;
        while (i < end) {
            if (!at(i, end, "BLOCK")) {
                ++i;
                continue;
            }
            const Entity header = groupsAt(i, end);
            Block block;
            block.base = FPoint{header.real(10), header.real(20)};
            // The name goes through the same decoding as the one in an INSERT, so the two match as
            // map keys.
            const std::string name = nameText(trimmed(header.text(2).value_or("")));
            while (i < end && !at(i, end, "ENDBLK")) {
                if (pairs_[i].code != 0) {
                    ++i;
                    continue;
                }
                block.entities.push_back(parseEntity(i, end));
            }
            // A block without a name cannot be referred to and is dropped.
            if (!name.empty())
                blocks_[name] = std::move(block);
        }
    }

    // Points into blocks_, whose entries stay in place in the map and are complete before the
    // first reference is expanded.
    struct Frame {
        const Block* block;
        std::size_t next;
        Context context;
    };

    // Expands a model-space block reference and every reference inside it without
    // recursion: each placed copy of a block is a frame on an explicit stack. The nesting
    // depth and the number of entities the references stand for are capped; a copy is
    // counted in full when it is pushed, before its contents are walked.
    void expand(const ParsedEntity& reference)
    {
        std::vector<Frame> stack;
        push(reference, Context{}, stack);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next >= frame.block->entities.size()) {
                stack.pop_back();
                continue;
            }
            // This refers to the block's entity and not to the frame, so it stays valid when
            // push() below enlarges the stack.
            const ParsedEntity& parsed = frame.block->entities[frame.next++];
            const Context context = frame.context; // `frame` may move when the stack grows
            if (parsed.entity.type == "INSERT")
                push(parsed, context, stack);
            else
                entity(parsed.entity, &parsed.vertices, context);
        }
    }

    void push(const ParsedEntity& reference, const Context& context, std::vector<Frame>& stack)
    {
        const Entity& e = reference.entity;
        // Counted before the layer tests, so the attributes of a hidden reference show up among
        // the skipped texts as well.
        for (std::int64_t k = 0; k < reference.attributes; ++k)
            skip("text");
        const auto drawn = drawingLayer(e, context);
        if (!drawn)
            return;
        const auto& [layerName, layer] = *drawn;
        const double ex = e.real(210, 0), ey = e.real(220, 0), ez = e.real(230, 1);
        // The normal must point straight up or down; a tilted reference has no undistorted place
        // in the plane.
        if (std::abs(ex) > 1e-9 || std::abs(ey) > 1e-9 || ez == 0) {
            skip("3D entity");
            return;
        }
        const auto found = blocks_.find(nameText(trimmed(e.text(2).value_or(""))));
        const double sx = e.real(41, 1), sy = e.real(42, 1);
        // An unknown block and a scale of zero, which would flatten the contents, are counted as
        // skipped.
        if (found == blocks_.end() || sx == 0 || sy == 0) {
            skip("block reference");
            return;
        }
        // A model-space reference has depth 1, and depth 33 is refused. A block that contains
        // itself ends here, or at the entity limit if that comes first.
        if (context.depth + 1 > maximumNesting)
            refuse(tooDeep);
        const Block& block = found->second;
        const std::int64_t columns = std::clamp<std::int64_t>(e.whole(70, 1), 1, 32767);
        const std::int64_t rows = std::clamp<std::int64_t>(e.whole(71, 1), 1, 32767);
        // An empty block weighs one, so that large grids of empty blocks reach the limit too.
        const std::int64_t weight = std::max<std::int64_t>(1, static_cast<std::int64_t>(block.entities.size()));
        // Adds up over the whole drawing. A grid of 10 columns and 5 rows of a block with 40
        // entities adds 2000.
        expanded_ += columns * rows * weight;
        if (expanded_ > maximumExpandedEntities)
            refuse(tooManyExpanded);

        Context inner;
        inner.depth = context.depth + 1;
        // Passes on names and styles already resolved against the outer reference, so deeper
        // levels need to look only one level up.
        inner.layer = layerName;
        inner.color = entityColor(e, layer, context);
        inner.widthMM = entityWidth(e, layer, context);
        const double angle = e.real(50, 0) * pi / 180;
        const double cosA = std::cos(angle), sinA = std::sin(angle);
        const FPoint insertion{e.real(10), e.real(20)};
        const double columnSpacing = e.real(44, 0), rowSpacing = e.real(45, 0);
        // A grid (MINSERT) repeats the block at offsets along the rotated axes, unscaled.
        for (std::int64_t cell = columns * rows - 1; cell >= 0; --cell) {
            const double ox = static_cast<double>(cell % columns) * columnSpacing;
            const double oy = static_cast<double>(cell / columns) * rowSpacing;
            const FPoint at{insertion.x + ox * cosA - oy * sinA, insertion.y + ox * sinA + oy * cosA};
            // at + R·S·(p − base), then the reference's own mirrored plane when seen from below.
            Affine placement{cosA * sx, sinA * sx, -sinA * sy, cosA * sy, 0, 0};
            // Chosen so that the base lands on the cell's point. With scale 2, no rotation, base
            // (1,0) and insertion (10,5), e is 10 − 2 = 8, and the base maps to x = 2 + 8 = 10.
            placement.e = at.x - (placement.a * block.base.x + placement.c * block.base.y);
            placement.f = at.y - (placement.b * block.base.x + placement.d * block.base.y);
            if (ez < 0)
                placement = Affine{-1, 0, 0, 1, 0, 0}.after(placement);
            Context cellContext = inner;
            // The new placement acts first and the enclosing one after it, since the reference's
            // coordinates are those of the block around it.
            cellContext.transform = context.transform.after(placement);
            // Nested scales multiply and can overflow although the stored numbers were finite.
            if (!std::isfinite(cellContext.transform.e) || !std::isfinite(cellContext.transform.f) ||
                !std::isfinite(cellContext.transform.a * cellContext.transform.d))
                refuse(notFinite);
            stack.push_back(Frame{&block, 0, std::move(cellContext)});
        }
    }

    void skip(const std::string& key) { ++document_.skipped[key]; }

    struct DrawingLayer {
        std::string name;
        Layer layer;
    };

    // The layer an entity draws on, or none (counted as skipped) when the entity lies on a paper
    // space layout or is hidden, by its layer or by itself.
    std::optional<DrawingLayer> drawingLayer(const Entity& e, const Context& context)
    {
        if (e.whole(67) == 1) {
            skip("on paper space layouts");
            return std::nullopt;
        }
        // A layer that is missing from the table keeps the defaults, which make it visible.
        DrawingLayer drawn{effectiveLayer(e, context), Layer{}};
        if (const auto found = layers_.find(drawn.name); found != layers_.end())
            drawn.layer = found->second;
        // Group 60 hides a single entity; it is counted under the same heading as a hidden layer.
        if (drawn.layer.hidden || e.whole(60) == 1) {
            skip("on hidden layers");
            return std::nullopt;
        }
        return drawn;
    }

    // The entity's layer; layer "0" inside a block takes the reference's layer.
    std::string effectiveLayer(const Entity& e, const Context& context) const
    {
        std::string name = nameText(trimmed(e.text(8).value_or("0")));
        if (name == "0" && context.layer)
            return *context.layer;
        return name;
    }

    // True colour, else the index: 256 by layer, 0 by block (the reference's colour; black
    // outside a block).
    static RGB entityColor(const Entity& e, const Layer& layer, const Context& context)
    {
        if (auto t = e.text(420))
            return dxfTrueColor(integer(*t));
        // A missing or unreadable index means by layer.
        const int colorIndex = static_cast<int>(e.whole(62, 256));
        if (colorIndex == 256)
            return layer.trueColor ? dxfTrueColor(*layer.trueColor) : dxfIndexColor(layer.colorIndex);
        if (colorIndex == 0 && context.color)
            return *context.color;
        return dxfIndexColor(std::abs(colorIndex));
    }

    // Lineweight in hundredths of a millimetre: −1 by layer, −2 by block, −3 and anything
    // else not positive the default.
    static double entityWidth(const Entity& e, const Layer& layer, const Context& context)
    {
        std::int64_t lineweight = e.whole(370, -1);
        // The layer's own value then goes through the same tests below, so a layer set to the
        // default gives the default width.
        if (lineweight == -1)
            lineweight = layer.lineweight;
        if (lineweight == -2 && context.widthMM)
            return *context.widthMM;
        // A stored 35 is 0.35 mm.
        return lineweight > 0 ? static_cast<double>(lineweight) / 100.0 : defaultLineweightMM;
    }

    void entity(const Entity& e, const std::vector<Entity>* vertices, const Context& context)
    {
        const std::string_view type = e.type;
        const bool drawable = type == "LINE" || type == "LWPOLYLINE" || type == "POLYLINE" || type == "CIRCLE" ||
                              type == "ARC" || type == "ELLIPSE" || type == "SPLINE" || type == "HATCH";
        if (!drawable) {
            // An attribute definition inside a block only shapes the references' own
            // attributes (counted with them); nothing of it is drawn.
            if (type == "ATTDEF" && context.depth > 0)
                return;
            if (type == "TEXT" || type == "MTEXT" || type == "ATTRIB" || type == "ATTDEF")
                skip("text");
            else if (type == "SOLID" || type == "TRACE")
                skip("hatch");
            else if (type == "DIMENSION" || type == "LEADER" || type == "MLEADER" || type == "TOLERANCE")
                skip("dimension");
            else if (type == "INSERT")
                skip("block reference");
            else if (type == "POINT")
                skip("point");
            else if (type == "VIEWPORT") // a window onto model space, on a paper space layout
                skip("on paper space layouts");
            else if (type == "IMAGE" || type == "WIPEOUT")
                skip("image");
            else if (type == "3DFACE" || type == "3DSOLID" || type == "MESH" || type == "REGION" || type == "BODY" ||
                     type == "SURFACE")
                skip("3D entity");
            else if (!type.empty() && type != "EOF")
                skip("other entity");
            return;
        }
        const auto drawn = drawingLayer(e, context);
        if (!drawn)
            return;
        const auto& [layerName, layer] = *drawn;
        // Object coordinate system: only the plane of the drawing, seen from above or below.
        const double ex = e.real(210, 0), ey = e.real(220, 0), ez = e.real(230, 1);
        // Types listed here store coordinates in their own plane, so a downward normal mirrors x.
        // An ellipse holds drawing coordinates, and only its minor axis turns over further down.
        const bool usesOCS =
            type == "LWPOLYLINE" || type == "POLYLINE" || type == "CIRCLE" || type == "ARC" || type == "HATCH";
        bool mirror = false;
        if (usesOCS || type == "ELLIPSE") {
            if (std::abs(ex) > 1e-9 || std::abs(ey) > 1e-9 || ez == 0) {
                skip("3D entity");
                return;
            }
            mirror = usesOCS && ez < 0;
        }

        if (pending_.size() >= DXFVectorReader::maximumShapes)
            refuse(tooManyShapes);
        PendingShape shape;
        shape.layer = layerName;
        std::vector<CubicBezierSegment> segments;
        PathBuilder builder(segments, ids_, segmentCount_);
        bool closed = false;

        if (type == "HATCH") {
            // Multiplying by the block's scale judges the spline tolerance at the final size: a
            // block doubled in an inch drawing counts 50.8 mm per unit.
            HatchReader hatch(e, ids_, segmentCount_, unitForSampling() * context.transform.scale());
            shape.paths = hatch.loops();
            if (shape.paths.empty()) {
                skip("hatch");
                return;
            }
            shape.closed.assign(shape.paths.size(), true);
            shape.filled = true;
        } else if (type == "LINE") {
            builder.moveTo(FPoint{e.real(10), e.real(20)});
            builder.lineTo(FPoint{e.real(11), e.real(21)});
        } else if (type == "LWPOLYLINE") {
            std::vector<Vertex> points;
            std::optional<double> pendingX;
            for (const auto& g : e.groups) {
                if (g.code == 10)
                    pendingX = number(g.value);
                else if (g.code == 20 && pendingX) {
                    points.push_back(Vertex{FPoint{*pendingX, number(g.value).value_or(0)}, 0});
                    pendingX.reset();
                    if (points.size() > DXFVectorReader::maximumSegments)
                        refuse(tooManyShapes);
                } else if (g.code == 42 && !points.empty())
                    points.back().bulge = number(g.value).value_or(0);
            }
            closed = (e.whole(70) & 1) != 0;
            dropRepeatedClosingVertex(points, closed);
            bulgePolyline(builder, points, closed);
        } else if (type == "POLYLINE") {
            const std::int64_t flags = e.whole(70);
            // Bits 8, 16 and 64 mark 3D polylines, polygon meshes and polyface meshes, which are
            // counted and not drawn.
            if (flags & (8 | 16 | 64)) {
                skip("3D entity");
                return;
            }
            closed = (flags & 1) != 0;
            std::vector<Vertex> points;
            for (const auto& v : *vertices) {
                const std::int64_t vflags = v.whole(70);
                if (vflags & 16) // spline frame control point
                    continue;
                points.push_back(Vertex{FPoint{v.real(10), v.real(20)}, v.real(42)});
            }
            dropRepeatedClosingVertex(points, closed);
            bulgePolyline(builder, points, closed);
        } else if (type == "CIRCLE") {
            const FPoint c{e.real(10), e.real(20)};
            const double r = std::abs(e.real(40));
            if (r > 0) {
                builder.moveTo(FPoint{c.x + r, c.y});
                // The same expression gives the start and the exact end, so the circle closes
                // without a gap.
                builder.arc(c, FPoint{r, 0}, FPoint{0, r}, 0, 2 * pi, FPoint{c.x + r, c.y});
                closed = true;
            }
        } else if (type == "ARC") {
            const FPoint c{e.real(10), e.real(20)};
            const double r = std::abs(e.real(40));
            double a0 = e.real(50) * pi / 180, a1 = e.real(51) * pi / 180;
            // An ARC always runs counter-clockwise, so an end below the start means passing
            // through 0°. A zero radius leaves the path empty and is reported further down.
            if (r > 0 && normalizeSweep(a0, a1, 2 * pi, 0)) {
                builder.moveTo(FPoint{c.x + r * std::cos(a0), c.y + r * std::sin(a0)});
                builder.arc(c, FPoint{r, 0}, FPoint{0, r}, a0, a1);
            }
        } else if (type == "ELLIPSE") {
            const FPoint c{e.real(10), e.real(20)};
            const FPoint u{e.real(11), e.real(21)};
            const double ratio = e.real(40, 1);
            FPoint v{-u.y * ratio, u.x * ratio};
            if (ez < 0)
                v = FPoint{-v.x, -v.y};
            double t0 = e.real(41, 0), t1 = e.real(42, 2 * pi);
            // The parameters are already in radians. The slack lets an end stored a hair above a
            // full turn stay full instead of wrapping to almost nothing.
            if (std::hypot(u.x, u.y) > 0 && ratio > 0 && normalizeSweep(t0, t1, 2 * pi, 1e-9)) {
                const bool full = std::abs(t1 - t0 - 2 * pi) < 1e-6;
                const FPoint start{c.x + u.x * std::cos(t0) + v.x * std::sin(t0),
                                   c.y + u.y * std::cos(t0) + v.y * std::sin(t0)};
                builder.moveTo(start);
                if (full) {
                    builder.arc(c, u, v, t0, t0 + 2 * pi, start);
                    closed = true;
                } else {
                    builder.arc(c, u, v, t0, t1);
                }
            }
        } else if (type == "SPLINE") {
            if (!splinePath(builder, e, unitForSampling() * context.transform.scale(), closed)) {
                skip("unreadable spline");
                return;
            }
            // Adds the closing line only when the ends differ, and compares exactly because any
            // gap left would remain in the path.
            if (closed && !segments.empty() && !(segments.back().end() == segments.front().start()))
                builder.lineTo(segments.front().start());
        }
        if (!shape.filled) {
            // Nothing of length: a zero-length line, a polyline of one repeated vertex, a
            // circle of radius 0.
            if (segments.empty()) {
                skip("degenerate geometry");
                return;
            }
            shape.paths.push_back(std::move(segments));
            shape.closed.push_back(closed);
        }
        for (auto& path : shape.paths) {
            // The mirror belongs to the entity's own plane and must come before the block's
            // placement; the other order would reflect the placement too.
            if (mirror)
                for (auto& s : path)
                    s = mapped(s, Affine{-1, 0, 0, 1, 0, 0});
            if (!context.transform.isIdentity())
                for (auto& s : path)
                    s = mapped(s, context.transform);
        }

        shape.color = entityColor(e, layer, context);
        shape.widthMM = entityWidth(e, layer, context);

        std::string kind = type == "LINE" ? "Line"
                           : type == "LWPOLYLINE" || type == "POLYLINE" ? "Polyline"
                           : type == "CIRCLE" ? "Circle"
                           : type == "ARC" ? "Arc"
                           : type == "ELLIPSE" ? "Ellipse"
                           : type == "HATCH" ? "Hatch"
                                               : "Spline";
        // Numbers run per kind over the whole document. Skipped entities have returned by now, so
        // they leave no gaps.
        const std::int64_t ordinal = ++ordinals_[kind];
        shape.name = kind + " " + formatInteger(ordinal);
        pending_.push_back(std::move(shape));
    }

    // Splines are sampled in drawing units; the unit may only be known after the header.
    double unitForSampling() const
    {
        // Reliable because run() reads the header before any entity; without a known unit the
        // factor is 1, as in run().
        if (insunits_)
            if (auto u = unitMM(*insunits_))
                return *u;
        return 1.0;
    }

    static void dropRepeatedClosingVertex(std::vector<Vertex>& points, bool closed)
    {
        if (closed && points.size() > 1 && points.back().p == points.front().p)
            points.pop_back();
    }

    // Scales to millimetres with y pointing down. A hatch is a filled shape whose
    // boundaries combine by the even-odd rule (outer boundary, islands, holes in islands).
    VectorDocument::Shape finish(PendingShape pending, double unit)
    {
        VectorDocument::Shape shape;
        shape.id = ids_.next();
        shape.name = std::move(pending.name);
        shape.color = pending.color;
        if (pending.filled)
            shape.winding = PolygonGeometry::Winding::evenOdd;
        else
            shape.strokeWidthMM = pending.widthMM;
        shape.widthIsNominal = true;
        shape.layer = std::move(pending.layer);
        shape.source = Format::dxf;
        auto map = [&](const FPoint& p) {
            // In an inch drawing (2,3) becomes (50.8, −76.2). The product is tested since a large
            // unit can push a finite coordinate over the limit.
            FPoint out{p.x * unit, -p.y * unit};
            if (!std::isfinite(out.x) || !std::isfinite(out.y))
                refuse(notFinite);
            return out;
        };
        for (std::size_t k = 0; k < pending.paths.size(); ++k) {
            std::vector<CubicBezierSegment> segments;
            segments.reserve(pending.paths[k].size());
            for (const auto& s : pending.paths[k])
                segments.emplace_back(s.id(), map(s.start()), map(s.control1()), map(s.control2()), map(s.end()));
            shape.paths.emplace_back(ids_.next(), std::move(segments), pending.closed[k]);
        }
        return shape;
    }

    static constexpr int maximumNesting = 32;
    static constexpr std::int64_t maximumExpandedEntities = 100'000;

    std::vector<Pair> pairs_;
    VectorDocument document_;
    std::map<std::string, Layer> layers_;
    std::map<std::string, Block> blocks_;
    std::optional<std::int64_t> insunits_;
    std::vector<PendingShape> pending_;
    std::map<std::string, std::int64_t> ordinals_;
    // Shared by reference with the builders and hatch readers, which is how the segment limit
    // covers the whole document.
    std::size_t segmentCount_ = 0;
    std::int64_t expanded_ = 0;
    VectorIdSource ids_;
};

} // namespace

VectorDocument DXFVectorReader::read(std::span<const std::uint8_t> data)
{
    if (data.size() > maximumBytes)
        refuse(tooLarge);
    static constexpr std::string_view binarySentinel = "AutoCAD Binary DXF";
    if (data.size() >= binarySentinel.size() &&
        std::equal(binarySentinel.begin(), binarySentinel.end(), data.begin()))
        refuse(binaryDXF);
    std::size_t length = data.size();
    // An end-of-file mark (Ctrl-Z) after the last line is tolerated.
    while (length > 0 && data[length - 1] == 0x1A)
        --length;
    // Rejects control characters but lets bytes from 0x80 up pass, because names may be in UTF-8
    // or Windows-1252.
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = data[i];
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F)
            refuse(notText);
    }
    std::string_view text(reinterpret_cast<const char*>(data.data()), length);
    // The mark would otherwise stick to the first group code, which would then not parse and end
    // the list at once.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    Reader reader(tokenize(text));
    return reader.run();
}

} // namespace qm
