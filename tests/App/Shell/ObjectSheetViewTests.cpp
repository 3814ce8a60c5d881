/*
 * Drives the editor's property, transform, fabric, machine, conversion and split sheets as real
 * widgets over an in-memory design. A test builds an editor, selects objects, creates a sheet on
 * that editor, types and clicks in it, then checks the stored design, the undo history and the
 * visible layout. Selection comes before creation because the sheet factories take the editor and
 * no object id. Results are compared with a fresh sampleDesign(), so that function has to give
 * equal designs on repeated calls. The application palette and the sheet catalog are process-wide
 * state, which the tests set before the widgets that depend on them are built.
 */
#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Editor/ArtworkOperations.h"
#include "App/Kit/SettingsStore.h"
#include "App/Sheets/Artwork/Views/AssistedTraceSheet.h"
#include "App/Sheets/Artwork/Views/ResizeSheet.h"
#include "App/Sheets/Production/Views/ThreadPaletteSheet.h"
#include "App/Sessions/EditorCommands.h"
#include "App/Help/HelpTopic.h"
#include "App/Help/Views/ContextHelpButton.h"
#include "App/Help/Views/HelpReferenceView.h"
#include "App/Inspector/Views/InspectorPanel.h"
#include "App/Inspector/Views/ObjectInspectorView.h"
#include "App/Kit/Views/SheetRouter.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Shell/Views/DesignEditorScreen.h"
#include "App/Kit/DialogService.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Kit/Appearance.h"
#include "App/Sheets/Objects/DesignSettingsSheets.h"
#include "App/Sheets/Objects/ObjectPropertiesModel.h"
#include "App/Sheets/Objects/ObjectTransformModel.h"
#include "App/Sheets/Objects/ConversionSheets.h"
#include "App/Sheets/Objects/Views/ConversionSheetViews.h"
#include "App/Sheets/Objects/Views/FabricSettingsSheet.h"
#include "App/Sheets/Lettering/Views/LetteringPropertiesSheet.h"
#include "App/Sheets/Objects/Views/MachineProfileSheet.h"
#include "App/Sheets/Objects/Views/ObjectPropertiesSheet.h"
#include "App/Sheets/Views/ObjectSheets.h"
#include "App/Sheets/Objects/Views/ObjectTransformSheet.h"
#include "App/Sheets/Objects/Views/UnderlayOverridesEditor.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"
#include "tests/App/Canvas/CanvasTestSupport.h"
#include "tests/App/Inspector/InspectorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Written when QUILLMARSH_SCREENSHOT_DIR names a folder.
void shoot(QWidget& widget, const QString& name)
{
    // A screenshot that reports failure marks the test failed but lets it run on, so the checks
    // after a bad image still execute.
    EXPECT_TRUE(test::screenshot(&widget, name)) << name.toStdString();
}

// A design of the showcase's stitches (as read from its DST) and one authored object of every kind the form edits.
Design sampleDesign()
{
    // Order matters here: the next step reaches the imported object by index 4, and the undo test
    // compares object 1 with index 0.
    auto value = design({run(1, 0, 60), satin(2, 40), fill(3, 60, 0), motif(4), imported(5)});
    value.objects[4].modifyPayload([](DesignObject::Payload& p) {
        auto& block = std::get<ImportedStitchObject>(p);
        // When the sample file is not found, the placeholder block made by imported(5) stays in
        // place, so the design still has seven objects and the tests run without the file.
        if (const auto file = sampleFile("showcase.dst"); !file.empty()) {
            const auto document = DesignEditorModel::loadDocument(file);
            // Takes the first imported block in the loaded document and stops; later blocks are
            // ignored.
            for (const auto& object : document.design.objects)
                if (const auto* stitches = object.as<ImportedStitchObject>()) {
                    block.block = stitches->block;
                    break;
                }
        }
    });
    // Objects 6 and 7 are both fills, like object 3, but their parameters put the form into other
    // states: one has a cross-stitch cell size, the other a contour pattern with an underlay
    // override.
    auto cross = fill(6, 0, -40);
    cross.modifyPayload([](DesignObject::Payload& p) { std::get<FillObject>(p).parameters.crossStitchCellSizeMM = 2.5; });
    auto contour = fill(7, 40, -40);
    contour.modifyPayload([](DesignObject::Payload& p) {
        auto& f = std::get<FillObject>(p);
        f.parameters.patternID = "contour-echo";
        // Starts object 7 with an override already stored, so its properties sheet is also laid
        // out with existing override values and not just with an empty list.
        f.parameters.underlay.overrides = {{UnderlayKind::tatami, 3, 0.5, 3}};
    });
    // Appending keeps the earlier indexes unchanged, so objects[0] and objects[4] still mean ids 1
    // and 5.
    value.objects.push_back(cross);
    value.objects.push_back(contour);
    return value;
}

// Holds the editor and the dialog service that a sheet is built on. A sheet refers to the editor,
// so declare the Screen before the sheet: locals are destroyed in reverse order, and the sheet
// then goes first.
struct Screen {
    std::unique_ptr<DesignEditorModel> editor = test::editor(sampleDesign(), "sample.qmdesign");
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();

    // Selects object n and builds its properties sheet. The sheet has no parent widget, so the
    // returned pointer is its sole owner. It is not shown yet; callers do that.
    std::unique_ptr<ObjectPropertiesSheet> properties(std::uint64_t n)
    {
        editor->setSelectedObjectID(id(n));
        return std::unique_ptr<ObjectPropertiesSheet>(ObjectPropertiesSheet::make(*editor, dialogs, nullptr));
    }
};

// Lays out the form for the seven sample objects in both palettes and checks that nothing is cut
// off. It edits nothing, so one Screen serves a whole pass.
TEST(SheetViews, ObjectPropertiesForEveryKindLightAndDark)
{
    // Pairs an object id with the word used in failure messages and image names, for example 6
    // with "cross-stitch", which gives "properties-cross-stitch-dark" in the dark pass.
    const std::vector<std::pair<std::uint64_t, QString>> kinds = {{1, "run"},          {2, "satin"},
                                                                  {3, "fill"},         {4, "motif"},
                                                                  {5, "imported"},     {6, "cross-stitch"},
                                                                  {7, "contour"}};
    for (const bool dark : {false, true}) {
        // The palette belongs to the whole application, so it is saved here and put back at the
        // end of the pass. It is switched before the sheets are created, so they are built under
        // the new colours.
        const QPalette previous = QApplication::palette();
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        Screen screen;
        for (const auto& [n, name] : kinds) {
            auto sheet = screen.properties(n);
            ASSERT_TRUE(sheet);
            sheet->show();
            // Geometry is measured below, and a window that is not yet exposed may not have its
            // final size.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
            // Open the collapsed groups so they are looked at too.
            for (auto* button : sheet->findChildren<QToolButton*>())
                if (button->isCheckable())
                    button->setChecked(true);
            // Expanding groups queues new layout work; it has to run before the clipping check
            // reads widget sizes.
            QApplication::processEvents();
            expectNothingClipped(*sheet, name.toStdString());
            shoot(*sheet, QString("properties-%1-%2").arg(name, dark ? "dark" : "light"));
            // The whole scrolled content, for the rows below the fold.
            if (auto* scroll = sheet->findChild<QScrollArea*>("propertiesScroll"))
                shoot(*scroll->widget(), QString("properties-%1-%2-content").arg(name, dark ? "dark" : "light"));
        }
        QApplication::setPalette(previous);
    }
}

// The help button of each numeric row that names a topic is the context help button: enabled,
// the topic's summary on hover, and a click opens the help browser at the topic over the sheet.
TEST(SheetViews, ObjectPropertiesNumberRowsOpenTheirHelpTopic)
{
    // One row to check: the object whose sheet shows it, the accessible name of its field, and the
    // topic its help button must open.
    struct Case {
        std::uint64_t object;
        QString row;
        HelpTopic topic;
    };
    const std::vector<Case> cases = {
        {1, "Stitch length (mm)", HelpTopic::spacing},
        {2, "Row spacing (mm)", HelpTopic::spacing},
        {2, "Pull compensation per side (mm)", HelpTopic::compensation},
        {2, "Additional width (0–100%)", HelpTopic::compensation},
        {3, "Additional span width (0–100%)", HelpTopic::compensation},
        {3, "Underlay spacing (mm)", HelpTopic::underlay},
        {3, "Underlay inset (mm)", HelpTopic::underlay},
    };
    Screen screen;
    // A new sheet is built for each case, since the row under test may belong to another object
    // than the previous one.
    for (const auto& c : cases) {
        const std::string name = c.row.toStdString();
        auto sheet = screen.properties(c.object);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get())) << name;
        QLineEdit* field = nullptr;
        // Fields are found by accessible name, the same text a screen reader gets, so this lookup
        // also fails if that name is lost.
        for (auto* candidate : sheet->findChildren<QLineEdit*>())
            if (candidate->accessibleName() == c.row)
                field = candidate;
        ASSERT_NE(field, nullptr) << name;
        // The search starts at the field's parent, not at the sheet, so it finds the button of
        // this row. That relies on the field and its button sharing one row widget.
        auto* help = field->parentWidget()->findChild<ContextHelpButton*>();
        ASSERT_NE(help, nullptr) << name;
        EXPECT_EQ(help->topic(), c.topic) << name;
        EXPECT_TRUE(help->isEnabled()) << name;
        EXPECT_EQ(help->toolTip().toStdString(), helpTopicSummary(c.topic)) << name;
        EXPECT_EQ(help->accessibleName().toStdString(), "Learn about " + helpTopicTitle(c.topic)) << name;
        EXPECT_EQ(help->text(), "Learn More") << name;
        // The browser is then looked up as a descendant of the sheet, so the click must open it
        // with the sheet as an ancestor and not as a free window.
        QTest::mouseClick(help, Qt::LeftButton);
        auto* browser = sheet->findChild<HelpReferenceView*>();
        ASSERT_NE(browser, nullptr) << name;
        EXPECT_TRUE(browser->isVisible()) << name;
        EXPECT_EQ(browser->model().selected(), c.topic) << name;
        browser->close();
        // The closed browser remains a child of the sheet until its deferred delete is handled. No
        // event loop is running here to do that, so the test dispatches those events itself;
        // otherwise the lookup on the next line would still find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(sheet->findChild<HelpReferenceView*>(), nullptr) << name;
        // The title row carries the sheet's own topic.
        auto* title = sheet->findChild<ContextHelpButton*>("contextHelp.stitches");
        ASSERT_NE(title, nullptr) << name;
        EXPECT_EQ(title->accessibleName().toStdString(), "Learn about " + helpTopicTitle(HelpTopic::stitches));
    }
}

// Changes name, path and stitch length together, applies once, and then steps back and forward
// through history.
TEST(SheetViews, ObjectPropertiesApplyUndoRedo)
{
    Screen screen;
    auto sheet = screen.properties(1);
    sheet->show();
    auto* name = named<QLineEdit>(*sheet, "Object name");
    // Selecting the old text first makes the typed characters replace it instead of being added to
    // it.
    name->selectAll();
    QTest::keyClicks(name, "Border run");
    auto* path = named<QPlainTextEdit>(*sheet, "Path");
    path->setPlainText("0, 60\n10, 65\n20, 60");
    // Tries the object name first and falls back to a scan by accessible name, so the test accepts
    // the field under either kind of name.
    auto* stitch = sheet->findChild<QLineEdit*>("Stitch length (mm)") ;
    if (!stitch)
        for (auto* field : sheet->findChildren<QLineEdit*>())
            if (field->accessibleName() == "Stitch length (mm)")
                stitch = field;
    ASSERT_NE(stitch, nullptr);
    stitch->selectAll();
    // The number is written in the default locale's form, for example "3,5" where the comma is the
    // decimal sign, so that the field reads it as 3.5 on any machine.
    QTest::keyClicks(stitch, QLocale().toString(3.5));
    QTest::mouseClick(named<QPushButton>(*sheet, "applyProperties"), Qt::LeftButton);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // Kept as a copy, because the undo below changes the design and the redo is compared with this
    // value.
    const auto applied = *screen.editor->design().object(id(1));
    EXPECT_EQ(applied.base().name, "Border run");
    EXPECT_EQ(applied.as<RunObject>()->path.points, (std::vector<FPoint>{{0, 60}, {10, 65}, {20, 60}}));
    EXPECT_EQ(applied.as<RunObject>()->parameters.stitchLength, 3.5);
    // A single undo has to bring back the original object, so the three edits must have been
    // stored as one history step.
    screen.editor->undo();
    EXPECT_EQ(screen.editor->design().object(id(1)), sampleDesign().objects[0]);
    screen.editor->redo();
    EXPECT_EQ(screen.editor->design().object(id(1)), applied);
}

// Covers two reasons to refuse Apply, text that does not parse to finite points and an object that
// changed under the open sheet. An earlier editor error must not appear as the sheet's own.
TEST(SheetViews, ObjectPropertiesShowsItsOwnRefusal)
{
    Screen screen;
    // Leaves an unrelated error in the editor before the sheet opens; the failure label must still
    // start out hidden.
    screen.editor->setError(std::string("Something earlier."));
    auto sheet = screen.properties(2);
    sheet->show();
    auto* failure = named<QLabel>(*sheet, "sheetFailure");
    EXPECT_FALSE(failure->isVisible());
    // Many number parsers accept "nan" as a value, so this line tests that points must be finite
    // and not merely readable.
    named<QPlainTextEdit>(*sheet, "Right rail")->setPlainText("nan, 1\n2, 2");
    QTest::mouseClick(named<QPushButton>(*sheet, "applyProperties"), Qt::LeftButton);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text(), "Use one finite x, y coordinate pair per line.");
    EXPECT_EQ(failure->accessibleName(), "Error: Use one finite x, y coordinate pair per line.");
    // Another object changed nothing; a change of this object elsewhere is refused.
    screen.editor->transformObjects({id(2)}, AffineTransformMM{1, 0, 0, 1, 1, 0}, "Nudge");
    // These two points are well formed, so the refusal that follows comes from the changed object
    // and not from the text.
    named<QPlainTextEdit>(*sheet, "Right rail")->setPlainText("42, -10\n42, 10");
    QTest::mouseClick(named<QPushButton>(*sheet, "applyProperties"), Qt::LeftButton);
    EXPECT_EQ(failure->text(), "The object changed. Reopen its properties before applying.");
}

// Switches a fill from rows to contours in the draft and checks that labels and field names change
// with it, while the stored design stays as it was until Apply.
TEST(SheetViews, ObjectPropertiesSectionsFollowTheDraft)
{
    Screen screen;
    auto sheet = screen.properties(3);
    sheet->show();
    auto* pattern = named<QComboBox>(*sheet, "fillPattern");
    QLabel* angle = nullptr;
    for (auto* label : sheet->findChildren<QLabel*>())
        if (label->text() == "Fill angle (degrees)")
            angle = label;
    ASSERT_NE(angle, nullptr);
    // The number fields are named as the labels beside them read.
    const auto fieldNames = [&sheet] {
        // A multiset keeps duplicates, so a count of 1 proves that exactly one field has that
        // name; a plain set would hide a second one.
        std::multiset<QString> names;
        for (auto* field : sheet->findChildren<QLineEdit*>())
            names.insert(field->accessibleName());
        return names;
    };
    EXPECT_EQ(fieldNames().count("Fill angle (degrees)"), 1U);
    EXPECT_EQ(fieldNames().count("Row spacing (mm)"), 1U);
    const int contour = pattern->findData(QString("contour-echo"));
    // findData gives -1 for an unknown id, so this stops the test before an invalid index clears
    // the combo box.
    ASSERT_GE(contour, 0);
    pattern->setCurrentIndex(contour);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test emits
    // it to reach the code that handles a choice.
    emit pattern->activated(contour);
    // The label found earlier is read again through the same pointer, so the form has to retitle
    // this label in place; rebuilding the row would leave the pointer dangling.
    EXPECT_EQ(angle->text(), "Underlay angle (degrees)");
    const auto names = fieldNames();
    EXPECT_EQ(names.count("Underlay angle (degrees)"), 1U);
    EXPECT_EQ(names.count("Contour spacing (mm)"), 1U);
    // fieldNames also lists hidden fields, so zero means the old name is gone altogether and not
    // just out of view.
    EXPECT_EQ(names.count("Fill angle (degrees)"), 0U);
    EXPECT_EQ(names.count("Row spacing (mm)"), 0U);
    // The choice has reached the draft alone: the design keeps its old pattern until Apply, which
    // is why Cancel has nothing to take back.
    EXPECT_EQ(screen.editor->design().object(id(3))->as<FillObject>()->parameters.patternID, "tatami-standard");
    QTest::mouseClick(named<QPushButton>(*sheet, "sheetCancel"), Qt::LeftButton);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(screen.editor->design(), sampleDesign());
}

// The independent underlay settings: a block per enabled kind, its rows while its toggle is on,
// new kinds from the shared toggles, and Apply stores the overrides in the user's order.
TEST(SheetViews, ObjectPropertiesUnderlayOverrides)
{
    Screen screen;
    auto sheet = screen.properties(2); // a satin with a centre run underlay
    sheet->show();
    auto* editor = named<UnderlayOverridesEditor>(*sheet, "underlayOverridesEditor");
    ASSERT_NE(editor, nullptr);
    // Finds a check box by its exact text, so "Zigzag" does not match "Independent Zigzag
    // settings". isVisibleTo ignores whether widgets above the root are shown, so the answer
    // depends on what the root itself hides. A null result means there is no such box or it is
    // hidden.
    const auto toggle = [](QWidget& root, const QString& title) -> QCheckBox* {
        for (auto* box : root.findChildren<QCheckBox*>())
            if (box->text() == title && box->isVisibleTo(&root))
                return box;
        return nullptr;
    };
    // Lists the names of the fields the editor is showing, in child order. The expected lists are
    // compared as vectors, so the order of the rows is checked as well.
    const auto rows = [&] {
        std::vector<std::string> names;
        for (auto* field : editor->findChildren<QLineEdit*>())
            if (field->isVisibleTo(editor))
                names.push_back(field->accessibleName().toStdString());
        return names;
    };
    ASSERT_NE(toggle(*editor, "Independent Center run settings"), nullptr);
    EXPECT_EQ(toggle(*editor, "Independent Zigzag settings"), nullptr) << "zigzag is not enabled";
    EXPECT_TRUE(rows().empty());

    toggle(*editor, "Independent Center run settings")->click();
    QApplication::processEvents();
    // A satin's centre run has no spacing and no inset of its own.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Center run maximum stitch (mm)"}));

    // The shared toggle is looked up from the whole sheet, since switching it on is what makes the
    // editor offer an independent block for that kind.
    toggle(*sheet, "Zigzag")->click();
    QApplication::processEvents();
    auto* zigzag = toggle(*editor, "Independent Zigzag settings");
    ASSERT_NE(zigzag, nullptr);
    // A newly enabled kind starts without settings of its own; it gets rows once its own toggle is
    // clicked.
    EXPECT_FALSE(zigzag->isChecked());
    zigzag->click();
    QApplication::processEvents();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Center run maximum stitch (mm)", "Zigzag spacing (mm)",
                                                "Zigzag inset (mm)", "Zigzag maximum stitch (mm)"}));

    QTest::mouseClick(named<QPushButton>(*sheet, "applyProperties"), Qt::LeftButton);
    // On a refusal the editor's last error is printed, because the size check after this would not
    // tell why nothing was stored.
    ASSERT_EQ(sheet->result(), QDialog::Accepted) << screen.editor->lastError().value_or("");
    const auto overrides = screen.editor->design().object(id(2))->as<SatinObject>()->parameters.underlay.overrides;
    ASSERT_EQ(overrides.size(), 2u);
    // The centre run shows one row, yet its stored override carries three numbers, so values
    // without a row are kept too. It comes first because it was switched on before the zigzag.
    EXPECT_EQ(overrides[0], (UnderlayOverride{UnderlayKind::centerRun, 2.0, 0.3, 2.5}));
    EXPECT_EQ(overrides[1].kind, UnderlayKind::zigzag);
}

// Scales two selected objects. Apply stays disabled after the new scale is typed until the density
// consent is ticked.
TEST(SheetViews, TransformSheet)
{
    for (const bool dark : {false, true}) {
        const QPalette previous = QApplication::palette();
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        Screen screen;
        // Ids 1 and 5 are a run and an imported block, so the selection mixes an authored object
        // with read-in stitches.
        screen.editor->setSelectedObjectIDs({id(1), id(5)});
        std::unique_ptr<ObjectTransformSheet> sheet(ObjectTransformSheet::make(*screen.editor, nullptr));
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        EXPECT_EQ(named<QLabel>(*sheet, "transformCount")->text(), "2 selected");
        auto* scale = named<QLineEdit>(*sheet, "Scale X");
        scale->selectAll();
        QTest::keyClicks(scale, "120");
        auto* apply = named<QPushButton>(*sheet, "applyTransform");
        // Checked before and after the box is ticked, so the test shows that the consent is what
        // enables the button.
        EXPECT_FALSE(apply->isEnabled());
        EXPECT_TRUE(named<QCheckBox>(*sheet, "densityConsent")->isVisible());
        expectNothingClipped(*sheet, "transform");
        shoot(*sheet, QString("transform-%1").arg(dark ? "dark" : "light"));
        if (dark)
            break;
        named<QCheckBox>(*sheet, "densityConsent")->setChecked(true);
        EXPECT_TRUE(apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(screen.editor->undoLabel(), "Transform");
        const auto after = screen.editor->design();
        // Guards the undo check below: if Apply had changed nothing, comparing with the original
        // after undo would prove nothing.
        EXPECT_NE(after, sampleDesign());
        screen.editor->undo();
        EXPECT_EQ(screen.editor->design(), sampleDesign());
        screen.editor->redo();
        EXPECT_EQ(screen.editor->design(), after);
        QApplication::setPalette(previous);
    }
}

// Opens both sheets on one editor, then applies them one after the other in the light pass.
TEST(SheetViews, FabricAndMachineProfileSheets)
{
    for (const bool dark : {false, true}) {
        const QPalette previous = QApplication::palette();
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        auto editor = test::editor(sampleDesign(), "shamrockin.pes");
        std::unique_ptr<FabricSettingsSheet> fabric(FabricSettingsSheet::make(*editor, nullptr));
        fabric->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fabric.get()));
        expectNothingClipped(*fabric, "fabric");
        shoot(*fabric, QString("fabric-%1").arg(dark ? "dark" : "light"));
        // This sheet is opened before the fabric is applied, so its own Apply must still work
        // after the design's metadata has changed underneath it.
        std::unique_ptr<MachineProfileSheet> machine(MachineProfileSheet::make(*editor, nullptr));
        machine->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(machine.get()));
        expectNothingClipped(*machine, "machine");
        shoot(*machine, QString("machine-profile-%1").arg(dark ? "dark" : "light"));
        // The edits do not depend on colours, so they run in one pass and the dark pass covers
        // layout alone.
        if (!dark) {
            auto* picker = named<QComboBox>(*fabric, "fabricPicker");
            const int denim = picker->findData(QString("denim"));
            picker->setCurrentIndex(denim);
            emit picker->activated(denim);
            QTest::mouseClick(named<QPushButton>(*fabric, "applyFabric"), Qt::LeftButton);
            EXPECT_EQ(editor->design().metadata.fabricPresetID, "denim");
            // Takes the suggested profile as the choice; the check below asks for a profile to be
            // set and does not tie the test to a certain id.
            QTest::mouseClick(named<QPushButton>(*machine, "useSuggested"), Qt::LeftButton);
            QTest::mouseClick(named<QPushButton>(*machine, "applyMachineProfile"), Qt::LeftButton);
            EXPECT_TRUE(editor->design().metadata.machineProfileID);
            EXPECT_EQ(editor->undoLabel(), "Machine Profile");
            // Two undos for two applied sheets: the first takes back the machine profile, the
            // second the fabric, which leaves the sample design.
            editor->undo();
            editor->undo();
            EXPECT_EQ(editor->design(), sampleDesign());
        }
        QApplication::setPalette(previous);
    }
}

// Converts a run to a satin and blends a satin. Each half has its own Screen in its own scope, so
// neither sees the other's edits or history.
TEST(SheetViews, ConversionSheets)
{
    for (const bool dark : {false, true}) {
        const QPalette previous = QApplication::palette();
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        const QString theme = dark ? "dark" : "light";
        {
            Screen screen;
            screen.editor->setSelectedObjectID(id(1));
            std::unique_ptr<PathConversionSheet> sheet(PathConversionSheet::make(*screen.editor, nullptr));
            sheet->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
            auto* mapping = named<QComboBox>(*sheet, "conversionMapping");
            // The combo box items hold the mapping as an int, so the enum is cast before the
            // lookup. Outline is chosen for the layout check and the image, satin for the
            // conversion itself.
            const int outline = mapping->findData(int(VectorPathMapping::outline));
            mapping->setCurrentIndex(outline);
            emit mapping->activated(outline);
            QApplication::processEvents();
            expectNothingClipped(*sheet, "path conversion");
            shoot(*sheet, "convert-path-" + theme);
            const int satinIndex = mapping->findData(int(VectorPathMapping::satin));
            mapping->setCurrentIndex(satinIndex);
            emit mapping->activated(satinIndex);
            QTest::mouseClick(named<QPushButton>(*sheet, "convertPath"), Qt::LeftButton);
            EXPECT_EQ(sheet->result(), QDialog::Accepted);
            // The object is looked up by its old id, so the conversion must replace the run under
            // the same identity and not add a new object.
            EXPECT_EQ(screen.editor->design().object(id(1))->kind(), DesignObject::Kind::satin);
            screen.editor->undo();
            EXPECT_EQ(screen.editor->design(), sampleDesign());
        }
        {
            Screen screen;
            screen.editor->setSelectedObjectID(id(2));
            // The test passes in the executor and then expects the preview after one round of
            // event processing, with no wait for background work.
            std::unique_ptr<SatinBlendSheet> sheet(SatinBlendSheet::make(*screen.editor, inlineExecutor(), nullptr));
            sheet->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
            QApplication::processEvents();
            EXPECT_TRUE(named<QLabel>(*sheet, "blendPreview")->isVisible());
            expectNothingClipped(*sheet, "satin blend");
            shoot(*sheet, "blend-satin-" + theme);
            QTest::mouseClick(named<QPushButton>(*sheet, "applyBlend"), Qt::LeftButton);
            EXPECT_EQ(sheet->result(), QDialog::Accepted);
            EXPECT_EQ(screen.editor->undoLabel(), "Blend Satin");
            const auto after = screen.editor->design();
            screen.editor->undo();
            EXPECT_EQ(screen.editor->design(), sampleDesign());
            screen.editor->redo();
            EXPECT_EQ(screen.editor->design(), after);
        }
        QApplication::setPalette(previous);
    }
}

// The design window as a user meets it: the inspector's own buttons raise the sheets, the screen
// presents them, and the toolbar's Undo and Redo take each applied change back and forth.
TEST(SheetViews, InspectorButtonsOpenThePropertiesAndConversionSheets)
{
    // Registration comes first because the panel asks the catalog whether a sheet exists, and the
    // button presses below require enabled buttons.
    registerObjectSheets(std::make_shared<ScriptedDialogService>());
    auto editor = std::shared_ptr<DesignEditorModel>(test::editor(sampleDesign(), "sample.qmdesign"));
    DesignEditorScreen screen(nullptr, editor);
    auto* panel = new InspectorPanel(editor.get(), [](EditorSheet flag) { return EditorSheetCatalog::has(flag); });
    screen.setInspectorPanel(panel);
    screen.resize(1100, 760);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    editor->setSelectedObjectID(id(1));
    QApplication::processEvents();
    // Clicks an inspector button by object name and returns the dialog the screen then presents,
    // or null. It uses EXPECT with an explicit return because ASSERT works only in functions that
    // return void. The panel's view is fetched on each call, so a view replaced after an edit is
    // not used by mistake.
    const auto press = [&](const QString& title) -> QDialog* {
        auto* button = panel->view() ? panel->view()->findChild<QPushButton*>(title) : nullptr;
        EXPECT_NE(button, nullptr) << title.toStdString();
        if (!button)
            return nullptr;
        EXPECT_TRUE(button->isEnabled()) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        return screen.sheets()->presented();
    };
    // Goes back one step and forward again through the toolbar actions. It ends in the after
    // state, so calls can be chained: original to renamed, then renamed to converted.
    const auto undoRedo = [&](const Design& before, const Design& after) {
        EXPECT_TRUE(screen.undoAction()->isEnabled());
        screen.undoAction()->trigger();
        EXPECT_EQ(editor->design(), before);
        EXPECT_TRUE(screen.redoAction()->isEnabled());
        screen.redoAction()->trigger();
        EXPECT_EQ(editor->design(), after);
    };

    // Geometry & Advanced…: rename the run and move its path.
    const Design original = editor->design();
    auto* properties = press("Geometry & Advanced…");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->objectName(), "ObjectPropertiesSheet");
    EXPECT_TRUE(properties->isVisible());
    auto* name = named<QLineEdit>(*properties, "Object name");
    name->selectAll();
    QTest::keyClicks(name, "Edge run");
    named<QPlainTextEdit>(*properties, "Path")->setPlainText("0, 60\n15, 70\n30, 60");
    QTest::mouseClick(named<QPushButton>(*properties, "applyProperties"), Qt::LeftButton);
    // Lets the screen react to the finished dialog before the test asks whether it is still
    // presented.
    QApplication::processEvents();
    EXPECT_EQ(screen.sheets()->presented(), nullptr) << "applied and closed";
    // The showing flag has to be cleared along with the dialog; a flag left on would say the sheet
    // is open when it is not.
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::objectProperties));
    // The run pointer below points into this local value, so it must live as long as that pointer
    // is used.
    const auto renamedObject = editor->design().object(id(1));
    ASSERT_TRUE(renamedObject);
    const auto* run = renamedObject->as<RunObject>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(editor->design().object(id(1))->base().name, "Edge run");
    EXPECT_EQ(run->path.points, (std::vector<FPoint>{{0, 60}, {15, 70}, {30, 60}}));
    // The label is optional and is dereferenced here, so this line needs an undo step to exist,
    // which the applied rename provides.
    EXPECT_EQ(screen.undoAction()->toolTip().toStdString(), "Undo " + std::string(*editor->undoLabel()));
    const Design renamed = editor->design();
    undoRedo(original, renamed);

    // Convert Path…: the same run to satin rails 3 mm wide.
    auto* conversion = press("Convert Path…");
    ASSERT_NE(conversion, nullptr);
    auto* mapping = named<QComboBox>(*conversion, "conversionMapping");
    const int satinIndex = mapping->findData(int(VectorPathMapping::satin));
    mapping->setCurrentIndex(satinIndex);
    emit mapping->activated(satinIndex);
    QLineEdit* width = nullptr;
    for (auto* field : conversion->findChildren<QLineEdit*>())
        if (field->accessibleName() == "Stroke width (mm)")
            width = field;
    ASSERT_NE(width, nullptr);
    width->selectAll();
    // Typed in the default locale's format, as the field reads it.
    QTest::keyClicks(width, QLocale().toString(3.0));
    QTest::mouseClick(named<QPushButton>(*conversion, "convertPath"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(screen.sheets()->presented(), nullptr);
    EXPECT_EQ(editor->undoLabel(), "Convert Path");
    EXPECT_EQ(editor->design().object(id(1))->kind(), DesignObject::Kind::satin);
    const Design converted = editor->design();
    undoRedo(renamed, converted);
    // The catalog outlives this test, so the entries are removed for the tests that follow.
    unregisterObjectSheets();
}

// Checks the catalog without a window: seven flags have factories, the properties factory picks
// the sheet by the selected object, and unregistering takes the transform entry out again.
TEST(SheetViews, RegisteredSheetsEnableTheirCommands)
{
    registerObjectSheets(std::make_shared<ScriptedDialogService>());
    for (const auto flag : {EditorSheet::objectProperties, EditorSheet::transform, EditorSheet::fabricSettings,
                            EditorSheet::machineProfile, EditorSheet::pathConversion, EditorSheet::satinBlend,
                            EditorSheet::lettering})
        EXPECT_TRUE(EditorSheetCatalog::has(flag));
    Screen screen;
    screen.editor->setSelectedObjectID(id(1));
    // Points at the registered factory. It is used for two editors below, both times before the
    // sheets are unregistered.
    const auto* make = EditorSheetCatalog::find(EditorSheet::objectProperties);
    ASSERT_TRUE(make);
    std::unique_ptr<QDialog> sheet((*make)({*screen.editor, nullptr, nullptr}));
    EXPECT_TRUE(sheet);
    // A lettering object's properties are the Lettering sheet on the saved lettering.
    auto lettering = test::editor(design({satinLettering(1)}));
    lettering->setSelectedObjectID(id(1));
    std::unique_ptr<QDialog> letteringSheet((*make)({*lettering, nullptr, nullptr}));
    // The cast gives null for any other dialog type, so the next line proves that the same factory
    // returned the lettering form this time.
    auto* letteringProperties = qobject_cast<LetteringPropertiesSheet*>(letteringSheet.get());
    ASSERT_TRUE(letteringProperties);
    EXPECT_EQ(letteringProperties->model().original(), satinLettering(1));
    unregisterObjectSheets();
    EXPECT_FALSE(EditorSheetCatalog::has(EditorSheet::transform));
}

// Every field of the thread palette, the transform, the resize (both units) and the assisted
// trace sheets carries a label of its own, the paired X and Y fields among them.
TEST(SheetViews, EveryFieldHasALabel)
{
    // Declared first so that it is destroyed last: the settings store works on a file inside this
    // folder and must be gone before the folder is removed.
    QTemporaryDir folder;
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(QColor(200, 60, 60));
    const auto pictureFile = folder.filePath("picture.png");
    ASSERT_TRUE(picture.save(pictureFile));
    auto editor = test::editor(test::design({test::run(1), test::satin(2), test::fill(3, 0, 0, 20)}));
    // Puts a picture into the same design that the assisted trace sheet is later built on.
    artworkOperations::importArtwork(*editor, pictureFile.toStdString());
    editor->setSelectedObjectIDs({test::id(2)});
    SettingsStore settings(folder.filePath("settings.ini"));
    auto dialogs = std::make_shared<ScriptedDialogService>();
    // The lambdas capture the locals by reference and run later in the loop, so the editor,
    // settings and dialogs must outlive this list. Building on demand means one sheet exists at a
    // time.
    const std::vector<std::pair<std::string, std::function<QDialog*()>>> sheets{
        {"thread-palette-fields", [&] { return ThreadPaletteSheet::make(*editor, {&settings, dialogs, {}}, nullptr); }},
        {"transform-fields", [&] { return ObjectTransformSheet::make(*editor, nullptr); }},
        {"resize-percent-fields", [&] { return ResizeSheet::make(*editor, inlineExecutor(), nullptr); }},
        {"resize-millimetre-fields",
         [&] {
             auto* sheet = ResizeSheet::make(*editor, inlineExecutor(), nullptr);
             // The unit is switched on the model before the sheet is shown, so the check sees the
             // fields as they stand in millimetres.
             sheet->model().setInMillimetres(true);
             return sheet;
         }},
        {"assisted-trace-fields", [&] { return AssistedTraceSheet::make(*editor, dialogs, nullptr); }},
    };
    for (const auto& [name, make] : sheets) {
        std::unique_ptr<QDialog> sheet(make());
        sheet->show();
        QCoreApplication::processEvents();
        const auto unlabelled = test::unlabelledFields(*sheet);
        // Prints the fields that were found without a label, so a failure says which ones to look
        // at.
        EXPECT_TRUE(unlabelled.empty()) << name << ": " << ::testing::PrintToString(unlabelled);
        test::expectNothingClipped(*sheet, name);
        test::screenshot(sheet.get(), QString::fromStdString(name));
    }
}

// The multi-hoop sheet stands beside the canvas, so the section frames it draws there are in
// view while the sheet is open.
TEST(SheetViews, HoopSplitSheetLeavesItsPreviewInView)
{
    registerObjectSheets(std::make_shared<ScriptedDialogService>());
    const RunParameters stitch(2.5, 1, false, false, 1.0);
    // The corners span 300 by 200, a much larger shape than the other tests use.
    auto editor = std::shared_ptr<DesignEditorModel>(test::editor(test::design(
        {RunObject(test::base(1, "Frame"), test::line({{0, 0}, {300, 0}, {300, 200}, {0, 200}}, true), stitch)})));
    DesignEditorScreen screen(nullptr, editor);
    // A fixed, roomy window: the sheet has to fit beside the canvas centre and still lie within
    // the frame, and a small window would leave no space for both.
    screen.setGeometry(40, 40, 1400, 900);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    // Opens the sheet through the screen's state instead of a button, so it is the screen's
    // reaction to the flag that is tested.
    EditorScreenModel::of(*editor).setShowing(EditorSheet::hoopSplit, true);
    QApplication::processEvents();
    auto* sheet = screen.sheets()->presented();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QApplication::processEvents();
    // Converted to global coordinates because the frame of a separate window is given in them; a
    // widget's own rectangle starts at 0, 0 and could not be compared.
    const QPoint canvasCentre = screen.canvas()->mapToGlobal(screen.canvas()->rect().center());
    EXPECT_FALSE(sheet->frameGeometry().contains(canvasCentre))
        << "sheet at " << sheet->frameGeometry().x() << ", canvas centre at " << canvasCentre.x();
    // Tests a point one pixel in from the sheet's top right corner, so the sheet may reach the
    // window's edge but not run past it.
    EXPECT_TRUE(screen.frameGeometry().contains(sheet->frameGeometry().topRight() - QPoint(1, 0)));
    sheet->reject();
}

} // namespace
} // namespace qm
