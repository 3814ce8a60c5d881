/*
 * Presents the library's duplicate groups and runs the requests to move files to the Trash. The
 * groups stay in the library; this object holds only the pending request and the failure texts,
 * keyed by path. An ask function fills the request and signals it, then confirmTrash empties it
 * and hands the files to trashNext, or cancelTrash drops it. When the library reports new groups,
 * failure texts for paths no longer listed are thrown away.
 */
#include "App/Gallery/DuplicateReviewModel.h"

#include <QFileInfo>

#include "App/Gallery/DesignCellText.h"
#include "App/Kit/Formatting.h"

namespace qm {

namespace {

// A static empty list lets groups() return a reference even after the library is gone.
const std::vector<DuplicateGroup>& noGroups()
{
    static const std::vector<DuplicateGroup> none;
    return none;
}

QString lastComponent(const std::filesystem::path& file)
{
    return QString::fromStdString(file.filename().string());
}

} // namespace

DuplicateReviewModel::DuplicateReviewModel(GalleryLibrary* library, QObject* parent)
    : QObject(parent), library_(library)
{
    if (library_) {
        // Passing this as the context object ends the connection when the model is destroyed, so
        // the lambda never runs on a dead one.
        connect(library_, &GalleryLibrary::duplicatesChanged, this, [this] {
            // A failure stays shown only while its file is still listed.
            std::map<std::string, QString> kept;
            for (const auto& group : groups())
                for (const auto& location : group.locations)
                    if (auto it = failures_.find(location.path); it != failures_.end())
                        kept.insert(*it);
            // A failure is known by its path alone, so members are searched as well as locations.
            // A path found in both is kept once, because insert leaves an existing key as it is.
            for (const auto& group : groups())
                for (const auto& member : group.members)
                    if (auto it = failures_.find(member.path); it != failures_.end())
                        kept.insert(*it);
            failures_ = std::move(kept);
            emit changed();
        });
    }
}

// An earlier search that found nothing also leaves the groups empty, so opening the sheet again
// then searches again.
void DuplicateReviewModel::appear()
{
    if (library_ && library_->duplicateGroups().empty() && !library_->isFindingDuplicates())
        library_->findDuplicates(maxDistance);
}

void DuplicateReviewModel::scanAgain()
{
    if (library_)
        library_->findDuplicates(maxDistance);
}

const std::vector<DuplicateGroup>& DuplicateReviewModel::groups() const
{
    return library_ ? library_->duplicateGroups() : noGroups();
}

bool DuplicateReviewModel::isSearching() const
{
    return library_ && library_->isFindingDuplicates();
}

QString DuplicateReviewModel::progressText() const
{
    if (!library_)
        return {};
    return QStringLiteral("Hashing %1/%2").arg(library_->hashedCount()).arg(library_->hashTotal());
}

std::int64_t DuplicateReviewModel::progressTotal() const
{
    // A total of 0 becomes 1 here, while progressText() still shows the library's own figure.
    return library_ ? std::max<std::int64_t>(library_->hashTotal(), 1) : 1;
}

QString DuplicateReviewModel::groupTitle(const DuplicateGroup& group)
{
    return group.kind == DuplicateGroup::Kind::exact ? QStringLiteral("Identical files") : QStringLiteral("Look alike");
}

// Identical files are counted by location, since one content can lie at several paths; look-alikes
// are counted by design.
QString DuplicateReviewModel::groupCount(const DuplicateGroup& group)
{
    if (group.kind == DuplicateGroup::Kind::exact)
        return QStringLiteral("%1 copies of the same bytes").arg(group.locations.size());
    return QStringLiteral("%1 designs").arg(group.members.size());
}

QString DuplicateReviewModel::memberCaption(const DesignRecord& record)
{
    // One arg call places all three texts in a single pass, so a "%1" inside one of them would not
    // be taken for a placeholder.
    return QStringLiteral("%1 · %2 · %3")
        .arg(QString::fromStdString(record.formatID).toUpper(), DesignCellText::stitchText(record.stitchCount),
             formatByteCount(record.fileSize));
}

QString DuplicateReviewModel::accessibilityValue() const
{
    return QStringLiteral("%1 groups").arg(groups().size());
}

QString DuplicateReviewModel::abbreviatedPath(const std::string& path)
{
    return homeAbbreviatedPath(QString::fromStdString(path));
}

void DuplicateReviewModel::askTrash(const std::filesystem::path& file)
{
    pending_ = TrashRequest{{file}};
    emit pendingTrashChanged();
}

// When no file is found, an earlier request is dropped too, so a confirmation cannot act on a file
// chosen before. The signal goes out in both cases.
void DuplicateReviewModel::askTrashMember(const DesignRecord& record)
{
    auto file = library_ ? library_->filePath(record) : std::nullopt;
    if (file)
        pending_ = TrashRequest{{*file}};
    else
        pending_.reset();
    emit pendingTrashChanged();
}

void DuplicateReviewModel::askTrashCopies(const DuplicateGroup& group)
{
    if (group.kind != DuplicateGroup::Kind::exact || group.locations.size() < 2)
        return;
    TrashRequest request;
    // Starting at 1 leaves the first location out, so one copy remains: of three locations, the
    // last two are requested.
    for (std::size_t i = 1; i < group.locations.size(); ++i)
        request.files.emplace_back(group.locations[i].path);
    pending_ = std::move(request);
    emit pendingTrashChanged();
}

QString DuplicateReviewModel::confirmationTitle() const
{
    return QStringLiteral("Move to Trash?");
}

QString DuplicateReviewModel::confirmationMessage() const
{
    if (!pending_ || pending_->files.empty())
        return {};
    if (pending_->files.size() == 1)
        return QStringLiteral("“%1” will be moved to the Trash. You can put it back from there.")
            .arg(lastComponent(pending_->files.front()));
    return QStringLiteral("%1 copies will be moved to the Trash. You can put them back from there.")
        .arg(pending_->files.size());
}

void DuplicateReviewModel::confirmTrash()
{
    if (!pending_)
        return;
    // The files are taken out and the request cleared before the signal, so listeners see no
    // pending request and a second confirmation does nothing.
    auto files = std::move(pending_->files);
    pending_.reset();
    emit pendingTrashChanged();
    trashNext(std::move(files));
}

// After a confirmation the request is already empty, so a dismissal arriving then neither signals
// nor stops the moves.
void DuplicateReviewModel::cancelTrash()
{
    if (!pending_)
        return;
    pending_.reset();
    emit pendingTrashChanged();
}

// Moves the first file and calls itself with the rest from the completion, so the next move starts
// only after the previous one has reported. With two files it runs three times, the last time with
// an empty list. A failure is recorded and the rest still go on; the chain ends early if the model
// or the library is gone.
void DuplicateReviewModel::trashNext(std::vector<std::filesystem::path> remaining)
{
    if (remaining.empty() || !library_)
        return;
    const std::filesystem::path file = remaining.front();
    remaining.erase(remaining.begin());
    // The completion may arrive after this model is destroyed; the guarded pointer is then null
    // and the remaining files are left alone.
    QPointer<DuplicateReviewModel> self(this);
    library_->moveToTrash(file, [self, file, remaining](std::optional<std::string> failure) {
        if (!self)
            return;
        if (failure)
            self->failures_[file.string()] = QString::fromStdString(*failure);
        else
            self->failures_.erase(file.string());
        // Signalled after each file, so a failure text appears or disappears while later files are
        // still waiting.
        emit self->changed();
        self->trashNext(remaining);
    });
}

std::optional<QString> DuplicateReviewModel::trashFailure(const std::string& path) const
{
    auto it = failures_.find(path);
    if (it == failures_.end())
        return std::nullopt;
    return it->second;
}

void DuplicateReviewModel::notDuplicates(const DuplicateGroup& group)
{
    if (library_)
        library_->ignoreDuplicates(group.members);
}

void DuplicateReviewModel::reveal(const std::filesystem::path& file)
{
    if (library_)
        library_->revealFile(file);
}

void DuplicateReviewModel::revealMember(const DesignRecord& record)
{
    if (!library_)
        return;
    if (auto file = library_->filePath(record))
        library_->revealFile(*file);
}

} // namespace qm

#include "moc_DuplicateReviewModel.cpp"
