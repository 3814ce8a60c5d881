/*
 * Runs the inspector's widgets with simulated keys, clicks, drags and wheel events and checks both
 * what they show and what reaches the design. Input goes through a row widget to the panel's
 * inspector and on to the editor, whose design, undo steps and preview the tests read back; the
 * canvas model shows whether the scene was regenerated. InspectorWindow holds these parts
 * together. Widgets are found by object name, mostly the row's label. A change of selection gives
 * the panel a new view, so widget pointers are fetched again after it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QMenu>
#include <QToolButton>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Inspector/Views/InspectorPanel.h"
#include "App/Inspector/Views/NumberRowWidget.h"
#include "App/Inspector/Views/ObjectInspectorView.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Kit/Appearance.h"
#include "App/Inspector/Views/LetteringFontSheets.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Generation/FillPattern.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Inspector/InspectorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// One object of every kind the inspector shows, ids 1 to 10.
Design everyKind()
{
    // Objects are spread over the plane through their position arguments. The tests refer to them
    // by id, so the ids must stay as they are even if the list is reordered.
    auto crossStitch = fill(4, 30, 0, 20);
    setCrossStitch(crossStitch, true);
    auto contour = fill(5, 60, 0, 20);
    setFillPattern(contour, std::string(FillPattern::contourID));
    auto curveRun = run(10, 0, 60);
    curveRun.modifyPayload([](DesignObject::Payload& p) {
        auto& r = std::get<RunObject>(p);
        r.curve = BezierPath(id(61), {CubicBezierSegment(id(60), {0, 60}, {10, 50}, {20, 70}, {30, 60})}, false);
        // The straight path is emptied so that the curve alone describes this run.
        r.path = Polyline{};
    });
    FootprintObject footprint(base(8, "Footprint"), {line({{0, 80}, {30, 80}, {30, 100}, {0, 100}}, true)}, {}, 0.4,
                              0.1, FootprintObject::Mode::knockdown);
    auto value = design({run(1, 0, 40), satin(2, 40), fill(3, 0, 0, 20), crossStitch, contour, motif(6), applique(7),
                         footprint, lettering(9, "Quill"), curveRun},
                        3);
    // The motif and appliqué helpers take no position, so their geometry is replaced here. Indices
    // are one below the ids: objects[5] is the motif with id 6 and objects[6] the appliqué with id
    // 7.
    value.objects[5].modifyPayload([](DesignObject::Payload& p) {
        std::get<MotifObject>(p).path = line({{70, 40}, {110, 40}});
    });
    value.objects[6].modifyPayload([](DesignObject::Payload& p) {
        std::get<AppliqueObject>(p).outline = line({{70, 60}, {100, 60}, {100, 90}, {70, 90}}, true);
    });
    value.objects.push_back(imported(11, 1));
    // Gives the third color a catalogue thread. The thread menu test picks entry 2 and expects
    // this brand and number as the button's text.
    value.colors[2].thread = ThreadRef{"Madeira", "1147"};
    return value;
}

// A design window's side: the canvas with the inspector panel beside it.
struct InspectorWindow {
    // Member order matters: the window is declared after the editor and the canvas model, so it
    // and its child widgets are destroyed before the models they point to.
    std::unique_ptr<DesignEditorModel> editor;
    std::unique_ptr<DesignCanvasModel> canvasModel;
    QWidget window;
    // Canvas and panel are children of the window, which deletes them. These pointers only give
    // access.
    DesignCanvasWidget* canvas = nullptr;
    InspectorPanel* panel = nullptr;

    explicit InspectorWindow(Design design, int panelWidth = 280)
    {
        editor = test::editor(std::move(design));
        canvasModel = std::make_unique<DesignCanvasModel>(editor.get(), nullptr, inlineExecutor(),
                                                          std::make_shared<ManualClock>());
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        canvas = new DesignCanvasWidget(canvasModel.get(), CanvasSurfaceKind::cpu, nullptr, &window);
        // The stretch factor gives the canvas the width that the fixed panel leaves over: with a
        // panel of 280 the window is 840 wide and the canvas gets 560.
        layout->addWidget(canvas, 1);
        // Previews at once: the inline executor has every frame done before the next step.
        panel = new InspectorPanel(editor.get(), [](EditorSheet) { return true; }, std::make_shared<ManualClock>(),
                                   &window);
        panel->setFixedWidth(panelWidth);
        layout->addWidget(panel);
        window.resize(560 + panelWidth, 760);
        window.show();
        // Lets pending show and layout events run, so that geometry and visibility are settled
        // before a test looks at them.
        QApplication::processEvents();
    }

    // Handles pending events after the change, so the view read next belongs to the new selection.
    // Widget pointers from the earlier view should not be used after this call.
    void select(std::uint64_t n)
    {
        editor->setSelectedObjectID(id(n));
        QApplication::processEvents();
    }
    // Null while nothing is selected.
    ObjectInspectorView* view() const { return panel->view(); }
    template <class T>
    T* find(const QString& name) const
    {
        // Searches the current view only, not the canvas or the rest of the window. A missing
        // widget is reported as a failure but the test goes on, so the result may be null.
        auto* found = view() ? view()->findChild<T*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    const DesignObject& object(std::uint64_t n) const
    {
        // The id must be in the design, since the index is dereferenced unchecked. Call this again
        // after an edit instead of keeping the reference.
        return editor->design().objects[*editor->design().indexOf(id(n))];
    }

    // Types into a row's number field and presses Return.
    void typeInto(const QString& row, const QString& text)
    {
        auto* number = find<NumberRowWidget>(row);
        // A fatal assertion leaves only this helper; the calling test continues after it.
        ASSERT_NE(number, nullptr);
        auto* field = number->field();
        field->setFocus();
        // With everything selected, the first key replaces the old number instead of adding to it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }
};

// Where the slider shows a position, in its own coordinates.
QPoint sliderPoint(QSlider* slider, int position)
{
    // Rebuilds the style option from the slider's public state, because the style needs it to say
    // where groove and handle lie.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_All;
    auto* style = slider->style();
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    // The handle's centre travels over the groove's width less one handle width. With a groove of
    // 100 from x = 0, a handle of 20 and a range of 0 to 10, position 5 gives 10 + 40 = 50.
    const int span = groove.width() - handle.width();
    const int x = groove.x() + handle.width() / 2 +
                  QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), position, span);
    return {x, slider->height() / 2};
}

// Presses the slider's handle, drags it through the positions and lets go.
void drag(QSlider* slider, const std::vector<int>& positions)
{
    // Starts at the slider's current value, so the press lands on the handle and begins a drag. A
    // press elsewhere on the groove would page the value. The list must not be empty, because the
    // release uses its last position.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, sliderPoint(slider, slider->value()));
    for (int position : positions) {
        // NoButton says that no button caused this event, LeftButton that the left one is held
        // down, as in a real drag.
        QMouseEvent move(QEvent::MouseMove, sliderPoint(slider, position), slider->mapToGlobal(sliderPoint(slider, position)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, sliderPoint(slider, positions.back()));
}

void shoot(QWidget& widget, const QString& name)
{
    EXPECT_TRUE(test::screenshot(&widget, name));
}

TEST(InspectorView, EveryKindShowsItsRows)
{
    InspectorWindow w(everyKind());
    struct Case {
        std::uint64_t id;
        std::vector<QString> rows;
    };
    // Object names of the row widgets each kind must have. Further rows do not fail the check, so
    // this is a minimum and not the full list.
    const std::vector<Case> cases = {
        {1, {"Stitch length", "Passes", "Corners"}},
        {2, {"Row spacing", "Pull compensation", "Max stitch length", "Corners", "Underlay", "Underlay spacing"}},
        {3, {"Row spacing", "Stitch length", "Fill angle", "Pattern", "Pull compensation", "Underlay"}},
        {4, {"Cross cell size", "Stitch length", "Fill angle"}},
        {5, {"Contour spacing", "Underlay angle", "Pattern"}},
        {6, {"Motif", "Motif size", "Gap between motifs"}},
        {7, {"Run stitch length", "Tackdown inset", "Cover width", "Cover spacing", "Max cover stitch"}},
        {8, {"Mode", "Boundary offset", "Fill spacing", "Fill angle", "Max fill stitch"}},
        {9, {"letteringText", "Font", "Cap height", "Letter spacing", "Align", "Baseline"}},
    };
    for (const auto& c : cases) {
        w.select(c.id);
        ASSERT_NE(w.view(), nullptr) << c.id;
        for (const auto& row : c.rows)
            EXPECT_NE(w.view()->findChild<QWidget*>(row), nullptr) << c.id << " " << row.toStdString();
        EXPECT_EQ(w.find<QLineEdit>("name")->text().toStdString(), w.object(c.id).base().name);
    }
    w.select(11);
    // Imported stitches have no parameters to edit. The row container still exists but is hidden,
    // and the summary takes its place.
    EXPECT_FALSE(w.view()->findChild<QWidget*>("kindRows")->isVisible());
    EXPECT_EQ(w.find<QLabel>("summary")->text(), "Imported stitches. Recover them to edit as geometry.");
    w.editor->setSelectedObjectID(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(w.panel->view(), nullptr);
}

// Each change made as a user would reaches the design as one step named by the row, and the
// canvas gets the regenerated scene.
TEST(InspectorView, RowsEditTheDesignWithOneStepEach)
{
    InspectorWindow w(everyKind());
    w.select(2);
    // Kept to compare with later. A regenerated scene is a different one, so inequality is enough
    // to show that the canvas was updated.
    auto scene = w.canvasModel->scene();
    w.typeInto("Row spacing", "0.6");
    EXPECT_DOUBLE_EQ(w.object(2).as<SatinObject>()->parameters.density, 0.6);
    EXPECT_EQ(w.editor->undoLabel(), "Row spacing");
    EXPECT_NE(w.canvasModel->scene(), scene);
    // Leaving the field after Return records nothing more.
    w.find<QLineEdit>("name")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.editor->undoStack().steps.size(), 1u);

    // Looks for the button by its visible text and gives null if there is none, which the
    // assertion below catches before the click.
    auto* zigzag = [&]() -> QPushButton* {
        for (auto* button : w.view()->findChildren<QPushButton*>())
            if (button->text() == "Zigzag")
                return button;
        return nullptr;
    }();
    ASSERT_NE(zigzag, nullptr);
    QTest::mouseClick(zigzag, Qt::LeftButton);
    EXPECT_TRUE(w.object(2).as<SatinObject>()->parameters.underlay.kinds.contains(UnderlayKind::zigzag));
    EXPECT_EQ(w.editor->undoLabel(), "Zigzag Underlay");

    w.select(1);
    auto* passes = w.find<QWidget>("Passes")->findChild<QComboBox*>();
    passes->setCurrentIndex(1);
    // Setting the index in code does not make a combo box emit activated, which Qt reserves for a
    // choice by the user, so the signal is sent by hand.
    emit passes->activated(1);
    EXPECT_EQ(w.object(1).as<RunObject>()->parameters.passes, 2);
    auto* tieIn = w.find<QCheckBox>("Tie-in");
    QTest::mouseClick(tieIn, Qt::LeftButton);
    EXPECT_TRUE(w.object(1).as<RunObject>()->parameters.tieIn);
    EXPECT_EQ(w.editor->undoLabel(), "Tie-in");

    // Slider: press, steps, release -> one step.
    const auto before = w.editor->undoStack().steps.size();
    auto* slider = w.find<NumberRowWidget>("Stitch length")->slider();
    // Four positions within one press. The slider counts in steps of 0.1, so the last position,
    // 33, is stored as 3.3.
    drag(slider, {30, 31, 32, 33});
    EXPECT_EQ(w.editor->undoStack().steps.size(), before + 1);
    EXPECT_NEAR(w.object(1).as<RunObject>()->parameters.stitchLength, 3.3, 1e-9);
    EXPECT_EQ(w.editor->undoLabel(), "Stitch length");

    w.editor->undo();
    QApplication::processEvents();
    EXPECT_NEAR(w.object(1).as<RunObject>()->parameters.stitchLength, 2.5, 1e-9);
    // The field must follow undo and redo as well as its own input, or it would show a number the
    // design no longer holds.
    EXPECT_EQ(w.find<NumberRowWidget>("Stitch length")->field()->text(), "2.5");
    w.editor->redo();
    QApplication::processEvents();
    EXPECT_EQ(w.find<NumberRowWidget>("Stitch length")->field()->text(), "3.3");

    // A footprint switched to a border shows the border rows.
    w.select(8);
    auto* mode = w.find<QWidget>("Mode")->findChild<QComboBox*>();
    mode->setCurrentIndex(1);
    // Sent by hand for the same reason as for the Passes picker. The rows are then rebuilt for
    // border mode, so pending events are handled before looking for them.
    emit mode->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(std::get<FootprintObject>(w.object(8).payload()).mode, FootprintObject::Mode::border);
    EXPECT_NE(w.view()->findChild<QWidget*>("Run stitch length"), nullptr);
    EXPECT_EQ(w.editor->undoLabel(), "Footprint Mode");
}

TEST(InspectorView, LetteringTypingIsOneStepAndTheCanvasFollowsEachKey)
{
    InspectorWindow w(everyKind());
    w.select(9);
    auto* text = w.find<QPlainTextEdit>("letteringText");
    ASSERT_NE(text, nullptr);
    text->setFocus();
    QApplication::processEvents();
    // Puts the cursor behind "Quill", so the typed letters are appended.
    text->moveCursor(QTextCursor::End);
    auto scene = w.canvasModel->scene();
    QTest::keyClicks(text, "s");
    EXPECT_NE(w.canvasModel->scene(), scene); // the canvas shows the keystroke
    QTest::keyClicks(text, "ma");
    // The canvas has already changed, yet the design still holds the old text: until the commit,
    // typing exists only as a preview.
    EXPECT_EQ(w.object(9).as<LetteringObject>()->text, "Quill");
    // Plain Return commits and adds no line break, as the text read back below confirms. The eight
    // letters were typed in two bursts but make one step.
    QTest::keyClick(text, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(w.object(9).as<LetteringObject>()->text, "Quillsma");
    EXPECT_EQ(w.editor->undoStack().steps.size(), 1u);
    EXPECT_EQ(w.editor->undoLabel(), "Text");
    EXPECT_EQ(text->toPlainText(), "Quillsma");
    w.editor->undo();
    QApplication::processEvents();
    EXPECT_EQ(w.find<QPlainTextEdit>("letteringText")->toPlainText(), "Quill");
}

TEST(InspectorView, TheFontMenuOpensTheFontSheets)
{
    // Finds a menu entry by its exact text, null if there is none.
    auto item = [](QToolButton* button, const QString& title) -> QAction* {
        for (auto* action : button->menu()->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    };
    {
        // Without the conversion sheet its item stays off.
        InspectorWindow w(everyKind());
        w.select(9);
        auto* button = w.find<QToolButton>("fontMenu");
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(item(button, "Convert Installed Font…")->isEnabled());
    }
    // A font other than the lettering's own stands for the converted one.
    const auto current = everyKind().object(id(9))->as<LetteringObject>()->embeddedFont;
    // The chosen font is held by reference into this list. It has to differ from the lettering's
    // own font, or applying it would change nothing and record no step.
    const auto& fonts = BuiltInFonts::all();
    const EmbroideryFont& converted =
        *std::find_if(fonts.begin(), fonts.end(), [&](const EmbroideryFont& f) { return !current || f.id != current->id; });
    // This hook is shared by all inspectors, so it is set before the next window is built, whose
    // menu then offers the conversion. The font is handed over before the dialog is even returned.
    letteringFontSheets().conversion = [&converted](std::function<void(const EmbroideryFont&)> use,
                                                    QWidget* parent) -> QDialog* {
        use(converted); // as the sheet's Use Font does
        return new QDialog(parent);
    };
    // Stays empty until the hook runs, so the later check fails both when the sheet never opened
    // and when it was given false.
    std::optional<bool> appliedAtOnce;
    letteringFontSheets().characters = [&appliedAtOnce](const EmbroideryFont&, std::function<std::string()>,
                                                        std::function<void(std::string)>, bool appliesImmediately,
                                                        QWidget* parent) -> QDialog* {
        appliedAtOnce = appliesImmediately;
        return new QDialog(parent);
    };
    InspectorWindow w(everyKind());
    w.select(9);
    auto* convert = item(w.find<QToolButton>("fontMenu"), "Convert Installed Font…");
    ASSERT_TRUE(convert->isEnabled());
    convert->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w.object(9).as<LetteringObject>()->embeddedFont, converted);
    EXPECT_EQ(w.editor->undoLabel(), "Font");
    // Lettering with a font of its own can browse that font's characters.
    w.select(1);
    // Going to another object and back gives a new view, so the menu's state is built anew from
    // the lettering with its changed font.
    w.select(9);
    auto* browse = item(w.find<QToolButton>("fontMenu"), "Browse Characters…");
    ASSERT_TRUE(browse->isEnabled());
    // Counted beforehand because the conversion sheet's dialog may still be a child of the window.
    // Only the increase by one shows that this action opened a sheet.
    const auto dialogs = w.window.findChildren<QDialog*>().size();
    browse->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w.window.findChildren<QDialog*>().size(), dialogs + 1);
    EXPECT_EQ(appliedAtOnce, true) << "each character the inspector adds is one step of its own";
    // The hooks capture locals of this test by reference, so they are cleared before those go out
    // of scope and before another test opens a font menu.
    letteringFontSheets() = {};
}

TEST(InspectorView, RenameThreadAndActions)
{
    InspectorWindow w(everyKind());
    w.select(3);
    auto* name = w.find<QLineEdit>("name");
    name->setFocus();
    name->selectAll();
    // The surrounding blanks are typed on purpose: the stored name must come out trimmed.
    QTest::keyClicks(name, "  Background ");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(w.object(3).base().name, "Background");
    EXPECT_EQ(w.editor->undoLabel(), "Rename");

    auto* thread = w.find<QToolButton>("thread");
    EXPECT_EQ(thread->text(), "Color 0");
    // Entries follow the color indices, so entry 2 stands for color index 2.
    thread->menu()->actions()[2]->trigger();
    EXPECT_EQ(w.object(3).base().colorIndex, 2);
    EXPECT_EQ(w.find<QToolButton>("thread")->text(), "Madeira 1147");

    auto* trim = w.find<QCheckBox>("trimBefore");
    QTest::mouseClick(trim, Qt::LeftButton);
    EXPECT_EQ(w.object(3).base().trimBefore, true);
    QTest::mouseClick(w.find<QCheckBox>("trimBefore"), Qt::LeftButton);
    // The setting is optional. Checking the box stores true, while unchecking it removes the value
    // instead of storing false, so the object goes back to having no setting of its own.
    EXPECT_FALSE(w.object(3).base().trimBefore.has_value());

    QTest::mouseClick(w.find<QPushButton>("Lock"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(w.object(3).base().locked);
    // Locking turns off the kind's rows and the transform but must leave Unlock available, or
    // there would be no way back from here.
    EXPECT_FALSE(w.view()->findChild<QWidget*>("kindRows")->isEnabled());
    EXPECT_FALSE(w.find<QPushButton>("Transform…")->isEnabled());
    EXPECT_TRUE(w.find<QPushButton>("Unlock")->isEnabled());
    QTest::mouseClick(w.find<QPushButton>("Unlock"), Qt::LeftButton);
    // The button is looked up by its new name after each click, because its name switches between
    // Lock and Unlock with the object's state.
    QApplication::processEvents();
    EXPECT_TRUE(w.view()->findChild<QWidget*>("kindRows")->isEnabled());

    QTest::mouseClick(w.find<QPushButton>("Fill Geometry…"), Qt::LeftButton);
    // The sheet is recorded in the screen model that belongs to this editor, so that is where the
    // click shows its effect.
    EXPECT_TRUE(EditorScreenModel::of(*w.editor).isShowing(EditorSheet::polygonEditing));
}

TEST(InspectorView, Screenshots)
{
    // Eleven objects in two palettes and two widths give 44 panel pictures, plus one window
    // picture for each palette and width, 48 in all.
    const std::vector<std::pair<std::uint64_t, QString>> kinds = {
        {1, "run"},      {2, "satin"},    {3, "fill"},      {4, "cross-stitch"}, {5, "contour"}, {6, "motif"},
        {7, "applique"}, {8, "footprint"}, {9, "lettering"}, {10, "curve-run"},  {11, "imported"}};
    for (const bool dark : {false, true}) {
        // The palette belongs to the whole application, so it is saved here and put back after the
        // pass to keep later tests in their usual colors.
        const QPalette previous = QApplication::palette();
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        for (const int width : {280, 420}) {
            InspectorWindow w(everyKind(), width);
            for (const auto& [n, name] : kinds) {
                w.select(n);
                ASSERT_NE(w.view(), nullptr);
                // Nothing is cut off on the right: every row fits the panel's width.
                EXPECT_LE(w.view()->widget()->width(), w.view()->viewport()->width()) << name.toStdString() << width;
                for (auto* rows : {w.view()->findChild<QWidget*>("kindRows"), w.view()->findChild<QWidget*>("actions")})
                    for (auto* child : rows->findChildren<QWidget*>())
                        if (child->isVisible() && child->parentWidget() == rows) {
                            EXPECT_LE(child->geometry().right(), rows->width()) << name.toStdString() << width;
                        }
                // Gives names such as "inspector-run-light-280".
                shoot(*w.panel, QString("inspector-%1-%2-%3").arg(name, dark ? "dark" : "light").arg(width));
            }
            w.select(9);
            shoot(w.window, QString("inspector-window-%1-%2").arg(dark ? "dark" : "light").arg(width));
        }
        QApplication::setPalette(previous);
    }
}

} // namespace
} // namespace qm

namespace qm {
namespace {

using namespace test;

TEST(InspectorViewInput, LocaleNumbersFocusLossAndKeyboardSliderSteps)
{
    // A default-constructed QLocale takes the current default, so this keeps the setting to
    // restore. The window lives in the inner block and is gone before the locale changes back.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        InspectorWindow w(everyKind());
        w.select(2);
        // The stored 0.4 is shown with a decimal comma, so both display and parsing have to use
        // the user's locale.
        EXPECT_EQ(w.find<NumberRowWidget>("Row spacing")->field()->text(), "0,4");
        // Typed in the user's locale and committed by leaving the field.
        auto* field = w.find<NumberRowWidget>("Row spacing")->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "0,55");
        // Nothing is recorded while the field still has the focus. Moving the focus to the name
        // field below is what commits.
        EXPECT_EQ(w.editor->undoStack().steps.size(), 0u);
        w.find<QLineEdit>("name")->setFocus();
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(w.object(2).as<SatinObject>()->parameters.density, 0.55);
        EXPECT_EQ(w.editor->undoStack().steps.size(), 1u);
        EXPECT_EQ(w.editor->undoLabel(), "Row spacing");

        // Each keyboard step of a slider is one step.
        auto* slider = w.find<NumberRowWidget>("Max stitch length")->slider();
        slider->setFocus();
        // Keys have no press and release of a handle around them, so each press is committed by
        // itself: two presses raise the count from 1 to 3.
        QTest::keyClick(slider, Qt::Key_Right);
        QTest::keyClick(slider, Qt::Key_Right);
        EXPECT_DOUBLE_EQ(w.object(2).as<SatinObject>()->parameters.maxColumnWidth, 11.0);
        EXPECT_EQ(w.editor->undoStack().steps.size(), 3u);
        EXPECT_EQ(w.editor->undoLabel(), "Max stitch length");
    }
    QLocale::setDefault(previous);
}

TEST(InspectorViewInput, LetteringTextTakesLineBreaksWithShiftReturnAndCommitsOnFocusLoss)
{
    InspectorWindow w(everyKind());
    w.select(9);
    auto* text = w.find<QPlainTextEdit>("letteringText");
    text->setFocus();
    QApplication::processEvents();
    text->moveCursor(QTextCursor::End);
    // With Shift held, Return inserts a line break, while plain Return would have committed the
    // text here.
    QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(text, "Ink");
    w.find<QLineEdit>("name")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.object(9).as<LetteringObject>()->text, "Quill\nInk");
    EXPECT_EQ(w.editor->undoStack().steps.size(), 1u);
    // Two lines: the line spacing row, the baseline picker disabled and the single-line hint.
    EXPECT_NE(w.view()->findChild<QWidget*>("Line spacing"), nullptr);
    // An arc or circle baseline carries one line only, so the picker is disabled as soon as the
    // text has two. The hint searched for below tells the user why.
    EXPECT_FALSE(w.find<QWidget>("Baseline")->findChild<QComboBox*>()->isEnabled());
    bool hint = false;
    for (auto* label : w.view()->findChildren<QLabel*>())
        hint = hint || label->text() == "Arc and circle baselines take a single line.";
    EXPECT_TRUE(hint);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

using namespace test;

TEST(InspectorViewStates, ReadOnlyDocumentLeavesOnlyTheTrailButton)
{
    // Declared before the panel, which keeps a plain pointer to it, so the panel is destroyed
    // first.
    auto editor = readOnlyEditor(design({run(1), satin(2, 30)}));
    editor->setSelectedObjectID(id(2));
    InspectorPanel panel(editor.get(), [](EditorSheet) { return true; }, std::make_shared<ManualClock>());
    panel.resize(300, 700);
    panel.show();
    QApplication::processEvents();
    auto* view = panel.view();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->findChild<QLineEdit*>("name")->isEnabled());
    EXPECT_FALSE(view->findChild<QToolButton*>("thread")->isEnabled());
    EXPECT_FALSE(view->findChild<QWidget*>("kindRows")->isEnabled());
    // Collects whatever is still enabled and compares the whole list, so a newly added action that
    // stays enabled in a read-only document fails here.
    std::vector<QString> enabled;
    for (auto* button : view->findChild<QWidget*>("actions")->findChildren<QPushButton*>())
        if (button->isEnabled())
            enabled.push_back(button->text());
    EXPECT_EQ(enabled, std::vector<QString>{"Why These Stitches…"});
    bool notice = false;
    // The label must be visible as well as have the right text, since a hidden one would not
    // inform the user.
    for (auto* label : view->findChildren<QLabel*>())
        notice = notice || (label->isVisible() &&
                            label->text() == "This document is read-only. Editing controls are unavailable.");
    EXPECT_TRUE(notice);
}

TEST(InspectorViewStates, AFailedCommitShowsTheErrorInTheFailureLine)
{
    InspectorWindow w(everyKind());
    w.select(7);
    // A width of 0 is refused by the commit, not by the field, so the whole path up to the failure
    // label is used.
    w.typeInto("Cover width", "0");
    auto* failure = w.find<QLabel>("failure");
    EXPECT_TRUE(failure->isVisible());
    EXPECT_FALSE(failure->text().isEmpty());
    EXPECT_EQ(w.editor->undoStack().steps.size(), 0u);
    EXPECT_EQ(w.find<NumberRowWidget>("Cover width")->field()->text(), "3"); // back to the stored value
    w.typeInto("Cover width", "4");
    // A successful commit hides the line again, so an old message does not stay beside a value
    // that was accepted.
    EXPECT_FALSE(w.find<QLabel>("failure")->isVisible());
    EXPECT_DOUBLE_EQ(w.object(7).as<AppliqueObject>()->parameters.coverWidthMM, 4);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

using namespace test;

TEST(InspectorViewStates, AnotherSelectionGetsAFreshInspector)
{
    InspectorWindow w(everyKind());
    w.select(7);
    w.typeInto("Cover width", "0");
    auto* first = w.panel->inspector();
    // The failure is confirmed first. Without it, the check that the next inspector has none would
    // prove nothing.
    ASSERT_TRUE(first->failure());
    w.select(3);
    EXPECT_NE(w.panel->inspector(), first);
    EXPECT_FALSE(w.panel->inspector()->failure());
    EXPECT_EQ(w.panel->inspector()->object().id(), id(3));
    // A drag cut short by a new selection leaves no preview behind.
    auto* slider = w.find<NumberRowWidget>("Stitch length")->slider();
    // Pressed but not released until the end of the test, so the selection changes while the drag
    // is still open.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, sliderPoint(slider, slider->value()));
    QMouseEvent move(QEvent::MouseMove, sliderPoint(slider, 50), slider->mapToGlobal(sliderPoint(slider, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    EXPECT_TRUE(w.editor->previewObject());
    w.select(1);
    EXPECT_FALSE(w.editor->previewObject());
    // The abandoned drag is dropped and not committed: neither the object left behind nor the new
    // one gets a step.
    EXPECT_EQ(w.editor->undoStack().steps.size(), 0u);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

using namespace test;

// Scrolling the panel over a slider or a picker changes nothing.
TEST(InspectorViewInput, WheelOverUnfocusedControlsScrollsInsteadOfEditing)
{
    InspectorWindow w(everyKind());
    w.select(3);
    // Keeps the focus away from the slider and the picker, the condition under which the wheel
    // must not change them.
    w.find<QLineEdit>("name")->setFocus();
    QApplication::processEvents();
    for (QWidget* target : {static_cast<QWidget*>(w.find<NumberRowWidget>("Fill angle")->slider()),
                            static_cast<QWidget*>(w.find<QWidget>("Pattern")->findChild<QComboBox*>())}) {
        const QPoint centre = target->rect().center();
        // One notch downwards, 120 units in Qt's measure, sent straight to the control as if the
        // pointer were over it.
        QWheelEvent wheel(centre, target->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
    EXPECT_EQ(w.editor->undoStack().steps.size(), 0u);
    // An unchanged step count alone would miss a value altered only in the draft, so the draft is
    // compared with the stored object too.
    EXPECT_EQ(w.object(3), w.panel->inspector()->draft());
}

} // namespace
} // namespace qm

namespace qm {
namespace {

using namespace test;

// A press on the slider's groove pages the value; the whole press, however long it is held,
// is one step.
TEST(InspectorViewInput, AGrooveClickIsOneStep)
{
    InspectorWindow w(everyKind());
    w.select(2);
    auto* slider = w.find<NumberRowWidget>("Row spacing")->slider();
    const int before = slider->value();
    // The far end of the travel, away from the handle, so the press hits the groove.
    const QPoint end = sliderPoint(slider, slider->maximum());
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, end);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_GT(slider->value(), before);
    EXPECT_EQ(w.editor->undoStack().steps.size(), 1u);
    EXPECT_EQ(w.editor->undoLabel(), "Row spacing");
    // The position counts steps of 0.02, so 20 would stand for 0.4. Comparing through the slider
    // avoids depending on how far one page goes.
    EXPECT_NEAR(w.object(2).as<SatinObject>()->parameters.density, slider->value() * 0.02, 1e-9);
}

} // namespace
} // namespace qm
