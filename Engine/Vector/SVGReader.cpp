// The SVG reader behind VectorDocument::readSVG: an expat parse that keeps a stack of
// element frames (transform and inherited style), turns painted geometry into shapes in
// millimetres and counts what it leaves out. Style comes from presentation attributes,
// <style> rules with simple selectors (type, class, id) and inline styles. Shapes inside an
// editor's layer group carry the layer's name. A <use> of an element of the same document is
// drawn from a copy of the document's elements, within bounds of nesting and repetition. It
// never follows a reference out of the document: no external entity, image, stylesheet or
// href is loaded.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <new>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <expat.h>

#include "Engine/Foundation/Text.h"
#include "Engine/Vector/SVGPathData.h"
#include "Engine/Vector/SVGSyntax.h"
#include "Engine/Vector/VectorDocument.h"
#include "Engine/Vector/VectorIdSource.h"

namespace qm {

namespace {

using namespace svg;

// Also keeps the text length within int, which the casts for XML_Parse need.
constexpr std::size_t maximumBytes = 2'000'000;
constexpr std::size_t maximumShapes = 4096;
// Counted per stored shape, so an outline both filled and stroked uses its segments twice.
constexpr std::size_t maximumSegments = 200'000;
// Applies to skipped and referenced elements as well, and so also bounds how deep replay can
// recurse.
constexpr std::size_t maximumDepth = 256;
constexpr std::size_t maximumElements = 100'000;

// The sentences below repeat the limits as words; a changed constant needs its sentence changed
// with it.
const char* const refusedInput = "Use a UTF-8 SVG under 2 MB without document types or entities.";
const char* const noGeometry = "No supported visible vector geometry, or malformed XML.";
const char* const tooManyShapes = "The SVG exceeds 4096 shapes or 200000 curve segments.";
const char* const tooDeep = "The SVG nests deeper than 256 levels.";
const char* const tooManyElements = "The SVG has more than 100000 elements.";
const char* const notFinite = "The SVG has coordinates too large to import.";
const char* const referencesTooDeep = "The SVG nests references to other elements deeper than 16 levels.";
const char* const referenceCycle = "The SVG has an element that refers to itself.";
const char* const tooManyReferences = "The SVG repeats referenced elements more than 100000 times.";

constexpr std::size_t maximumReferenceDepth = 16;
// Nested references multiply: with ten <use> elements in each level, five levels already ask for
// 100000 copies. The depth limit alone would not stop that.
constexpr std::size_t maximumReferencedElements = 100'000;

constexpr std::string_view svgNamespace = "http://www.w3.org/2000/svg";
// Expat puts this between namespace and local name. XML 1.0 text cannot contain the character, so
// the first one found in a name is the separator.
constexpr char namespaceSeparator = '\x01';
// Attribute names as the namespace-aware parser gives them.
const std::string inkscapeGroupMode = std::string("http://www.inkscape.org/namespaces/inkscape") + namespaceSeparator + "groupmode";
const std::string inkscapeLabel = std::string("http://www.inkscape.org/namespaces/inkscape") + namespaceSeparator + "label";
const std::string xlinkHref = std::string("http://www.w3.org/1999/xlink") + namespaceSeparator + "href";

// The document's elements in document order, kept for drawing references: each element's
// qualified name and attributes and where its subtree ends.
struct StoredElement {
    // Kept with its namespace joined on, exactly as expat gave it, so replay can hand it to
    // Reader::start unchanged.
    std::string name;
    std::vector<std::string> attributes; // name, value, name, value, …
    std::size_t end = 0;                 // one past the last element of its subtree
};

// Elements are addressed by index. A subtree is the run from an element's index up to its end, so
// no child lists are needed.
struct ElementStore {
    std::vector<StoredElement> elements;
    std::map<std::string, std::size_t, std::less<>> byID;
};

// The colour has meaning for the kind color alone. currentColor is looked up when a shape is made,
// so the order in which an element sets color and fill does not matter.
struct Paint {
    enum class Kind { none, color, currentColor, reference } kind = Kind::none;
    RGB color;
};

// The defaults are SVG's initial values: black fill, no stroke, width 1. A child's frame starts
// from a copy of its parent's style, which is how inheritance works here.
struct Style {
    Paint fill{Paint::Kind::color, RGB(0, 0, 0)};
    Paint stroke;
    RGB currentColor;
    // False when the color property is fully transparent; paints that refer to it then draw
    // nothing.
    bool currentColorVisible = true;
    PolygonGeometry::Cap lineCap = PolygonGeometry::Cap::butt;
    double strokeWidth = 1; // user units of the element that set it
    double fillOpacity = 1;
    double strokeOpacity = 1;
    double groupOpacity = 1; // product of the ancestors' and own opacity
    PolygonGeometry::Winding fillRule = PolygonGeometry::Winding::nonZero;
    bool visible = true;
    bool displayNone = false; // not inherited: reset for every element
};

// One rule of a <style> sheet with a simple selector: a type, a class, an id, a type with a
// class or id, or "*". Declarations apply in order of specificity, then of appearance.
struct StyleRule {
    std::string type; // empty: any element
    std::string className;
    std::string id;
    // An id adds 100, a class 10 and a type 1, so "rect.big" has 11 and beats "rect" but not "#a".
    int specificity = 0;
    std::size_t order = 0;
    std::vector<std::pair<std::string, std::string>> declarations;
};

// Splits "name: value; ..." into pairs, dropping "!important".
std::vector<std::pair<std::string, std::string>> declarationsOf(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> result;
    while (!text.empty()) {
        // Without a further semicolon substr takes the rest, so the last declaration needs none. A
        // piece without a colon is passed over, which also covers the empty one between two
        // semicolons.
        auto end = text.find(';');
        std::string_view declaration = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = trim(declaration.substr(colon + 1));
        // The mark is cut off and has no effect on precedence: such a declaration ranks like its
        // rule.
        if (auto bang = value.find('!'); bang != std::string_view::npos)
            value = trim(value.substr(0, bang));
        result.emplace_back(std::string(trim(declaration.substr(0, colon))), std::string(value));
    }
    return result;
}

bool isNameCharacter(char c)
{
    // ASCII only. A selector with an escape or another letter fails this test and is treated as
    // not understood.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isName(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isNameCharacter);
}

// A simple selector as a rule without declarations; nothing for anything more complex
// (combinators, attribute selectors, pseudo-classes, several classes).
std::optional<StyleRule> simpleSelector(std::string_view selector)
{
    // Accepts at most one mark. "rect.big" splits into type and class; "g rect" fails because of
    // the space in the type, and "a.b.c" because the dot is no name character.
    StyleRule rule;
    if (selector == "*")
        return rule;
    std::size_t mark = selector.find_first_of(".#");
    std::string_view type = selector.substr(0, mark);
    if (!type.empty()) {
        if (!isName(type))
            return std::nullopt;
        rule.type = std::string(type);
        rule.specificity = 1;
    }
    if (mark == std::string_view::npos)
        return rule;
    std::string_view name = selector.substr(mark + 1);
    if (!isName(name))
        return std::nullopt;
    if (selector[mark] == '.') {
        rule.className = std::string(name);
        rule.specificity += 10;
    } else {
        rule.id = std::string(name);
        rule.specificity += 100;
    }
    return rule;
}

// Rules kept from all style sheets of a document; later rules are left out (and counted),
// which bounds the matching work per element.
constexpr std::size_t maximumStyleRules = 512;

// Reads a style sheet into rules; returns false when some of it was not understood or kept.
bool parseStyleSheet(std::string_view text, std::vector<StyleRule>& rules)
{
    // Comments first.
    std::string clean;
    clean.reserve(text.size());
    // A comment becomes a space, so the words on its two sides do not join. An unclosed comment
    // swallows the rest of the sheet.
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "/*") == 0) {
            auto end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
            clean += ' ';
        } else {
            clean += text[i++];
        }
    }
    bool complete = true;
    // A view into clean, which ends with this function; the rules copy their text into strings and
    // so outlive it.
    std::string_view rest(clean);
    while (!(rest = trim(rest)).empty()) {
        // The markers that once hid style sheets from old browsers may stand between rules; their
        // content still counts.
        if (rest.starts_with("<!--") || rest.starts_with("-->")) {
            rest.remove_prefix(rest[0] == '<' ? 4 : 3);
            continue;
        }
        auto open = rest.find('{');
        // Text left over without a block: the rules read so far stay in the list, and the caller
        // learns that the sheet was incomplete.
        if (open == std::string_view::npos)
            return false;
        std::string_view prelude = trim(rest.substr(0, open));
        // The block, with nested blocks of at-rules skipped whole.
        std::size_t depth = 0, close = open;
        // Counts braces so that the block ends at its own closing brace: in "@media x { a { } b {
        // } }" the depth goes 1, 2, 1, 2, 1, 0.
        for (; close < rest.size(); ++close) {
            if (rest[close] == '{')
                ++depth;
            else if (rest[close] == '}' && --depth == 0)
                break;
        }
        if (close >= rest.size())
            return false;
        std::string_view block = rest.substr(open + 1, close - open - 1);
        rest.remove_prefix(close + 1);
        // At-rules such as @media are dropped with everything in their block, since their
        // conditions are not evaluated.
        if (prelude.starts_with("@")) {
            complete = false;
            continue;
        }
        auto declarations = declarationsOf(block);
        // Each selector of a comma list becomes a rule of its own with a copy of the declarations.
        // In "a, g rect" the first is kept and the second marks the sheet as incomplete.
        while (!prelude.empty()) {
            auto comma = prelude.find(',');
            std::string_view selector = trim(prelude.substr(0, comma));
            prelude = comma == std::string_view::npos ? std::string_view() : prelude.substr(comma + 1);
            auto rule = simpleSelector(selector);
            // The limit covers all sheets together, because the same list is passed in for each of
            // them.
            if (!rule || rules.size() >= maximumStyleRules) {
                complete = false;
                continue;
            }
            // The position in the shared list, so it keeps counting from one sheet to the next.
            rule->order = rules.size();
            rule->declarations = declarations;
            rules.push_back(std::move(*rule));
        }
    }
    return complete;
}

// The class names of a class attribute.
std::vector<std::string_view> classNames(std::string_view classes)
{
    std::vector<std::string_view> names;
    while (!classes.empty()) {
        std::size_t start = 0;
        while (start < classes.size() && isSpace(classes[start]))
            ++start;
        std::size_t end = start;
        while (end < classes.size() && !isSpace(classes[end]))
            ++end;
        if (end > start)
            names.push_back(classes.substr(start, end - start));
        classes.remove_prefix(end);
    }
    // Sorted for the binary search in applyStyle. Removing duplicates keeps class="a a" from
    // bringing in the rules of a twice.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The rules of a document indexed by what their selectors name, so an element only looks
// at rules that can match it.
struct StyleIndex {
    std::map<std::string, std::vector<std::size_t>, std::less<>> byType, byClass, byID;
    std::vector<std::size_t> universal;

    // Stores positions in the rule list, so it has to run again after the list changes.
    void rebuild(const std::vector<StyleRule>& rules)
    {
        *this = StyleIndex{};
        for (std::size_t i = 0; i < rules.size(); ++i) {
            const StyleRule& rule = rules[i];
            // A rule is filed once, under its most selective part: "rect.big" goes under the
            // class. A lookup therefore finds candidates, and the type still has to be checked.
            if (!rule.id.empty())
                byID[rule.id].push_back(i);
            else if (!rule.className.empty())
                byClass[rule.className].push_back(i);
            else if (!rule.type.empty())
                byType[rule.type].push_back(i);
            else
                universal.push_back(i);
        }
    }
};

void appendFound(const std::map<std::string, std::vector<std::size_t>, std::less<>>& index, std::string_view key,
                 std::vector<std::size_t>& out)
{
    if (auto found = index.find(key); found != index.end())
        out.insert(out.end(), found->second.begin(), found->second.end());
}

// The state of one open element that is drawn. Frames copy from the one below, so leaving an
// element means just popping its frame.
struct Frame {
    // Maps the element's user units to millimetres.
    Matrix ctm;
    Style style;
    // A <switch> draws only its first child whose conditions hold.
    bool isSwitch = false;
    bool switchChosen = false;
    // The editor layer the element lies in.
    std::optional<std::string> layer;
};

// counted kinds are reported in the document's skipped list; skippedSilently and unknown leave no
// trace there.
enum class Kind { group, path, rect, circle, ellipse, line, polyline, polygon, use, skippedSilently, counted, unknown };

struct ElementInfo {
    Kind kind;
    const char* countedKey = nullptr;
};

ElementInfo classify(std::string_view name)
{
    // A link, a nested drawing and a switch hold content like a group; start adds what is special
    // about the last two.
    if (name == "g" || name == "a" || name == "svg" || name == "switch")
        return {Kind::group};
    if (name == "path")
        return {Kind::path};
    if (name == "rect")
        return {Kind::rect};
    if (name == "circle")
        return {Kind::circle};
    if (name == "ellipse")
        return {Kind::ellipse};
    if (name == "line")
        return {Kind::line};
    if (name == "polyline")
        return {Kind::polyline};
    if (name == "polygon")
        return {Kind::polygon};
    if (name == "text")
        return {Kind::counted, "text"};
    if (name == "image")
        return {Kind::counted, "image"};
    if (name == "use")
        return {Kind::use};
    if (name == "foreignObject")
        return {Kind::counted, "embedded object"};
    // defs, symbol, clipPath, mask, marker, pattern, gradients, metadata, title, desc,
    // style, script and anything unknown: not drawn, nor their content.
    return {Kind::skippedSilently};
}

// The base of the names given to shapes without an id, as in "Rectangle 2".
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::path: return "Path";
    case Kind::rect: return "Rectangle";
    case Kind::circle: return "Circle";
    case Kind::ellipse: return "Ellipse";
    case Kind::line: return "Line";
    case Kind::polyline: return "Polyline";
    case Kind::polygon: return "Polygon";
    default: return "Shape";
    }
}

// Holds the walk's state. start and end come in balanced pairs, from expat for the document and
// from replay for referenced elements. A start that succeeds either pushes one frame or raises
// skipDepth_, and its end undoes the same. After the first failure both return at once, and the
// depths are no longer kept up.
class Reader {
public:
    explicit Reader(XML_Parser parser) : parser_(parser) {}

    void start(const char* qualifiedName, const char** attributes);
    void end();
    // The rules of every <style> sheet of the document, in document order, before the walk.
    void useStyleSheets(const std::vector<std::string>& sheets);
    // The document's elements, for drawing <use>; without them every <use> is counted.
    void useElements(const ElementStore* store) { store_ = store; }
    void refuseDeclarations()
    {
        fail(VectorDocument::Failure::invalid(refusedInput));
    }

    std::optional<VectorDocument::Failure> failure;
    VectorDocument document;

private:
    void fail(VectorDocument::Failure error)
    {
        // The first failure is the one reported. Expat may still deliver callbacks after a stop,
        // which is why start and end test failure before anything else.
        if (!failure)
            failure = std::move(error);
        XML_StopParser(parser_, XML_FALSE);
    }

    // Wraps expat's list of alternating names and values, ended by a null. get returns a pointer
    // into that list, or null when the attribute is absent.
    struct Attributes {
        const char** list;
        const char* get(std::string_view name) const
        {
            for (const char** a = list; *a; a += 2)
                if (name == a[0])
                    return a[1];
            return nullptr;
        }
    };

    void setUpRoot(const Attributes& attributes, Frame& frame);
    void applyStyle(std::string_view element, const Attributes& attributes, Style& style, const Style& parent);
    void applyProperty(std::string_view name, std::string_view value, Style& style, const Style& parent);
    double userLength(const char* text, int axis, double fallback) const;
    void draw(Kind kind, const Attributes& attributes, const Frame& frame);
    void addShapes(Kind kind, PathData data, const Attributes& attributes, const Frame& frame);
    std::optional<std::vector<BezierPath>> mapped(const PathData& data, const Matrix& ctm, bool closeAll);
    void drawReference(const Attributes& attributes);
    void replay(std::size_t index);

    XML_Parser parser_;
    std::vector<Frame> frames_;
    // Open elements of all kinds, skipped and referenced ones included.
    std::size_t depth_ = 0;
    std::size_t elements_ = 0;
    std::size_t skipDepth_ = 0; // > 0 inside a subtree that is not drawn
    std::vector<StyleRule> styleRules_;
    StyleIndex styleIndex_;
    bool rootSeen_ = false;
    // Stays at 100 for a side that neither a view box nor a usable width or height sets.
    double viewportWidth_ = 100, viewportHeight_ = 100; // user units, for percentages
    std::size_t segments_ = 0;
    std::map<std::string, std::size_t> ordinals_;
    VectorIdSource ids_;
    const ElementStore* store_ = nullptr;
    // The ids of the elements being drawn for a <use>, outermost first.
    std::vector<std::string> activeReferences_;
    // Summed over the whole walk and not reset between references, so many small ones reach the
    // limit as well.
    std::size_t referencedElements_ = 0;
    // True while the element that starts is the one a <use> refers to.
    bool replayRoot_ = false;
};

void Reader::start(const char* qualifiedName, const char** rawAttributes)
{
    if (failure)
        return;
    // Elements drawn again for a reference are bounded by their own count.
    if (activeReferences_.empty() && ++elements_ > maximumElements)
        return fail(VectorDocument::Failure::invalid(tooManyElements));
    if (++depth_ > maximumDepth)
        return fail(VectorDocument::Failure::invalid(tooDeep));
    // Inside a skipped subtree only the depth is tracked, so that end can tell where the subtree
    // stops.
    if (skipDepth_ > 0) {
        ++skipDepth_;
        return;
    }
    std::string_view name(qualifiedName);
    bool svgElement = true;
    if (auto separator = name.find(namespaceSeparator); separator != std::string_view::npos) {
        svgElement = name.substr(0, separator) == svgNamespace;
        name = name.substr(separator + 1);
    }
    Attributes attributes{rawAttributes};
    if (!rootSeen_) {
        rootSeen_ = true;
        // Any other root, including an svg element in a foreign namespace, is refused before
        // geometry is read.
        if (!svgElement || name != "svg")
            return fail(VectorDocument::Failure::invalid(noGeometry));
        Frame frame;
        setUpRoot(attributes, frame);
        applyStyle(name, attributes, frame.style, frame.style);
        if (const char* transform = attributes.get("transform"))
            if (auto m = parseTransform(transform))
                frame.ctm = frame.ctm * *m;
        frames_.push_back(frame);
        return;
    }
    ElementInfo info = svgElement ? classify(name) : ElementInfo{Kind::unknown};
    // A symbol is drawn only through a reference, like a group; one with its own view box
    // (which the reference would size) is left out and counted.
    if (svgElement && name == "symbol" && replayRoot_)
        info = attributes.get("viewBox") ? ElementInfo{Kind::counted, "reused element"} : ElementInfo{Kind::group};
    // Cleared at once so that only the referenced element itself sees it; a symbol nested further
    // down stays undrawn.
    replayRoot_ = false;
    if (info.kind == Kind::skippedSilently || info.kind == Kind::unknown) {
        // Style sheets were read before the walk, wherever they stand.
        skipDepth_ = 1;
        return;
    }
    if (Frame& container = frames_.back(); container.isSwitch) {
        // No extension is supported, so a child that requires one is never chosen.
        if (container.switchChosen || attributes.get("requiredExtensions")) {
            skipDepth_ = 1;
            return;
        }
        container.switchChosen = true;
    }
    const Frame& parent = frames_.back();
    // The child starts with the parent's matrix, style and layer; the two switch fields belong to
    // one element and start as false.
    Frame frame{parent.ctm, parent.style, false, false, parent.layer};
    frame.style.displayNone = false;
    applyStyle(name, attributes, frame.style, parent.style);
    // Tested before the counting below, so a text or image with display none is not reported as
    // left out.
    bool hidden = frame.style.displayNone;
    if (hidden) {
        skipDepth_ = 1;
        return;
    }
    if (info.kind == Kind::counted) {
        ++document.skipped[info.countedKey];
        skipDepth_ = 1;
        return;
    }
    // The child's matrix goes on the right, so it acts first and its result passes through the
    // ancestors' matrices.
    if (const char* transform = attributes.get("transform"))
        if (auto m = parseTransform(transform))
            frame.ctm = frame.ctm * *m;
    if (info.kind == Kind::group && name == "g") {
        // A layer inside a layer replaces the name. The label comes first, then the id, then the
        // plain word "Layer", so a layer's shapes never get an empty name.
        if (const char* mode = attributes.get(inkscapeGroupMode); mode && trim(mode) == "layer") {
            const char* label = attributes.get(inkscapeLabel);
            if (!label || trim(label).empty())
                label = attributes.get("id");
            frame.layer = label && !trim(label).empty() ? std::string(trim(label)) : std::string("Layer");
        }
    }
    if (info.kind == Kind::use) {
        // Drawn like a group placed at its x and y, holding the element it refers to.
        frame.ctm = frame.ctm * Matrix::translate(userLength(attributes.get("x"), 0, 0), userLength(attributes.get("y"), 1, 0));
        // Pushed before the reference is drawn, because the copied element takes its matrix, style
        // and layer from the top frame. The matching end pops it.
        frames_.push_back(frame);
        drawReference(attributes);
        return;
    }
    if (info.kind == Kind::group && name == "svg") {
        // A nested drawing is placed like a group at its x and y.
        frame.ctm = frame.ctm * Matrix::translate(userLength(attributes.get("x"), 0, 0), userLength(attributes.get("y"), 1, 0));
    }
    frame.isSwitch = name == "switch";
    // Pushing may move the stored frames, so parent must not be used past this point; draw works
    // on the local copy.
    frames_.push_back(frame);
    if (info.kind != Kind::group)
        draw(info.kind, attributes, frame);
}

void Reader::drawReference(const Attributes& attributes)
{
    // The plain href wins over the older xlink form when both are given.
    const char* href = attributes.get("href");
    if (!href)
        href = attributes.get(xlinkHref);
    const std::string_view target = href ? trim(href) : std::string_view();
    // Only a fragment of this document is drawn; nothing outside it is ever loaded.
    const bool local = store_ && target.starts_with('#');
    const auto found = local ? store_->byID.find(target.substr(1)) : std::map<std::string, std::size_t, std::less<>>::const_iterator{};
    // An id that does not exist is counted like a reference to another document. The iterator is
    // compared only when local holds, since it belongs to no map otherwise.
    if (!local || found == store_->byID.end()) {
        ++document.skipped["reused element"];
        return;
    }
    // The list holds just the chain being drawn, so two uses of one element side by side are fine.
    // For a group "a" containing a use of "#a", the first use puts a on the list and the copy of
    // that use ends the read.
    if (std::find(activeReferences_.begin(), activeReferences_.end(), found->first) != activeReferences_.end())
        return fail(VectorDocument::Failure::invalid(referenceCycle));
    if (activeReferences_.size() >= maximumReferenceDepth)
        return fail(VectorDocument::Failure::invalid(referencesTooDeep));
    // Matched by the pop below, so the list is back to its old length when the next element
    // starts.
    activeReferences_.push_back(found->first);
    replayRoot_ = true;
    replay(found->second);
    replayRoot_ = false;
    activeReferences_.pop_back();
}

void Reader::replay(std::size_t index)
{
    if (failure)
        return;
    // Counts elements of skipped subtrees too, since they are walked as well.
    if (++referencedElements_ > maximumReferencedElements)
        return fail(VectorDocument::Failure::invalid(tooManyReferences));
    const StoredElement& element = store_->elements[index];
    // Rebuilds the list in expat's form, with the closing null. The pointers reach into the store,
    // which does not change during the walk, so they hold for the whole call.
    std::vector<const char*> list;
    list.reserve(element.attributes.size() + 1);
    for (const auto& text : element.attributes)
        list.push_back(text.c_str());
    list.push_back(nullptr);
    start(element.name.c_str(), list.data());
    // Jumping to a child's end leads to its next sibling. If this element is 1 and ends at 4, with
    // child 2 ending at 3 and child 3 ending at 4, the loop visits 2 and 3 and stops.
    for (std::size_t child = index + 1; child < element.end && !failure; child = store_->elements[child].end)
        replay(child);
    end();
}

void Reader::end()
{
    if (failure)
        return;
    // Undoes the increment made in start, for skipped elements too.
    --depth_;
    // A skipped element pushed no frame. The step from 1 to 0 belongs to the element that began
    // the skipping, so it also returns without popping.
    if (skipDepth_ > 0) {
        --skipDepth_;
        return;
    }
    if (!frames_.empty())
        frames_.pop_back();
}

void Reader::useStyleSheets(const std::vector<std::string>& sheets)
{
    // What a sheet says that this reader cannot follow is counted once per sheet.
    for (const auto& sheet : sheets)
        if (!parseStyleSheet(sheet, styleRules_))
            ++document.skipped["style sheet"];
    // Once, after the last sheet, as the index refers to rules by their position in the finished
    // list.
    styleIndex_.rebuild(styleRules_);
}

void Reader::setUpRoot(const Attributes& attributes, Frame& frame)
{
    std::optional<Length> width, height;
    if (const char* w = attributes.get("width"))
        width = parseLength(w);
    if (const char* h = attributes.get("height"))
        height = parseLength(h);
    // A percentage depends on a surrounding page that is not there, and a size of zero or less
    // would collapse the drawing; both are treated as not given.
    if (width && (width->unit == LengthUnit::percent || width->value <= 0))
        width.reset();
    if (height && (height->unit == LengthUnit::percent || height->value <= 0))
        height.reset();

    // The drawing unit is the first absolute unit of width and height, a pixel (1/96 inch)
    // among them; without one the file's unit is taken as one millimetre and marked
    // undeclared.
    auto declaredUnitMM = [](LengthUnit unit) -> std::optional<double> {
        if (unit == LengthUnit::px)
            return 25.4 / 96;
        return absoluteUnitMM(unit);
    };
    std::optional<double> declared;
    if (width)
        declared = declaredUnitMM(width->unit);
    // The height decides only when the width gives no absolute unit, for instance when it is a
    // percentage.
    if (!declared && height)
        declared = declaredUnitMM(height->unit);
    double unitMM = declared.value_or(1.0);
    document.drawingUnitMM = unitMM;
    document.drawingUnitDeclared = declared.has_value();

    // Millimetres per CSS pixel: 96 per inch when the file states a unit, otherwise a
    // pixel is the assumed file unit.
    double pixelMM = declared ? 25.4 / 96 : unitMM;
    // Absolute units go through millimetres, the rest through pixels. With a width in millimetres
    // as the drawing unit, a height of 2in becomes 50.8 drawing units.
    auto inDrawingUnits = [&](const Length& length) {
        if (auto mm = absoluteUnitMM(length.unit))
            return length.value * *mm / unitMM;
        return length.value * pixelsPerUnit(length.unit) * pixelMM / unitMM;
    };

    std::optional<std::array<double, 4>> viewBox;
    if (const char* box = attributes.get("viewBox")) {
        bool complete = false;
        auto numbers = parseNumberList(box, &complete);
        // A box with missing or extra numbers, or without a positive size, is ignored; the scales
        // below divide by its width and height.
        if (complete && numbers.size() == 4 && numbers[2] > 0 && numbers[3] > 0)
            viewBox = std::array<double, 4>{numbers[0], numbers[1], numbers[2], numbers[3]};
    }

    Matrix map; // user units to drawing units
    if (viewBox) {
        auto [vx, vy, vw, vh] = *viewBox;
        viewportWidth_ = vw;
        viewportHeight_ = vh;
        // A missing side follows from the other and the box's proportions. A width of 100mm over a
        // box of 200 by 100 gives a height of 50 and a scale of 0.5. With neither side given, one
        // box unit is one drawing unit.
        double w = width ? inDrawingUnits(*width) : (height ? inDrawingUnits(*height) * vw / vh : vw);
        double h = height ? inDrawingUnits(*height) : (width ? inDrawingUnits(*width) * vh / vw : vh);
        double sx = w / vw, sy = h / vh;
        std::string_view aspect = "xMidYMid meet";
        if (const char* value = attributes.get("preserveAspectRatio"))
            aspect = trim(value);
        // The old keyword "defer" has no effect here and is cut off, so that the alignment after
        // it can be read.
        if (aspect.starts_with("defer"))
            aspect = trim(aspect.substr(5));
        // Stretches each axis on its own, so circles may turn into ellipses.
        if (aspect.starts_with("none")) {
            map = Matrix{sx, 0, 0, sy, -vx * sx, -vy * sy};
        } else {
            bool slice = aspect.find("slice") != std::string_view::npos;
            // One scale for both axes: the smaller fits the whole box into the drawing, the larger
            // fills the drawing and lets the box stick out.
            double s = slice ? std::max(sx, sy) : std::min(sx, sy);
            // The share of the leftover space that goes before the box: 0 at the start, 1 at the
            // end and 0.5 for the middle, which is also the result for a value it does not
            // recognise.
            auto alignment = [&](std::string_view minText, std::string_view maxText) {
                if (aspect.find(minText) != std::string_view::npos)
                    return 0.0;
                if (aspect.find(maxText) != std::string_view::npos)
                    return 1.0;
                return 0.5;
            };
            double ax = alignment("xMin", "xMax"), ay = alignment("YMin", "YMax");
            // Moves the box's corner to the origin and adds the alignment. A 100 by 100 box in a
            // 200 by 100 drawing has scale 1 and 100 units left over in x, so it shifts by 50.
            map = Matrix{s, 0, 0, s, -vx * s + (w - vw * s) * ax, -vy * s + (h - vh * s) * ay};
        }
    } else {
        // Without a view box one user unit is one pixel. The viewport is needed in user units,
        // hence the division: a width of 254mm is 960 of them.
        double pixel = pixelMM / unitMM;
        map = Matrix::scale(pixel, pixel);
        if (width)
            viewportWidth_ = inDrawingUnits(*width) / pixel;
        if (height)
            viewportHeight_ = inDrawingUnits(*height) / pixel;
    }
    // map acts first and gives drawing units; the outer scale turns these into millimetres, the
    // unit of all shapes.
    frame.ctm = Matrix::scale(unitMM, unitMM) * map;
}

double Reader::userLength(const char* text, int axis, double fallback) const
{
    // Missing and unreadable text both give the fallback, so callers that must tell them from a
    // real length pass a value such as -1.
    if (!text)
        return fallback;
    auto length = parseLength(text);
    if (!length)
        return fallback;
    if (length->unit == LengthUnit::percent) {
        // Axis 0 refers to the width, 1 to the height, and other values to a mean for lengths
        // without a direction, such as a radius. In a viewport of 300 by 400 that mean is about
        // 353.6, so 10% is about 35.4.
        double reference = axis == 0   ? viewportWidth_
                           : axis == 1 ? viewportHeight_
                                       : std::sqrt((viewportWidth_ * viewportWidth_ + viewportHeight_ * viewportHeight_) / 2);
        return length->value * reference / 100;
    }
    return length->value * pixelsPerUnit(length->unit);
}

void Reader::applyStyle(std::string_view element, const Attributes& attributes, Style& style, const Style& parent)
{
    // The cascade: presentation attributes, then style-sheet rules by specificity and order,
    // then the inline style. Opacity is not inherited: the element's own value multiplies
    // the ancestors'.
    for (const char** a = attributes.list; *a; a += 2)
        applyProperty(a[0], a[1], style, parent);
    // Looks up candidates by id, class and type instead of testing all rules. Each rule is filed
    // in one list and the class names are unique, so no candidate appears twice.
    if (!styleRules_.empty()) {
        std::string_view id = attributes.get("id") ? trim(attributes.get("id")) : std::string_view();
        auto classes = classNames(attributes.get("class") ? attributes.get("class") : "");
        std::vector<std::size_t> candidates = styleIndex_.universal;
        appendFound(styleIndex_.byType, element, candidates);
        if (!id.empty())
            appendFound(styleIndex_.byID, id, candidates);
        for (std::string_view name : classes)
            appendFound(styleIndex_.byClass, name, candidates);
        std::sort(candidates.begin(), candidates.end());
        std::vector<const StyleRule*> matching;
        for (std::size_t index : candidates) {
            const StyleRule& rule = styleRules_[index];
            // The index vouches for one part of a selector only; "rect.big" is found through its
            // class and would match a circle without this check of the type.
            if ((rule.type.empty() || rule.type == element) && (rule.id.empty() || rule.id == id) &&
                (rule.className.empty() || std::binary_search(classes.begin(), classes.end(), rule.className)))
                matching.push_back(&rule);
        }
        // Candidates are in order of appearance; a stable sort by specificity keeps it.
        std::stable_sort(matching.begin(), matching.end(), [](const StyleRule* a, const StyleRule* b) {
            return a->specificity < b->specificity;
        });
        // Weakest first: each later declaration overwrites the earlier ones, so the last one
        // applied wins.
        for (const StyleRule* rule : matching)
            for (const auto& [name, value] : rule->declarations)
                applyProperty(name, value, style, parent);
    }
    if (const char* inline_ = attributes.get("style"))
        for (const auto& [name, value] : declarationsOf(inline_))
            applyProperty(name, value, style, parent);
}

std::optional<double> opacityValue(std::string_view text)
{
    Scanner scanner(trim(text));
    auto value = scanner.number();
    if (!value)
        return std::nullopt;
    // A percentage is brought to the same range, so 50% gives 0.5. Anything left after the number
    // rejects the value, and one out of range is clamped: 1.7 becomes 1.
    if (scanner.peek() == '%') {
        scanner.advance();
        *value /= 100;
    }
    if (!scanner.atEnd())
        return std::nullopt;
    return std::clamp(*value, 0.0, 1.0);
}

// A paint; a colour with alpha 0 paints nothing.
std::optional<Paint> paintValue(std::string_view text)
{
    // An empty result means the text was not understood, which differs from a paint of kind none:
    // the caller counts the first and applies the second.
    text = trim(text);
    if (text == "none")
        return Paint{Paint::Kind::none, {}};
    if (text == "currentColor" || text == "currentcolor")
        return Paint{Paint::Kind::currentColor, {}};
    // The target is not looked at, nor is a fallback colour after it; addShapes counts the paint
    // when it would have been visible.
    if (text.starts_with("url("))
        return Paint{Paint::Kind::reference, {}};
    if (auto color = parseColorValue(text))
        return color->alpha > 0 ? Paint{Paint::Kind::color, color->rgb} : Paint{Paint::Kind::none, {}};
    return std::nullopt;
}

void Reader::applyProperty(std::string_view name, std::string_view value, Style& style, const Style& parent)
{
    value = trim(value);
    // Copies the parent's value instead of doing nothing, because a weaker declaration may already
    // have changed it on this element.
    if (value == "inherit") {
        if (name == "fill") style.fill = parent.fill;
        else if (name == "stroke") style.stroke = parent.stroke;
        else if (name == "stroke-width") style.strokeWidth = parent.strokeWidth;
        else if (name == "fill-rule") style.fillRule = parent.fillRule;
        else if (name == "visibility") style.visible = parent.visible;
        else if (name == "color") {
            style.currentColor = parent.currentColor;
            style.currentColorVisible = parent.currentColorVisible;
        } else if (name == "stroke-linecap") style.lineCap = parent.lineCap;
        return;
    }
    if (name == "display") {
        // A value other than none clears the flag, so a stronger declaration can show an element
        // that a weaker one hides.
        style.displayNone = value == "none";
    } else if (name == "fill" || name == "stroke") {
        // A colour this reader cannot read keeps the inherited paint and is counted.
        auto paint = paintValue(value);
        if (!paint) {
            ++document.skipped["unsupported colour"];
            return;
        }
        (name == "fill" ? style.fill : style.stroke) = *paint;
    } else if (name == "color") {
        if (auto color = parseColorValue(value)) {
            style.currentColor = color->rgb;
            style.currentColorVisible = color->alpha > 0;
        } else {
            ++document.skipped["unsupported colour"];
        }
    } else if (name == "stroke-linecap") {
        if (value == "butt")
            style.lineCap = PolygonGeometry::Cap::butt;
        else if (value == "round")
            style.lineCap = PolygonGeometry::Cap::round;
        else if (value == "square")
            style.lineCap = PolygonGeometry::Cap::square;
    } else if (name == "stroke-width") {
        // Unreadable and negative widths keep the value set so far. userLength needs text that
        // ends in a null, which a view does not promise, hence the copy into a string.
        if (auto length = parseLength(value); length && length->value >= 0)
            style.strokeWidth = userLength(std::string(value).c_str(), 2, style.strokeWidth);
    } else if (name == "fill-rule") {
        if (value == "evenodd")
            style.fillRule = PolygonGeometry::Winding::evenOdd;
        else if (value == "nonzero")
            style.fillRule = PolygonGeometry::Winding::nonZero;
    } else if (name == "visibility") {
        if (value == "visible")
            style.visible = true;
        else if (value == "hidden" || value == "collapse")
            style.visible = false;
    } else if (name == "opacity") {
        // Starts from the parent's product, not the element's current one: under a parent at 0.5,
        // a value of 0.8 overridden by 0.4 ends at 0.2.
        if (auto opacity = opacityValue(value))
            style.groupOpacity = parent.groupOpacity * *opacity;
    } else if (name == "fill-opacity") {
        if (auto opacity = opacityValue(value))
            style.fillOpacity = *opacity;
    } else if (name == "stroke-opacity") {
        if (auto opacity = opacityValue(value))
            style.strokeOpacity = *opacity;
    }
}

void Reader::draw(Kind kind, const Attributes& attributes, const Frame& frame)
{
    // addShapes keeps segments_ within the maximum, so the unsigned subtraction cannot wrap. An
    // oversized path stops while it is being built, before it takes up much memory.
    std::size_t budget = maximumSegments - segments_ + 1;
    auto number = [&](const char* name, int axis) { return userLength(attributes.get(name), axis, 0); };
    PathData data;
    switch (kind) {
    case Kind::path: {
        const char* d = attributes.get("d");
        if (!d)
            return;
        data = parsePathData(d, budget);
        break;
    }
    case Kind::rect: {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // sizes.
        double w = number("width", 0), h = number("height", 1);
        if (!(w > 0) || !(h > 0))
            return;
        const char* rxText = attributes.get("rx");
        const char* ryText = attributes.get("ry");
        // -1 marks a radius that was not given, and it then copies the other: rx of 4 alone gives
        // corners of 4 by 4. With neither given both stay at -1, and max turns them into sharp
        // corners.
        double rx = userLength(rxText, 0, -1), ry = userLength(ryText, 1, -1);
        if (rx < 0)
            rx = ry;
        if (ry < 0)
            ry = rx;
        data = rectanglePath(number("x", 0), number("y", 1), w, h, std::max(rx, 0.0), std::max(ry, 0.0));
        break;
    }
    case Kind::circle: {
        double r = number("r", 2);
        if (!(r > 0))
            return;
        data = ellipsePath(number("cx", 0), number("cy", 1), r, r);
        break;
    }
    case Kind::ellipse: {
        double rx = number("rx", 0), ry = number("ry", 1);
        if (!(rx > 0) || !(ry > 0))
            return;
        data = ellipsePath(number("cx", 0), number("cy", 1), rx, ry);
        break;
    }
    case Kind::line:
        // Coordinates that are absent count as zero.
        data = polyPath({number("x1", 0), number("y1", 1), number("x2", 0), number("y2", 1)}, false, budget);
        break;
    case Kind::polyline:
    case Kind::polygon: {
        const char* points = attributes.get("points");
        if (!points)
            return;
        data = polyPath(parseNumberList(points), kind == Kind::polygon, budget);
        break;
    }
    default: return;
    }
    addShapes(kind, std::move(data), attributes, frame);
}

RGB paintColor(const Paint& paint, const Style& style)
{
    // For kinds color and currentColor only; callers have ruled out none and references before.
    return paint.kind == Paint::Kind::currentColor ? style.currentColor : paint.color;
}

// Moving the four control points moves the whole curve, since the matrix is affine. closeAll marks
// open subpaths as closed, which fills need. An overflow to infinity or a NaN gives no result
// instead of a broken shape.
std::optional<std::vector<BezierPath>> Reader::mapped(const PathData& data, const Matrix& ctm, bool closeAll)
{
    std::vector<BezierPath> paths;
    for (const auto& subpath : data.subpaths) {
        std::vector<CubicBezierSegment> segments;
        segments.reserve(subpath.segments.size());
        for (const auto& cubic : subpath.segments) {
            FPoint p[4] = {ctm.apply(cubic.p0), ctm.apply(cubic.p1), ctm.apply(cubic.p2), ctm.apply(cubic.p3)};
            for (const auto& point : p)
                if (!std::isfinite(point.x) || !std::isfinite(point.y))
                    return std::nullopt;
            segments.emplace_back(ids_.next(), p[0], p[1], p[2], p[3]);
        }
        paths.emplace_back(ids_.next(), std::move(segments), closeAll || subpath.closed);
    }
    return paths;
}

void Reader::addShapes(Kind kind, PathData data, const Attributes& attributes, const Frame& frame)
{
    // Refuses the whole drawing rather than importing part of a path.
    if (data.overBudget)
        return fail(VectorDocument::Failure::invalid(tooManyShapes));
    const Style& style = frame.style;
    auto painted = [&](const Paint& paint) {
        return paint.kind != Paint::Kind::none && !(paint.kind == Paint::Kind::currentColor && !style.currentColorVisible);
    };
    // Zero-length subpaths with round or square caps are drawn as dots of the stroke width.
    const bool dots = !data.dots.empty() && style.lineCap != PolygonGeometry::Cap::butt && painted(style.stroke) &&
                      style.stroke.kind != Paint::Kind::reference && style.visible && style.strokeWidth > 0 &&
                      style.strokeOpacity > 0 && style.groupOpacity > 0;
    if (data.subpaths.empty() && !dots) {
        // Lines and outlines of no length that no cap turns into a dot: dropped, and counted.
        if (!data.dots.empty() && style.visible)
            ++document.skipped["degenerate geometry"];
        return;
    }
    // A line encloses no area, so its fill is dropped even though the default style has a black
    // one.
    bool fills = !data.subpaths.empty() && kind != Kind::line && painted(style.fill) && style.visible;
    bool strokes = !data.subpaths.empty() && painted(style.stroke) && style.visible && style.strokeWidth > 0;
    // Counted before opacity is considered, and separately for fill and stroke, so one element can
    // add two.
    if (fills && style.fill.kind == Paint::Kind::reference) {
        ++document.skipped["gradient or pattern paint"];
        fills = false;
    }
    if (strokes && style.stroke.kind == Paint::Kind::reference) {
        ++document.skipped["gradient or pattern paint"];
        strokes = false;
    }
    fills = fills && style.fillOpacity > 0 && style.groupOpacity > 0;
    strokes = strokes && style.strokeOpacity > 0 && style.groupOpacity > 0;
    if (!fills && !strokes && !dots)
        return;
    PathData dotData;
    if (dots) {
        // Dots are built in user units and mapped with the matrix later, so they scale and skew
        // together with the strokes around them.
        const double r = style.strokeWidth / 2;
        for (const FPoint& p : data.dots) {
            PathData one = style.lineCap == PolygonGeometry::Cap::round
                               ? ellipsePath(p.x, p.y, r, r)
                               : rectanglePath(p.x - r, p.y - r, 2 * r, 2 * r, 0, 0);
            for (auto& subpath : one.subpaths)
                dotData.subpaths.push_back(std::move(subpath));
            // Tested inside the loop, so a path made of countless dots is refused before all their
            // outlines are built.
            if (dotData.subpaths.size() > maximumSegments)
                return fail(VectorDocument::Failure::invalid(tooManyShapes));
        }
    }
    std::size_t added = (fills ? 1 : 0) + (strokes ? 1 : 0) + (dots ? 1 : 0);
    // Fill and stroke each store their own copy of the outline: a circle of 4 segments with both
    // adds 8. Dots are counted once.
    segments_ += data.segmentCount() * ((fills ? 1 : 0) + (strokes ? 1 : 0)) + dotData.segmentCount();
    // Checked before a shape is added, so the document never holds more than the limits allow.
    if (document.shapes.size() + added > maximumShapes || segments_ > maximumSegments)
        return fail(VectorDocument::Failure::invalid(tooManyShapes));

    std::string name;
    if (const char* id = attributes.get("id"); id && !trim(id).empty()) {
        name = std::string(trim(id));
    } else {
        std::string kindText = kindName(kind);
        // Numbers run per kind and advance only for painted shapes without an id: an unnamed
        // rectangle, a named one and another unnamed one give "Rectangle 1", the id and "Rectangle
        // 2".
        name = kindText + " " + formatInteger(static_cast<std::int64_t>(++ordinals_[kindText]));
    }
    if (fills) {
        // SVG fills an open subpath as if it were closed, hence the closing of all of them here
        // but not for the stroke.
        auto paths = mapped(data, frame.ctm, true);
        if (!paths)
            return fail(VectorDocument::Failure::invalid(notFinite));
        VectorDocument::Shape shape;
        shape.id = ids_.next();
        // The suffixes tell the shapes of one element apart; an element that yields a single shape
        // keeps its plain name.
        shape.name = strokes ? name + " (fill)" : name;
        shape.paths = std::move(*paths);
        shape.color = paintColor(style.fill, style);
        shape.winding = style.fillRule;
        shape.source = VectorDocument::Format::svg;
        shape.layer = frame.layer;
        document.shapes.push_back(std::move(shape));
    }
    if (strokes) {
        auto paths = mapped(data, frame.ctm, false);
        const Matrix& m = frame.ctm;
        // A shape has one stroke width, so an uneven matrix is averaged: the mean length of the
        // two mapped unit axes. Scaling by 2 and 4 gives 3.
        double scale = (std::sqrt(m.a * m.a + m.b * m.b) + std::sqrt(m.c * m.c + m.d * m.d)) / 2;
        // The lower bound keeps hairlines, or strokes scaled down very far, from shrinking to
        // almost nothing.
        double width = std::max(style.strokeWidth * scale, 0.05);
        if (!paths || !std::isfinite(width))
            return fail(VectorDocument::Failure::invalid(notFinite));
        VectorDocument::Shape shape;
        shape.id = ids_.next();
        shape.name = fills ? name + " (stroke)" : name;
        shape.paths = std::move(*paths);
        shape.color = paintColor(style.stroke, style);
        shape.strokeWidthMM = width;
        shape.winding = PolygonGeometry::Winding::nonZero;
        shape.source = VectorDocument::Format::svg;
        shape.layer = frame.layer;
        document.shapes.push_back(std::move(shape));
    }
    if (dots) {
        // Dots become a filled shape in the stroke's colour. Their outlines run the same way
        // round, so under the nonzero rule overlapping dots merge instead of cutting holes.
        auto paths = mapped(dotData, frame.ctm, true);
        if (!paths)
            return fail(VectorDocument::Failure::invalid(notFinite));
        VectorDocument::Shape shape;
        shape.id = ids_.next();
        shape.name = (fills || strokes) ? name + " (dots)" : name;
        shape.paths = std::move(*paths);
        shape.color = paintColor(style.stroke, style);
        shape.winding = PolygonGeometry::Winding::nonZero;
        shape.source = VectorDocument::Format::svg;
        shape.layer = frame.layer;
        document.shapes.push_back(std::move(shape));
    }
}

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<Reader*>(user)->start(name, attributes);
}

void XMLCALL onEnd(void* user, const XML_Char*) { static_cast<Reader*>(user)->end(); }

// The first pass: the text of every SVG <style> element, wherever it stands (in <defs>,
// after the shapes), so that rules apply to elements before them too.
struct StyleCollector {
    XML_Parser parser = nullptr;
    bool inStyle = false;
    std::size_t nested = 0;
    std::string text;
    std::vector<std::string> sheets;
    // Whether the document has a <use>, which needs its elements kept.
    bool hasReferences = false;
};

void XMLCALL onCollectStart(void* user, const XML_Char* qualifiedName, const XML_Char**)
{
    auto* collector = static_cast<StyleCollector*>(user);
    // Elements inside a style element only change the nesting count, which lets onCollectEnd
    // recognise the end tag that belongs to the style element.
    if (collector->inStyle) {
        ++collector->nested;
        return;
    }
    std::string_view name(qualifiedName);
    if (auto separator = name.find(namespaceSeparator); separator != std::string_view::npos &&
                                                        name.substr(0, separator) == svgNamespace &&
                                                        name.substr(separator + 1) == "use")
        collector->hasReferences = true;
    if (auto separator = name.find(namespaceSeparator); separator != std::string_view::npos &&
                                                        name.substr(0, separator) == svgNamespace &&
                                                        name.substr(separator + 1) == "style") {
        collector->inStyle = true;
        collector->nested = 0;
        collector->text.clear();
    }
}

void XMLCALL onCollectEnd(void* user, const XML_Char*)
{
    auto* collector = static_cast<StyleCollector*>(user);
    if (!collector->inStyle)
        return;
    if (collector->nested > 0) {
        --collector->nested;
        return;
    }
    collector->inStyle = false;
    collector->sheets.push_back(std::move(collector->text));
    // A moved-from string has an unspecified content; clearing it gives the next sheet a known
    // start.
    collector->text.clear();
}

void XMLCALL onCollectText(void* user, const XML_Char* data, int length)
{
    auto* collector = static_cast<StyleCollector*>(user);
    // Only the text directly inside a style element; the document's size bounds it.
    if (collector->inStyle && collector->nested == 0)
        collector->text.append(data, static_cast<std::size_t>(length));
}

// A document type declaration that only names the SVG DTD (public and system identifiers,
// which are never loaded) is ordinary; one with an internal subset can declare entities.
void XMLCALL onCollectDeclaration(void* user, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int hasInternalSubset)
{
    if (hasInternalSubset)
        XML_StopParser(static_cast<StyleCollector*>(user)->parser, XML_FALSE);
}

void XMLCALL onCollectEntity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                             const XML_Char*, const XML_Char*, const XML_Char*)
{
    // An entity declaration ends this pass. Its result is not reported from here, because the walk
    // meets the same declaration and refuses it.
    XML_StopParser(static_cast<StyleCollector*>(user)->parser, XML_FALSE);
}

// The pass that keeps the document's elements for references; it stops past the element
// limit, which the walk refuses anyway.
struct ElementCollector {
    XML_Parser parser = nullptr;
    ElementStore store;
    std::vector<std::size_t> open;
};

void XMLCALL onStoreStart(void* user, const XML_Char* name, const XML_Char** attributes)
{
    auto* collector = static_cast<ElementCollector*>(user);
    if (collector->store.elements.size() > maximumElements) {
        XML_StopParser(collector->parser, XML_FALSE);
        return;
    }
    StoredElement element;
    element.name = name;
    for (const XML_Char** a = attributes; *a; a += 2) {
        element.attributes.emplace_back(a[0]);
        element.attributes.emplace_back(a[1]);
        // emplace does not overwrite, so of several elements with the same id the first one is
        // found. The index is valid once the element is pushed below.
        if (std::string_view(a[0]) == "id" && !trim(a[1]).empty())
            collector->store.byID.emplace(std::string(trim(a[1])), collector->store.elements.size());
    }
    collector->open.push_back(collector->store.elements.size());
    collector->store.elements.push_back(std::move(element));
}

void XMLCALL onStoreEnd(void* user, const XML_Char*)
{
    auto* collector = static_cast<ElementCollector*>(user);
    if (collector->open.empty())
        return;
    // Everything stored since the element was opened lies inside it, so the current size is its
    // end. An element at 1 with a single child at 2 closes when the size is 3.
    collector->store.elements[collector->open.back()].end = collector->store.elements.size();
    collector->open.pop_back();
}

void XMLCALL onCollectDeclarationOfStore(void* user, const XML_Char*, const XML_Char*, const XML_Char*,
                                         int hasInternalSubset)
{
    if (hasInternalSubset)
        XML_StopParser(static_cast<ElementCollector*>(user)->parser, XML_FALSE);
}

void XMLCALL onStoreEntity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                           const XML_Char*, const XML_Char*)
{
    XML_StopParser(static_cast<ElementCollector*>(user)->parser, XML_FALSE);
}

void XMLCALL onDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int hasInternalSubset)
{
    if (hasInternalSubset)
        static_cast<Reader*>(user)->refuseDeclarations();
}

void XMLCALL onEntity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*)
{
    static_cast<Reader*>(user)->refuseDeclarations();
}

// No external entity is ever loaded.
int XMLCALL onExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    // The error status makes expat give up the parse at the reference.
    return XML_STATUS_ERROR;
}

// Frees the parser on all ways out, exceptions included. A copy would free it twice, so handles
// stay where they are created.
struct ParserHandle {
    XML_Parser parser;
    ~ParserHandle()
    {
        if (parser)
            XML_ParserFree(parser);
    }
};

} // namespace

VectorDocument VectorDocument::readSVG(std::span<const std::uint8_t> data)
{
    if (data.size() > maximumBytes)
        throw Failure::invalid(refusedInput);
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // The parsers below are told the encoding outright, which overrides one named in the document,
    // so the bytes are checked against it first.
    if (!isValidUTF8(text))
        throw Failure::invalid(refusedInput);

    // Declarations stop this pass; the walk below refuses them with its sentence.
    StyleCollector collector;
    {
        // The block frees this parser before the next one is created; the collected sheets live on
        // outside it.
        ParserHandle first{XML_ParserCreateNS("UTF-8", namespaceSeparator)};
        if (!first.parser)
            throw std::bad_alloc();
        collector.parser = first.parser;
        XML_SetUserData(first.parser, &collector);
        XML_SetElementHandler(first.parser, onCollectStart, onCollectEnd);
        XML_SetCharacterDataHandler(first.parser, onCollectText);
        XML_SetStartDoctypeDeclHandler(first.parser, onCollectDeclaration);
        XML_SetEntityDeclHandler(first.parser, onCollectEntity);
        XML_SetExternalEntityRefHandler(first.parser, onExternalEntity);
        XML_SetParamEntityParsing(first.parser, XML_PARAM_ENTITY_PARSING_NEVER);
        // The result is ignored on purpose: the walk parses the same text, meets the same error
        // and reports it.
        XML_Parse(first.parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    }

    // Only a document that draws references keeps its elements.
    std::optional<ElementCollector> elements;
    if (collector.hasReferences) {
        elements.emplace();
        ParserHandle pass{XML_ParserCreateNS("UTF-8", namespaceSeparator)};
        if (!pass.parser)
            throw std::bad_alloc();
        elements->parser = pass.parser;
        XML_SetUserData(pass.parser, &*elements);
        XML_SetElementHandler(pass.parser, onStoreStart, onStoreEnd);
        XML_SetStartDoctypeDeclHandler(pass.parser, onCollectDeclarationOfStore);
        XML_SetEntityDeclHandler(pass.parser, onStoreEntity);
        XML_SetExternalEntityRefHandler(pass.parser, onExternalEntity);
        XML_SetParamEntityParsing(pass.parser, XML_PARAM_ENTITY_PARSING_NEVER);
        // Ignored like the first pass's result.
        XML_Parse(pass.parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
        // Subtrees a stopped pass left open end where it stopped.
        for (std::size_t index : elements->open)
            elements->store.elements[index].end = elements->store.elements.size();
    }

    ParserHandle handle{XML_ParserCreateNS("UTF-8", namespaceSeparator)};
    if (!handle.parser)
        throw std::bad_alloc();
    XML_Parser parser = handle.parser;
    Reader reader(parser);
    // Both collections must be handed over before the parse starts, since elements are styled and
    // references drawn as soon as their start tags arrive. They are declared before the reader and
    // so outlive it.
    reader.useStyleSheets(collector.sheets);
    if (elements)
        reader.useElements(&elements->store);
    // Expat keeps this address for the callbacks, so the reader must stay in place until the parse
    // is over.
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetStartDoctypeDeclHandler(parser, onDoctype);
    XML_SetEntityDeclHandler(parser, onEntity);
    XML_SetExternalEntityRefHandler(parser, onExternalEntity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

    XML_Status status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    // Tested first, because a stopped parse also returns an error status and would otherwise be
    // reported with the general sentence.
    if (reader.failure)
        throw *reader.failure;
    // Malformed XML is refused even when shapes were read before the error, and so is a document
    // that leaves nothing to draw.
    if (status != XML_STATUS_OK || reader.document.shapes.empty())
        throw Failure::invalid(noGeometry);
    reader.document.format = Format::svg;
    return std::move(reader.document);
}

} // namespace qm
