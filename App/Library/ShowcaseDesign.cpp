/*
 * Builds the showcase design and two plain stitch sequences from formulas and constants, and opens
 * the showcase in an editor session. The design consists of editable objects whose parameters pass
 * through a fabric preset, while the sequences are finished stitch coordinates in whole machine
 * units. Opening the showcase makes a new design each time, selects its lettering and hands the
 * editor to the session store before the window is brought up.
 */
#include "App/Library/ShowcaseDesign.h"

#include <cmath>
#include <numbers>

#include "App/Editor/DesignEditorModel.h"
#include "App/Library/LibraryModel.h"
#include "App/Sessions/DocumentSessionStore.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm {

namespace {

// Used both for the design's metadata and to look up the preset applied to its objects, so the two
// agree.
constexpr const char* showcasePreset = "toweling";
constexpr double showcasePi = std::numbers::pi;

ObjectBase showcaseBase(const std::string& name, std::int64_t colorIndex)
{
    return ObjectBase(Uuid::random(), name, colorIndex, Provenance::authored, true, false);
}

// Shared by the name and the underline, so both start from the same satin settings.
SatinParameters showcaseSatin()
{
    return SatinParameters(0.4, 0.2, Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2, 0.3),
                           CornerStyle::miter, 10);
}

// Halves away from zero, as machine coordinates are rounded.
std::int32_t machineUnits(double value)
{
    // For example, 2.5 becomes 3 and -2.5 becomes -3. The value has to fit 32 bits; the spirals
    // reach about 907.
    return static_cast<std::int32_t>(std::round(value));
}

} // namespace

Design ShowcaseDesign::make()
{
    Design design;
    design.id = Uuid::random();
    design.name = "Showcase";
    // Objects refer to these by index: 0 for the heart, 1 for the name and underline, 2 for the
    // highlight. Reordering the list recolours them.
    design.colors = {ColorStop{RGB(205, 40, 60), "Carmine"}, ColorStop{RGB(30, 58, 138), "Navy"},
                     ColorStop{RGB(255, 200, 210), "Blush"}};
    design.metadata.created = Date::now();
    design.metadata.fabricPresetID = showcasePreset;

    // The curve is scaled by 1.25 and centred on x = -30, spanning -50 to -10. Subtracting the y
    // term puts the tip at the largest y: at j = 48 the bracket is -17, giving 8 + 21.25 = 29.25.
    // The last step stops short of a full turn, so the first point isn't repeated.
    std::vector<FPoint> heart;
    for (int j = 0; j < 96; ++j) {
        const double t = 2 * showcasePi * j / 96;
        const double s = std::sin(t);
        heart.push_back({1.25 * 16 * s * s * s - 30,
                         8 - 1.25 * (13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t))});
    }
    FillParameters heartFill;
    heartFill.angle = 60;
    // An ellipse around (-38, -2), from x = -45 to -31, which keeps it in the heart's left half.
    std::vector<FPoint> highlight;
    for (int k = 0; k < 40; ++k) {
        const double t = 2 * showcasePi * k / 40;
        highlight.push_back({7 * std::cos(t) - 38, 4.5 * std::sin(t) - 2});
    }
    FillParameters highlightFill;
    highlightFill.angle = 120;

    const EmbroideryFont& font = BuiltInFonts::satinSans();
    LetteringObject name(showcaseBase("Name", 1), "Ella", font.id,
                         LetteringParameters(14, 0.04, Baseline::arc(90), showcaseSatin()));
    name.embeddedFont = font;
    // Centred on x = 22, the middle of the underline, which runs from -2 to 46.
    name.parameters.alignment = TextAlignment::center;
    name.parameters.origin = FPoint{22, 4};

    const FabricPreset& preset = FabricPreset::named(std::string(showcasePreset));
    // The parameters set above are only the preset's input. The name is moved in here, so its
    // changes have to come before this.
    design.objects = {
        preset.applying(FillObject(showcaseBase("Heart", 0), Polyline{heart, true}, {}, heartFill)),
        preset.applying(FillObject(showcaseBase("Highlight", 2), Polyline{highlight, true}, {}, highlightFill)),
        preset.applying(std::move(name)),
        preset.applying(SatinObject(showcaseBase("Underline", 1),
                                    SatinRails(Polyline{{{-2, 16}, {46, 16}}, false},
                                               Polyline{{{-2, 19.5}, {46, 19.5}}, false}),
                                    showcaseSatin())),
    };
    return design;
}

StitchSequence SampleStitches::spirals(std::uint64_t seed)
{
    static const RGB colours[] = {RGB(200, 40, 50), RGB(30, 80, 200), RGB(240, 190, 40), RGB(40, 160, 90),
                                  RGB(120, 60, 170)};
    StitchSequence sequence;
    std::uint64_t s = seed;
    for (int i = 0; i < 5; ++i) {
        // With seed 7 the first remainder is 0, so the first spiral starts at angle 0; each later
        // one is turned by 1.2 plus a seed-dependent part.
        const double a = 1.2 * i + 0.3 * static_cast<double>(s % 7);
        // Falls from 4.5 to 2.1 over the five spirals, so later ones wind tighter.
        const double g = 4.5 - 0.6 * i;
        StitchBlock block(i);
        block.reserve(600);
        // Radius 60 is the loop's formula at m = 0, 10 * (0 + 6), so the jump lands where the
        // spiral begins.
        block.append(Stitch::jumpTo(Point{machineUnits(60 * std::cos(a)), machineUnits(60 * std::sin(a))}));
        for (int j = 1; j < 600; ++j) {
            const double m = 6 * showcasePi * j / 600;
            const double radius = 10 * (g * m + 6);
            block.append(Stitch::stitchTo(Point{machineUnits(std::cos(a + m) * radius), machineUnits(std::sin(a + m) * radius)}));
        }
        sequence.blocks.push_back(std::move(block));
        sequence.colors.push_back(ColorStop{colours[i], std::nullopt});
        // Unsigned arithmetic wraps on overflow by definition, so the sequence of values is the
        // same everywhere.
        s = s * 6364136223846793005ULL + 1;
    }
    return sequence;
}

StitchSequence SampleStitches::satinColumn()
{
    StitchSequence sequence;
    StitchBlock column(0);
    column.append(Stitch::jumpTo(Point{-60, -200}));
    column.append(Stitch::stitchTo(Point{-60, -200}));
    // Crosses between x = 60 and -60 while y climbs by 4, from -196 at i = 0 to 200 at i = 99.
    for (int i = 0; i < 100; ++i)
        column.append(Stitch::stitchTo(Point{i % 2 == 0 ? 60 : -60, 4 * i - 196}));
    StitchBlock narrow(1);
    narrow.append(Stitch::jumpTo(Point{100, -200}));
    // The first stitch falls on the jump's own point; the zigzag then moves 20 units per stitch
    // and ends at y = 200, level with the wide column.
    for (int i = 0; i <= 20; ++i)
        narrow.append(Stitch::stitchTo(Point{i % 2 == 0 ? 100 : 106, 20 * i - 200}));
    sequence.blocks = {std::move(column), std::move(narrow)};
    sequence.colors = {ColorStop{RGB(30, 80, 200), std::nullopt}, ColorStop{RGB(200, 40, 50), std::nullopt}};
    return sequence;
}

void openShowcase(LibraryModel& library, const std::function<void(const std::string&)>& recordUsage)
{
    auto editor = std::make_shared<DesignEditorModel>(ShowcaseDesign::make(), "Showcase", EditorEnvironment::standard());
    std::optional<Uuid> lettering;
    for (const auto& object : editor->design().objects)
        if (object.kind() == DesignObjectKind::lettering) {
            lettering = object.id();
            break;
        }
    // Done while this function still holds the editor, as the pointer is moved into the store
    // next.
    editor->setSelectedObjectID(lettering);
    const auto session = library.documents().append(std::move(editor));
    library.documents().activate(session.id);
    library.setShowingLibrary(false);
    library.setOpenError(std::nullopt);
    // Calling an empty std::function throws, so both callbacks are tested first. The window comes
    // last, once the session is active.
    if (recordUsage)
        recordUsage("showcaseOpened");
    if (library.presentWindow)
        library.presentWindow(LibraryModel::WindowTarget::workspace());
}

} // namespace qm
