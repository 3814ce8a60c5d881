/*
 * Supplies a fixed catalog of motifs, name labels, wreaths and templates, and turns a chosen entry
 * into a complete design. The entries are plain data built once; a design is assembled on demand
 * from icon drawings, a frame and lettering, each call giving new random ids. Icon drawings pass
 * through text edits, the SVG reader, thinning and a placement transform before they become run
 * objects. The bundled fonts load on first use and the result, success or failure, is kept for the
 * life of the process. Attribution travels in the design's notes and in its objects, and is looked
 * up again from either.
 */
#include "Engine/Lettering/BundledAssetCatalog.h"

#include "Engine/Generation/TravelTrims.h"
#include "Engine/Geometry/PathSimplification.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <variant>

#include "Engine/Foundation/Date.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/EngineResources.h"
#include "Engine/Lettering/LetteringGeometry.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/ProductionSettings.h"
#include "Engine/Vector/VectorDocument.h"

namespace qm::BundledAssetCatalog {
namespace {

// Stands in for whatever exception stopped the load; catalogFont rethrows the exception itself.
const char* const kFontLoadFailure =
    "The bundled font collection could not be loaded. Reinstall Quillmarsh to restore it. Original fonts remain "
    "available.";
// Written into the objects by motifObjects and compared for equality in artworkNotice, so a
// changed title stops designs that carry the old one from being recognised.
const char* const kArtworkTitle = "Bundled artwork license";
const char* const kArtworkDetail = "Lucide contributors, ISC/MIT; see the Asset Collection license notices. Preserve "
                                   "attribution when redistributing motif files.";
// Must keep its opening words: artworkNotice searches the notes for "Motif artwork: Lucide". The
// closing blank line separates it from the licence text appended in previewDesign.
const char* const kNotesHeader =
    "Motif artwork: Lucide contributors (ISC; inherited Feather icons MIT).\n"
    "\n"
    "Run mapping follows source centerlines; it does not reproduce the SVG's painted stroke width. Software-validated "
    "starting design; no physical sew-out certification.\n"
    "\n";
// The placeholder first name of the name labels and production templates, and the specimen's
// second line.
const char* const kPlaceholderName = "Emma";
const char* const kSpecimenName = "Élodie";
const char* const kSpecimenFirstLine = "Abc 123";

// The id doubles as the stem of the icon's SVG file, so it can't be reworded freely; the name is
// only for display.
struct Motif {
    const char* id;
    const char* name;
};

// Order matters: the position decides the category, the first twelve also become name labels, and
// there the position picks the font. The loops in buildEntries spell out 36 and 12, so they must
// change along with the table.
constexpr Motif kMotifs[36] = {
    {"heart", "Heart"},        {"star", "Star"},          {"sun", "Sun"},           {"moon", "Moon"},
    {"cloud", "Cloud"},        {"flower-2", "Flower"},    {"leaf", "Leaf"},         {"clover", "Clover"},
    {"snowflake", "Snowflake"}, {"music", "Music"},       {"gift", "Gift"},         {"rainbow", "Rainbow"},
    {"bird", "Bird"},          {"fish", "Fish"},          {"rabbit", "Rabbit"},     {"cat", "Cat"},
    {"dog", "Dog"},            {"paw-print", "Paw Print"}, {"shell", "Shell"},      {"turtle", "Turtle"},
    {"cherry", "Cherries"},    {"apple", "Apple"},        {"carrot", "Carrot"},     {"coffee", "Coffee"},
    {"anchor", "Anchor"},      {"sailboat", "Sailboat"},  {"mountain", "Mountain"}, {"tent", "Tent"},
    {"tree-pine", "Pine Tree"}, {"sprout", "Sprout"},     {"crown", "Crown"},       {"gem", "Gem"},
    {"rocket", "Rocket"},      {"plane", "Plane"},        {"bike", "Bicycle"},      {"scissors", "Scissors"}};

constexpr Motif kWreaths[6] = {{"sprout", "Botanical Wreath"}, {"snowflake", "Winter Medallion"},
                               {"heart", "Heart Garland"},     {"star", "Star Medallion"},
                               {"leaf", "Leaf Wreath"},        {"flower-2", "Floral Wreath"}};

// Yields 36 + 12 + 6 + 6 = 60 entries in display groups. The variant is the position within its
// own group, and previewDesign uses it to choose fonts and subtitles.
std::vector<Entry> buildEntries()
{
    std::vector<Entry> out;
    for (int v = 0; v < 36; ++v) {
        // Twelve to a category: 0 to 11 are starters, 12 (Bird) opens the second group and 24
        // (Anchor) the third.
        const char* category = v < 12 ? "Starter motifs" : v < 24 ? "Nature & everyday" : "Travel & celebration";
        out.push_back({kMotifs[v].id, kMotifs[v].name, category,
                       "Editable double-run vector motif, 40 mm canvas. Change scale, thread and stitch settings in the "
                       "editor.",
                       kMotifs[v].id, Layout::motif, v});
    }
    // The prefix keeps "name-heart" apart from the plain "heart" entry, while the icon field stays
    // unprefixed because it names the SVG file.
    for (int v = 0; v < 12; ++v)
        out.push_back({std::string("name-") + kMotifs[v].id, std::string(kMotifs[v].name) + " Name Label",
                       "Personalization",
                       "A framed motif and an editable name. Select Name to personalize it; lettering uses an included "
                       "open font.",
                       kMotifs[v].id, Layout::name, v});
    for (int v = 0; v < 6; ++v)
        out.push_back({std::string("wreath-") + kWreaths[v].id, kWreaths[v].name, "Composed layouts",
                       "Eight separately editable motifs around a central initial, in a 100 mm hoop. A starting layout "
                       "for advanced composition.",
                       kWreaths[v].id, Layout::wreath, v});
    // Runs parallel to templateSubtitles: position 2, Pet Name Tag, gets "BEST FRIEND". Reorder
    // both together.
    constexpr Motif kWorkshops[6] = {{"star", "Team Badge"},     {"coffee", "Staff Name Badge"},
                                     {"paw-print", "Pet Name Tag"}, {"flower-2", "Event Favor"},
                                     {"mountain", "Club Patch"},  {"scissors", "Maker Label"}};
    for (int v = 0; v < 6; ++v)
        out.push_back({std::string("workshop-") + kWorkshops[v].id, kWorkshops[v].name, "Production templates",
                       "Two editable text fields with a motif and frame. Select Name for Batch Personalization; "
                       "replace the subtitle for each order.",
                       kWorkshops[v].id, Layout::workshop, v});
    return out;
}

// Holds either all the fonts and a null failure, or no fonts and the exception that stopped the
// load.
struct FontLoad {
    std::vector<EmbroideryFont> fonts;
    std::exception_ptr failure;
};

const FontLoad& fontLoad()
{
    // The exception is caught inside the initialiser so that the static counts as initialised. If
    // it escaped, each later call would read the files again; as it is, a failure lasts until the
    // process ends.
    static const FontLoad load = [] {
        FontLoad result;
        try {
            std::vector<EmbroideryFont> loaded;
            loaded.reserve(6);
            for (const auto& stem : fontFiles()) {
                const std::string bytes = readResourceFile(resource("fonts/" + stem + ".qmfont"));
                loaded.push_back(readFont(bytes));
            }
            // Handed over only after every file has been read, so one unreadable font leaves the
            // list empty instead of partly filled.
            result.fonts = std::move(loaded);
        } catch (...) {
            result.failure = std::current_exception();
        }
        return result;
    }();
    return load;
}

// Wraps any number into 0 to 5, negatives included: -1 gives ((-1 % 6) + 6) % 6 = 5. The failure
// check has to come first, since the list is empty after a failed load and the index would fall
// outside it.
const EmbroideryFont& catalogFont(std::int64_t n)
{
    const auto& load = fontLoad();
    if (load.failure)
        std::rethrow_exception(load.failure);
    return load.fonts[std::size_t(((n % 6) + 6) % 6)];
}

std::string readText(std::string_view relativePath)
{
    return readResourceFile(resource(relativePath));
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// isn't replaced again. The searched text must not be empty, because it would match everywhere and
// the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Turns "paw-print" into "Paw Print". The result can differ from the catalog name: "flower-2"
// becomes "Flower 2", where the table says "Flower".
std::string displayName(const std::string& icon)
{
    std::string out;
    bool wordStart = true;
    for (char ch : icon) {
        if (ch == '-') {
            out.push_back(' ');
            wordStart = true;
            continue;
        }
        out.push_back(wordStart && ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch);
        wordStart = false;
    }
    return out;
}

ObjectBase plainBase(const std::string& name, std::int64_t colorIndex)
{
    return ObjectBase(Uuid::random(), name, colorIndex, Provenance::authored, true, false);
}

// Centred on the origin: 90 × 66 puts the corners at ±45 and ±33, which must stay within the ±50
// of the hoop.
DesignObject frameObject(double widthMM, double heightMM)
{
    const double w = widthMM / 2, h = heightMM / 2;
    Polyline path{{{-w, -h}, {w, -h}, {w, h}, {-w, h}}, true};
    return DesignObject(RunObject(plainBase("Frame", 0), std::move(path), RunParameters(2.5, 2, false, false, 1.0)));
}

// Finds the letter height at which the text is k wide, but no more than m. Advances are in font
// units, so the width at height H is sum × H / capHeight. With a cap height of 10, advances
// totalling 60, k = 58 and m = 12, the height is 580 / 60 ≈ 9.7; a total of 30 would give 19.3 and
// is held to 12.
double fittedHeight(const std::string& text, const EmbroideryFont& font, double k, double m)
{
    double sum = 0;
    for (const auto& character : letteringCharacters(text)) {
        const auto* glyph = findGlyph(font, character);
        // A character without a glyph is counted as one cap height wide, so it still takes up room
        // in the fit.
        sum += glyph ? glyph->advance : font.capHeight;
    }
    // Empty text sums to 0; the second branch avoids dividing by it and in effect takes the sum as
    // 1.
    return sum > 1 ? std::min(k * font.capHeight / sum, m) : std::min(k * font.capHeight, m);
}

// The same font measures the text, supplies the id and is embedded, so the fitted height holds for
// the lettering that is drawn. Colour index 1 requires a palette with at least two stops.
DesignObject letteringObject(const std::string& name, const std::string& text, const EmbroideryFont& font,
                             double k, double m, FPoint origin)
{
    LetteringObject lettering(plainBase(name, 1), text, font.id,
                              LetteringParameters(fittedHeight(text, font, k, m), 0, Baseline::straight(),
                                                  SatinParameters()));
    lettering.embeddedFont = font;
    lettering.parameters.alignment = TextAlignment::center;
    lettering.parameters.origin = origin;
    return DesignObject(std::move(lettering));
}

const Hoop& hoop()
{
    static const Hoop value("100 × 100 mm", 100, 100);
    return value;
}

} // namespace

// Inverts rawValue by trying each layout, with an exact, case-sensitive match. A new layout must
// be added to this list too, or its text won't be recognised.
std::optional<Layout> layoutFromRaw(std::string_view text)
{
    for (Layout layout : {Layout::motif, Layout::name, Layout::wreath, Layout::workshop})
        if (rawValue(layout) == text)
            return layout;
    return std::nullopt;
}

std::string_view rawValue(Layout layout)
{
    switch (layout) {
    case Layout::motif:
        return "motif";
    case Layout::name:
        return "name";
    case Layout::wreath:
        return "wreath";
    case Layout::workshop:
        return "workshop";
    }
    // Reached only by a value outside the enumeration, such as one cast from a number.
    return "motif";
}

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> table = buildEntries();
    return table;
}

// Each stem names both a font file and its "-OFL.txt" licence. The order is relied on: catalogFont
// selects by position, and position 3 letters the template subtitles. catalogFont wraps at six, so
// the count must change there as well.
const std::vector<std::string>& fontFiles()
{
    static const std::vector<std::string> stems = {"notosans",            "notoserif", "oswald",
                                                   "barlowsemicondensed", "breeserif", "lora"};
    return stems;
}

const std::vector<std::string>& templateSubtitles()
{
    static const std::vector<std::string> subtitles = {"TEAM",      "STAFF",      "BEST FRIEND",
                                                       "THANK YOU", "TRAIL CLUB", "HANDMADE"};
    return subtitles;
}

// Doesn't throw when loading failed but returns an empty list; fontLoadFailure tells the reason to
// show.
const std::vector<EmbroideryFont>& fonts()
{
    return fontLoad().fonts;
}

std::optional<std::string> fontLoadFailure()
{
    if (fontLoad().failure)
        return std::string(kFontLoadFailure);
    return std::nullopt;
}

// Without a resource directory the path starts at the bundle name and so depends on the working
// directory. The argument must be relative, since joining an absolute path would discard the base.
std::filesystem::path resource(std::string_view relativePath)
{
    const auto& directory = engineResourceDirectory();
    const std::filesystem::path base = directory ? *directory : std::filesystem::path(kEngineBundleName);
    return base / "AssetCollection" / std::filesystem::path(relativePath);
}

std::string licenseNotices()
{
    std::vector<std::string> files{"Lucide-LICENSE.txt"};
    for (const auto& stem : fontFiles())
        files.push_back(stem + "-OFL.txt");
    std::string out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0)
            out += "\n\n────────\n\n";
        out += files[i] + "\n\n" + readText("licenses/" + files[i]);
    }
    return out;
}

// Either the notes or a single object's decision trail is enough, so a design whose notes were
// rewritten is still recognised by its motifs.
std::optional<std::string> artworkNotice(const Design& design)
{
    bool carries = design.metadata.notes && design.metadata.notes->find("Motif artwork: Lucide") != std::string::npos;
    for (std::size_t i = 0; !carries && i < design.objects.size(); ++i)
        if (const auto& trail = design.objects[i].base().decisionTrail)
            for (const auto& decision : *trail)
                if (decision.title == kArtworkTitle && decision.detail.find("Lucide") != std::string::npos) {
                    carries = true;
                    break;
                }
    if (!carries)
        return std::nullopt;
    return "Artwork adapted from Lucide. Retain this notice when redistributing design files containing these "
           "motifs.\n\n" +
           readText("licenses/Lucide-LICENSE.txt");
}

std::vector<DesignObject> motifObjects(const std::string& icon, double sizeMM, double x, double y,
                                       double rotationDegrees)
{
    std::string svg = readText("icons/" + icon + ".svg");
    // These edits match the file's text literally. The colour is the Teal of previewDesign's
    // palette, and an icon whose size isn't written exactly as "24" keeps its own size.
    replaceAll(svg, "currentColor", "#2a6568");
    replaceAll(svg, "stroke-linecap=\"round\"", "");
    replaceAll(svg, "stroke-linejoin=\"round\"", "");
    replaceAll(svg, "width=\"24\"", "width=\"" + formatNumber(sizeMM) + "mm\"");
    replaceAll(svg, "height=\"24\"", "height=\"" + formatNumber(sizeMM) + "mm\"");
    const auto document = VectorDocument::readSVG(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));

    const double h = sizeMM / 2, theta = rotationDegrees * std::numbers::pi / 180.0;
    const double cs = std::cos(theta), sn = std::sin(theta);
    // Turns the artwork about its centre (h, h) and moves that centre to (x, y). For a 17 mm motif
    // at 90°, h = 8.5 and the shift is (x + 8.5, y - 8.5); the turn takes the centre to (-8.5,
    // 8.5), and the sum is (x, y).
    const AffineTransformMM placement{cs, sn, -sn, cs, x - h * cs + h * sn, y - h * sn - h * cs};
    std::vector<DesignObject> out;
    for (const auto& shape : document.shapes) {
        for (const auto& path : shape.paths) {
            // Flattened points are not needle points: thinned so the run follows its stitch length.
            Polyline line = simplifiedPolyline(path.flattened(0.05, 12, 4096), 0.05);
            // A single point has no segment to sew.
            if (line.points.size() < 2)
                continue;
            DesignObject object(RunObject(plainBase(displayName(icon), 0), std::move(line), RunParameters()));
            object = transformedObject(object, placement);
            object.as<RunObject>()->parameters.passes = 2;
            // Adds to an existing trail instead of replacing it. Each object carries the notice,
            // so artworkNotice finds it even if only one motif remains.
            object.modifyBase([&](ObjectBase& base) {
                auto trail = base.decisionTrail.value_or(std::vector<DigitizingDecision>{});
                trail.emplace_back(kArtworkTitle, kArtworkDetail);
                base.decisionTrail = std::move(trail);
            });
            out.push_back(std::move(object));
        }
    }
    // Runs once the motif's objects are all in sewing order, and sees only this motif, not what
    // the caller adds around it.
    markTrimsBeforeLongTravel(out);
    return out;
}

// Motif entries never touch the fonts and work even if those failed to load; the other layouts
// throw the stored exception from catalogFont.
Design previewDesign(const Entry& entry)
{
    std::vector<DesignObject> objects;
    auto add = [&](std::vector<DesignObject> more) {
        for (auto& object : more)
            objects.push_back(std::move(object));
    };
    switch (entry.layout) {
    case Layout::motif:
        add(motifObjects(entry.icon, 40, 0, 0, 0));
        break;
    case Layout::name:
        add(motifObjects(entry.icon, 23, 0, -17, 0));
        objects.push_back(frameObject(90, 66));
        objects.push_back(letteringObject("Name", kPlaceholderName, catalogFont(entry.variant), 78, 13, {0, 15}));
        break;
    case Layout::wreath:
        for (int i = 0; i < 8; ++i) {
            // Eight places 45° apart on a 34 mm circle. The extra 90° turns each motif with its
            // position, so the same side faces the centre: number 2 sits at (0, 34) turned by
            // 180°. The farthest corner of a 17 mm square is about 43.3 mm out, inside the hoop's
            // 50.
            const double angle = i * 45.0 * std::numbers::pi / 180.0;
            add(motifObjects(entry.icon, 17, 34 * std::cos(angle), 34 * std::sin(angle), i * 45.0 + 90.0));
        }
        objects.push_back(letteringObject("Initial", "A", catalogFont(entry.variant), 34, 25, {0, 12}));
        break;
    case Layout::workshop: {
        add(motifObjects(entry.icon, 18, -34, 0, 0));
        objects.push_back(frameObject(96, 54));
        // Centred at x = 10 and at most 58 wide, the text spans -19 to 39, clear of the motif's
        // -43 to -25 and of the frame at 48.
        objects.push_back(letteringObject("Name", kPlaceholderName, catalogFont(entry.variant), 58, 12, {10, 0}));
        const auto& subtitles = templateSubtitles();
        const std::string subtitle = subtitles[std::size_t(((entry.variant % 6) + 6) % 6)];
        // The subtitle keeps one font for all templates, while the name's font follows the
        // variant.
        objects.push_back(letteringObject("Subtitle", subtitle, catalogFont(3), 58, 6, {10, 14}));
        break;
    }
    }
    const std::string notes = std::string(kNotesHeader) + readText("licenses/Lucide-LICENSE.txt");
    DesignMetadata metadata(std::string("Quillmarsh / Lucide contributors"), notes, Date::now(), std::nullopt,
                            std::string("cotton"));
    if (entry.layout == Layout::workshop)
        metadata.productionSettings = ProductionSettings();
    // The order is fixed by the colour indices: motifs and frame use 0, lettering uses 1.
    std::vector<ColorStop> palette{{RGB{42, 101, 104}, std::string("Teal"), std::nullopt},
                                   {RGB{38, 52, 80}, std::string("Ink"), std::nullopt}};
    return Design(Uuid::random(), entry.name, std::move(palette), std::move(objects), hoop(), std::move(metadata));
}

// Works for any font, in the catalog or not, and puts its licence in the notes. The palette has
// one colour, so the lettering uses index 0 and can't come from letteringObject. The height is a
// fixed 14, not fitted to the text.
Design fontPreviewDesign(const EmbroideryFont& font)
{
    LetteringObject lettering(plainBase("Name", 0), std::string(kSpecimenFirstLine) + "\n" + kSpecimenName, font.id,
                              LetteringParameters(14, 0, Baseline::straight(), SatinParameters()));
    lettering.embeddedFont = font;
    lettering.parameters.alignment = TextAlignment::center;
    lettering.parameters.lineSpacing = 1.8;
    DesignMetadata metadata(std::nullopt, font.license, Date::now(), std::nullopt, std::nullopt);
    return Design(Uuid::random(), font.name, {ColorStop{RGB{38, 52, 80}, std::string("Ink"), std::nullopt}},
                  {DesignObject(std::move(lettering))}, hoop(), std::move(metadata));
}

// Lists the ten texts that the designs built here letter. A template with new wording must add it
// here to keep the list complete.
std::vector<std::string> letteredTexts()
{
    std::vector<std::string> out{kPlaceholderName, "A", kSpecimenFirstLine, kSpecimenName};
    for (const auto& subtitle : templateSubtitles())
        out.push_back(subtitle);
    return out;
}

} // namespace qm::BundledAssetCatalog
