#include "App/Library/LibraryGallery.h"

#include "App/Library/LibraryModel.h"

namespace qm {

LibraryGallery::LibraryGallery(LibraryModel& model, QObject* parent) : GalleryLibrary(parent), model_(model)
{
    // The Design menu reaches the gallery of the library a window publishes through this.
    represent(&model_);
    connect(&model_.thumbnailLoads(), &ThumbnailLoads::ready, this, &GalleryLibrary::thumbnailReady);
    connect(&model_, &LibraryModel::changed, this, [this](LibraryField field) {
        switch (field) {
        case LibraryField::designs:
            emit designsChanged();
            break;
        case LibraryField::loading:
            emit loadingChanged();
            break;
        case LibraryField::selection:
            emit selectionChanged();
            break;
        case LibraryField::query:
            emit queryChanged();
            break;
        case LibraryField::tagCounts:
        case LibraryField::selectionTags:
            emit tagsChanged();
            break;
        case LibraryField::duplicateGroups:
        case LibraryField::isFindingDuplicates:
        case LibraryField::hashedCount:
        case LibraryField::hashTotal:
            emit duplicatesChanged();
            break;
        default:
            break;
        }
    });
}

bool LibraryGallery::isLoading() const
{
    return model_.isLoading();
}

const std::vector<DesignRecord>& LibraryGallery::designs() const
{
    return model_.designs();
}

const GallerySelection& LibraryGallery::selection() const
{
    return model_.selection();
}

void LibraryGallery::setSelection(const GallerySelection& selection)
{
    model_.setSelection(selection);
}

const LibraryQuery& LibraryGallery::query() const
{
    return model_.query();
}

std::vector<std::string> LibraryGallery::selectionTags() const
{
    return model_.selectionTags();
}

std::vector<LibraryStore::TagCount> LibraryGallery::tagCounts() const
{
    return model_.tagCounts();
}

void LibraryGallery::open(const DesignRecord& record)
{
    model_.open(record);
}

void LibraryGallery::addFolder()
{
    model_.addFolder();
}

void LibraryGallery::clearSearchAndFilters()
{
    model_.selectSmartFolder(std::nullopt);
}

void LibraryGallery::startGuidedProject()
{
    if (canStartGuidedProject())
        guidedProject();
}

bool LibraryGallery::canStartGuidedProject() const
{
    return guidedProject && hasGuidedProject && hasGuidedProject();
}

void LibraryGallery::setRating(std::int64_t rating, const std::vector<DesignID>& ids)
{
    model_.setRating(rating, ids);
}

void LibraryGallery::clearRating(const std::vector<DesignID>& ids)
{
    model_.setRating(0, ids);
}

void LibraryGallery::setColorLabel(std::optional<ColorLabel> label, const std::vector<DesignID>& ids)
{
    model_.setColorLabel(label ? std::optional<std::string>(std::string(ColorLabels::rawValue(*label))) : std::nullopt,
                         ids);
}

void LibraryGallery::clearColorLabel(const std::vector<DesignID>& ids)
{
    model_.setColorLabel(std::nullopt, ids);
}

void LibraryGallery::addTag(const std::string& name)
{
    model_.addTagToSelection(name);
}

void LibraryGallery::removeTag(const std::string& name, const std::vector<DesignID>& ids)
{
    model_.removeTag(name, ids);
}

void LibraryGallery::setNotes(const std::string& notes, const DesignRecord& record,
                              std::function<void(std::optional<std::string>)> done)
{
    model_.setNotes(notes, record.id, std::move(done));
}

std::optional<std::optional<QImage>> LibraryGallery::cachedThumbnail(const DesignRecord& record, int sizePx) const
{
    return model_.thumbnailLoads().cached(record, sizePx);
}

void LibraryGallery::requestThumbnail(const DesignRecord& record, int sizePx)
{
    model_.thumbnailLoads().request(record, sizePx);
}

void LibraryGallery::cancelThumbnail(const DesignRecord& record, int sizePx)
{
    model_.thumbnailLoads().cancel(record, sizePx);
}

std::optional<std::filesystem::path> LibraryGallery::filePath(const DesignRecord& record) const
{
    return LibraryModel::filePath(record);
}

void LibraryGallery::revealFile(const std::filesystem::path& file)
{
    if (reveal)
        reveal(file);
}

const std::vector<DuplicateGroup>& LibraryGallery::duplicateGroups() const
{
    return model_.duplicateGroups();
}

bool LibraryGallery::isFindingDuplicates() const
{
    return model_.isFindingDuplicates();
}

std::int64_t LibraryGallery::hashedCount() const
{
    return model_.hashedCount();
}

std::int64_t LibraryGallery::hashTotal() const
{
    return model_.hashTotal();
}

void LibraryGallery::findDuplicates(int maxDistance)
{
    model_.findDuplicates(maxDistance);
}

void LibraryGallery::moveToTrash(const std::filesystem::path& file,
                                 std::function<void(std::optional<std::string> failure)> done)
{
    model_.moveToTrash(file, [this, done = std::move(done)](bool moved) {
        if (done)
            done(moved ? std::nullopt : model_.openError());
    });
}

void LibraryGallery::ignoreDuplicates(const std::vector<DesignRecord>& records)
{
    model_.ignoreDuplicates(records);
}

} // namespace qm

#include "moc_LibraryGallery.cpp"
