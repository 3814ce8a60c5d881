/*
 * Edits one object's properties through a draft held by the model. build() creates the fields
 * common to all objects plus the one section that suits the object, and records for many widgets a
 * binding that derives visibility or text from the layout and the draft. An edit in a control
 * changes the draft through the model; the changed signal then runs refresh(), which evaluates the
 * bindings, reloads the fields and sets the scroll area's height. The Apply button calls the
 * model's apply().
 */
#include "App/Sheets/Objects/Views/ObjectPropertiesSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Inspector/HelpTopic.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Views/QtDialogService.h"
#include "App/Sheets/Objects/ObjectPropertiesModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"
#include "App/Sheets/Objects/Views/UnderlayOverridesEditor.h"

namespace qm {

namespace {

using Draft = ObjectPropertiesDraft;
using Layout = PropertiesLayout;

// Decodes UTF-8 text from the draft, the layout and the option lists for display or for use as
// item data.
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// A widget's visibility, or a label's text, follows the layout and the draft.
struct Binding {
    // Not owned. The pointer stays good because the widgets are built once and live in the sheet
    // that also holds the list.
    QWidget* widget;
    // May be empty, in which case refresh() leaves the visibility alone. Some bindings use this
    // callback as a hook as well: they select an item or enable a widget and then return true.
    std::function<bool(const Layout&, const Draft&)> shown;
    // May be empty. The result is used only if the widget is a QLabel.
    std::function<QString(const Layout&, const Draft&)> text;
};

// The bindings of one sheet, kept on the sheet.
struct Bindings : QObject {
    // Evaluated from front to back on every refresh, in the order the sections added their
    // entries.
    std::vector<Binding> list;
};

// Finds the sheet's list, creating it on the first call, so build() and each section function can
// add to the same one without passing it around. The result is a reference to a heap object
// parented to the sheet: it stays valid while the list grows and is deleted with the sheet.
Bindings& bindingsOf(QWidget* sheet)
{
    // Bindings declares no Q_OBJECT, so the object name is what singles it out; no other direct
    // child of the sheet may use that name.
    auto* found = sheet->findChild<Bindings*>("sheetBindings", Qt::FindDirectChildrenOnly);
    if (!found) {
        found = new Bindings;
        found->setObjectName("sheetBindings");
        found->setParent(sheet);
    }
    return *found;
}

// Each option's value becomes the item's data and its text the label. Handlers read the value back
// with itemData(), so the order of the options carries no meaning.
QComboBox* picker(const std::vector<std::pair<QVariant, QString>>& options)
{
    auto* box = new QComboBox;
    for (const auto& [value, label] : options)
        box->addItem(label, value);
    return box;
}

// Selects the item carrying `value`, or none.
void select(QComboBox* box, const QVariant& value)
{
    // Keeps the box silent while its index is brought in line with the draft, so showing a value
    // isn't reported as a change of it.
    const QSignalBlocker quiet(box);
    // findData returns -1 for an unknown value, and index -1 clears the selection.
    box->setCurrentIndex(box->findData(value));
}

// The stretch between the two keeps the label at the left edge and the control at the right,
// whatever the width of the sheet.
QWidget* labelled(const QString& label, QWidget* control)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label));
    layout->addStretch(1);
    layout->addWidget(control);
    return row;
}

// Adding a widget to the layout also makes it a child of the new box, so hiding or disabling the
// box acts on everything in it.
QWidget* stack(std::initializer_list<QWidget*> widgets, int spacing = 8)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (auto* widget : widgets)
        column->addWidget(widget);
    return box;
}

} // namespace

// A null dialog service is replaced by the Qt one, so a caller passes its own only to answer the
// file dialog in another way. The order matters: build() must come before refresh(), which uses
// the thread picker, the scroll area and the failure line without null checks.
ObjectPropertiesSheet::ObjectPropertiesSheet(ObjectPropertiesModel* model, std::shared_ptr<DialogService> dialogs,
                                             QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model),
      dialogs_(dialogs ? std::move(dialogs) : std::make_shared<QtDialogService>())
{
    setObjectName("ObjectPropertiesSheet");
    build();
    connect(model_, &ObjectPropertiesModel::changed, this, &ObjectPropertiesSheet::refresh);
    // The model may have no editor, and then the thread list is filled only once, by build(). With
    // the sheet as context object, the connection ends when the sheet is destroyed.
    if (auto* editor = model_->editor())
        connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
            // Other editor changes, such as those of a different field, don't touch the thread
            // list, so it isn't rebuilt for them.
            if (field == EditorField::design)
                refreshThreads();
        });
    refresh();
}

// Returns null when nothing is selected or when the object's form isn't PropertiesForm::own, so
// callers must test the result before showing it.
ObjectPropertiesSheet* ObjectPropertiesSheet::make(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs,
                                                   QWidget* parent)
{
    auto object = editor.selectedObject();
    if (!object || ObjectPropertiesModel::formFor(*object) != PropertiesForm::own)
        return nullptr;
    // The selected object is moved into the model, which therefore starts from the object as it
    // was when the sheet was opened.
    return new ObjectPropertiesSheet(new ObjectPropertiesModel(&editor, std::move(*object)), std::move(dialogs), parent);
}

// Runs once, from the constructor. Which widgets exist is settled here from the layout at that
// moment; later changes of the draft can only show, hide, relabel or enable them through the
// bindings.
void ObjectPropertiesSheet::build()
{
    auto* column = sheetKit::frame(this, ObjectPropertiesModel::title, HelpTopic::stitches, 560, 14);
    // A reference to the sheet's own list, so entries added here and in the section functions end
    // up together.
    auto& bind = bindingsOf(this).list;
    auto* m = model_;
    // Turns a change of the form (draft, value) into a setter for a field. For the name, the typed
    // text arrives as value, edit() supplies the draft, and the change stores the text in d.name.
    // The setter holds copies of the model pointer and of the change, so it still works after
    // build() has returned.
    const auto write = [m](auto change) { return [m, change](auto value) { m->edit([&](Draft& d) { change(d, value); }); }; };

    scroll_ = new QScrollArea;
    scroll_->setObjectName("propertiesScroll");
    // The content takes the width of the area, so with the horizontal bar off the fields and
    // wrapped notes adapt to it instead of being cut.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    auto* body = new QVBoxLayout(content_);
    body->setContentsMargins(0, 0, 12, 0);
    body->setSpacing(12);
    scroll_->setWidget(content_);
    column->addWidget(scroll_);

    body->addWidget(sheetKit::textField("Name", "Object name", [m] { return m->draft().name; },
                                        write([](Draft& d, std::string v) { d.name = std::move(v); })));
    auto* hoopNote = sheetKit::note(ObjectPropertiesModel::hoopSectionText, false);
    // The pattern used throughout the file: the widget is always built, and the layout's flag
    // decides on each refresh whether it shows.
    bind.push_back({hoopNote, [](const Layout& l, const Draft&) { return l.hoopSectionNote; }, {}});
    body->addWidget(hoopNote);

    thread_ = new QComboBox;
    thread_->setObjectName("threadPicker");
    thread_->setAccessibleName("Thread");
    // The item's data is the thread's color index; the row number isn't used, so the list may be
    // in any order. The rows come from refreshThreads().
    connect(thread_, &QComboBox::activated, this, [this](int index) {
        const auto value = thread_->itemData(index).toLongLong();
        model_->edit([&](Draft& d) { d.colorIndex = value; });
    });
    body->addWidget(labelled("Thread", thread_));
    body->addWidget(sheetKit::note(ObjectPropertiesModel::geometryNote, false));

    auto* geometry = new QHBoxLayout;
    geometry->setAlignment(Qt::AlignTop);
    // A snapshot for building only. refresh() asks the model for a new layout each time, so
    // bindings must use their own argument and not this copy.
    const auto layout = model_->layout();
    geometry->addWidget(sheetKit::coordinateEditor(qs(layout.leftTitle), [m] { return m->draft().leftText; },
                                                   write([](Draft& d, std::string v) { d.leftText = std::move(v); })),
                        1, Qt::AlignTop);
    // Satin needs a second rail, while fill and motif objects can have holes; the other sections
    // get the left editor alone.
    if (layout.section == Layout::Section::satin || layout.section == Layout::Section::fill ||
        layout.section == Layout::Section::motif) {
        // The title is fixed when the sheet is built, as the section is. Whether the editor shows
        // still follows rightTitle, which can change with the draft.
        const QString right = layout.section == Layout::Section::satin ? "Right rail" : "Holes (blank line between)";
        auto* editor = sheetKit::coordinateEditor(right, [m] { return m->draft().rightText; },
                                                  write([](Draft& d, std::string v) { d.rightText = std::move(v); }));
        bind.push_back({editor, [](const Layout& l, const Draft&) { return l.rightTitle.has_value(); }, {}});
        geometry->addWidget(editor, 1, Qt::AlignTop);
    }
    body->addLayout(geometry);

    // Entry and exit points, collapsed when the sheet opens.
    auto* sewing = new QWidget;
    auto* sewingColumn = new QVBoxLayout(sewing);
    sewingColumn->setContentsMargins(0, 0, 0, 0);
    auto* disclose = new QToolButton;
    disclose->setObjectName("entryExitDisclosure");
    disclose->setText("Entry and exit points");
    disclose->setCheckable(true);
    disclose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclose->setArrowType(Qt::RightArrow);
    disclose->setAutoRaise(true);
    auto* fields = stack({sheetKit::textField("Entry x, y (mm)", "Entry x, y (mm)", [m] { return m->draft().entryText; },
                                              write([](Draft& d, std::string v) { d.entryText = std::move(v); })),
                          sheetKit::textField("Exit x, y (mm)", "Exit x, y (mm)", [m] { return m->draft().exitText; },
                                              write([](Draft& d, std::string v) { d.exitText = std::move(v); })),
                          sheetKit::note("Optional. Adds sewn connectors inside the shape before and after the "
                                         "existing stitch program. Exit travel may remain visible. Blank uses the "
                                         "generated endpoint. You can drag these points with Edit Nodes; Delete "
                                         "restores the default.")});
    // Set directly and not by a binding, so a refresh leaves the disclosure as the user put it.
    fields->setVisible(false);
    // Opening or closing changes the height of the content without any change in the model, so
    // refresh() is called by hand to size the scroll area and the sheet again.
    connect(disclose, &QToolButton::toggled, this, [this, disclose, fields](bool open) {
        disclose->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        fields->setVisible(open);
        refresh();
    });
    sewingColumn->addWidget(disclose, 0, Qt::AlignLeft);
    sewingColumn->addWidget(fields);
    bind.push_back({sewing, [](const Layout& l, const Draft&) { return l.entryExit; }, {}});
    body->addWidget(sewing);

    // One section at most is built. The members set by the others, motif_ and overrides_, stay
    // null, and refresh() checks for that.
    switch (layout.section) {
    case Layout::Section::motif: body->addWidget(motifSection()); break;
    case Layout::Section::run: body->addWidget(runSection()); break;
    case Layout::Section::satin: body->addWidget(satinSection()); break;
    case Layout::Section::fill: body->addWidget(fillSection()); break;
    case Layout::Section::none: break;
    }
    failure_ = sheetKit::failureLine();
    body->addWidget(failure_);
    body->addStretch(1);

    // Goes into the outer column and not into the scrolled body, so the button stays in view
    // however long the fields are. The bool from apply() is handed to the button row.
    sheetKit::buttonRow(this, column, "Apply", "applyProperties", [this] { return model_->apply(); });
    // Fills the picker that was created empty above. refresh() only selects in it and doesn't add
    // rows.
    refreshThreads();
}

// Builds the controls for motifs along a path or over an area. Both sets exist from the start, and
// the layout's flags decide which is visible, so switching "Fill an area" needs no rebuilding.
QWidget* ObjectPropertiesSheet::motifSection()
{
    auto* m = model_;
    auto& bind = bindingsOf(this).list;
    // Left empty here; refresh() loads the options, which lets an imported motif appear while the
    // sheet is open.
    motif_ = new QComboBox;
    motif_->setObjectName("motifPicker");
    motif_->setAccessibleName("Motif");
    connect(motif_, &QComboBox::activated, this, [this](int index) {
        // The id is copied out before the edit, so the closure stores a plain string in the draft.
        const auto id = motif_->itemData(index).toString().toStdString();
        model_->edit([&](Draft& d) { d.motifID = id; });
    });
    auto* import = new QPushButton("Import Custom Motif JSON…");
    import->setObjectName("importCustomMotif");
    connect(import, &QPushButton::clicked, this, [this] {
        // Goes through the dialog service given to the constructor, so the choice of file doesn't
        // depend on a particular kind of dialog.
        const auto files = dialogs_->openFiles({.title = "Import Custom Motif JSON", .filters = {{"JSON", {"json"}}}});
        // An empty list means no file was chosen and nothing happens; otherwise the first file is
        // the one imported.
        if (!files.empty())
            model_->importCustomMotif(files.front());
    });
    auto* angle = sheetKit::numberRow("Motif area angle (degrees)", std::nullopt, [m] { return m->draft().motifAngle; },
                                      [m](double v) { m->edit([&](Draft& d) { d.motifAngle = v; }); });
    auto* areaNote = sheetKit::note("Path becomes the closed outer boundary. Only complete motif cells are placed; "
                                    "holes and partial cells are skipped.");
    auto* close = sheetKit::toggle("Close path", [m] { return m->draft().closed; },
                                   [m](bool v) { m->edit([&](Draft& d) { d.closed = v; }); });
    auto* modeNote = sheetKit::note("");
    // The angle row and its note hang on the same flag, so they appear and disappear together.
    bind.push_back({angle, [](const Layout& l, const Draft&) { return l.motifAngle; }, {}});
    bind.push_back({areaNote, [](const Layout& l, const Draft&) { return l.motifAngle; }, {}});
    bind.push_back({close, [](const Layout& l, const Draft&) { return l.motifClosePath; }, {}});
    // Without a visibility callback the note is left showing, and only its sentence follows the
    // layout.
    bind.push_back({modeNote, {}, [](const Layout& l, const Draft&) { return qs(l.motifNote); }});
    return stack({labelled("Motif", motif_), import,
                  sheetKit::note("Imported vectors are embedded when you Apply; the original file is not needed "
                                 "afterward."),
                  sheetKit::toggle("Fill an area", [m] { return m->draft().motifArea; },
                                   [m](bool v) { m->edit([&](Draft& d) { d.motifArea = v; }); }),
                  angle, areaNote, close,
                  sheetKit::numberRow("Motif size (mm)", std::nullopt, [m] { return m->draft().motifSize; },
                                      [m](double v) { m->edit([&](Draft& d) { d.motifSize = v; }); }),
                  sheetKit::numberRow("Gap between motifs (mm)", std::nullopt, [m] { return m->draft().motifSpacing; },
                                      [m](double v) { m->edit([&](Draft& d) { d.motifSpacing = v; }); }),
                  sheetKit::toggle("Mirror alternate motifs", [m] { return m->draft().mirrorAlternate; },
                                   [m](bool v) { m->edit([&](Draft& d) { d.mirrorAlternate = v; }); }),
                  modeNote});
}

// Builds the controls for a running stitch. The two combo boxes have no reader of their own like
// the kit's fields, so bindings at the end bring them in line with the draft.
QWidget* ObjectPropertiesSheet::runSection()
{
    auto* m = model_;
    auto& bind = bindingsOf(this).list;
    // The same three CornerStyle values as in the satin section under other labels: miter reads
    // "Exact vertices" here and "Miter" there, capped reads "Beveled" here and "Capped" there.
    auto* corners = picker({{int(CornerStyle::miter), "Exact vertices"},
                            {int(CornerStyle::rounded), "Rounded"},
                            {int(CornerStyle::capped), "Beveled"}});
    corners->setObjectName("runCorners");
    connect(corners, &QComboBox::activated, this, [m, corners](int index) {
        const auto style = static_cast<CornerStyle>(corners->itemData(index).toInt());
        m->edit([&](Draft& d) { d.corner = style; });
    });
    // The data is the number of passes itself, so choosing "Triple" stores 3 in the draft.
    auto* passes = picker({{1, "Single"}, {2, "Double"}, {3, "Triple"}});
    passes->setObjectName("runPasses");
    connect(passes, &QComboBox::activated, this, [m, passes](int index) {
        const auto value = passes->itemData(index).toLongLong();
        m->edit([&](Draft& d) { d.passes = value; });
    });
    auto* setback = sheetKit::numberRow("Corner setback (mm)", std::nullopt, [m] { return m->draft().runCornerRadius; },
                                        [m](double v) { m->edit([&](Draft& d) { d.runCornerRadius = v; }); });
    auto* setbackNote = sheetKit::note("Setback is limited to half each adjacent edge. Corner treatment changes "
                                       "generated stitches; source vertices remain unchanged.");
    auto* tie = sheetKit::numberRow("Tie length (mm)", std::nullopt, [m] { return m->draft().tieLength; },
                                    [m](double v) { m->edit([&](Draft& d) { d.tieLength = v; }); });
    auto* tieNote = sheetKit::note("Backtracks along the endpoint segment; shortened for short segments. Verify on "
                                   "your fabric.");
    // The setback and the tie length are each paired with their note under one flag, so a note
    // never explains a hidden field.
    bind.push_back({setback, [](const Layout& l, const Draft&) { return l.cornerSetback; }, {}});
    bind.push_back({setbackNote, [](const Layout& l, const Draft&) { return l.cornerSetback; }, {}});
    bind.push_back({tie, [](const Layout& l, const Draft&) { return l.tieLength; }, {}});
    bind.push_back({tieNote, [](const Layout& l, const Draft&) { return l.tieLength; }, {}});
    // Uses the visibility callback as a hook: it selects the draft's corner style and returns
    // true, so the box stays visible.
    bind.push_back({corners, [corners](const Layout&, const Draft& d) {
                        select(corners, int(d.corner));
                        return true;
                    }, {}});
    bind.push_back({passes, [passes](const Layout&, const Draft& d) {
                        // The options were added as int and the draft's count is looked up as a
                        // 64-bit integer; QVariant compares the two as numbers, so 2 still finds
                        // "Double".
                        select(passes, qlonglong(d.passes));
                        return true;
                    }, {}});
    return stack({sheetKit::toggle("Close path", [m] { return m->draft().closed; },
                                   [m](bool v) { m->edit([&](Draft& d) { d.closed = v; }); }),
                  labelled("Run corners", corners), setback, setbackNote,
                  sheetKit::toggle("Tie-in", [m] { return m->draft().tieIn; },
                                   [m](bool v) { m->edit([&](Draft& d) { d.tieIn = v; }); }),
                  sheetKit::toggle("Tie-off", [m] { return m->draft().tieOff; },
                                   [m](bool v) { m->edit([&](Draft& d) { d.tieOff = v; }); }),
                  tie, tieNote,
                  sheetKit::numberRow("Stitch length (mm)", HelpTopic::spacing,
                                      [m] { return m->draft().stitchLength; },
                                      [m](double v) { m->edit([&](Draft& d) { d.stitchLength = v; }); }),
                  labelled("Passes", passes)});
}

// Builds the satin controls, from split positions to underlay. Widgets that need a binding or a
// handler are made first; the stack at the end sets the order on screen, which is not the order of
// creation.
QWidget* ObjectPropertiesSheet::satinSection()
{
    auto* m = model_;
    auto& bind = bindingsOf(this).list;
    // Makes a number row for any double in the draft from a pointer to that member. With
    // &Draft::density, the row reads draft().density and writes the typed value back to the same
    // member inside edit(). The closures copy the pointer, so they don't depend on this function's
    // locals.
    const auto number = [m](const char* label, std::optional<HelpTopic> topic, double Draft::*field) {
        return sheetKit::numberRow(label, topic, [m, field] { return m->draft().*field; },
                                   [m, field](double v) { m->edit([&](Draft& d) { d.*field = v; }); });
    };
    // Authored split paths, collapsed when the sheet opens.
    auto* disclose = new QToolButton;
    disclose->setText("Authored split paths");
    disclose->setCheckable(true);
    disclose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclose->setArrowType(Qt::RightArrow);
    disclose->setAutoRaise(true);
    auto* paths = stack({sheetKit::coordinateEditor("Split paths (x, y mm; blank line between paths)",
                                                    [m] { return m->draft().splitPathsText; },
                                                    [m](std::string v) { m->edit([&](Draft& d) { d.splitPathsText = v; }); }),
                         sheetKit::note("Use up to eight open paths. Or draw a run, select it with this satin, and "
                                        "choose Digitize → Use Run as Satin Split. Edit the resulting seam nodes on "
                                        "the canvas.")});
    // Starts hidden and is then ruled by the toggle alone; no binding may be added for it, or a
    // refresh would override the user's choice.
    paths->setVisible(false);
    // Calls refresh() for the same reason as the entry and exit disclosure: the content's height
    // changes while the model does not.
    connect(disclose, &QToolButton::toggled, this, [this, disclose, paths](bool open) {
        disclose->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        paths->setVisible(open);
        refresh();
    });
    auto* blendLine = new QLabel;
    blendLine->setObjectName("blendLine");
    auto* blendNote = sheetKit::note("This pass keeps its coverage profile when you edit it. Its companion is a "
                                     "separate object; change shared spacing or rails on both passes together.");
    auto* removeBlend = new QPushButton("Remove Blend Coverage");
    removeBlend->setObjectName("removeBlend");
    // Clears the flag in the draft through edit(), as the other controls do; whether the blend
    // widgets still show is then up to the layout's blendLine.
    connect(removeBlend, &QPushButton::clicked, this, [m] { m->edit([](Draft& d) { d.blend = false; }); });
    auto* gradient = sheetKit::toggle("Density gradient", [m] { return m->draft().gradient; },
                                      [m](bool v) { m->edit([&](Draft& d) { d.gradient = v; }); });
    auto* endDensity = number("End row spacing (mm)", std::nullopt, &Draft::endDensity);
    // One condition for the line, the note and the button, so the three can't get out of step.
    const auto blendShown = [](const Layout& l, const Draft&) { return l.blendLine.has_value(); };
    // Text callbacks run whether or not the widget will be shown, so the missing blendLine has to
    // be covered by value_or here.
    bind.push_back({blendLine, blendShown, [](const Layout& l, const Draft&) { return qs(l.blendLine.value_or("")); }});
    bind.push_back({blendNote, blendShown, {}});
    bind.push_back({removeBlend, blendShown, {}});
    bind.push_back({gradient, [](const Layout& l, const Draft&) { return l.gradientToggle; }, {}});
    // Depends on a layout flag of its own, separate from that of the gradient toggle above it.
    bind.push_back({endDensity, [](const Layout& l, const Draft&) { return l.endDensity; }, {}});
    auto* corners = picker({{int(CornerStyle::miter), "Miter"},
                            {int(CornerStyle::rounded), "Rounded"},
                            {int(CornerStyle::capped), "Capped"}});
    corners->setObjectName("satinCorners");
    connect(corners, &QComboBox::activated, this, [m, corners](int index) {
        const auto style = static_cast<CornerStyle>(corners->itemData(index).toInt());
        m->edit([&](Draft& d) { d.corner = style; });
    });
    // Same hook as for the run's corners: select the draft's value and leave the box visible.
    bind.push_back({corners, [corners](const Layout&, const Draft& d) {
                        select(corners, int(d.corner));
                        return true;
                    }, {}});
    return stack({sheetKit::textField("Split positions (%)", "Satin split positions percent",
                                      [m] { return m->draft().splitText; },
                                      [m](std::string v) { m->edit([&](Draft& d) { d.splitText = v; }); }),
                  sheetKit::note("Optional: increasing percentages across the width, such as 25, 50, 75. Adds cover "
                                 "penetrations; underlay stays unchanged. Up to eight positions."),
                  disclose, paths, number("Row spacing (mm)", HelpTopic::spacing, &Draft::density), blendLine,
                  blendNote, removeBlend, gradient, endDensity,
                  number("Pull compensation per side (mm)", HelpTopic::compensation, &Draft::compensation),
                  number("Additional width (0–100%)", HelpTopic::compensation, &Draft::compensationPercent),
                  sheetKit::note("Percentage adds to total local rail width, divided equally between both sides. "
                                 "Underlay is unchanged."),
                  number("Start extension / trim (mm)", std::nullopt, &Draft::startCompensation),
                  number("End extension / trim (mm)", std::nullopt, &Draft::endCompensation),
                  sheetKit::note("Positive values extend each cover rail along its endpoint direction; negative "
                                 "values trim along the rail. Underlay stays unchanged and may extend beyond a "
                                 "shortened cover. Source rails remain editable."),
                  number("Maximum stitch length (mm)", std::nullopt, &Draft::maxWidth), labelled("Corners", corners),
                  underlayBlock()});
}

// Builds the controls for tatami, contour and cross-stitch fills in one section. The modes exclude
// some of each other's settings, so nearly every row has a binding, and a few rows change their
// label instead of being replaced.
QWidget* ObjectPropertiesSheet::fillSection()
{
    auto* m = model_;
    auto& bind = bindingsOf(this).list;
    // The same helper as in the satin section: a pointer to a double member of the draft gives
    // both the reader and the writer of the row.
    const auto number = [m](const char* label, std::optional<HelpTopic> topic, double Draft::*field) {
        return sheetKit::numberRow(label, topic, [m, field] { return m->draft().*field; },
                                   [m, field](double v) { m->edit([&](Draft& d) { d.*field = v; }); });
    };
    // Writes through setContinuousCoverage() and not through a plain edit() of the flag, as the
    // other toggles here do; keep that path when changing this control.
    auto* coverage = sheetKit::toggle("Preserve continuous photo coverage", [m] { return m->draft().continuousCoverage; },
                                      [m](bool v) { m->setContinuousCoverage(v); });
    auto* coverageNote = sheetKit::note("");
    bind.push_back({coverage, [](const Layout& l, const Draft&) { return l.coverageToggle; }, {}});
    // This binding uses both callbacks: the toggle's flag shows the note, and the layout supplies
    // its sentence.
    bind.push_back({coverageNote, [](const Layout& l, const Draft&) { return l.coverageToggle; },
                    [](const Layout& l, const Draft&) { return qs(l.coverageNote); }});
    auto* cross = sheetKit::toggle("Cross-stitch fill", [m] { return m->draft().crossStitch; },
                                   [m](bool v) { m->edit([&](Draft& d) { d.crossStitch = v; }); });
    // The toggle stays in place and is merely greyed out when cross-stitch isn't available;
    // returning true keeps it visible.
    bind.push_back({cross, [cross](const Layout& l, const Draft&) {
                        cross->setEnabled(l.crossStitchEnabled);
                        return true;
                    }, {}});
    // The angle and spacing rows are relabelled for the contour pattern; their fields are named
    // after the label they sit beside, so a screen reader says what the field now sets.
    const auto relabel = [&bind](QWidget* row, std::string Layout::*label) {
        // Looked up once, while the row is built. The row must contain a line edit and a label, as
        // both pointers are used without a check on each refresh.
        auto* field = row->findChild<QLineEdit*>();
        // The binding sits on the label inside the row, so the row itself remains free to have
        // another one for its visibility. Its text callback also renames the field as a side
        // effect. The row's first label is the one that gets the new text.
        bind.push_back({row->findChild<QLabel*>(), {}, [field, label](const Layout& l, const Draft&) {
                            field->setAccessibleName(qs(l.*label));
                            return qs(l.*label);
                        }});
    };
    auto* angle = number("Fill angle (degrees)", std::nullopt, &Draft::angle);
    // The title given to number() just above is therefore only a starting value; the first refresh
    // replaces it with the layout's angleLabel.
    relabel(angle, &Layout::angleLabel);
    auto* cell = number("Cross cell size (mm)", std::nullopt, &Draft::cellSize);
    auto* cellNote = sheetKit::note("Only complete cells inside the outline are sewn. Holes and partial edge cells are "
                                    "skipped; shapes smaller than a cell may be empty. Each diagonal starts with "
                                    "explicit travel; tatami underlay, compensation and jitter are disabled.");
    bind.push_back({cell, [](const Layout& l, const Draft&) { return l.cellSize; }, {}});
    bind.push_back({cellNote, [](const Layout& l, const Draft&) { return l.cellSize; }, {}});
    auto* spacing = number("Row spacing (mm)", HelpTopic::spacing, &Draft::density);
    // Acts on the whole row, while the relabelling that follows adds a second binding for the
    // label within it.
    bind.push_back({spacing, [](const Layout& l, const Draft&) { return l.spacing; }, {}});
    relabel(spacing, &Layout::spacingLabel);

    // The fill pattern controls.
    std::vector<std::pair<QVariant, QString>> patterns;
    // The options are pairs of id and name; the id becomes the item's data and is what the draft
    // stores, the name is only shown.
    for (const auto& [id, name] : ObjectPropertiesModel::patternOptions())
        patterns.emplace_back(qs(id), qs(name));
    auto* pattern = picker(patterns);
    pattern->setObjectName("fillPattern");
    connect(pattern, &QComboBox::activated, this, [m, pattern](int index) {
        const auto id = pattern->itemData(index).toString().toStdString();
        m->edit([&](Draft& d) { d.patternID = id; });
    });
    auto* jitter = number("Jitter (0–0.5)", std::nullopt, &Draft::jitter);
    // The draft keeps the seed as text, unlike the jitter beside it, so what was typed is held
    // unchanged until the model reads it as a number.
    auto* seed = sheetKit::textField("Random seed (0 disables jitter)", "Random seed", [m] { return m->draft().seedText; },
                                     [m](std::string v) { m->edit([&](Draft& d) { d.seedText = v; }); });
    // Tells a screen reader the meaning of zero, since the accessible name is the shorter "Random
    // seed" without it.
    seed->findChild<QLineEdit*>()->setAccessibleDescription("Zero disables jitter");
    auto* span = number("Additional span width (0–100%)", HelpTopic::compensation, &Draft::compensationPercent);
    auto* caption = sheetKit::note("");
    // Gathers the settings that belong to a fill pattern in one box, so they can be hidden or
    // disabled as a group.
    auto* controls = stack({labelled("Fill pattern", pattern), jitter, seed,
                            number("Pull compensation per side (mm)", HelpTopic::compensation, &Draft::compensation),
                            span, caption});
    bind.push_back({jitter, [](const Layout& l, const Draft&) { return l.jitterAndSeed; }, {}});
    bind.push_back({seed, [](const Layout& l, const Draft&) { return l.jitterAndSeed; }, {}});
    // The rows inside the box keep their own flags; a row is seen only if its own flag and that of
    // the whole box are both set.
    bind.push_back({span, [](const Layout& l, const Draft&) { return l.spanPercent; }, {}});
    bind.push_back({caption, {}, [](const Layout& l, const Draft&) { return qs(l.patternCaption); }});
    // Does three things per refresh: enables or disables the box, and with it every child; selects
    // the draft's pattern; and returns the flag that shows or hides the whole group.
    bind.push_back({controls, [controls, pattern](const Layout& l, const Draft& d) {
                        controls->setEnabled(l.patternControlsEnabled);
                        select(pattern, qs(d.patternID));
                        return l.patternControls;
                    }, {}});
    auto* underlay = underlayBlock();
    // In a fill the block can be hidden by the layout, whereas the satin section shows it without
    // a condition.
    bind.push_back({underlay, [](const Layout& l, const Draft&) { return l.underlay; }, {}});
    return stack({coverage, coverageNote, cross,
                  number("Stitch length (mm)", HelpTopic::spacing, &Draft::stitchLength), angle, cell, cellNote,
                  spacing, controls, underlay});
}

// Shared by the satin and the fill section. Only one of them is built per sheet, so overrides_ is
// assigned at most once.
QWidget* ObjectPropertiesSheet::underlayBlock()
{
    auto* m = model_;
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sheetKit::heading("Underlay"));
    auto* kinds = new QHBoxLayout;
    kinds->addStretch(1);
    const std::pair<UnderlayKind, const char*> labels[] = {{UnderlayKind::centerRun, "Center run"},
                                                           {UnderlayKind::edgeRun, "Edge run"},
                                                           {UnderlayKind::zigzag, "Zigzag"},
                                                           {UnderlayKind::tatami, "Tatami"}};
    for (const auto& [kind, label] : labels) {
        // A plain copy of the enum for the two closures, which outlive the loop and its array.
        const auto k = kind;
        // The kinds form a set, so several can be on at once: a toggle is on when the set contains
        // its kind, and switching it passes that kind alone to setUnderlayKind().
        kinds->addWidget(sheetKit::toggle(label, [m, k] { return m->draft().underlayKinds.count(k) > 0; },
                                          [m, k](bool on) { m->setUnderlayKind(k, on); }));
    }
    kinds->addStretch(1);
    column->addLayout(kinds);
    column->addWidget(sheetKit::numberRow("Underlay spacing (mm)", HelpTopic::underlay,
                                          [m] { return m->draft().underlaySpacing; },
                                          [m](double v) { m->edit([&](Draft& d) { d.underlaySpacing = v; }); }));
    column->addWidget(sheetKit::numberRow("Underlay inset (mm)", HelpTopic::underlay,
                                          [m] { return m->draft().underlayInset; },
                                          [m](double v) { m->edit([&](Draft& d) { d.underlayInset = v; }); }));
    // Kept in a member because it isn't reached by the bindings; refresh() calls its own refresh()
    // directly.
    overrides_ = new UnderlayOverridesEditor(m);
    column->addWidget(overrides_);
    return block;
}

// Rebuilds the thread list from the model. It runs at the end of build() and again whenever the
// editor reports a change of the design, since threads may have been added, removed or renamed by
// then.
void ObjectPropertiesSheet::refreshThreads()
{
    const auto options = model_->threadOptions();
    // Covers the clearing and refilling, during which the current index moves several times
    // without the user having chosen anything.
    const QSignalBlocker quiet(thread_);
    thread_->clear();
    for (const auto& [index, label] : options)
        thread_->addItem(qs(label), qlonglong(index));
    // clear() has dropped the selection, so the draft's thread is picked again; if its index is no
    // longer listed, the box is left with none selected.
    select(thread_, qlonglong(model_->draft().colorIndex));
}

// Brings every part of the sheet in line with the model. The order counts: options and selections
// first, then visibility and labels, then the fields and the failure line, and the measuring last,
// when the content has its final shape.
void ObjectPropertiesSheet::refresh()
{
    // Taken once per refresh and handed to each binding, so they all judge the same state.
    const auto layout = model_->layout();
    const auto& draft = model_->draft();
    // Null unless the motif section was built.
    if (motif_) {
        const QSignalBlocker quiet(motif_);
        const auto options = model_->motifOptions();
        // Refills the list only when the number of options differs, as when an import takes it
        // from 12 to 13. Other refreshes leave the rows alone and just move the selection.
        if (motif_->count() != int(options.size())) {
            motif_->clear();
            for (const auto& [id, label] : options)
                motif_->addItem(qs(label), qs(id));
        }
        select(motif_, qs(draft.motifID));
    }
    select(thread_, qlonglong(draft.colorIndex));
    // Null for runs, motifs and objects without a section, as only the underlay block creates it.
    if (overrides_)
        overrides_->refresh();
    for (const auto& binding : bindingsOf(this).list) {
        // The text goes in before the visibility, so a label is never shown with its old sentence.
        // The cast gives null for a widget that isn't a label, and its text is then ignored.
        if (binding.text)
            if (auto* label = qobject_cast<QLabel*>(binding.widget))
                label->setText(binding.text(layout, draft));
        if (binding.shown)
            binding.widget->setVisible(binding.shown(layout, draft));
    }
    // Reloads the kit's fields after the bindings have set their labels and visibility.
    sheetKit::refreshFields(this);
    sheetKit::showFailure(failure_, draft.failure ? std::optional<QString>(qs(*draft.failure)) : std::nullopt);
    // The scroll area is as high as its content, at most 570.
    content_->adjustSize();
    // Content 400 high gets an area of 400 and needs no scrolling; content 800 high gets 570 and
    // scrolls. The hint has to be read after the bindings, because hidden rows don't count towards
    // it.
    scroll_->setFixedHeight(std::min(570, content_->sizeHint().height()));
    // Follows the new height of the scroll area, so the sheet grows or shrinks with it.
    sheetKit::fit(this);
}

} // namespace qm

#include "moc_ObjectPropertiesSheet.cpp"
