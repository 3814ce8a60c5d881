/*
 * Turns an object into the list of controls the inspector shows for it. kindRows picks the builder
 * for the object's kind, and the builder returns rows with closures that receive the object when
 * they are called, so a row does not hold on to the draft it was built from. Value and flag rows
 * change the given object in place; choice rows return a changed copy, or nothing for a key they
 * refuse. Which rows exist and which choice is selected are fixed at build time, so edits that
 * affect them need the rows built again. Nothing here touches the document or its undo history.
 */
#include "App/Inspector/InspectorRows.h"

#include <algorithm>
#include <utility>

#include "Engine/Generation/FillPattern.h"
#include "Engine/Generation/MotifGenerator.h"
#include "Engine/Geometry/BezierPath.h"

namespace qm {

namespace {

// Runs `change` on the payload when it is a T.
template <class T, class Change>
void editAs(DesignObject& object, Change&& change)
{
    // A payload of another kind is left as it is, so writing through a row of the wrong kind does
    // nothing.
    object.modifyPayload([&](DesignObject::Payload& payload) {
        if (auto* typed = std::get_if<T>(&payload))
            change(*typed);
    });
}

// A value row over one Double field of kind T.
template <class T>
ValueRow valueRow(NumberRowSpec spec, double fallback, double (*get)(const T&), void (*set)(T&, double))
{
    ValueRow row;
    row.spec = std::move(spec);
    row.fallback = fallback;
    // `get` and `set` are plain function pointers, so the lambdas passed in cannot capture
    // anything and the row stays valid after the draft is gone. An object of another kind reads as
    // no value rather than as the fallback.
    row.read = [get](const DesignObject& object) -> std::optional<double> {
        if (const auto* typed = object.as<T>())
            return get(*typed);
        return std::nullopt;
    };
    row.write = [set](DesignObject& object, double value) { editAs<T>(object, [&](T& typed) { set(typed, value); }); };
    return row;
}

NumberRowSpec spec(std::string label, std::string unit, double lower, double upper, double step,
                   std::optional<HelpTopic> help = std::nullopt)
{
    return NumberRowSpec{std::move(label), std::move(unit), lower, upper, step, help};
}

template <class T>
Flag flag(std::string label, bool (*get)(const T&), void (*set)(T&, bool), std::string tooltip = {})
{
    Flag row;
    row.label = std::move(label);
    row.tooltip = std::move(tooltip);
    // A flag has no "absent" answer, so an object of another kind reads as off.
    row.read = [get](const DesignObject& object) {
        const auto* typed = object.as<T>();
        return typed ? get(*typed) : false;
    };
    row.write = [set](DesignObject& object, bool on) { editAs<T>(object, [&](T& typed) { set(typed, on); }); };
    return row;
}

std::string integerKey(std::int64_t value)
{
    return std::to_string(value);
}

// Accepts a key only if the whole of it is a number. "2" gives 2; "2x" stops after one of two
// characters and is refused. Text without digits and numbers too large for long long make
// std::stoll throw, which also ends as no value.
std::optional<std::int64_t> parseInteger(const std::string& key)
{
    try {
        std::size_t used = 0;
        const long long value = std::stoll(key, &used);
        if (used == key.size())
            return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

const std::vector<Choice>& passChoices()
{
    // Built on first use and kept for the whole program, so the returned reference stays valid.
    static const std::vector<Choice> choices = {{"Single", "1", {}}, {"Double", "2", {}}, {"Triple", "3", {}}};
    return choices;
}

// A picker over an integer count of passes, written by `set`.
template <class T>
ChoiceRow passesRow(const DesignObject& draft, std::int64_t (*get)(const T&), void (*set)(T&, std::int64_t))
{
    ChoiceRow row;
    row.title = "Passes";
    row.undoLabel = "Passes";
    row.choices = passChoices();
    const auto* typed = draft.as<T>();
    // The key comes from the stored count as it is: 2 selects "Double", while a count of 4 gives
    // the key "4", which matches none of the choices.
    row.selected = integerKey(typed ? get(*typed) : 1);
    // Works on a copy, so the caller can compare the old and new object or drop the result. A key
    // that is not an integer yields nothing.
    row.choose = [set](const DesignObject& object, const std::string& key) -> std::optional<DesignObject> {
        const auto passes = parseInteger(key);
        if (!passes)
            return std::nullopt;
        DesignObject copy = object;
        editAs<T>(copy, [&](T& typed) { set(typed, *passes); });
        return copy;
    };
    return row;
}

// One line break is enough, even at the end: "AB\n" counts as multiline. The answer decides
// whether the line spacing row appears and whether the baseline can be picked.
bool isMultiline(const DesignObject& draft)
{
    const auto* lettering = draft.as<LetteringObject>();
    return lettering && lettering->text.find('\n') != std::string::npos;
}

} // namespace

// ---- Texts -----------------------------------------------------------------------------------

std::string kindSummary(const DesignObject& object)
{
    // The pointers from as<>() are used unchecked below; that relies on kind() always agreeing
    // with the payload the object holds.
    switch (object.kind()) {
    case DesignObject::Kind::run:
        return object.as<RunObject>()->curve ? "Run stitch along an editable curve."
                                             : "Run stitch along an editable path.";
    case DesignObject::Kind::satin: return "Satin column between two editable rails.";
    case DesignObject::Kind::fill:
        return object.as<FillObject>()->coverage
                   ? "Source-photo tones control sewn density inside this editable outline."
                   : "Fill generated inside an editable outline.";
    case DesignObject::Kind::motif: return "Motifs placed along an editable path.";
    case DesignObject::Kind::footprint: return "Knockdown or border generated from the design footprint.";
    case DesignObject::Kind::applique: return "Appliqué with generated placement, tackdown and cover.";
    case DesignObject::Kind::lettering: return "Lettering generated from editable text.";
    case DesignObject::Kind::importedStitches: return "Imported stitches. Recover them to edit as geometry.";
    }
    return {};
}

std::string underlayKindName(UnderlayKind kind)
{
    switch (kind) {
    case UnderlayKind::centerRun: return "Center run";
    case UnderlayKind::edgeRun: return "Edge run";
    case UnderlayKind::zigzag: return "Zigzag";
    case UnderlayKind::tatami: return "Tatami";
    }
    return {};
}

std::string cornerStyleName(CornerStyle style)
{
    switch (style) {
    case CornerStyle::miter: return "Miter";
    case CornerStyle::rounded: return "Rounded";
    case CornerStyle::capped: return "Capped";
    }
    return {};
}

// ---- Corners and underlay --------------------------------------------------------------------

CornerStyle readRunCorner(const DesignObject& object)
{
    // An unset corner means miter; writeRunCorner keeps to the same rule.
    const auto* run = object.as<RunObject>();
    return run && run->parameters.corner ? *run->parameters.corner : CornerStyle::miter;
}

void writeRunCorner(DesignObject& object, CornerStyle style)
{
    editAs<RunObject>(object, [&](RunObject& run) {
        // Miter is stored by clearing the field, so a run has one form for it and not two that
        // would compare as different. The radius is left in place for a later return to another
        // style.
        if (style == CornerStyle::miter) {
            run.parameters.corner.reset();
            return;
        }
        run.parameters.corner = style;
        // Fills in a radius only where there is none. A run with a radius of 2.5 that goes from
        // rounded to miter to capped still has 2.5; one that never had a radius gets 1.0.
        if (!run.parameters.cornerRadiusMM)
            run.parameters.cornerRadiusMM = 1.0;
    });
}

CornerStyle readSatinCorner(const DesignObject& object)
{
    const auto* satin = object.as<SatinObject>();
    return satin ? satin->parameters.corner : CornerStyle::miter;
}

void writeSatinCorner(DesignObject& object, CornerStyle style)
{
    // The satin corner is not optional, so miter is stored like the other styles.
    editAs<SatinObject>(object, [&](SatinObject& satin) { satin.parameters.corner = style; });
}

namespace {
// Stands in for the underlay of an object that has none to read, and also supplies the fallbacks
// of the two underlay number rows, so changing these numbers changes both.
Underlay emptyUnderlay()
{
    return Underlay({}, 2.0, 0.3);
}
} // namespace

Underlay readSatinUnderlay(const DesignObject& object)
{
    const auto* satin = object.as<SatinObject>();
    // Returned by value: callers change their copy and hand it back through the matching write
    // function.
    return satin ? satin->parameters.underlay : emptyUnderlay();
}

void writeSatinUnderlay(DesignObject& object, const Underlay& underlay)
{
    editAs<SatinObject>(object, [&](SatinObject& satin) { satin.parameters.underlay = underlay; });
}

Underlay readFillUnderlay(const DesignObject& object)
{
    const auto* fill = object.as<FillObject>();
    return fill ? fill->parameters.underlay : emptyUnderlay();
}

void writeFillUnderlay(DesignObject& object, const Underlay& underlay)
{
    editAs<FillObject>(object, [&](FillObject& fill) { fill.parameters.underlay = underlay; });
}

// Shared by runs and satins, which differ only in `read` and `write`. `read` is used once, here,
// for the selected key; `write` moves into the closure and runs at each choice.
ChoiceRow cornerRow(const DesignObject& draft, std::function<CornerStyle(const DesignObject&)> read,
                    std::function<void(DesignObject&, CornerStyle)> write)
{
    ChoiceRow row;
    row.title = "Corners";
    row.undoLabel = "Corners";
    // The key of a choice is the enum's own text, which `choose` turns back with enumFromText. The
    // visible name can therefore change without affecting the keys.
    for (auto style : {CornerStyle::miter, CornerStyle::rounded, CornerStyle::capped})
        row.choices.push_back({cornerStyleName(style), std::string(enumText(style)), {}});
    row.selected = std::string(enumText(read(draft)));
    row.choose = [write = std::move(write)](const DesignObject& object,
                                            const std::string& key) -> std::optional<DesignObject> {
        // An unknown key is refused before anything is copied.
        const auto style = enumFromText<CornerStyle>(key);
        if (!style)
            return std::nullopt;
        DesignObject copy = object;
        write(copy, *style);
        return copy;
    };
    return row;
}

// Changes the set of kinds only; spacing and inset keep their values. Toggling edge run on a set
// with center run gives both, and toggling it again gives the first set back.
Underlay toggledUnderlay(const Underlay& underlay, UnderlayKind kind)
{
    Underlay changed = underlay;
    if (changed.kinds.contains(kind))
        changed.kinds.erase(kind);
    else
        changed.kinds.insert(kind);
    return changed;
}

// Adds the row of kind buttons and, if a kind is switched on, the two number rows. All access goes
// through `read` and `write`, so the same code serves satins and fills.
void appendUnderlaySection(std::vector<InspectorRow>& rows, const DesignObject& draft,
                           const std::vector<UnderlayKind>& kinds, UnderlayRead read, UnderlayWrite write)
{
    const Underlay current = read(draft);
    UnderlayButtons buttons;
    for (auto kind : kinds)
        buttons.buttons.push_back({kind, underlayKindName(kind), current.kinds.contains(kind)});
    buttons.read = read;
    buttons.write = write;
    rows.emplace_back(std::move(buttons));
    // Spacing and inset mean nothing without underlay, so they are left out. Switching on the
    // first kind makes them appear at the next build, not in the present list.
    if (current.kinds.empty())
        return;
    // Takes the field as a member pointer so that one lambda makes both rows. It uses `rows` by
    // reference, which is fine while this function runs; the closures stored in the row copy what
    // they need.
    auto underlayRow = [&](NumberRowSpec rowSpec, double Underlay::*field) {
        ValueRow row;
        row.spec = std::move(rowSpec);
        row.fallback = emptyUnderlay().*field;
        row.read = [read, field](const DesignObject& object) -> std::optional<double> { return read(object).*field; };
        // Reads the whole underlay, changes one field and writes it all back. Values read at build
        // time are not reused, so a change made to the kinds or the other number since then is
        // kept.
        row.write = [read, write, field](DesignObject& object, double value) {
            Underlay changed = read(object);
            changed.*field = value;
            write(object, changed);
        };
        rows.emplace_back(std::move(row));
    };
    underlayRow(spec("Underlay spacing", "mm", 0.5, 6.0, 0.1), &Underlay::density);
    underlayRow(spec("Underlay inset", "mm", 0.0, 2.0, 0.05), &Underlay::inset);
}

namespace {
const std::vector<UnderlayKind>& allUnderlayKinds()
{
    // The order here is the order of the buttons.
    static const std::vector<UnderlayKind> kinds = {UnderlayKind::centerRun, UnderlayKind::edgeRun,
                                                    UnderlayKind::zigzag, UnderlayKind::tatami};
    return kinds;
}
} // namespace

// ---- Run and satin ---------------------------------------------------------------------------

std::vector<InspectorRow> runRows(const DesignObject& draft)
{
    std::vector<InspectorRow> rows;
    rows.emplace_back(valueRow<RunObject>(
        spec("Stitch length", "mm", 1.0, 7.0, 0.1, HelpTopic::spacing), 2.5,
        [](const RunObject& r) { return r.parameters.stitchLength; },
        [](RunObject& r, double v) { r.parameters.stitchLength = v; }));
    rows.emplace_back(passesRow<RunObject>(
        draft, [](const RunObject& r) { return r.parameters.passes; },
        [](RunObject& r, std::int64_t v) { r.parameters.passes = v; }));
    // A run with a curve takes its closed state from the curve, and `path.closed` counts only
    // without one. Reading and writing follow the same choice, so the box shows what was written.
    rows.emplace_back(FlagRow{{flag<RunObject>(
        "Close path", [](const RunObject& r) { return r.curve ? r.curve->closed() : r.path.closed; },
        [](RunObject& r, bool on) {
            if (!r.curve) {
                r.path.closed = on;
                return;
            }
            try {
                // The path is rebuilt with the same id and segments because only the closed state
                // is to change. The constructor may throw; the assignment then never happens and
                // the old curve stays whole.
                r.curve = BezierPath(r.curve->id(), r.curve->segments(), on);
            } catch (const std::exception&) {
                // Segments that cannot form the path keep the old curve; the commit records nothing.
            }
        })}});
    // Both flags go into one FlagRow and so form a single row, unlike the path flag above.
    rows.emplace_back(FlagRow{
        {flag<RunObject>(
             "Tie-in", [](const RunObject& r) { return r.parameters.tieIn; },
             [](RunObject& r, bool on) { r.parameters.tieIn = on; }),
         flag<RunObject>(
             "Tie-off", [](const RunObject& r) { return r.parameters.tieOff; },
             [](RunObject& r, bool on) { r.parameters.tieOff = on; })}});
    rows.emplace_back(cornerRow(draft, readRunCorner, writeRunCorner));
    return rows;
}

std::vector<InspectorRow> satinRows(const DesignObject& draft)
{
    std::vector<InspectorRow> rows;
    rows.emplace_back(valueRow<SatinObject>(
        spec("Row spacing", "mm", 0.2, 1.5, 0.02, HelpTopic::spacing), 0.4,
        [](const SatinObject& s) { return s.parameters.density; },
        [](SatinObject& s, double v) { s.parameters.density = v; }));
    rows.emplace_back(valueRow<SatinObject>(
        spec("Pull compensation", "mm", 0.0, 1.0, 0.05, HelpTopic::compensation), 0.2,
        [](const SatinObject& s) { return s.parameters.pullCompensation; },
        [](SatinObject& s, double v) { s.parameters.pullCompensation = v; }));
    // The label speaks of stitch length, but the field behind it is `maxColumnWidth`; search for
    // that name to find where the value is used.
    rows.emplace_back(valueRow<SatinObject>(
        spec("Max stitch length", "mm", 3.0, 12.0, 0.5), 10.0,
        [](const SatinObject& s) { return s.parameters.maxColumnWidth; },
        [](SatinObject& s, double v) { s.parameters.maxColumnWidth = v; }));
    rows.emplace_back(cornerRow(draft, readSatinCorner, writeSatinCorner));
    appendUnderlaySection(rows, draft, allUnderlayKinds(), readSatinUnderlay, writeSatinUnderlay);
    return rows;
}

// ---- Fill ------------------------------------------------------------------------------------

void setCrossStitch(DesignObject& object, bool on)
{
    editAs<FillObject>(object, [&](FillObject& fill) {
        auto& p = fill.parameters;
        // Switching off clears the cell size and nothing else. The values that switching on
        // overwrote do not return: a pull compensation of 0.15 is still 0 after on and off.
        if (!on) {
            p.crossStitchCellSizeMM.reset();
            return;
        }
        // Set without looking at the present value, so switching on a fill that already has cells
        // of 4.0 takes it back to 2.5.
        p.crossStitchCellSizeMM = 2.5;
        // fillRows shows no compensation or underlay rows for a cross-stitch fill, so values left
        // here would stay in the object with no row to change them.
        p.pullCompensation = 0;
        p.pullCompensationPercent.reset();
        p.underlay = Underlay({}, 2.0, 0.3);
        p.jitterAmount = 0;
    });
}

void setFillPattern(DesignObject& object, const std::string& patternID)
{
    editAs<FillObject>(object, [&](FillObject& fill) {
        fill.parameters.patternID = patternID;
        // The contour pattern also drops jitter and percentage compensation; the compensation in
        // millimetres stays. Going back to another pattern does not bring the dropped values back.
        if (patternID == FillPattern::contourID) {
            fill.parameters.jitterAmount = 0;
            fill.parameters.pullCompensationPercent.reset();
        }
    });
}

std::vector<InspectorRow> fillRows(const DesignObject& draft)
{
    // These three conditions decide the list. An ordinary fill without underlay gets seven rows:
    // spacing, length, angle, pattern, compensation, underlay buttons and the cross-stitch flag.
    // Cross-stitch without photo coverage leaves four: cell size, length, angle and the flag.
    const auto* fill = draft.as<FillObject>();
    const bool crossStitch = fill && fill->parameters.crossStitchCellSizeMM.has_value();
    const bool contour = fill && fill->parameters.patternID == FillPattern::contourID;
    const bool photo = fill && fill->coverage.has_value();

    std::vector<InspectorRow> rows;
    if (crossStitch) {
        // The cell size is optional and its presence is what marks a cross-stitch fill. Reading
        // therefore needs a default, and writing through this row to a fill without a cell size
        // would turn it into cross-stitch.
        rows.emplace_back(valueRow<FillObject>(
            spec("Cross cell size", "mm", 1.0, 6.0, 0.1), 2.5,
            [](const FillObject& f) { return f.parameters.crossStitchCellSizeMM.value_or(2.5); },
            [](FillObject& f, double v) { f.parameters.crossStitchCellSizeMM = v; }));
    } else {
        // Only the label depends on the pattern; both names edit the same `spacing` field.
        rows.emplace_back(valueRow<FillObject>(
            spec(contour ? "Contour spacing" : "Row spacing", "mm", 0.2, 2.0, 0.02, HelpTopic::spacing), 0.4,
            [](const FillObject& f) { return f.parameters.spacing; },
            [](FillObject& f, double v) { f.parameters.spacing = v; }));
    }
    rows.emplace_back(valueRow<FillObject>(
        spec("Stitch length", "mm", 1.0, 7.0, 0.1, HelpTopic::spacing), 3.5,
        [](const FillObject& f) { return f.parameters.stitchLength; },
        [](FillObject& f, double v) { f.parameters.stitchLength = v; }));
    // Again one field under two labels. Cross-stitch goes first: a fill with the contour pattern
    // and a cell size still says "Fill angle".
    rows.emplace_back(valueRow<FillObject>(
        spec(contour && !crossStitch ? "Underlay angle" : "Fill angle", "°", 0, 180, 1.0), 45,
        [](const FillObject& f) { return f.parameters.angle; },
        [](FillObject& f, double v) { f.parameters.angle = v; }));
    if (photo) {
        rows.emplace_back(NoteRow{"Adjust angle, spacing and stitch length. To use patterns or compensation, "
                                  "convert to an ordinary fill; Undo restores photo coverage."});
        // The row carries a command instead of a closure, so whoever shows the rows has to carry
        // out the conversion.
        rows.emplace_back(ButtonRow{"Convert to Ordinary Fill", InspectorCommand::convertToOrdinaryFill});
    }
    if (!crossStitch) {
        // A fill with photo coverage gets neither patterns nor compensation, as the note above
        // tells the user, but it keeps the underlay section.
        if (!photo) {
            ChoiceRow pattern;
            pattern.title = "Pattern";
            pattern.undoLabel = "Fill Pattern";
            for (const auto& builtIn : FillPattern::builtIns())
                pattern.choices.push_back({builtIn.name, builtIn.id, {}});
            // The contour pattern is added separately after the built-in ones, with its own id as
            // the key.
            pattern.choices.push_back({"Contour / echo", std::string(FillPattern::contourID), {}});
            pattern.selected = fill ? fill->parameters.patternID : std::string(FillPattern::standardID);
            // The key is passed on unchecked, so this picker never refuses; it relies on getting
            // one of the keys listed above.
            pattern.choose = [](const DesignObject& object, const std::string& key) -> std::optional<DesignObject> {
                DesignObject copy = object;
                setFillPattern(copy, key);
                return copy;
            };
            rows.emplace_back(std::move(pattern));
            rows.emplace_back(valueRow<FillObject>(
                spec("Pull compensation", "mm", 0.0, 1.0, 0.05, HelpTopic::compensation), 0.15,
                [](const FillObject& f) { return f.parameters.pullCompensation; },
                [](FillObject& f, double v) { f.parameters.pullCompensation = v; }));
        }
        appendUnderlaySection(rows, draft, allUnderlayKinds(), readFillUnderlay, writeFillUnderlay);
    }
    if (!photo) {
        // Filled in by hand because `flag` expects functions on the payload type, while
        // setCrossStitch takes the whole DesignObject.
        Flag cross;
        cross.label = "Cross-stitch fill";
        cross.read = [](const DesignObject& object) {
            const auto* f = object.as<FillObject>();
            return f && f->parameters.crossStitchCellSizeMM.has_value();
        };
        cross.write = setCrossStitch;
        rows.emplace_back(FlagRow{{std::move(cross)}});
    }
    return rows;
}

// ---- Motif and appliqué ----------------------------------------------------------------------

std::vector<InspectorRow> motifRows(const DesignObject& draft)
{
    const auto* motif = draft.as<MotifObject>();
    std::vector<InspectorRow> rows;
    ChoiceRow picker;
    picker.title = "Motif";
    picker.undoLabel = "Motif";
    for (const auto& builtIn : MotifLibrary::builtIns())
        picker.choices.push_back({builtIn.name, builtIn.id, {}});
    // The entry for an embedded motif exists only while the object carries one.
    if (motif && motif->customMotif)
        picker.choices.push_back({motif->customMotif->name + " (embedded)", embeddedMotifKey, {}});
    // An embedded motif takes precedence over `motifID`, so the id may hold some other motif while
    // the embedded one is shown as selected.
    picker.selected = !motif ? "diamond" : motif->customMotif ? embeddedMotifKey : motif->motifID;
    picker.choose = [](const DesignObject& object, const std::string& key) -> std::optional<DesignObject> {
        // The key names no library motif. Storing it as an id would lose the embedded motif, so
        // choosing it changes nothing.
        if (key == embeddedMotifKey)
            return std::nullopt;
        DesignObject copy = object;
        editAs<MotifObject>(copy, [&](MotifObject& m) {
            // Cleared because an embedded motif would go on hiding the new id. The object then no
            // longer holds it, and the next build leaves out its entry.
            m.customMotif.reset();
            m.motifID = key;
        });
        return copy;
    };
    rows.emplace_back(std::move(picker));
    rows.emplace_back(valueRow<MotifObject>(
        spec("Motif size", "mm", 2.0, 20.0, 0.5), 6.0, [](const MotifObject& m) { return m.parameters.motifSizeMM; },
        [](MotifObject& m, double v) { m.parameters.motifSizeMM = v; }));
    rows.emplace_back(valueRow<MotifObject>(
        spec("Gap between motifs", "mm", 0.0, 10.0, 0.25), 1.0,
        [](const MotifObject& m) { return m.parameters.spacingMM; },
        [](MotifObject& m, double v) { m.parameters.spacingMM = v; }));
    rows.emplace_back(FlagRow{{flag<MotifObject>(
        "Mirror alternate motifs", [](const MotifObject& m) { return m.parameters.mirrorAlternate; },
        [](MotifObject& m, bool on) { m.parameters.mirrorAlternate = on; })}});
    return rows;
}

// Every appliqué gets the same five rows, so the draft is not looked at; the values are read later
// through the rows' closures.
std::vector<InspectorRow> appliqueRows(const DesignObject&)
{
    std::vector<InspectorRow> rows;
    rows.emplace_back(valueRow<AppliqueObject>(
        spec("Run stitch length", "mm", 1.0, 6.0, 0.1, HelpTopic::applique), 2.5,
        [](const AppliqueObject& a) { return a.parameters.runLengthMM; },
        [](AppliqueObject& a, double v) { a.parameters.runLengthMM = v; }));
    rows.emplace_back(valueRow<AppliqueObject>(
        spec("Tackdown inset", "mm", 0.0, 3.0, 0.1, HelpTopic::applique), 0.5,
        [](const AppliqueObject& a) { return a.parameters.tackdownInsetMM; },
        [](AppliqueObject& a, double v) { a.parameters.tackdownInsetMM = v; }));
    rows.emplace_back(valueRow<AppliqueObject>(
        spec("Cover width", "mm", 1.0, 8.0, 0.1), 3.0,
        [](const AppliqueObject& a) { return a.parameters.coverWidthMM; },
        [](AppliqueObject& a, double v) { a.parameters.coverWidthMM = v; }));
    rows.emplace_back(valueRow<AppliqueObject>(
        spec("Cover spacing", "mm", 0.2, 1.5, 0.02, HelpTopic::spacing), 0.4,
        [](const AppliqueObject& a) { return a.parameters.coverSpacingMM; },
        [](AppliqueObject& a, double v) { a.parameters.coverSpacingMM = v; }));
    rows.emplace_back(valueRow<AppliqueObject>(
        spec("Max cover stitch", "mm", 3.0, 12.0, 0.5), 10.0,
        [](const AppliqueObject& a) { return a.parameters.maximumCoverStitchMM; },
        [](AppliqueObject& a, double v) { a.parameters.maximumCoverStitchMM = v; }));
    return rows;
}

// ---- Footprint -------------------------------------------------------------------------------

std::vector<InspectorRow> footprintRows(const DesignObject& draft, bool knockdown)
{
    const auto* footprint = draft.as<FootprintObject>();
    std::vector<InspectorRow> rows;
    ChoiceRow mode;
    mode.title = "Mode";
    mode.undoLabel = "Footprint Mode";
    // These keys are written out by hand and must match the enum's text, since `selected` comes
    // from enumText and `choose` goes through enumFromText.
    mode.choices = {{"Knockdown fill", "knockdown", {}}, {"Running border", "border", {}}};
    mode.selected = std::string(enumText(footprint ? footprint->mode : FootprintObject::Mode::knockdown));
    mode.choose = [](const DesignObject& object, const std::string& key) -> std::optional<DesignObject> {
        const auto chosen = enumFromText<FootprintObject::Mode>(key);
        if (!chosen)
            return std::nullopt;
        DesignObject copy = object;
        // Changes the mode alone. The fill and run settings are stored side by side, so those of
        // the mode being left are still there on return.
        editAs<FootprintObject>(copy, [&](FootprintObject& f) { f.mode = *chosen; });
        return copy;
    };
    rows.emplace_back(std::move(mode));
    rows.emplace_back(valueRow<FootprintObject>(
        spec("Boundary offset", "mm", -5.0, 5.0, 0.1), 0, [](const FootprintObject& f) { return f.offsetMM; },
        [](FootprintObject& f, double v) { f.offsetMM = v; }));
    // `knockdown` comes from the caller and is not checked against the draft. The rows for the
    // other mode appear only when the list is built again after a change.
    if (knockdown) {
        rows.emplace_back(valueRow<FootprintObject>(
            spec("Fill spacing", "mm", 0.4, 5.0, 0.1, HelpTopic::spacing), 1.5,
            [](const FootprintObject& f) { return f.fill.spacing; },
            [](FootprintObject& f, double v) { f.fill.spacing = v; }));
        rows.emplace_back(valueRow<FootprintObject>(
            spec("Fill angle", "°", 0, 180, 1.0), 45, [](const FootprintObject& f) { return f.fill.angle; },
            [](FootprintObject& f, double v) { f.fill.angle = v; }));
        rows.emplace_back(valueRow<FootprintObject>(
            spec("Max fill stitch", "mm", 1.0, 12.0, 0.1), 4.0,
            [](const FootprintObject& f) { return f.fill.stitchLength; },
            [](FootprintObject& f, double v) { f.fill.stitchLength = v; }));
    } else {
        rows.emplace_back(valueRow<FootprintObject>(
            spec("Run stitch length", "mm", 1.0, 6.0, 0.1, HelpTopic::spacing), 2.5,
            [](const FootprintObject& f) { return f.run.stitchLength; },
            [](FootprintObject& f, double v) { f.run.stitchLength = v; }));
        rows.emplace_back(passesRow<FootprintObject>(
            draft, [](const FootprintObject& f) { return f.run.passes; },
            [](FootprintObject& f, std::int64_t v) { f.run.passes = v; }));
    }
    return rows;
}

// ---- Lettering -------------------------------------------------------------------------------

double lowestBaselineRadius(const LetteringObject* lettering)
{
    // The smallest radius offered is the cap height, held between 3 and 400: a height of 2 gives
    // 3, 25 gives 25, and 450 gives 400. Without a lettering object the height is taken as 10.
    const double height = lettering ? lettering->parameters.heightMM : 10.0;
    // A typed cap height may pass the slider's end; the range then starts at its end.
    return std::min(std::max(height, 3.0), 400.0);
}

// Turns a picker number into a baseline and keeps as much of the present one as it can, so that
// moving between arc and circle does not lose the radius.
Baseline baselineForChoice(const LetteringObject* lettering, int choice)
{
    const double height = lettering ? lettering->parameters.heightMM : 10.0;
    const Baseline current = lettering ? lettering->parameters.baseline : Baseline::straight();
    // The starting radius for straight text, which has none of its own: a cap height of 10 gives
    // 40.
    double radius = 4 * height;
    if (const auto* arc = current.asArc())
        radius = arc->radiusMM;
    else if (const auto* circle = current.asCircle())
        radius = circle->radiusMM;
    // Keeps the radius from falling below the cap height. An arc of radius 40 whose text has since
    // grown to a height of 60 becomes a circle of radius 60.
    radius = std::max(height, radius);
    switch (choice) {
    case 1: return Baseline::arc(radius);
    case 2: {
        // Only a circle has a direction to keep. Coming from an arc or a straight line, the circle
        // starts clockwise.
        const auto* circle = current.asCircle();
        return Baseline::circle(radius, circle ? circle->clockwise : true);
    }
    default: return Baseline::straight();
    }
}

std::vector<InspectorRow> letteringRows(const DesignObject& draft, bool multiline)
{
    const auto* lettering = draft.as<LetteringObject>();
    std::vector<InspectorRow> rows;
    rows.emplace_back(LetteringTextRow{});
    FontRow font;
    // The null test must come first, as the other two branches read through the pointer. An
    // embedded font shows its name, and other fonts show their id.
    font.title = !lettering                ? std::string("Font")
                 : lettering->embeddedFont ? lettering->embeddedFont->name
                                           : lettering->fontID;
    font.canBrowseCharacters = lettering && lettering->embeddedFont.has_value();
    rows.emplace_back(std::move(font));
    rows.emplace_back(valueRow<LetteringObject>(
        spec("Cap height", "mm", 3, 100, 0.5, HelpTopic::lettering), 10,
        [](const LetteringObject& l) { return l.parameters.heightMM; },
        [](LetteringObject& l, double v) { l.parameters.heightMM = v; }));
    rows.emplace_back(valueRow<LetteringObject>(
        spec("Letter spacing", "×h", -0.2, 1.0, 0.02), 0,
        [](const LetteringObject& l) { return l.parameters.letterSpacing; },
        [](LetteringObject& l, double v) { l.parameters.letterSpacing = v; }));
    // Only text of several lines has line spacing. An unset value reads as 1.3, the same as the
    // row's fallback, and the first write stores a real value.
    if (multiline)
        rows.emplace_back(valueRow<LetteringObject>(
            spec("Line spacing", "×h", 0.8, 3.0, 0.05), 1.3,
            [](const LetteringObject& l) { return l.parameters.lineSpacing.value_or(1.3); },
            [](LetteringObject& l, double v) { l.parameters.lineSpacing = v; }));

    ChoiceRow align;
    align.title = "Align";
    align.pickerName = "Alignment";
    align.undoLabel = "Alignment";
    align.segmented = true;
    align.choices = {{"Left", "left", "text.alignleft"},
                     {"Center", "center", "text.aligncenter"},
                     {"Right", "right", "text.alignright"}};
    // An unset alignment is shown as left. Choosing Left stores it explicitly, unlike the run
    // corner, where the default is stored as unset.
    align.selected = std::string(
        enumText(lettering ? lettering->parameters.alignment.value_or(TextAlignment::left) : TextAlignment::left));
    align.choose = [](const DesignObject& object, const std::string& key) -> std::optional<DesignObject> {
        const auto alignment = enumFromText<TextAlignment>(key);
        if (!alignment)
            return std::nullopt;
        DesignObject copy = object;
        editAs<LetteringObject>(copy, [&](LetteringObject& l) { l.parameters.alignment = *alignment; });
        return copy;
    };
    rows.emplace_back(std::move(align));

    const Baseline baseline = lettering ? lettering->parameters.baseline : Baseline::straight();
    ChoiceRow picker;
    picker.title = "Baseline";
    picker.undoLabel = "Baseline";
    // Multiline text cannot change its baseline here, though the picker still shows the stored
    // one. The note at the end of the list tells the user why.
    picker.enabled = !multiline;
    picker.choices = {{"Straight", "0", {}}, {"Arc", "1", {}}, {"Circle", "2", {}}};
    // The keys "0", "1" and "2" must follow the numbering of baselineCase() as well as the cases
    // in baselineForChoice; renumbering one of them would select the wrong entry.
    picker.selected = std::to_string(static_cast<int>(baseline.baselineCase()));
    picker.choose = [](const DesignObject& object, const std::string& key) -> std::optional<DesignObject> {
        const auto choice = parseInteger(key);
        // Other numbers are refused here because baselineForChoice turns anything but 1 and 2 into
        // a straight line, so "7" would flatten the text. Checking first also keeps the cast to
        // int in range.
        if (!choice || *choice < 0 || *choice > 2)
            return std::nullopt;
        DesignObject copy = object;
        editAs<LetteringObject>(copy, [&](LetteringObject& l) {
            // Uses the object being changed, not the draft the rows were built from, so the radius
            // and direction carried over are current.
            l.parameters.baseline = baselineForChoice(&l, static_cast<int>(*choice));
        });
        return copy;
    };
    rows.emplace_back(std::move(picker));

    if (baseline.asArc() || baseline.asCircle()) {
        // The lower end is worked out once: a cap height of 25 gives a range from 25 to 400. After
        // a change of height the row keeps its old range until it is built again.
        ValueRow radius = valueRow<LetteringObject>(
            spec("Radius", "mm", lowestBaselineRadius(lettering), 400, 1), lowestBaselineRadius(lettering),
            [](const LetteringObject& l) {
                // The arc and the circle each hold their own radius, so both are tried. The last
                // return covers a baseline that has become straight since the row was built.
                if (const auto* arc = l.parameters.baseline.asArc())
                    return arc->radiusMM;
                if (const auto* circle = l.parameters.baseline.asCircle())
                    return circle->radiusMM;
                return lowestBaselineRadius(&l);
            },
            [](LetteringObject& l, double v) {
                // Keeps the type of baseline and, for a circle, its direction. A straight baseline
                // matches neither branch and stays straight.
                if (l.parameters.baseline.asArc())
                    l.parameters.baseline = Baseline::arc(v);
                else if (const auto* circle = l.parameters.baseline.asCircle())
                    l.parameters.baseline = Baseline::circle(v, circle->clockwise);
            });
        rows.emplace_back(std::move(radius));
        if (baseline.asCircle())
            rows.emplace_back(FlagRow{{flag<LetteringObject>(
                "Clockwise",
                [](const LetteringObject& l) {
                    const auto* circle = l.parameters.baseline.asCircle();
                    return circle && circle->clockwise;
                },
                [](LetteringObject& l, bool on) {
                    // Rebuilds the circle with its present radius; on any other baseline the flag
                    // does nothing.
                    if (const auto* circle = l.parameters.baseline.asCircle())
                        l.parameters.baseline = Baseline::circle(circle->radiusMM, on);
                })}});
    }
    // Multiline is tested first, so text that has a second line and still stores a circle gets the
    // explanation, not the hint about dragging the circle.
    if (multiline)
        rows.emplace_back(NoteRow{"Arc and circle baselines take a single line."});
    else if (baseline.asCircle())
        rows.emplace_back(NoteRow{"On the canvas: drag ↔ to change the circle, ↕ for cap height, ✥ to move."});
    else
        rows.emplace_back(NoteRow{"On the canvas: pull the ↘ handle at the end of the text down to curve it, ↕ for "
                                  "cap height, ✥ to move."});
    return rows;
}

std::vector<InspectorRow> kindRows(const DesignObject& draft)
{
    // The knockdown and multiline arguments are worked out from the same draft here, which keeps
    // them in step with the rows. As in kindSummary, the footprint pointer is used unchecked on
    // the strength of kind().
    switch (draft.kind()) {
    case DesignObject::Kind::run: return runRows(draft);
    case DesignObject::Kind::satin: return satinRows(draft);
    case DesignObject::Kind::fill: return fillRows(draft);
    case DesignObject::Kind::motif: return motifRows(draft);
    case DesignObject::Kind::footprint:
        return footprintRows(draft, draft.as<FootprintObject>()->mode == FootprintObject::Mode::knockdown);
    case DesignObject::Kind::applique: return appliqueRows(draft);
    case DesignObject::Kind::lettering: return letteringRows(draft, isMultiline(draft));
    // Imported stitches have no settings to edit, so the list is empty.
    case DesignObject::Kind::importedStitches: return {};
    }
    return {};
}

} // namespace qm
