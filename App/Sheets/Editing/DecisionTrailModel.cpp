/*
 * Explains the selected object's stitches as plain data. Nothing is cached: contents() asks the
 * editor for its selection and builds a new value on each call, so the model only has to pass on
 * the editor changes that could alter the answer.
 */
#include "App/Sheets/Editing/DecisionTrailModel.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Generation/GenerationDecisions.h"

namespace qm {

DecisionTrailModel::DecisionTrailModel(DesignEditorModel* editor, QObject* parent) : QObject(parent), editor_(editor)
{
    // Passing this as context makes Qt drop the connection when the model is destroyed, so the
    // lambda cannot outlive it.
    if (editor)
        connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field == EditorField::design || field == EditorField::selectedObjectID)
                emit changed();
        });
}

const char* DecisionTrailModel::provenanceLabel(Provenance provenance)
{
    switch (provenance) {
    case Provenance::authored: return "Authored geometry";
    case Provenance::vectorImport: return "Imported vector artwork";
    case Provenance::autoDigitized: return "Digitized artwork";
    case Provenance::imported: return "Imported machine stitches";
    case Provenance::recoveredFromStitches: return "Recovered from machine stitches";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is left out.
    return "";
}

DecisionTrailModel::Contents DecisionTrailModel::contentsOf(const DesignObject& object)
{
    const auto& base = object.base();
    // The first list is worked out from the object as it is now, the second was stored with it. A
    // missing trail becomes an empty list, so callers cannot tell the two apart.
    return Contents{base.name, generationDecisions(object), base.decisionTrail.value_or(std::vector<DigitizingDecision>{}),
                    std::string("Source: ") + provenanceLabel(base.provenance) +
                        ". These explanations describe software choices; they do not certify a physical sew-out."};
}

std::optional<DecisionTrailModel::Contents> DecisionTrailModel::contents() const
{
    const auto object = editor_ ? editor_->selectedObject() : std::nullopt;
    if (!object)
        return std::nullopt;
    return contentsOf(*object);
}

void DecisionTrailModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::decisionTrail, false);
}

} // namespace qm

#include "moc_DecisionTrailModel.cpp"
