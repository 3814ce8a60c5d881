#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "App/Editor/EditorEnvironment.h"
#include "Engine/Model/Design.h"

namespace qm {

class DesignEditorModel;

// The guided first project of one design editor: which of its six steps the user is on and
// whether the step may be left. It reads the editor and never edits the design: the sample
// arrives through the vector import review, everything else through the ordinary commands.
// Lives as long as its editor (which holds it as its guided project link). Main thread only.
class GuidedProject : public QObject, public GuidedProjectLink {
    Q_OBJECT
public:
    static constexpr std::int64_t finalStep = 5;
    static const std::array<std::string, 6>& stepTitles();
    // The built-in sample: a 30 mm drawing of a green leaf and a pink petal.
    static const std::string& sampleSVG();

    explicit GuidedProject(std::function<void(const std::string&)> recordUsage = {}, QObject* parent = nullptr);

    std::int64_t step() const { return step_; }
    bool visible() const { return visible_; }
    bool settingsReviewed() const { return settingsReviewed_; }
    bool playbackReviewed() const { return playbackReviewed_; }
    const std::optional<Design>& exportedDesign() const { return exportedDesign_; }
    const std::optional<Design>& importedDesign() const { return importedDesign_; }

    // Each setter notifies only when the value changed.
    void setStep(std::int64_t step);
    void setVisible(bool visible);
    void setSettingsReviewed(bool reviewed);
    void setPlaybackReviewed(bool reviewed);
    // The panel's Back: one step back, at steps 1 to 4 only.
    void back();

    // Whether the current step is complete for the editor's design, file and saved state.
    bool canAdvance(const DesignEditorModel& editor) const;
    // One step forward when the current step is complete; leaving step 0 keeps the design as
    // imported, reaching the last step counts "guidedProjectCompleted".
    void advance(const DesignEditorModel& editor);
    // Whether any object changed since the import other than by its name.
    bool objectsChangedSinceImport(const DesignEditorModel& editor) const;
    // The design of a machine file that was written.
    void noteExport(const Design& design);
    void setExportedDesign(const Design& design) override { noteExport(design); }

    // Puts the sample into the editor's vector import review, unless the design has objects
    // already or is read-only.
    static void importSample(DesignEditorModel& editor);

signals:
    void changed();

private:
    std::function<void(const std::string&)> recordUsage_;
    std::int64_t step_ = 0;
    bool visible_ = true;
    bool settingsReviewed_ = false;
    bool playbackReviewed_ = false;
    std::optional<Design> exportedDesign_;
    std::optional<Design> importedDesign_;
};

// The panel's instruction for each step.
const std::array<std::string, 6>& guidedStepDetails();

// The guided project of an editor, or nullptr when it has none.
GuidedProject* guidedProjectOf(const DesignEditorModel& editor);

} // namespace qm
