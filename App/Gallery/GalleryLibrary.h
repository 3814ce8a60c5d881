#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include "App/Gallery/GallerySelection.h"
#include "Library/ColorLabel.h"
#include "Library/LibraryQuery.h"
#include "Library/LibraryRecords.h"
#include "Library/LibraryStore.h"

namespace qm {

// One group of duplicate designs: one content found at several paths (exact), or several
// designs whose thumbnails look alike (near, with the distance limit it was built with).
struct DuplicateGroup {
    enum class Kind { exact, near };
    std::string id; // "exact-<design id>" or "near-<first design id>"
    Kind kind = Kind::exact;
    int maxDistance = 0;
    std::vector<DesignRecord> members;
    std::vector<DesignLocation> locations;
    bool operator==(const DuplicateGroup&) const = default;
};

// What the gallery, the design info panel, the Design menu and the duplicate review need of
// the library model: its current design list, the one gallery selection, the query, the tags,
// thumbnails and duplicate groups, and the operations they start. Main thread only.
// Operations run in the background and report through the change signals (and, where given,
// a completion called on the main thread); none of them blocks.
class GalleryLibrary : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The current query result in display order.
    virtual const std::vector<DesignRecord>& designs() const = 0;
    // True while the first design list is still being read: the empty list means nothing yet.
    virtual bool isLoading() const { return false; }
    virtual const GallerySelection& selection() const = 0;
    // Stores a new selection; notifies only when it differs.
    virtual void setSelection(const GallerySelection& selection) = 0;
    virtual const LibraryQuery& query() const = 0;
    // Tags every selected design carries, by name without regard to case.
    virtual std::vector<std::string> selectionTags() const = 0;
    // Every tag with its count, most used first.
    virtual std::vector<LibraryStore::TagCount> tagCounts() const = 0;

    // Opens the design as a design session (a missing file sets the library's error).
    virtual void open(const DesignRecord& record) = 0;
    virtual void addFolder() = 0;
    // Leaves any smart folder and applies the empty query.
    virtual void clearSearchAndFilters() = 0;
    virtual void startGuidedProject() = 0;
    // False while this build has no guided project to start: its button is offered disabled.
    virtual bool canStartGuidedProject() const { return true; }

    // The store sets the rating (clamped 0...5), the library reloads; ratings above 0 are
    // reported to the lesson tracker.
    virtual void setRating(std::int64_t rating, const std::vector<DesignID>& ids) = 0;
    // The store sets rating 0, then the library reloads; nothing is reported.
    virtual void clearRating(const std::vector<DesignID>& ids) = 0;
    virtual void setColorLabel(std::optional<ColorLabel> label, const std::vector<DesignID>& ids) = 0;
    // The store clears the label, then the library reloads.
    virtual void clearColorLabel(const std::vector<DesignID>& ids) = 0;
    // Applies the tag to the current selection, then reloads.
    virtual void addTag(const std::string& name) = 0;
    virtual void removeTag(const std::string& name, const std::vector<DesignID>& ids) = 0;
    // Stores one design's notes and updates its record in place; `done` (main thread) receives
    // the failure's sentence, or nothing on success. Writes run in the order they were asked.
    virtual void setNotes(const std::string& notes, const DesignRecord& record,
                          std::function<void(std::optional<std::string> failure)> done) = 0;

    // Thumbnails by content hash and pixel size: a result already remembered (an image of that
    // size or larger, or none when no thumbnail could be made), or nothing yet.
    virtual std::optional<std::optional<QImage>> cachedThumbnail(const DesignRecord& record, int sizePx) const = 0;
    // Starts (or joins) the load of the record's thumbnail; thumbnailReady follows.
    virtual void requestThumbnail(const DesignRecord& record, int sizePx) = 0;
    // The asker no longer needs it; the load stops when nobody else waits for it.
    virtual void cancelThumbnail(const DesignRecord& record, int sizePx) = 0;

    // The file of a record: its bookmark or its path, when a file exists there.
    virtual std::optional<std::filesystem::path> filePath(const DesignRecord& record) const = 0;
    // Shows the file in the file manager.
    virtual void revealFile(const std::filesystem::path& file) = 0;

    virtual const std::vector<DuplicateGroup>& duplicateGroups() const = 0;
    virtual bool isFindingDuplicates() const = 0;
    virtual std::int64_t hashedCount() const = 0;
    virtual std::int64_t hashTotal() const = 0;
    virtual void findDuplicates(int maxDistance) = 0;
    // Moves one file to the Trash; on success rescans, reloads and recomputes the groups.
    // `done` receives the failure's sentence, or nothing on success.
    virtual void moveToTrash(const std::filesystem::path& file,
                             std::function<void(std::optional<std::string> failure)> done) = 0;
    virtual void ignoreDuplicates(const std::vector<DesignRecord>& records) = 0;

    // The gallery side of a published library model: the object itself when it is one, else
    // a live adapter that represents it (see represent), else its first child that is one.
    static GalleryLibrary* of(QObject* published);
    // Marks this object as the gallery side of `model`, which windows publish as their library.
    void represent(QObject* model);

    // The records of the design list that are selected, in list order.
    std::vector<DesignRecord> selectedDesigns() const;
    // The identifiers of the design list in order, records without one left out.
    std::vector<DesignID> orderedIDs() const;

private:
    QPointer<QObject> represented_;

signals:
    void designsChanged();
    void loadingChanged();
    void selectionChanged();
    void queryChanged();
    void tagsChanged();
    void duplicatesChanged();
    void thumbnailReady(const QString& contentHash);
};

} // namespace qm
