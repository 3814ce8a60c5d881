/*
 * Decides what happens to files dropped on a window and answers the drop event. answerDesignDrop
 * extracts the local files and lets handleDesignDrop either give a single artwork file to the
 * editor or pass the whole set to an open callback. Its result accepts or ignores the event.
 */
#include "App/Sessions/DesignDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "App/Editor/DesignEditorModel.h"
#include "App/Sessions/EditorCommands.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/RasterOperations.h"
#include "App/Editor/VectorImportOperations.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Sessions/EditorSheet.h"
#include "Engine/Foundation/Error.h"

namespace qm {

bool handleDesignDrop(const std::vector<std::filesystem::path>& urls, DesignEditorModel* editor,
                      const std::function<void(std::vector<std::filesystem::path>)>& openDroppedItems)
{
    if (urls.empty())
        return false;
    if (editor && urls.size() == 1) {
        const std::string extension = editor::lowerExtension(urls.front());
        // The sheet check comes first, so a build without the sheet never starts the editor's
        // work. A refusal is final: the file does not fall through to openDroppedItems.
        if (DesignEditorModel::rasterArtworkExtensions().count(extension))
            return editorSheetAvailable(EditorSheet::rasterPreparation) && EditorScreen::prepareRasterArtwork(*editor, urls.front());
        if (DesignEditorModel::vectorArtworkExtensions().count(extension))
            return editorSheetAvailable(EditorSheet::svgImport) && EditorScreen::importVectorArtwork(*editor, urls.front());
    }
    // Two artwork files land here even with a design in front, because the editor takes only one.
    // The drop counts as accepted even without a callback.
    if (openDroppedItems)
        openDroppedItems(urls);
    return true;
}

void answerDesignDrop(QDropEvent& event, DesignEditorModel* editor, QObject* context,
                      std::function<void(std::vector<std::filesystem::path>)> open)
{
    QPointer<QObject> guard(context);
    const bool accepted = handleDesignDrop(droppedFiles(*event.mimeData()), editor,
                                           [guard, open = std::move(open)](std::vector<std::filesystem::path> items) {
                                               if (!guard)
                                                   return;
                                               // A zero timer runs from the event loop, after the
                                               // drop has been answered. Naming the context as
                                               // receiver cancels the call if it is destroyed in
                                               // between, which the check above cannot cover.
                                               QTimer::singleShot(0, guard, [open, items = std::move(items)] {
                                                   open(items);
                                               });
                                           });
    if (accepted)
        event.acceptProposedAction();
    else
        event.ignore();
}

std::vector<std::filesystem::path> droppedFiles(const QMimeData& data)
{
    std::vector<std::filesystem::path> files;
    // A drop holding no local files gives an empty list, which handleDesignDrop refuses.
    for (const auto& url : data.urls())
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

} // namespace qm
