#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "App/Gallery/GalleryLibrary.h"

namespace qm {

// The duplicate review: the library's groups of identical files and look-alike designs, the
// search with its progress, and the Trash with one confirmation per request. A file that
// could not be moved stays listed with the reason beside it.
class DuplicateReviewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int maxDistance = 4;
    static constexpr int thumbnailPixels = 240;

    // Files waiting for the Trash confirmation.
    struct TrashRequest {
        std::vector<std::filesystem::path> files;
        bool operator==(const TrashRequest&) const = default;
    };

    explicit DuplicateReviewModel(GalleryLibrary* library, QObject* parent = nullptr);

    // The sheet opened: searches when no groups are held yet.
    void appear();
    void scanAgain();

    const std::vector<DuplicateGroup>& groups() const;
    bool isSearching() const;
    // "Hashing %lld/%lld"; the bar's total is at least 1.
    QString progressText() const;
    std::int64_t progressTotal() const;
    bool showsList() const { return !groups().empty() || isSearching(); }

    static QString groupTitle(const DuplicateGroup& group);
    static QString groupCount(const DuplicateGroup& group);
    // "PES · 1.5k · 12 kB".
    static QString memberCaption(const DesignRecord& record);
    // "%lld groups".
    QString accessibilityValue() const;
    // The path with the home folder written "~".
    static QString abbreviatedPath(const std::string& path);

    // "Trash…" of a location; of a look-alike member (nothing when its file is gone).
    void askTrash(const std::filesystem::path& file);
    void askTrashMember(const DesignRecord& record);
    // "Trash Copies…" of an identical-files group: every copy but the first, in one request.
    void askTrashCopies(const DuplicateGroup& group);
    const std::optional<TrashRequest>& pendingTrash() const { return pending_; }
    QString confirmationTitle() const;
    QString confirmationMessage() const;
    QString confirmationButton() const { return QStringLiteral("Move to Trash"); }
    // "Move to Trash": moves the files one after another; "Cancel" or any dismissal: nothing.
    void confirmTrash();
    void cancelTrash();
    // Why a file could not be moved to the Trash, while it is still listed.
    std::optional<QString> trashFailure(const std::string& path) const;

    void notDuplicates(const DuplicateGroup& group);
    void reveal(const std::filesystem::path& file);
    void revealMember(const DesignRecord& record);

signals:
    void changed();
    void pendingTrashChanged();

private:
    void trashNext(std::vector<std::filesystem::path> remaining);

    QPointer<GalleryLibrary> library_;
    std::optional<TrashRequest> pending_;
    std::map<std::string, QString> failures_;
};

} // namespace qm
