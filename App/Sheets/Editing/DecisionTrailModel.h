#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Engine/Model/DesignObject.h"

namespace qm {

class DesignEditorModel;

// "Why These Stitches" without a display: what the editor's selected object shows now, read
// afresh every time (its name, the decisions its current settings produce, the recorded ones
// and where it came from). It changes nothing.
class DecisionTrailModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Why These Stitches";
    static constexpr const char* noSelection = "Select an object to inspect its stitch decisions.";
    static constexpr const char* recordedNote =
        "These describe the inputs and choices at creation or conversion time. Current settings above reflect later "
        "edits.";
    static constexpr const char* noneRecorded = "No creation decisions were recorded for this object.";

    struct Contents {
        std::string name;
        std::vector<DigitizingDecision> generation;
        std::vector<DigitizingDecision> recorded;
        std::string sourceLine;
        bool operator==(const Contents&) const = default;
    };

    explicit DecisionTrailModel(DesignEditorModel* editor, QObject* parent = nullptr);

    static const char* provenanceLabel(Provenance provenance);
    static Contents contentsOf(const DesignObject& object);
    // The selected object's contents, or nothing without a selection.
    std::optional<Contents> contents() const;
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
};

} // namespace qm
