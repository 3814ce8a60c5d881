#pragma once

#include <string>
#include <vector>

namespace qm {

class DesignEditorModel;
class GuidedProject;

// What the guided panel shows for the current step: a pure function of the guided project,
// the editor and which sheets this build has, so the panel only draws it.
struct GuidedPanelState {
    struct Control {
        enum class Kind { button, checkBox };
        enum class Action { importSample, selectFirstObject, keepDefaults, watchedItSew, save, exportMachineFile, finish };
        std::string title;
        Kind kind = Kind::button;
        Action action = Action::importSample;
        bool enabled = true;
        bool checked = false;
        // Why the control is off when its sheet is not in this build; empty otherwise.
        std::string unavailableNote;
        bool operator==(const Control&) const = default;
    };

    std::string title;   // "Guided project · 1 of 5 · Import the sample artwork"
    bool showsDuration = false; // "about 12 minutes", at step 0
    std::string detail;
    bool showsBack = false;
    bool showsNext = false;
    bool nextEnabled = false;
    std::vector<Control> controls;
    bool operator==(const GuidedPanelState&) const = default;

    // `sampleReviewAvailable`: this build has the vector import review the sample opens in.
    static GuidedPanelState of(const GuidedProject& guide, const DesignEditorModel& editor, bool sampleReviewAvailable);
};

} // namespace qm
