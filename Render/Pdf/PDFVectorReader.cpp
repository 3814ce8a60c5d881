/*
 * Turns the painted paths of a PDF's first page into filled or stroked shapes, in millimetres with
 * y downwards. read() checks the bytes, has qpdf parse them and passes the decompressed page
 * content to a Scanner, which collects operands until an operator arrives and runs it on a
 * ScanState. Path operators build subpaths there and painting operators turn them into shapes; a
 * nested form is scanned the same way on the same state. Limits and geometry errors are stored in
 * the state and StopScan unwinds the scan, after which read() throws what was stored.
 */
#include "Render/Pdf/PDFVectorReader.h"

// qpdf 11's JSON header does not compile with clang in C++20 (a vector of an incomplete
// type); nothing here uses JSON, so it is kept out and only declared.
#define JSON_HH
class JSON;
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Geometry/BezierPathError.h"

namespace qm {

namespace {

using Failure = VectorDocument::Failure;

// These texts spell out their numbers separately from the limits in the code, so a limit and its
// message have to be changed together.
const char* kLimitMessage = "The page exceeds 4096 shapes or 200000 curve segments.";
const char* kNestingMessage = "Nested drawings go deeper than 16 levels.";
const char* kUnreadableStream = "The page's drawing instructions could not be read.";
const char* kTooManyForms = "The page draws more than 10000 nested drawings.";
const char* kContentTooLarge = "The page's drawing instructions are larger than 64 MB.";

Failure unreadable(const std::string& message)
{
    return Failure::unreadable(VectorDocument::Format::pdf, message);
}

// A PDF matrix for row vectors: x' = a·x + c·y + tx and y' = b·x + d·y + ty. The defaults are the
// identity, which applies to a form without a usable /Matrix.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    // this × other: this applied first, then other.
    Affine then(const Affine& o) const
    {
        // Doubling followed by a shift of 10 gives a = 2 and tx = 10, so x = 3 becomes 16. In the
        // other order the result would be 26.
        return {a * o.a + b * o.c,          a * o.b + b * o.d,          c * o.a + d * o.c,
                c * o.b + d * o.d,          tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
};

// What q saves and Q restores. While a pattern flag is set, the matching colour is out of date,
// and painting counts the path as skipped instead of using it.
struct Graphics {
    Affine ctm;
    RGB fill;
    RGB stroke;
    bool fillPattern = false;
    bool strokePattern = false;
    // In user space units; strokeWidthMM() applies the matrix in force when the path is painted,
    // not when the width was set.
    double lineWidth = 1;
    // 0 butt, 1 round, 2 projecting square.
    int lineCap = 0;
};

// Thrown to end the scan once a failure is kept.
struct StopScan {};

// Collects decompressed stream bytes up to a shared budget.
class CappedSink : public Pipeline {
public:
    // No next pipeline: the data ends here. The budget is a reference, so streams read one after
    // another draw on the same amount.
    CappedSink(std::string& out, std::size_t& budget) : Pipeline("capped", nullptr), out_(out), budget_(budget) {}
    void write(unsigned char const* data, size_t len) override
    {
        // Tested before appending, so the output cannot outgrow the budget. With 100 bytes left, a
        // chunk of 60 is kept and a following one of 50 throws. The flag lets contentOf() tell
        // this from a stream that failed to decode.
        if (len > budget_) {
            exceeded = true;
            throw StopScan{};
        }
        budget_ -= len;
        out_.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}
    bool exceeded = false;

private:
    std::string& out_;
    std::size_t& budget_;
};

std::uint8_t channel(double c)
{
    // The negated test turns NaN into 0 along with negative values, before the cast to an integer.
    // 0.5 gives 128.
    if (!(c >= 0))
        return 0;
    return static_cast<std::uint8_t>(std::round(std::min(c, 1.0) * 255.0));
}

// The number of components picks the colour model: 1 grey, 3 RGB, 4 CMYK. CMYK 0, 1, 1, 0.5 leaves
// k = 0.5 and gives 128, 0, 0. Other counts, an empty list included, give no colour.
std::optional<RGB> colourOf(const std::vector<double>& v)
{
    if (v.size() == 1)
        return RGB(channel(v[0]), channel(v[0]), channel(v[0]));
    if (v.size() == 3)
        return RGB(channel(v[0]), channel(v[1]), channel(v[2]));
    if (v.size() == 4) {
        const double k = 1 - v[3];
        return RGB(channel((1 - v[0]) * k), channel((1 - v[1]) * k), channel((1 - v[2]) * k));
    }
    return std::nullopt;
}

// The state of one page scan, shared by the Scanners of the page and its nested forms. Segments
// gather in openPath, finished subpaths in paths and painted results in shapes. Points are stored
// already mapped, so a later cm does not move them.
struct ScanState {
    QPDF* pdf = nullptr;
    double boxMinX = 0, boxMaxY = 0;
    // Starts with one entry, and pops happen only while there are at least two, so g() has an
    // element to return.
    std::vector<Graphics> graphics{Graphics{}};
    std::optional<FPoint> currentPoint;
    std::optional<FPoint> currentStart;
    std::vector<BezierPath> paths;
    std::vector<CubicBezierSegment> openPath;
    // Subpaths of no length (a move and lines back to the same point): with a round cap a
    // stroke of one is a dot.
    std::optional<FPoint> pendingDot;
    // Dots wait here for the next painting operator, which draws or discards them.
    std::vector<FPoint> dots;
    std::vector<VectorDocument::Shape> shapes;
    // Counts of what the import leaves out, by description; handed over with the document.
    std::map<std::string, std::int64_t> skipped;
    // One entry per open marked section, empty for those without a layer name, so that EMC removes
    // the entry of its own section.
    std::vector<std::optional<std::string>> layers;
    // read() pushes the page's resources, or a null object, before the scan, so back() is valid in
    // the operators.
    std::vector<QPDFObjectHandle> resourceStack;
    std::optional<Failure> failure;
    // Kept as an exception pointer so that read() can rethrow the geometry error with its own
    // type.
    std::exception_ptr geometryFailure;
    std::int64_t segmentCount = 0;
    int formDepth = 0;
    std::int64_t formInvocations = 0;
    std::size_t contentBudget = PDFVectorReader::maxContentBytes;

    Graphics& g() { return graphics.back(); }

    // Stores the message unless an earlier failure is there, and then throws in either case, so
    // callers need no return after it.
    void keep(const char* message)
    {
        if (!failure && !geometryFailure)
            failure = unreadable(message);
        throw StopScan{};
    }

    FPoint map(double x, double y)
    {
        const Affine& m = g().ctm;
        const double px = m.a * x + m.c * y + m.tx;
        const double py = m.b * x + m.d * y + m.ty;
        // Moves the origin to the box's top left corner, flips y and converts points to
        // millimetres, 25.4 / 72 each. On a page 792 points high, (72, 720) becomes (25.4, 25.4).
        return {(px - boxMinX) * 0.35277777777777775, (boxMaxY - py) * 0.35277777777777775};
    }

    void appendCubic(FPoint start, FPoint c1, FPoint c2, FPoint end)
    {
        // Four equal points have no length and add no segment. They count as a possible dot while
        // the subpath is empty; a real segment cancels that.
        if (start == c1 && c1 == c2 && c2 == end) {
            if (openPath.empty())
                pendingDot = start;
            return;
        }
        pendingDot.reset();
        // Takes the previous segment's end itself as the start, so that neighbouring segments
        // share exactly the same point.
        if (!openPath.empty())
            start = openPath.back().end();
        if (segmentCount >= PDFVectorReader::maxSegments)
            keep(kLimitMessage);
        try {
            openPath.emplace_back(Uuid::random(), start, c1, c2, end);
            ++segmentCount;
        } catch (const BezierPathError&) {
            if (!failure && !geometryFailure)
                geometryFailure = std::current_exception();
            currentPoint = end;
            throw StopScan{};
        }
        currentPoint = end;
    }

    void appendLine(FPoint a, FPoint b)
    {
        // Control points at one and two thirds make the cubic a straight line with even speed:
        // from 0 to 9 they lie at 3 and 6.
        appendCubic(a, {a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3},
                    {a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3}, b);
    }

    void finishSubpath(bool closed)
    {
        if (openPath.empty()) {
            if (pendingDot)
                dots.push_back(*pendingDot);
            pendingDot.reset();
            return;
        }
        pendingDot.reset();
        // A subpath that BezierPath refuses is dropped and the scan goes on; a single segment that
        // fails in appendCubic() ends it.
        try {
            paths.emplace_back(Uuid::random(), std::move(openPath), closed);
        } catch (const BezierPathError&) {
        }
        // openPath may have been moved from; clearing it gives it a known empty state for the next
        // subpath.
        openPath.clear();
    }

    void closeSubpath()
    {
        // A line back to the start is added only over a gap of more than 1e-9 mm; a smaller one
        // counts as closed already.
        if (currentPoint && currentStart && currentPoint->distance(*currentStart) > 1e-9)
            appendLine(*currentPoint, *currentStart);
        else if (openPath.empty() && currentStart)
            pendingDot = *currentStart;
        finishSubpath(true);
        // After closing, drawing goes on from the subpath's start, as PDF prescribes.
        currentPoint = currentStart;
    }

    // Joins the names of the open sections from the outside in, such as "Art / Leaves", passing
    // over unnamed ones. Gives nothing when none has a name.
    std::optional<std::string> layerName() const
    {
        std::optional<std::string> name;
        for (const auto& entry : layers) {
            if (!entry)
                continue;
            name = name ? *name + " / " + *entry : *entry;
        }
        return name;
    }

    // The stroke width of the current state in millimetres.
    double strokeWidthMM()
    {
        const Affine& m = g().ctm;
        // The mean length of the two transformed unit axes, since a shape has a single width. A
        // scale of 2 by 4 with width 1 gives 3 points, about 1.06 mm. The floor of 0.05 mm keeps
        // PDF's zero-width hairline from vanishing.
        const double scale = (std::sqrt(m.a * m.a + m.b * m.b) + std::sqrt(m.c * m.c + m.d * m.d)) / 2;
        return std::max(g().lineWidth * scale * 25.4 / 72, 0.05);
    }

    // Round- or square-capped strokes of no length: one filled shape of discs (squares) of
    // the stroke's width.
    void paintDots()
    {
        // With butt caps a stroke without length has nothing to show, so those dots are left out.
        if (dots.empty() || (g().lineCap != 1 && g().lineCap != 2) || g().strokePattern)
            return;
        if (shapes.size() >= PDFVectorReader::maxShapes)
            keep(kLimitMessage);
        // A circle of four cubic quarters.
        const double r = strokeWidthMM() / 2;
        // The usual control distance with which a cubic approximates a quarter circle.
        const double k = 0.5522847498307936 * r;
        VectorDocument::Shape shape;
        shape.id = Uuid::random();
        shape.name = "Path " + std::to_string(shapes.size() + 1) + (dots.size() == 1 ? " (dot)" : " (dots)");
        for (const FPoint& c : dots) {
            // Each dot takes four segments, checked per dot so that the total stays within the
            // limit in the middle of the list too.
            if (segmentCount + 4 > PDFVectorReader::maxSegments)
                keep(kLimitMessage);
            const FPoint e{c.x + r, c.y}, n{c.x, c.y - r}, w{c.x - r, c.y}, so{c.x, c.y + r};
            std::vector<CubicBezierSegment> quarter;
            if (g().lineCap == 1) {
                quarter.emplace_back(Uuid::random(), e, FPoint{e.x, e.y - k}, FPoint{n.x + k, n.y}, n);
                quarter.emplace_back(Uuid::random(), n, FPoint{n.x - k, n.y}, FPoint{w.x, w.y - k}, w);
                quarter.emplace_back(Uuid::random(), w, FPoint{w.x, w.y + k}, FPoint{so.x - k, so.y}, so);
                quarter.emplace_back(Uuid::random(), so, FPoint{so.x + k, so.y}, FPoint{e.x, e.y + k}, e);
            } else {
                const FPoint corners[] = {{c.x + r, c.y - r}, {c.x - r, c.y - r}, {c.x - r, c.y + r}, {c.x + r, c.y + r}};
                for (int i = 0; i < 4; ++i) {
                    // The remainder leads from the last corner back to the first and closes the
                    // square.
                    const FPoint a = corners[i], b = corners[(i + 1) % 4];
                    quarter.emplace_back(Uuid::random(), a, FPoint{a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3},
                                         FPoint{a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3}, b);
                }
            }
            segmentCount += 4;
            shape.paths.emplace_back(Uuid::random(), std::move(quarter), true);
        }
        // A filled shape, yet in the stroke colour, because it stands for a stroke.
        shape.color = g().stroke;
        shape.winding = PolygonGeometry::Winding::nonZero;
        shape.layer = layerName();
        shape.source = VectorDocument::Format::pdf;
        shapes.push_back(std::move(shape));
    }

    // Twice the area the closed paths enclose, from points along each curve: zero for a fill
    // of lines that go out and back.
    static bool enclosesArea(const std::vector<BezierPath>& closedPaths)
    {
        auto at = [](const CubicBezierSegment& seg, double t) {
            const double u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            return FPoint{a * seg.start().x + b * seg.control1().x + c * seg.control2().x + d * seg.end().x,
                          a * seg.start().y + b * seg.control1().y + c * seg.control2().y + d * seg.end().y};
        };
        double total = 0;
        for (const auto& path : closedPaths) {
            double twice = 0;
            for (const auto& seg : path.segments())
                for (int i = 0; i < 4; ++i) {
                    const FPoint a = at(seg, i / 4.0);
                    const FPoint b = at(seg, (i + 1) / 4.0);
                    // The shoelace sum over four chords per curve. A line out to (3, 0) and back
                    // adds and removes the same amount, leaving zero.
                    twice += a.x * b.y - b.x * a.y;
                }
            // Absolute values per path, so that two paths running in opposite directions do not
            // cancel each other.
            total += std::abs(twice);
        }
        return total > 1e-6;
    }

    // Ends the open subpath, draws the dots, then the fill and the stroke over it, and resets the
    // path. The order matters: the subpath has to be finished before paths and dots are complete.
    // With neither fill nor stroke, as for the operator n, the path is just discarded.
    void paint(bool fill, bool stroke, bool evenOdd, bool close)
    {
        if (close)
            closeSubpath();
        else
            finishSubpath(false);
        if (stroke)
            paintDots();
        dots.clear();
        // Dropping the fill here also affects the name below: a stroke left alone becomes "Path 3"
        // and not "Path 3 (stroke)".
        if (fill && !paths.empty() && !g().fillPattern && !enclosesArea(paths)) {
            ++skipped["fills without area"];
            fill = false;
        }
        if (!paths.empty() && (fill || stroke)) {
            if (shapes.size() >= PDFVectorReader::maxShapes || segmentCount > PDFVectorReader::maxSegments)
                keep(kLimitMessage);
            // Taken before the fill is added, so both parts of one operator share a number, as in
            // "Path 5 (fill)" and "Path 5 (stroke)".
            const std::string number = std::to_string(shapes.size() + 1);
            if (fill) {
                if (g().fillPattern) {
                    ++skipped["pattern or gradient fills"];
                } else {
                    VectorDocument::Shape shape;
                    shape.id = Uuid::random();
                    shape.name = "Path " + number + (stroke ? " (fill)" : "");
                    // Filling closes open subpaths implicitly, so the fill gets closed copies,
                    // while the stroke below keeps the originals with their open ends.
                    for (const auto& p : paths)
                        shape.paths.emplace_back(p.id(), p.segments(), true);
                    shape.color = g().fill;
                    shape.winding = evenOdd ? PolygonGeometry::Winding::evenOdd : PolygonGeometry::Winding::nonZero;
                    shape.layer = layerName();
                    shape.source = VectorDocument::Format::pdf;
                    shapes.push_back(std::move(shape));
                }
            }
            if (stroke) {
                if (g().strokePattern) {
                    ++skipped["pattern or gradient strokes"];
                } else {
                    VectorDocument::Shape shape;
                    shape.id = Uuid::random();
                    shape.name = "Path " + number + (fill ? " (stroke)" : "");
                    shape.paths = paths;
                    shape.color = g().stroke;
                    shape.strokeWidthMM = strokeWidthMM();
                    shape.winding = PolygonGeometry::Winding::nonZero;
                    shape.layer = layerName();
                    shape.source = VectorDocument::Format::pdf;
                    shapes.push_back(std::move(shape));
                }
            }
        }
        // Painting uses up the path. With no current point, a following line or curve is ignored
        // until a new m or re.
        paths.clear();
        currentPoint.reset();
        currentStart.reset();
        pendingDot.reset();
    }
};

// Receives the content's tokens from qpdf. Operands come before their operator in PDF, so they are
// collected until one arrives. Each nested form gets a Scanner with its own operands, while the
// ScanState is shared.
class Scanner : public QPDFObjectHandle::ParserCallbacks {
public:
    explicit Scanner(ScanState& state) : s_(state) {}

    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            operands_.push_back(object);
            // Bounds the memory for content without operators. The oldest goes first, as operators
            // read from the end.
            if (operands_.size() > 4096)
                operands_.erase(operands_.begin());
            return;
        }
        const std::string op = object.getOperatorValue();
        run(op);
        // Cleared for unknown operators too, so leftovers cannot pass for operands of the next
        // one.
        operands_.clear();
    }

    void handleEOF() override {}

private:
    // Pops n numbers (last operand first); nothing when any is missing or not a number.
    std::optional<std::vector<double>> numbers(std::size_t n)
    {
        // Copies the last n operands in written order and leaves them in place: in "1 0 0 1 5 7
        // cm" the 5 is at index 4. Surplus operands in front are ignored.
        if (operands_.size() < n)
            return std::nullopt;
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto& o = operands_[operands_.size() - n + i];
            if (!o.isNumber())
                return std::nullopt;
            v[i] = o.getNumericValue();
        }
        return v;
    }

    // Every number on the stack, in order, or what lies above the last non-number.
    std::vector<double> trailingNumbers()
    {
        std::vector<double> v;
        std::size_t start = operands_.size();
        while (start > 0 && operands_[start - 1].isNumber())
            --start;
        if (start != 0)
            return {}; // a name (pattern) is on top or among them: no colour
        for (std::size_t i = start; i < operands_.size(); ++i)
            v.push_back(operands_[i].getNumericValue());
        return v;
    }

    // A recognised colour also ends an earlier pattern. Otherwise patternOnOther decides: sc and
    // its relatives switch to a pattern, for instance after "/P1 scn".
    void setColour(bool fill, const std::vector<double>& v, bool patternOnOther)
    {
        auto rgb = colourOf(v);
        Graphics& g = s_.g();
        if (rgb) {
            (fill ? g.fill : g.stroke) = *rgb;
            (fill ? g.fillPattern : g.strokePattern) = false;
        } else if (patternOnOther) {
            (fill ? g.fillPattern : g.strokePattern) = true;
        }
    }

    void run(const std::string& op);
    void drawForm();
    void beginMarked();

    ScanState& s_;
    std::vector<QPDFObjectHandle> operands_;
};

// Wraps the collected bytes in a new stream of the same document so that qpdf's content parser can
// read them; decompression has already happened within the budget.
void scanContent(ScanState& state, const std::string& content)
{
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(state.pdf, content);
    Scanner scanner(state);
    QPDFObjectHandle::parseContentStream(stream, &scanner);
}

// The decompressed bytes of a stream or array of streams, charged to the state's budget.
std::string contentOf(ScanState& state, QPDFObjectHandle contents)
{
    std::string out;
    std::vector<QPDFObjectHandle> streams;
    if (contents.isStream())
        streams.push_back(contents);
    else if (contents.isArray())
        streams = contents.getArrayAsVector();
    else if (!contents.isNull())
        throw std::runtime_error("contents");
    for (auto& stream : streams) {
        // An array holds streams only: anything else (a nested array, an object qpdf could
        // not parse) leaves the drawing unreadable rather than empty.
        if (!stream.isStream())
            throw std::runtime_error("contents");
        CappedSink sink(out, state.contentBudget);
        try {
            // A false result is thrown as StopScan to share the handler with the sink. There, an
            // exhausted budget ends the whole scan, while a decoding failure becomes a
            // runtime_error, which drawForm() ignores and read() reports.
            if (!stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true))
                throw StopScan{};
        } catch (const StopScan&) {
            if (sink.exceeded)
                state.keep(kContentTooLarge);
            throw std::runtime_error("stream");
        }
        // Keeps tokens of neighbouring streams apart: "10" at the end of one and "20 m" in the
        // next would otherwise read as 1020.
        out.push_back('\n');
    }
    return out;
}

void Scanner::run(const std::string& op)
{
    // A reference into the graphics stack. The branches for q and Do push onto that stack and may
    // move its elements, so g must not be used after those pushes.
    Graphics& g = s_.g();
    if (op == "q") {
        s_.graphics.push_back(g);
    } else if (op == "Q") {
        // A Q without its q is ignored, which keeps the last state in place.
        if (s_.graphics.size() >= 2)
            s_.graphics.pop_back();
    } else if (op == "cm") {
        if (auto v = numbers(6))
            g.ctm = Affine{(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]}.then(g.ctm);
    } else if (op == "w") {
        if (auto v = numbers(1))
            g.lineWidth = (*v)[0];
    } else if (op == "J") {
        if (auto v = numbers(1))
            g.lineCap = static_cast<int>((*v)[0]);
    } else if (op == "W" || op == "W*") {
        // Clipping is not applied: every clip is counted, so the import can say its shapes
        // are drawn whole.
        ++s_.skipped["clipping paths"];
    } else if (op == "m") {
        if (auto v = numbers(2)) {
            // A move ends the previous subpath but leaves it in paths, so one painting operator
            // can cover several subpaths.
            s_.finishSubpath(false);
            s_.currentPoint = s_.currentStart = s_.map((*v)[0], (*v)[1]);
        }
    } else if (op == "l") {
        // Lines and curves without a current point are ignored.
        if (auto v = numbers(2); v && s_.currentPoint)
            s_.appendLine(*s_.currentPoint, s_.map((*v)[0], (*v)[1]));
    } else if (op == "c") {
        if (auto v = numbers(6); v && s_.currentPoint)
            s_.appendCubic(*s_.currentPoint, s_.map((*v)[0], (*v)[1]), s_.map((*v)[2], (*v)[3]),
                           s_.map((*v)[4], (*v)[5]));
    } else if (op == "v") {
        // The operator v has no first control point: the current point serves as one.
        if (auto v = numbers(4); v && s_.currentPoint)
            s_.appendCubic(*s_.currentPoint, *s_.currentPoint, s_.map((*v)[0], (*v)[1]), s_.map((*v)[2], (*v)[3]));
    } else if (op == "y") {
        if (auto v = numbers(4); v && s_.currentPoint) {
            // The operator y has no second control point: the end point takes its place.
            const FPoint p3 = s_.map((*v)[2], (*v)[3]);
            s_.appendCubic(*s_.currentPoint, s_.map((*v)[0], (*v)[1]), p3, p3);
        }
    } else if (op == "h") {
        s_.closeSubpath();
    } else if (op == "re") {
        if (auto v = numbers(4)) {
            const double x = (*v)[0], y = (*v)[1], w = (*v)[2], h = (*v)[3];
            s_.finishSubpath(false);
            // The corners are mapped one by one, so a rotated matrix gives a rotated rectangle and
            // negative sizes work as well. closeSubpath() adds the fourth side.
            s_.currentPoint = s_.currentStart = s_.map(x, y);
            s_.appendLine(*s_.currentPoint, s_.map(x + w, y));
            s_.appendLine(*s_.currentPoint, s_.map(x + w, y + h));
            s_.appendLine(*s_.currentPoint, s_.map(x, y + h));
            s_.closeSubpath();
        }
    } else if (op == "S") {
        // The arguments of paint() are fill, stroke, even-odd rule and close. The pure fills pass
        // close as true because filling closes subpaths anyway; B and B* do not, since their
        // stroke keeps open ends.
        s_.paint(false, true, false, false);
    } else if (op == "s") {
        s_.paint(false, true, false, true);
    } else if (op == "f" || op == "F") {
        s_.paint(true, false, false, true);
    } else if (op == "f*") {
        s_.paint(true, false, true, true);
    } else if (op == "B") {
        s_.paint(true, true, false, false);
    } else if (op == "B*") {
        s_.paint(true, true, true, false);
    } else if (op == "b") {
        s_.paint(true, true, false, true);
    } else if (op == "b*") {
        s_.paint(true, true, true, true);
    } else if (op == "n") {
        s_.paint(false, false, false, false);
    } else if (op == "g" || op == "G") {
        if (auto v = numbers(1))
            setColour(op == "g", *v, false);
    } else if (op == "rg" || op == "RG") {
        if (auto v = numbers(3))
            setColour(op == "rg", *v, false);
    } else if (op == "k" || op == "K") {
        if (auto v = numbers(4))
            setColour(op == "k", *v, false);
    } else if (op == "sc" || op == "scn" || op == "SC" || op == "SCN") {
        // The lower-case operators set the fill colour, the upper-case ones the stroke colour.
        setColour(op[0] == 's', trailingNumbers(), true);
    } else if (op == "BT") {
        ++s_.skipped["text"];
    } else if (op == "sh") {
        ++s_.skipped["gradients"];
    } else if (op == "BI") {
        ++s_.skipped["images"];
    } else if (op == "BMC") {
        s_.layers.emplace_back(std::nullopt);
    } else if (op == "BDC") {
        beginMarked();
    } else if (op == "EMC") {
        if (!s_.layers.empty())
            s_.layers.pop_back();
    } else if (op == "Do") {
        drawForm();
    }
}

// Reads the layer name for a BDC section. An entry is pushed whether or not a name is found,
// because the matching EMC removes one.
void Scanner::beginMarked()
{
    std::optional<std::string> name;
    if (operands_.size() >= 2) {
        QPDFObjectHandle properties = operands_[operands_.size() - 1];
        QPDFObjectHandle tag = operands_[operands_.size() - 2];
        // The tag /OC marks optional content, PDF's layers. Its properties are either a name to
        // look up in the current resources or a dictionary written in place.
        if (tag.isName() && tag.getName() == "/OC") {
            QPDFObjectHandle dict;
            if (properties.isName()) {
                QPDFObjectHandle resources = s_.resourceStack.back();
                if (resources.isDictionary()) {
                    QPDFObjectHandle table = resources.getKey("/Properties");
                    if (table.isDictionary() && table.hasKey(properties.getName()))
                        dict = table.getKey(properties.getName());
                }
            } else if (properties.isDictionary()) {
                dict = properties;
            }
            // dict is still uninitialised when the lookup found nothing, which has to be tested
            // before its type.
            if (dict.isInitialized() && dict.isDictionary()) {
                QPDFObjectHandle n = dict.getKey("/Name");
                if (n.isString())
                    name = n.getUTF8Value();
            }
        }
    }
    s_.layers.push_back(name);
}

// Runs the form named by the last operand with its own matrix and resources. The graphics state,
// resources and depth are set up before the scan and taken back after it, even when the form's
// content fails.
void Scanner::drawForm()
{
    if (operands_.empty() || !operands_.back().isName())
        return;
    const std::string name = operands_.back().getName();
    QPDFObjectHandle resources = s_.resourceStack.back();
    if (!resources.isDictionary())
        return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary() || !xobjects.hasKey(name))
        return;
    QPDFObjectHandle stream = xobjects.getKey(name);
    if (!stream.isStream())
        return;
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle subtype = dict.getKey("/Subtype");
    if (!(subtype.isName() && subtype.getName() == "/Form")) {
        ++s_.skipped["images"];
        return;
    }
    // Depth 0 to 15 may enter another form, so 16 levels work and the 17th stops the scan. This
    // also ends forms that draw themselves.
    if (s_.formDepth > 15)
        s_.keep(kNestingMessage);
    // Counts runs, not distinct forms, because nesting multiplies them: ten calls on each of four
    // levels make 10 + 100 + 1000 + 10000 = 11110.
    if (++s_.formInvocations > PDFVectorReader::maxFormInvocations)
        s_.keep(kTooManyForms);
    Affine matrix;
    QPDFObjectHandle m = dict.getKey("/Matrix");
    if (m.isArray() && m.getArrayNItems() == 6) {
        double v[6];
        for (int i = 0; i < 6; ++i) {
            QPDFObjectHandle item = m.getArrayItem(i);
            // An entry that is not a number counts as 0, and the rest of the matrix still applies.
            v[i] = item.isNumber() ? item.getNumericValue() : 0;
        }
        matrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    // A copy, so the form starts with the caller's colours and line width. Its own matrix applies
    // first and the caller's after it.
    Graphics pushed = s_.g();
    pushed.ctm = matrix.then(pushed.ctm);
    s_.graphics.push_back(pushed);
    QPDFObjectHandle own = dict.getKey("/Resources");
    // A form without a resource dictionary looks its names up in the caller's.
    s_.resourceStack.push_back(own.isDictionary() ? own : resources);
    ++s_.formDepth;
    try {
        const std::string content = contentOf(s_, stream);
        scanContent(s_, content);
    } catch (const StopScan&) {
        // The whole scan is over, so the stacks and the depth need not be restored.
        throw;
    } catch (const std::exception&) {
        // A broken form stream is ignored like the rest of the page's unreadable parts.
    }
    --s_.formDepth;
    s_.resourceStack.pop_back();
    if (s_.graphics.size() >= 2)
        s_.graphics.pop_back();
}

bool startsWith(std::span<const std::uint8_t> data, const char* text)
{
    const std::size_t n = std::strlen(text);
    return data.size() >= n && std::memcmp(data.data(), text, n) == 0;
}

} // namespace

VectorDocument PDFVectorReader::read(std::span<const std::uint8_t> data)
{
    if (data.size() > maxBytes)
        throw unreadable("Use a PDF or Illustrator file under 20 MB.");
    // Tested before the PDF header so that such files get advice on how to save them instead of a
    // general refusal.
    if (startsWith(data, "%!PS-Adobe"))
        throw unreadable("This Illustrator file has no PDF content. In Illustrator, save it with Create PDF "
                         "Compatible File turned on, or export PDF or SVG.");
    // The header may follow other bytes within the first 1024. For shorter data, the bound i + 4
    // keeps the comparison inside it.
    const std::size_t head = std::min<std::size_t>(data.size(), 1024);
    bool found = false;
    for (std::size_t i = 0; i + 4 <= head; ++i) {
        if (std::memcmp(data.data() + i, "%PDF", 4) == 0) {
            found = true;
            break;
        }
    }
    if (!found)
        throw unreadable("The file is not a readable PDF.");

    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
        pdf.processMemoryFile("input.pdf", reinterpret_cast<const char*>(data.data()), data.size());
    } catch (const QPDFExc& e) {
        // A missing password is singled out because the user can do something about it; other
        // parse errors share one message.
        if (e.getErrorCode() == qpdf_e_password)
            throw unreadable("The PDF is password-protected.");
        throw unreadable("The file is not a readable PDF.");
    } catch (const std::exception&) {
        throw unreadable("The file is not a readable PDF.");
    }

    std::vector<QPDFPageObjectHelper> pages;
    // Walking the page tree can fail on its own, even after the file itself has been accepted.
    try {
        pages = QPDFPageDocumentHelper(pdf).getAllPages();
    } catch (const std::exception&) {
        throw unreadable("The file is not a readable PDF.");
    }
    if (pages.empty())
        throw unreadable("The PDF has no pages.");

    ScanState state;
    state.pdf = &pdf;
    bool scanFailed = false;
    try {
        QPDFObjectHandle box = pages[0].getCropBox();
        if (box.isRectangle()) {
            const auto r = box.getArrayAsRectangle();
            // The corners of a PDF rectangle may come in either order. When the box is not a
            // rectangle, both values stay 0.
            state.boxMinX = std::min(r.llx, r.urx);
            state.boxMaxY = std::max(r.lly, r.ury);
        }
        if (pages.size() >= 2)
            state.skipped["pages after the first"] = static_cast<std::int64_t>(pages.size()) - 1;
        QPDFObjectHandle pageObject = pages[0].getObjectHandle();
        // Resources may be inherited from a parent in the page tree, which a plain key lookup on
        // the page would miss.
        QPDFObjectHandle resources = pages[0].getAttribute("/Resources", false);
        state.resourceStack.push_back(resources.isDictionary() ? resources : QPDFObjectHandle::newNull());
        // A page qpdf could not parse (nested beyond its limits) comes out as null, and so
        // do contents that could not be parsed: the page is unreadable, not empty.
        if (!pageObject.isDictionary() ||
            (pageObject.hasKey("/Contents") && pageObject.getKey("/Contents").isNull()))
            throw std::runtime_error("contents");
        // A page without /Contents yields an empty string here and ends at the message about
        // missing paths.
        const std::string content = contentOf(state, pageObject.getKey("/Contents"));
        scanContent(state, content);
    } catch (const StopScan&) {
    } catch (const std::exception&) {
        scanFailed = true;
    }
    // The order sets which error is reported: a geometry error, then a stored limit, then
    // unreadable content, then an empty result. Shapes collected before a failure are discarded
    // with it.
    if (state.geometryFailure)
        std::rethrow_exception(state.geometryFailure);
    if (state.failure)
        throw *state.failure;
    if (scanFailed)
        throw unreadable(kUnreadableStream);
    if (state.shapes.empty())
        throw unreadable("No filled or stroked vector paths on the first page.");

    VectorDocument document;
    document.shapes = std::move(state.shapes);
    document.format = VectorDocument::Format::pdf;
    document.skipped = std::move(state.skipped);
    // map() has already converted the coordinates to millimetres, so no drawing unit is passed on.
    document.drawingUnitMM = std::nullopt;
    document.drawingUnitDeclared = true;
    return document;
}

} // namespace qm
