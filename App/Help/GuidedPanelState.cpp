/*
 * Builds the whole content of the guided panel afresh from the guide's step and the editor's
 * design, and keeps nothing between calls. The texts come from two arrays indexed by step, the
 * switch adds the controls that belong to that step, and the guide itself decides whether Next is
 * enabled.
 */
#include "App/Help/GuidedPanelState.h"

#include <algorithm>

#include "App/Editor/DesignEditorModel.h"
#include "App/Help/GuidedProject.h"
#include "Engine/Foundation/Text.h"

namespace qm {

GuidedPanelState GuidedPanelState::of(const GuidedProject& guide, const DesignEditorModel& editor,
                                      bool sampleReviewAvailable)
{
    using Kind = Control::Kind;
    using Action = Control::Action;
    GuidedPanelState state;
    const auto step = guide.step();
    const bool known = step >= 0 && step <= GuidedProject::finalStep;
    // Clamped so that the index is valid for any step. For step 7 it is 5, but known is false and
    // both texts stay empty.
    const auto index = static_cast<std::size_t>(std::clamp<std::int64_t>(step, 0, GuidedProject::finalStep));
    // Five numbered steps and a closing page: step 0 reads "1 of 5", step 4 "5 of 5", and the
    // final step 5 is also held at "5 of 5".
    state.title = "Guided project · " + formatInteger(std::min<std::int64_t>(step + 1, 5)) + " of 5 · " +
                  (known ? GuidedProject::stepTitles()[index] : std::string());
    state.showsDuration = step == 0;
    state.detail = known ? guidedStepDetails()[index] : std::string();
    state.showsBack = step >= 1 && step <= 4;
    state.showsNext = step >= 0 && step <= 4;
    // The same test guards advance(), so the button and the action agree.
    state.nextEnabled = guide.canAdvance(editor);
    const bool hasObjects = !editor.design().objects.empty();
    switch (step) {
    case 0:
        // Offered only while the design is empty, because importSample() does nothing once there
        // are objects.
        state.controls.push_back({"Review Sample Artwork", Kind::button, Action::importSample,
                                  !hasObjects && sampleReviewAvailable, false,
                                  sampleReviewAvailable ? "" : "The vector import review is not in this build yet."});
        break;
    case 1:
        state.controls.push_back({"Select the Leaf", Kind::button, Action::selectFirstObject, hasObjects});
        state.controls.push_back(
            {"Keep the defaults", Kind::checkBox, Action::keepDefaults, true, guide.settingsReviewed()});
        break;
    case 2:
        state.controls.push_back(
            {"I watched it sew", Kind::checkBox, Action::watchedItSew, true, guide.playbackReviewed()});
        break;
    case 3: state.controls.push_back({"Save Editable Design…", Kind::button, Action::save}); break;
    case 4: state.controls.push_back({"Export Machine File…", Kind::button, Action::exportMachineFile}); break;
    case 5: state.controls.push_back({"Finish Guide", Kind::button, Action::finish}); break;
    default: break;
    }
    return state;
}

} // namespace qm
