// Vector artwork taken towards the vector import sheet.

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Kit/DialogService.h"
#include "App/Editor/VectorArtworkFile.h"

namespace qm {

bool DesignEditorModel::importVectorArtwork(const std::filesystem::path& file)
{
    if (isReadOnly_)
        return false;
    std::optional<VectorDocument> document;
    try {
        document = readVectorArtworkFile(file);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    setPendingSVG(std::move(document));
    setShowing(EditorSheet::svgImport, true);
    if (!lessonSession_ && environment_.beginLesson)
        setLessonSession(environment_.beginLesson(file));
    return true;
}

void DesignEditorModel::chooseVectorArtwork()
{
    if (!environment_.dialogs)
        return;
    const auto files = environment_.dialogs->openFiles(
        {.title = "Choose SVG, PDF, Illustrator (PDF-compatible) or DXF artwork.",
         .filters = {{"Vector artwork", {vectorArtworkExtensions().begin(), vectorArtworkExtensions().end()}}},
         .multiple = false});
    if (files.empty())
        return;
    importVectorArtwork(files.front());
}

} // namespace qm
