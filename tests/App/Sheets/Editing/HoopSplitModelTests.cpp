/*
 * Tests how a wide design is split into hoop-sized sections, from the choices held by the sheet's
 * model to the designs handed to its opener. Work goes through a ManualExecutor, so after a choice
 * the model holds a "Preparing preview…" failure until the test runs the queued job. A finished
 * plan appears twice, in the model and as the preview in the editor's EditorScreenModel, and the
 * tests look at both. Opening is a second queued job that starts from a finished plan, so the
 * executor runs once before openSections() and again after it.
 */
#include <gtest/gtest.h>

#include <map>

#include "App/Sessions/EditorScreenModel.h"
#include "App/Sheets/Editing/HoopSplitModel.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;
using Model = HoopSplitModel;
using Mode = HoopSplitModel::Mode;

// A 300 × 200 mm design: five horizontal runs across it, two vertical ones at its sides and a
// 20 mm fill square (id 8) clear of the seams.
Design wideDesign()
{
    // The rows lie at y = 0, 50, 100, 150 and 200 and the sides at x = 0 and 300; the section
    // counts and the centred position of 150 mm expected below follow from this extent. Ids run
    // from 1 to 8 in list order, so id n is at index n - 1.
    std::vector<DesignObject> objects;
    for (std::uint64_t i = 0; i < 5; ++i)
        objects.push_back(RunObject(base(i + 1, "Row " + std::to_string(i + 1)),
                                    line({{0, 50.0 * i}, {300, 50.0 * i}}), RunParameters(2.5, 1, false, false, 1.0)));
    objects.push_back(RunObject(base(6, "Left"), line({{0, 0}, {0, 200}}), RunParameters(2.5, 1, false, false, 1.0)));
    objects.push_back(
        RunObject(base(7, "Right"), line({{300, 0}, {300, 200}}), RunParameters(2.5, 1, false, false, 1.0)));
    objects.push_back(fill(8, 140, 60, 20, 1));
    auto value = design(std::move(objects));
    value.name = "Banner";
    return value;
}

// Collects the distinct needle points of a design. The set drops repeats, so a point sewn twice
// within one design counts once and the caller can count the sections that sew it. Blocks whose
// colour index is at or past paletteLimit are left out: given the source's palette size, colours
// that a section has beyond it do not count.
std::set<std::pair<std::int32_t, std::int32_t>> sewnPoints(const Design& design, std::size_t paletteLimit)
{
    // Without the trims at colour changes, whose ties fall where a design's colours change,
    // which differs between the whole design and its sections.
    GenerationContext context;
    context.trimBeforeColorChange = false;
    std::set<std::pair<std::int32_t, std::int32_t>> points;
    for (const auto& block : generateDetailedSequence(design, context).sequence.blocks) {
        if (block.colorIndex >= static_cast<std::int64_t>(paletteLimit))
            continue;
        for (const auto& record : block.stitches())
            if (record.kind == Stitch::Kind::stitch)
                points.insert({record.point.x, record.point.y});
    }
    return points;
}

// Members are built in declaration order: the executor and the editor must exist before the
// model's constructor takes them, and on destruction the model goes first while its editor is
// still there. The opener captures this, so a fixture must stay where it was built.
struct Fixture {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::unique_ptr<DesignEditorModel> editor;
    std::vector<std::vector<Design>> opened;
    std::unique_ptr<Model> model;

    explicit Fixture(Design value = wideDesign())
        : editor(test::editor(std::move(value))),
          model(std::make_unique<Model>(editor.get(), [this](std::vector<Design> d) { opened.push_back(d); },
                                        executor))
    {
    }
    const std::optional<HoopSplitPlan>& preview() { return EditorScreenModel::of(*editor).hoopSplitPreview(); }
    // Null while the model holds a failure. The pointer leads into the model's own variant, so
    // fetch it again after anything that plans anew.
    const HoopSplitPlan* plan() const { return std::get_if<HoopSplitPlan>(&model->plan()); }
    // Empty when a plan is present. Planning in progress is a PlanFailure too, so a text here does
    // not have to mean a refusal.
    std::string failure() const
    {
        const auto* f = std::get_if<Model::PlanFailure>(&model->plan());
        return f ? f->message : "";
    }
};

TEST(HoopSplitSheet, StartsPlanningWithTheInitialChoices)
{
    Fixture f;
    EXPECT_EQ(f.failure(), "Preparing preview…");
    EXPECT_TRUE(f.model->openDisabled());
    EXPECT_FALSE(f.preview());
    EXPECT_EQ(f.model->mode(), Mode::automatic);
    EXPECT_EQ(f.model->overlapMM(), 10);
    EXPECT_TRUE(f.model->includeMarks());
    EXPECT_EQ(f.model->positionMM(), 150) << "centred on the visible objects";
    EXPECT_EQ(f.model->hoopChoices().size(), 3u);
    EXPECT_EQ(f.model->hoopLabel(0), "100 × 100 mm");
    EXPECT_EQ(f.model->currentRequest().hoop, (Hoop{"100 × 100 mm", 100, 100}));
    EXPECT_EQ(f.executor->pending(), 1u);

    // A document hoop comes first; losing it while the last entry is chosen uses the last one left.
    auto hooped = wideDesign();
    hooped.hoop = Hoop{"Big", 400, 400};
    Fixture g(hooped);
    EXPECT_EQ(g.model->hoopLabel(0), "Document hoop (Big)");
    EXPECT_EQ(g.model->hoopLabel(3), "200 × 300 mm");
    // The document hoop moves the three standard ones to indices 1 to 3. Once it is removed the
    // indices end at 2, so the choice of 3 falls back to 2, which is the same 200 × 300 mm hoop.
    g.model->setHoopIndex(3);
    g.editor->perform(DesignCommand::SetHoop{std::nullopt}, "Hoop");
    EXPECT_EQ(g.model->currentRequest().hoop, (Hoop{"200 × 300 mm", 200, 300}));

    // Nothing visible: the position stays 0.
    Fixture empty(design({}));
    EXPECT_EQ(empty.model->positionMM(), 0);
}

// The requests of each mode, their sections, and the overlap between neighbouring sections.
TEST(HoopSplitSheet, SplitRequestsAndTheirSections)
{
    struct Case {
        const char* name;
        Mode mode;
        std::size_t hoop;
        double overlap;
        bool allObjects;
        std::optional<double> position;
        std::size_t sections;
    };
    // A grid advances by the hoop's side less the overlap. For 130 × 180 mm with 10 mm, two
    // columns reach 130 + 120 = 250 mm, so 300 mm needs a third, and two rows reach 180 + 170 =
    // 350 mm: 3 × 2 = 6 sections. Without overlap two columns reach 260 mm, still too little. The
    // 200 × 300 mm hoop needs two columns and one row.
    const Case cases[] = {
        {"grid 130 × 180, 10 mm overlap", Mode::automatic, 1, 10, true, std::nullopt, 6},
        {"grid 130 × 180, no overlap", Mode::automatic, 1, 0, true, std::nullopt, 6},
        {"grid 200 × 300 whole objects", Mode::automatic, 2, 10, false, std::nullopt, 2},
        {"line at 150 mm", Mode::manual, 2, 10, true, 150, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.model->setMode(c.mode);
        f.model->setHoopIndex(c.hoop);
        f.model->setOverlapMM(c.overlap);
        f.model->setSplitAllObjects(c.allObjects);
        if (c.position)
            f.model->setPositionMM(*c.position);
        f.executor->runAll();
        const auto* plan = f.plan();
        ASSERT_TRUE(plan) << f.failure();
        ASSERT_EQ(plan->sections.size(), c.sections);
        EXPECT_EQ(f.preview()->sections, plan->sections) << "the canvas shows the plan";
        EXPECT_FALSE(f.model->openDisabled());
        EXPECT_EQ(f.model->sectionRows().size(), c.sections);
        EXPECT_EQ(f.model->sectionRows()[0].title, "Section 1");
        // Two sections give 22 × 2 + 8 = 52 and six give 140; the cap of 160 would take over from
        // seven, where the sum is 162.
        EXPECT_EQ(f.model->listHeight(), std::min<int>(22 * c.sections + 8, 160));
        // Neighbours in a row or a column share exactly the overlap.
        if (c.mode == Mode::automatic)
            for (const auto& a : plan->sections)
                for (const auto& b : plan->sections) {
                    // Picks pairs in one row where b starts inside a. With 10 mm overlap the
                    // columns start 120 mm apart, so the third starts 240 mm after the first, past
                    // its 130 mm width, and is not measured against it.
                    if (a.rectMM.minY == b.rectMM.minY && b.rectMM.minX > a.rectMM.minX &&
                        b.rectMM.minX < a.rectMM.maxX) {
                        EXPECT_NEAR(a.rectMM.maxX - b.rectMM.minX, c.overlap, 1e-9);
                    }
                    if (a.rectMM.minX == b.rectMM.minX && b.rectMM.minY > a.rectMM.minY &&
                        b.rectMM.minY < a.rectMM.maxY) {
                        EXPECT_NEAR(a.rectMM.maxY - b.rectMM.minY, c.overlap, 1e-9);
                    }
                }
        // Whole objects are not cut, so a 300 mm row stays longer than the 200 mm hoop and the fit
        // check below could not hold.
        if (!c.allObjects)
            continue;
        // Every needle point of the original is sewn by exactly one section, which fits the hoop.
        const auto& source = f.editor->design();
        const auto hoop = f.model->currentRequest().hoop;
        std::map<std::pair<std::int32_t, std::int32_t>, int> seen;
        for (const auto& section : HoopSplitting::preparedDesigns(source, *plan, false)) {
            const auto sewn = generateDetailedSequence(section, GenerationContext{}).sequence.sewnBounds();
            // Stitch coordinates are tenths of a millimetre, hence the division by 10; the extra
            // 0.1 mm allows for one unit of rounding.
            EXPECT_LE((sewn.maxX - sewn.minX) / 10.0, hoop.widthMM + 0.1);
            EXPECT_LE((sewn.maxY - sewn.minY) / 10.0, hoop.heightMM + 0.1);
            for (const auto& point : sewnPoints(section, source.colors.size()))
                ++seen[point];
        }
        // A source point that no section sews is missing from the map; seen[point] then creates it
        // with 0 and the expectation fails.
        for (const auto& point : sewnPoints(source, source.colors.size()))
            EXPECT_EQ(seen[point], 1) << point.first << "," << point.second;
        // Also covers points that sections have and the source lacks. They may occur, but not in
        // two sections.
        for (const auto& [point, count] : seen)
            EXPECT_EQ(count, 1) << point.first << "," << point.second;
    }
}

TEST(HoopSplitSheet, RefusalsStandInPlaceOfTheList)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> set;
        std::string text;
    };
    const std::string overlapText =
        "Overlap must be finite, at least 0 mm and less than the hoop's smaller dimension.";
    const std::string boundaryText =
        "Choose a closed boundary that leaves sewing on both sides. Self-intersections use even-odd regions.";
    // The cases start from the 100 × 100 mm hoop. An overlap of 100 would leave a step of 0 mm and
    // is refused as a value. 99 is accepted as a value but leaves a step of 1 mm, so 300 mm would
    // take about 201 columns, past the limit of 100 sections.
    const Case cases[] = {
        {"negative overlap", [](Fixture& f) { f.model->setOverlapMM(-1); }, overlapText},
        {"overlap of the smaller side", [](Fixture& f) { f.model->setOverlapMM(100); }, overlapText},
        {"line outside the extent",
         [](Fixture& f) {
             f.model->setMode(Mode::manual);
             f.model->setPositionMM(400);
         },
         "Enter a split position inside the design's sewn extent."},
        {"too many sections", [](Fixture& f) { f.model->setOverlapMM(99); },
         "This split exceeds 100 sections. Choose a larger hoop or a smaller design."},
        {"shape without a selection", [](Fixture& f) { f.model->setMode(Mode::shape); }, boundaryText},
        {"shape with two objects",
         [](Fixture& f) {
             f.editor->setSelectedObjectIDs({id(1), id(8)});
             f.model->setMode(Mode::shape);
         },
         boundaryText},
        {"shape with an open run",
         [](Fixture& f) {
             f.editor->setSelectedObjectID(id(1));
             f.model->setMode(Mode::shape);
         },
         boundaryText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.set(f);
        f.executor->runAll();
        EXPECT_EQ(f.failure(), c.text);
        EXPECT_TRUE(f.model->openDisabled());
        EXPECT_FALSE(f.preview());
        EXPECT_TRUE(f.model->sectionRows().empty());
        if (f.model->mode() == Mode::shape) {
            EXPECT_EQ(f.model->shapeNote(), Model::shapeNoteWithoutBoundary);
        }
    }
    Fixture empty(design({}));
    empty.executor->runAll();
    EXPECT_EQ(empty.failure(), "This design has no visible objects to split.");
}

TEST(HoopSplitSheet, ShapeSplitAlongTheSelectedFill)
{
    Fixture f;
    f.editor->setSelectedObjectID(id(8));
    f.model->setMode(Mode::shape);
    f.model->setHoopIndex(2);
    EXPECT_EQ(f.model->shapeNote(), Model::shapeNoteWithBoundary);
    EXPECT_EQ(f.model->currentRequest().boundary, f.editor->design().objects[7].as<FillObject>()->outline);
    f.executor->runAll();
    ASSERT_TRUE(f.plan()) << f.failure();
    // The square has sewing inside and around it, so at least two sections must result; the exact
    // count is left open.
    EXPECT_GE(f.plan()->sections.size(), 2u);
    EXPECT_TRUE(f.plan()->oversizedObjectIDs.empty());
}

// Follows one model through several requests: a new hoop, a new split choice and an edit of the
// design make it plan again, the choice of marks does not.
TEST(HoopSplitSheet, OnlyTheCurrentRequestsPlanIsKept)
{
    Fixture f;
    f.model->setHoopIndex(1);
    // The first planning finishes after the hoop changed: its plan is never shown.
    f.executor->runOne();
    EXPECT_EQ(f.failure(), "Preparing preview…");
    EXPECT_FALSE(f.preview());
    f.executor->runAll();
    ASSERT_TRUE(f.plan());
    EXPECT_EQ(f.plan()->hoop, (Hoop{"130 × 180 mm", 130, 180}));
    ASSERT_TRUE(f.preview());

    // The marks are read only when opening: no new planning, the plan stays.
    f.model->setIncludeMarks(false);
    EXPECT_EQ(f.executor->pending(), 0u);
    EXPECT_TRUE(f.plan());
    // A hidden toggle keeps its value and is still planned with.
    f.model->setSplitFills(true);
    f.model->setSplitAllObjects(true);
    EXPECT_TRUE(f.model->currentRequest().fills);
    EXPECT_FALSE(f.preview()) << "planning again clears the canvas";
    EXPECT_TRUE(f.model->openDisabled());
    // An edit of the design plans again.
    f.executor->runAll();
    ASSERT_TRUE(f.plan());
    // The finished plan describes a design that still has the fill, so the edit must drop it at
    // once, before the new planning runs.
    f.editor->perform(DesignCommand::Remove{id(8)}, "Delete");
    EXPECT_EQ(f.failure(), "Preparing preview…");
    f.executor->runAll();
    EXPECT_TRUE(f.plan());
}

TEST(HoopSplitSheet, NotesFollowThePlan)
{
    Fixture f;
    f.model->setHoopIndex(2);
    f.executor->runAll();
    ASSERT_TRUE(f.plan());
    // The five rows and the fill are wider than 190 mm: five oversized objects.
    EXPECT_EQ(f.model->oversizedWarning(), std::to_string(f.plan()->oversizedObjectIDs.size()) +
                                               " objects larger than the hoop cannot be confined to one section.");
    EXPECT_FALSE(f.model->showsSingleSectionNote());

    // Both objects fit the 100 mm hoop together. A plan exists, but with a single section there is
    // nothing to split, so the button stays disabled.
    Fixture small(design({fill(1, 0, 0, 20), run(2, 0, 30)}));
    small.executor->runAll();
    ASSERT_TRUE(small.plan()) << small.failure();
    EXPECT_EQ(small.plan()->sections.size(), 1u);
    EXPECT_TRUE(small.model->showsSingleSectionNote());
    EXPECT_TRUE(small.model->openDisabled());
    EXPECT_EQ(small.model->sectionRows()[0].count, "2 objects");
}

TEST(HoopSplitSheet, OpenSectionsHandsThemToTheOpener)
{
    Fixture f;
    const Design before = f.editor->design();
    EditorScreenModel::of(*f.editor).setShowing(EditorSheet::hoopSplit, true);
    f.model->setHoopIndex(1);
    f.model->setSplitAllObjects(true);
    f.executor->runAll();
    ASSERT_FALSE(f.model->openDisabled()) << f.failure();
    bool finished = false;
    QObject::connect(f.model.get(), &Model::finished, [&] { finished = true; });
    f.model->openSections();
    EXPECT_TRUE(f.model->isPreparing());
    EXPECT_TRUE(f.model->openDisabled());
    f.executor->runAll();
    EXPECT_FALSE(f.model->isPreparing());
    ASSERT_EQ(f.opened.size(), 1u) << f.model->error().value_or("");
    ASSERT_EQ(f.opened[0].size(), 6u);
    EXPECT_EQ(f.opened[0][0].name, "Banner \u2014 Section 1");
    EXPECT_EQ(f.opened[0][5].name, "Banner \u2014 Section 6");
    EXPECT_EQ(f.opened[0][0].hoop, (Hoop{"130 × 180 mm", 130, 180}));
    EXPECT_TRUE(finished);
    EXPECT_EQ(f.editor->design(), before) << "the source is never changed";
    // The preview and the flag live in the editor's screen model and would outlast the split
    // model, so close() has to clear both.
    f.model->close();
    EXPECT_FALSE(f.preview());
    EXPECT_FALSE(EditorScreenModel::of(*f.editor).isShowing(EditorSheet::hoopSplit));
}

TEST(HoopSplitSheet, FailedOrCancelledPreparationOpensNothing)
{
    // The design changes while the sections are prepared.
    {
        Fixture f;
        f.model->setHoopIndex(1);
        f.model->setSplitAllObjects(true);
        f.model->setIncludeMarks(false);
        f.executor->runAll();
        f.model->openSections();
        // A new name leaves the stitches as they were but still counts as a changed source; the
        // sections' names are built from it.
        f.editor->perform(DesignCommand::Rename{"Renamed"}, "Rename");
        f.executor->runNext();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.opened.empty());
        EXPECT_FALSE(f.model->isPreparing());
        EXPECT_EQ(f.model->error(), Model::sourceChanged);
    }
    // Marks that push a section past the hoop.
    {
        Fixture f;
        // Two 151 mm columns cover 300 mm with 2 mm to spare, and one 206 mm row covers 200 mm
        // with 6, so the sewing fits but the marks, on by default, do not. The overlap is set to 0
        // below because with 10 mm two columns would reach just 151 + 141 = 292 mm and a third
        // would be needed.
        f.editor->perform(DesignCommand::SetHoop{Hoop{"Tight", 151, 206}}, "Hoop");
        f.model->setSplitAllObjects(true);
        f.model->setOverlapMM(0);
        f.executor->runAll();
        ASSERT_TRUE(f.plan()) << f.failure();
        ASSERT_EQ(f.plan()->sections.size(), 2u);
        f.model->openSections();
        f.executor->runAll();
        EXPECT_TRUE(f.opened.empty());
        EXPECT_EQ(f.model->error(), "A generated section, including registration marks, exceeds the selected hoop. "
                                    "Use an automatic grid, a larger hoop, or a different boundary.");
        EXPECT_FALSE(f.model->openDisabled()) << "back to the plan";
        EXPECT_TRUE(f.preview());
    }
    // Cancel during preparation.
    {
        Fixture f;
        f.model->setHoopIndex(1);
        f.executor->runAll();
        f.model->openSections();
        // The preparation is still queued at this point. It may run afterwards, but its result
        // must be dropped.
        f.model->close();
        f.executor->runAll();
        EXPECT_TRUE(f.opened.empty());
        EXPECT_FALSE(f.model->isPreparing());
        EXPECT_FALSE(f.preview());
    }
}

} // namespace
} // namespace qm
