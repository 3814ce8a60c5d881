/*
 * Tracks progress through the guided project and checks it against the real state of the editor.
 * canAdvance() holds the condition for leaving each step, and advance() relies on it before moving
 * on. Two design snapshots serve as evidence: one taken on leaving step 0, to detect changed
 * stitches, and one handed in after an export, to tell whether the written file still matches.
 * State changes are announced through changed(), and setters stay silent when the value is the
 * same.
 */
#include "App/Help/GuidedProject.h"

#include <algorithm>

#include "App/Sessions/EditorScreenModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "Engine/Vector/VectorDocument.h"

namespace qm {

const std::array<std::string, 6>& GuidedProject::stepTitles()
{
    // Indexed by step number, so the order must match guidedStepDetails() and the switches over
    // the step. The array is built on first use and lives until the program ends, so the returned
    // reference stays valid.
    static const std::array<std::string, 6> titles = {
        "Import the sample artwork", "Try a stitch setting",    "Watch it sew",
        "Save editable work",        "Export for your machine", "Project complete",
    };
    return titles;
}

const std::array<std::string, 6>& guidedStepDetails()
{
    static const std::array<std::string, 6> details = {
        "Review Sample Artwork opens the import review. Keep Fill for both shapes and choose Import: each shape "
        "becomes an editable object with its own thread.",
        "Select the Leaf, then drag Row spacing in the inspector on the right. The stitches redraw as you drag. Press "
        "Ctrl+Z to compare with the original.",
        "Press Space to play the sewing order and Ctrl+Up to start again. The Checks tab beside Sequence lists "
        "anything to look at before sewing.",
        "Save a .qmdesign file to retain objects, colors and undo history. A machine file alone cannot retain all "
        "editing controls.",
        "Choose your machine’s format and hoop in Export Machine File. Read the compatibility report, resolve or "
        "acknowledge warnings, then choose a destination.",
        "You imported artwork, reviewed stitches, saved editable work and exported a machine file. Test sew on scrap "
        "fabric before using a finished item.",
    };
    return details;
}

const std::string& GuidedProject::sampleSVG()
{
    // A 30 mm page with a 30-unit view box makes one drawing unit one millimetre. Leaf comes
    // first, which matters because the panel's "Select the Leaf" control carries the
    // selectFirstObject action.
    static const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30mm\" height=\"30mm\" viewBox=\"0 0 30 30\">\n"
        "  <path id=\"Leaf\" fill=\"#39855C\" d=\"M 4 23 Q 2 7 15 3 Q 20 18 4 23 Z\"/>\n"
        "  <path id=\"Petal\" fill=\"#C46B89\" d=\"M 17 25 Q 12 13 25 10 Q 30 23 17 25 Z\"/>\n"
        "</svg>";
    return svg;
}

GuidedProject::GuidedProject(std::function<void(const std::string&)> recordUsage, QObject* parent)
    : QObject(parent), recordUsage_(std::move(recordUsage))
{
}

void GuidedProject::setStep(std::int64_t step)
{
    // Any value is accepted here; back() and advance() are what keep the step between 0 and
    // finalStep.
    if (step_ == step)
        return;
    step_ = step;
    emit changed();
}

void GuidedProject::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    emit changed();
}

void GuidedProject::setSettingsReviewed(bool reviewed)
{
    if (settingsReviewed_ == reviewed)
        return;
    settingsReviewed_ = reviewed;
    emit changed();
}

void GuidedProject::setPlaybackReviewed(bool reviewed)
{
    if (playbackReviewed_ == reviewed)
        return;
    playbackReviewed_ = reviewed;
    emit changed();
}

void GuidedProject::back()
{
    if (step_ >= 1 && step_ <= 4)
        setStep(step_ - 1);
}

bool GuidedProject::canAdvance(const DesignEditorModel& editor) const
{
    const bool hasObjects = !editor.design().objects.empty();
    // The conditions are read live and can lapse again: an edit after saving closes step 3, and an
    // edit after exporting closes step 4 until the new design is exported. The final step falls to
    // the default, so there is no way forward from it.
    switch (step_) {
    case 0: return hasObjects;
    case 1: return hasObjects && (settingsReviewed_ || objectsChangedSinceImport(editor));
    case 2: return hasObjects && playbackReviewed_;
    case 3: return editor.filePath().has_value() && !editor.hasUnsavedChanges();
    case 4: return hasObjects && exportedDesign_ && *exportedDesign_ == editor.design();
    default: return false;
    }
}

void GuidedProject::advance(const DesignEditorModel& editor)
{
    if (!canAdvance(editor))
        return;
    // The snapshot is taken again if the user went back and the design differs by now. Example:
    // change the row spacing at step 1, go back, then advance; the changed design is the new
    // baseline, so step 1 again needs a change or the reviewed mark.
    if (step_ == 0 && !(importedDesign_ && *importedDesign_ == editor.design())) {
        importedDesign_ = editor.design();
        emit changed();
    }
    setStep(std::min<std::int64_t>(step_ + 1, finalStep));
    // canAdvance() is false at the final step, so calling advance() again there does not count a
    // second completion.
    if (step_ == finalStep && recordUsage_)
        recordUsage_("guidedProjectCompleted");
}

bool GuidedProject::objectsChangedSinceImport(const DesignEditorModel& editor) const
{
    // Without a snapshot there is nothing to compare with, so nothing counts as changed.
    if (!importedDesign_)
        return false;
    const auto& now = editor.design().objects;
    const auto& then = importedDesign_->objects;
    if (now.size() != then.size())
        return true;
    // Objects are compared by position, so reordering differing objects counts as a change. The
    // sizes are equal here, which keeps then[i] in range.
    for (std::size_t i = 0; i < now.size(); ++i) {
        // A rename alone is not a change of the stitches.
        DesignObject renamed = now[i];
        // Gives the copy the old name, so that the comparison sees only the other properties; the
        // editor's object is untouched.
        renamed.modifyBase([&](ObjectBase& base) { base.name = then[i].base().name; });
        if (!(renamed == then[i]))
            return true;
    }
    return false;
}

void GuidedProject::noteExport(const Design& design)
{
    if (exportedDesign_ && *exportedDesign_ == design)
        return;
    exportedDesign_ = design;
    emit changed();
}

void GuidedProject::importSample(DesignEditorModel& editor)
{
    if (!editor.design().objects.empty() || editor.isReadOnly())
        return;
    const auto& text = sampleSVG();
    std::optional<VectorDocument> document;
    try {
        document = VectorDocument::read(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const std::exception&) {
        // If the sample cannot be parsed, the review is not opened and the editor stays as it was.
        return;
    }
    auto& screen = EditorScreenModel::of(editor);
    // The document is set before the sheet is shown, so it is already there when the review opens.
    screen.setPendingSVG(std::move(document));
    screen.setShowing(EditorSheet::svgImport, true);
}

GuidedProject* guidedProjectOf(const DesignEditorModel& editor)
{
    // The editor holds only the link interface. The cast gives nullptr both for no link and for a
    // link of another type, and the pointer does not own the guide.
    return dynamic_cast<GuidedProject*>(editor.guidedProject().get());
}

} // namespace qm

#include "moc_GuidedProject.cpp"
