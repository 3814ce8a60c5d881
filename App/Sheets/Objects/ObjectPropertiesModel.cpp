/*
 * Holds the draft of one object's properties, works out what the form shows for it, and turns the
 * draft into a committed change. Edits pass through edit(), which changes a copy and emits
 * changed() only when the result differs; layoutOf() then derives the rows afresh from the object
 * and the draft. object_ stays as it was when the sheet opened, and apply() passes it on beside
 * the edited object. Failed imports and refused commits are not thrown to the caller but stored as
 * the draft's failure sentence. The editor is a QPointer that can become null while the sheet is
 * open, so the methods that need it test it first.
 */
#include "App/Sheets/Objects/ObjectPropertiesModel.h"

#include <algorithm>

#include "App/Sessions/EditorScreenModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/ObjectOperations.h"
#include "App/Inspector/InspectorRows.h"
#include "App/Inspector/ThreadNames.h"
#include "App/Sheets/Objects/ObjectPropertiesEdit.h"
#include "Engine/Foundation/ParameterError.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/FillPattern.h"
#include "Engine/Generation/MotifGenerator.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

namespace {

const char* underlayLabel(UnderlayKind kind)
{
    switch (kind) {
    case UnderlayKind::centerRun: return "Center run";
    case UnderlayKind::edgeRun: return "Edge run";
    case UnderlayKind::zigzag: return "Zigzag";
    case UnderlayKind::tatami: return "Tatami";
    }
    // Reached only for a value that is none of the enumerators; it keeps the result a valid C
    // string.
    return "";
}

// layoutOf walks this array, not the draft's set, so the order here is the order of the override
// blocks, and a kind left out would get no block.
constexpr UnderlayKind allUnderlayKinds[] = {UnderlayKind::centerRun, UnderlayKind::edgeRun, UnderlayKind::zigzag,
                                             UnderlayKind::tatami};

// "%.0f" of the weight as a percentage, without the user's locale.
std::string percentText(double weight)
{
    return formatFixed(weight * 100, 0);
}

// Points into the list, so the result is good only until the list changes. With duplicates the
// first entry wins; null means the kind has no override.
const UnderlayOverride* firstOverride(const std::vector<UnderlayOverride>& list, UnderlayKind kind)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.kind == kind; });
    return found == list.end() ? nullptr : &*found;
}

// Returning a reference lets one switch serve both reading (overrideValue) and writing
// (setOverrideValue). The stitch length case breaks out so that every path ends in a return.
double& keyed(UnderlayOverride& entry, ObjectPropertiesModel::OverrideKey key)
{
    switch (key) {
    case ObjectPropertiesModel::OverrideKey::spacingMM: return entry.spacingMM;
    case ObjectPropertiesModel::OverrideKey::insetMM: return entry.insetMM;
    case ObjectPropertiesModel::OverrideKey::stitchLengthMM: break;
    }
    return entry.stitchLengthMM;
}

} // namespace

// The draft is read from the member object_, not from the parameter, which has been moved from by
// then. This relies on object_ being declared before draft_ in the class.
ObjectPropertiesModel::ObjectPropertiesModel(DesignEditorModel* editor, DesignObject object, QObject* parent)
    : QObject(parent), editor_(editor), object_(std::move(object)),
      openedRevision_(editor ? editor->revision() : 0), draft_(ObjectPropertiesDraft::of(object_))
{
}

DesignEditorModel* ObjectPropertiesModel::editor() const
{
    return editor_;
}

// A run counts as curveRun only when it carries a curve; a plain run matches none of the later
// tests and ends at this sheet's own form, like satin, fill and motif objects.
PropertiesForm ObjectPropertiesModel::formFor(const DesignObject& object)
{
    if (const auto* run = object.as<RunObject>(); run && run->curve)
        return PropertiesForm::curveRun;
    if (object.as<LetteringObject>())
        return PropertiesForm::lettering;
    if (object.as<AppliqueObject>())
        return PropertiesForm::applique;
    if (object.as<FootprintObject>())
        return PropertiesForm::footprint;
    return PropertiesForm::own;
}

// The section comes from the object's type and the rows inside it mostly from the draft, so a
// toggle reshapes the form at once, before Apply.
PropertiesLayout ObjectPropertiesModel::layoutOf(const DesignObject& object, const ObjectPropertiesDraft& d)
{
    using Section = PropertiesLayout::Section;
    PropertiesLayout layout;
    layout.hoopSectionNote = object.base().sewingClip.has_value();
    const auto* fill = object.as<FillObject>();
    const bool satin = object.as<SatinObject>() != nullptr;
    layout.section = object.as<RunObject>() ? Section::run
                     : satin               ? Section::satin
                     : fill                ? Section::fill
                     : object.as<MotifObject>() ? Section::motif
                                                : Section::none;
    layout.leftTitle = satin ? "Left rail" : "Path";
    // A run, or a motif along a path, leaves rightTitle empty, because it has only one point list
    // to edit.
    if (satin)
        layout.rightTitle = "Right rail";
    else if (fill || (layout.section == Section::motif && d.motifArea))
        layout.rightTitle = "Holes (blank line between)";
    // A fill loses these rows while continuous coverage is on; setContinuousCoverage clears both
    // texts when it turns coverage on, so no hidden entry or exit point stays in the draft.
    layout.entryExit = satin || (fill && !d.continuousCoverage);

    switch (layout.section) {
    case Section::motif:
        layout.motifAngle = d.motifArea;
        layout.motifClosePath = !d.motifArea;
        layout.motifNote = d.motifArea ? "Motifs repeat on a rotated grid with explicit travel between repeats."
                                       : "Complete repeats only; jumps separate motifs. Motifs follow the tangent at "
                                         "each centre.";
        break;
    case Section::run:
        layout.cornerSetback = d.corner != CornerStyle::miter;
        // Both ties share one length, so the row stays while either of them is on.
        layout.tieLength = d.tieIn || d.tieOff;
        break;
    case Section::satin:
        // Blend outranks gradient: while it is on, the gradient toggle and the end density are
        // hidden even if d.gradient is still true, and they return when blend goes off. A blend
        // from 1 to 0 reads "100% → 0%".
        if (d.blend)
            layout.blendLine = "Blend coverage: " + percentText(d.blendStart) + "% → " + percentText(d.blendEnd) + "%";
        layout.gradientToggle = !d.blend;
        layout.endDensity = !d.blend && d.gradient;
        layout.underlay = true;
        break;
    case Section::fill: {
        // Looks at patternID alone, so it can be true while cross stitch is on; the angle label
        // below tests both for that reason.
        const bool contour = d.patternID == FillPattern::contourID;
        // Taken from the object, not the draft, so the toggle remains after the user switches
        // coverage off and can be switched on again before Apply.
        layout.coverageToggle = fill->coverage.has_value();
        if (layout.coverageToggle)
            layout.coverageNote =
                d.continuousCoverage
                    ? "Source-photo tones control sewn density. Adjust angle, row spacing and stitch length. Stagger "
                      "patterns, jitter and compensation are unavailable. Added underlay can change the tone. Covered "
                      "entry/exit connectors are unavailable for sparse photo tones."
                    : "Apply converts this object to an ordinary uniform fill. Undo restores the photo coverage.";
        layout.crossStitchEnabled = !d.continuousCoverage;
        layout.angleLabel = !d.crossStitch && contour ? "Underlay angle (degrees)" : "Fill angle (degrees)";
        layout.cellSize = d.crossStitch;
        layout.spacing = !d.crossStitch;
        layout.spacingLabel = contour ? "Contour spacing (mm)" : "Row spacing (mm)";
        layout.patternControls = !d.crossStitch;
        layout.patternControlsEnabled = !d.continuousCoverage;
        layout.jitterAndSeed = !contour;
        layout.spanPercent = !contour;
        layout.patternCaption =
            contour ? "Successive inward contours follow the outline and holes. The first loop is half a spacing "
                      "inside the compensated boundary. Separate loops use travel; narrow areas may disappear. "
                      "Percentage compensation and jitter are disabled."
                    : "Percentage adds to each fill-row span, divided between its ends. Compensation expands sewn "
                      "areas and can narrow holes; inspect small gaps before sewing.";
        layout.underlay = !d.crossStitch;
        break;
    }
    case Section::none:
        break;
    }

    if (layout.underlay) {
        // Kinds that are not in the set are skipped even when the draft still holds an override
        // entry for them.
        for (const auto kind : allUnderlayKinds) {
            if (!d.underlayKinds.count(kind))
                continue;
            const std::string label = underlayLabel(kind);
            PropertiesLayout::OverrideBlock block;
            block.kind = kind;
            block.toggleTitle = "Independent " + label + " settings";
            // There is no separate flag: an override is on exactly when the draft has an entry for
            // the kind.
            block.enabled = firstOverride(d.underlayOverrides, kind) != nullptr;
            if (block.enabled) {
                if (kind == UnderlayKind::zigzag || kind == UnderlayKind::tatami)
                    block.spacingLabel = label + " spacing (mm)";
                // A center run has an inset row on a fill but not on a satin. So a satin center
                // run shows only the maximum stitch, while zigzag shows spacing, inset and maximum
                // stitch on both.
                if (kind != UnderlayKind::centerRun || fill)
                    block.insetLabel = label + " inset (mm)";
                block.stitchLabel = label + " maximum stitch (mm)";
            }
            layout.overrideBlocks.push_back(std::move(block));
        }
    }
    return layout;
}

// The first value of each pair is the index into the document's palette as it is now, not as it
// was when the sheet opened. Without an editor the list is empty.
std::vector<std::pair<std::int64_t, std::string>> ObjectPropertiesModel::threadOptions() const
{
    std::vector<std::pair<std::int64_t, std::string>> options;
    if (!editor_)
        return options;
    const auto& colors = editor_->design().colors;
    for (std::size_t i = 0; i < colors.size(); ++i)
        options.emplace_back(static_cast<std::int64_t>(i), colorStopDisplayName(colors[i], static_cast<std::int64_t>(i)));
    return options;
}

std::vector<std::pair<std::string, std::string>> ObjectPropertiesModel::motifOptions() const
{
    std::vector<std::pair<std::string, std::string>> options;
    for (const auto& motif : MotifLibrary::builtIns())
        options.emplace_back(motif.id, motif.name);
    // The embedded motif is listed under the same fixed key that importCustomMotif stores in
    // motifID, so an imported motif has an option to be selected by.
    if (draft_.customMotif)
        options.emplace_back(embeddedMotifKey, draft_.customMotif->name + " (embedded)");
    return options;
}

std::vector<std::pair<std::string, std::string>> ObjectPropertiesModel::patternOptions()
{
    std::vector<std::pair<std::string, std::string>> options;
    for (const auto& pattern : FillPattern::builtIns())
        options.emplace_back(pattern.id, pattern.name);
    // Contour is not taken from the built-in list but added by hand, under the ID that layoutOf
    // compares with.
    options.emplace_back(std::string(FillPattern::contourID), "Contour / echo");
    return options;
}

// The function works on a copy, so if it throws, the draft is unchanged and no signal goes out.
// Skipping equal drafts means that writing the same value back does not cause another round of
// changed().
void ObjectPropertiesModel::edit(const std::function<void(ObjectPropertiesDraft&)>& change)
{
    auto next = draft_;
    change(next);
    if (next == draft_)
        return;
    draft_ = std::move(next);
    emit changed();
}

void ObjectPropertiesModel::setContinuousCoverage(bool on)
{
    edit([&](ObjectPropertiesDraft& d) {
        // The resets run only on the step from off to on. Calling again with on leaves later edits
        // alone, and turning coverage off does not bring the old values back. All of it is one
        // edit, hence one signal.
        if (on && !d.continuousCoverage) {
            d.entryText.clear();
            d.exitText.clear();
            d.crossStitch = false;
            d.patternID = FillPattern::standardID;
            d.jitter = 0;
            d.seedText = "0";
            d.compensation = 0;
            d.compensationPercent = 0;
        }
        // Assigned last, because the test above needs the previous state.
        d.continuousCoverage = on;
    });
}

// Only the set changes. An override entry for a removed kind stays in the draft, so its block
// comes back with the same numbers when the kind is switched on again.
void ObjectPropertiesModel::setUnderlayKind(UnderlayKind kind, bool on)
{
    edit([&](ObjectPropertiesDraft& d) {
        if (on)
            d.underlayKinds.insert(kind);
        else
            d.underlayKinds.erase(kind);
    });
}

UnderlayOverride ObjectPropertiesModel::defaultOverride(UnderlayKind kind) const
{
    const bool satin = object_.as<SatinObject>() != nullptr;
    // With a maximum width of 8, a satin gets 8 for zigzag, 3.0 for tatami and 2.5 for center and
    // edge runs. A fill gets 6.0 for zigzag and 3.0 for the rest.
    double stitch = 3.0;
    if (kind == UnderlayKind::zigzag)
        stitch = satin ? draft_.maxWidth : 6.0;
    else if (kind != UnderlayKind::tatami && satin)
        stitch = 2.5;
    return UnderlayOverride{kind, draft_.underlaySpacing, draft_.underlayInset, stitch};
}

void ObjectPropertiesModel::setOverrideEnabled(UnderlayKind kind, bool on)
{
    const auto fresh = defaultOverride(kind);
    edit([&](ObjectPropertiesDraft& d) {
        // Erasing first leaves at most one entry per kind afterwards. It also means that enabling
        // a kind that is already enabled puts its numbers back to the defaults.
        std::erase_if(d.underlayOverrides, [&](const auto& entry) { return entry.kind == kind; });
        if (on)
            d.underlayOverrides.push_back(fresh);
    });
}

double ObjectPropertiesModel::overrideValue(UnderlayKind kind, OverrideKey key) const
{
    // Starts from the defaults so that a kind without an entry still yields a number; the first
    // entry for the kind, if there is one, replaces them whole.
    auto entry = defaultOverride(kind);
    if (const auto* found = firstOverride(draft_.underlayOverrides, kind))
        entry = *found;
    return keyed(entry, key);
}

void ObjectPropertiesModel::setOverrideValue(UnderlayKind kind, OverrideKey key, double value)
{
    edit([&](ObjectPropertiesDraft& d) {
        for (auto& entry : d.underlayOverrides)
            if (entry.kind == kind) {
                keyed(entry, key) = value;
                // Only the first entry is written, the same one that overrideValue reads. When the
                // kind has no entry nothing changes, and edit() stays silent.
                return;
            }
    });
}

// A standard exception from reading or decoding ends as the draft's failure text. The motif and
// its ID are replaced only after a full success, so a failed import keeps the earlier motif
// selected.
void ObjectPropertiesModel::importCustomMotif(const std::filesystem::path& file)
{
    std::optional<CustomMotif> motif;
    std::string failure;
    try {
        // One open without blocking (a pipe or device is refused, not waited on), the type
        // and size checked on that descriptor, and never more than the motif limit read.
        std::vector<std::uint8_t> data;
        try {
            data = readFileBounded(file, CustomMotif::maximumFileBytes);
        } catch (const FileReadError& error) {
            // An oversized file gets the motif's own sentence. Other read errors are rethrown to
            // the outer handler, which puts the same prefix before either kind.
            if (error.errorCase() == FileReadError::Case::tooLarge)
                throw ParameterError::invalidParameter(CustomMotif::fileTooLargeMessage);
            throw;
        }
        // A view into data, not a copy, so data has to live until decode returns.
        const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
        motif = CustomMotif::decode(bytes);
    } catch (const std::exception& error) {
        failure = importFailurePrefix + editor::describe(error);
    }
    edit([&](ObjectPropertiesDraft& d) {
        if (motif) {
            // Moving out of the captured motif is possible because edit() calls the function
            // exactly once.
            d.customMotif = std::move(motif);
            d.motifID = embeddedMotifKey;
            d.failure.reset();
        } else {
            d.failure = failure;
        }
    });
}

bool ObjectPropertiesModel::apply()
{
    // A refusal names its own reason (the object is locked, the document is read-only, the
    // object changed) rather than whatever error an earlier operation left in the editor, or
    // nothing: the failure line always tells the user why Apply did nothing.
    std::optional<std::string> failure;
    if (!editor_) {
        failure = std::string(objectOperations::objectChangedRefusal);
    } else {
        try {
            // Throws when the draft cannot be made into an object; the handler below turns that
            // into the failure sentence, and nothing has been committed by then.
            const auto edited = editedObject(object_, draft_);
            // The revision passed is the editor's current one, not openedRevision_; the state at
            // opening goes along as object_.
            failure = objectOperations::commit(*editor_, editor_->revision(), undoLabel,
                                               objectOperations::changeObject(editor_->design(), edited, object_),
                                               objectOperations::objectChangedRefusal);
        } catch (const std::exception& error) {
            failure = editor::describe(error);
        }
    }
    // Also runs on success, where the empty value clears an older failure. A repeat of the same
    // refusal leaves the draft equal, so changed() is not emitted again.
    edit([&](ObjectPropertiesDraft& d) { d.failure = failure; });
    return !failure;
}

void ObjectPropertiesModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::objectProperties, false);
}

} // namespace qm

#include "moc_ObjectPropertiesModel.cpp"
