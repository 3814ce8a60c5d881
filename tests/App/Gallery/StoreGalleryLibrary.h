/*
 * Serves the gallery from lists held in members: designs, tag counts, selection tags and duplicate
 * groups are read from the store and kept until the next refresh. Rating, label and tag edits
 * write to the store first and then call reload(), which rereads the lists, prunes the selection
 * and signals the views. Views get thumbnails through loads_, while duplicate hashing asks the
 * service directly; both find the file through filePath(). Duplicate groups are not part of
 * reload(): they change only when computeGroups() runs.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include <QTemporaryDir>

#include "App/Gallery/GalleryLibrary.h"
#include "App/Gallery/ThumbnailLoads.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Library/LibraryScanner.h"
#include "Library/LibraryStore.h"
#include "Render/Thumbnails/ThumbnailHasher.h"
#include "Render/Thumbnails/ThumbnailService.h"

namespace qm::test {

// A library over a real in-memory store, scanner and thumbnail service, with every store
// operation done at once on the calling thread: the gallery's views and benchmarks run
// against real designs, thumbnails and duplicate groups without the application.
class StoreGalleryLibrary : public GalleryLibrary {
public:
    using Trash = std::function<std::optional<std::string>(const std::filesystem::path&)>;

    // The initializers depend on the members' declaration order: the service needs the cache
    // folder and registry, the scanner needs the store and registry, and the loads need the
    // service. The file lookup goes through filePath() at the time of a load, so a locate function
    // set after construction still takes effect.
    explicit StoreGalleryLibrary(std::int64_t thumbnailMemory = ThumbnailLoads::defaultMemoryBytes)
        : registry_(CodecRegistry::standard()),
          service_(std::make_shared<ThumbnailService>(cacheDir_.path().toStdString(), registry_, 4, 64)),
          scanner_(store_, registry_, 2),
          loads_(ThumbnailLoads::serviceRender(service_),
                 [this](const DesignRecord& record) { return filePath(record); }, thumbnailMemory)
    {
        connect(&loads_, &ThumbnailLoads::ready, this, &GalleryLibrary::thumbnailReady);
    }

    static std::optional<std::filesystem::path> resolve(const DesignRecord& record)
    {
        // The error_code overload keeps an unreadable path from throwing; an error counts as no
        // file.
        std::error_code error;
        if (!record.path.empty() && std::filesystem::exists(record.path, error))
            return std::filesystem::path(record.path);
        return std::nullopt;
    }

    LibraryStore& store() { return store_; }
    ThumbnailLoads& loads() { return loads_; }
    Trash trash;
    std::vector<std::string> opened;

    void addFolderAt(const std::filesystem::path& folder)
    {
        scanner_.addRoot(folder);
        reload();
    }
    void setQuery(const LibraryQuery& query)
    {
        // An equal query returns without signals or a store read.
        if (query == query_)
            return;
        // Stored before the signal, so a listener of queryChanged reads the new query; the designs
        // still belong to the old one until reload() replaces them.
        query_ = query;
        emit queryChanged();
        reload();
    }
    void reload()
    {
        // Both lists are replaced before the first signal, so a listener of designsChanged never
        // sees new designs beside old tag counts.
        designs_ = store_.designs(query_, LibraryStore::SortField::name, true);
        tagCounts_ = store_.tagCounts();
        emit designsChanged();
        // Designs that left the list must leave the selection too. When nothing is pruned,
        // setSelection() returns early and the selection's tags are not reread, which is why
        // addTag() and removeTag() refresh them themselves.
        setSelection(selection_.pruned(orderedIDs()));
        emit tagsChanged();
    }

    const std::vector<DesignRecord>& designs() const override { return designs_; }
    const GallerySelection& selection() const override { return selection_; }
    void setSelection(const GallerySelection& selection) override
    {
        if (selection == selection_)
            return;
        // Compared before selection_ is overwritten. A selection can differ in something other
        // than its set of designs; then selectionChanged is still emitted, but the common tags
        // stay valid and the store is not asked.
        const bool setChanged = selection.selected != selection_.selected;
        selection_ = selection;
        if (setChanged)
            selectionTags_ = store_.commonTags(std::vector<DesignID>(selection.selected.begin(), selection.selected.end()));
        emit selectionChanged();
        if (setChanged)
            emit tagsChanged();
    }
    const LibraryQuery& query() const override { return query_; }
    std::vector<std::string> selectionTags() const override { return selectionTags_; }
    std::vector<LibraryStore::TagCount> tagCounts() const override { return tagCounts_; }
    void open(const DesignRecord& record) override { opened.push_back(record.fileName); }
    void addFolder() override {}
    void clearSearchAndFilters() override { setQuery(LibraryQuery()); }
    void startGuidedProject() override {}
    void setRating(std::int64_t rating, const std::vector<DesignID>& ids) override
    {
        // Out-of-range ratings are clamped, not refused: 7 is stored as 5 and -1 as 0, the value
        // clearRating() uses.
        store_.setRating(ids, std::clamp<std::int64_t>(rating, 0, 5));
        reload();
    }
    void clearRating(const std::vector<DesignID>& ids) override { setRating(0, ids); }
    void setColorLabel(std::optional<ColorLabel> label, const std::vector<DesignID>& ids) override
    {
        store_.setColorLabel(ids, label ? std::optional<std::string>(ColorLabels::rawValue(*label)) : std::nullopt);
        reload();
    }
    void clearColorLabel(const std::vector<DesignID>& ids) override { setColorLabel(std::nullopt, ids); }
    void addTag(const std::string& name) override
    {
        store_.addTag(name, std::vector<DesignID>(selection_.selected.begin(), selection_.selected.end()));
        // Needed before reload(): the selected set is usually unchanged there, so setSelection()
        // would leave the old tags in place, and tagsChanged would announce them.
        selectionTags_ = store_.commonTags(std::vector<DesignID>(selection_.selected.begin(), selection_.selected.end()));
        reload();
    }
    void removeTag(const std::string& name, const std::vector<DesignID>& ids) override
    {
        store_.removeTag(name, ids);
        // The tag is removed from the ids given, but the tags shown belong to the selection, which
        // may be a different set.
        selectionTags_ = store_.commonTags(std::vector<DesignID>(selection_.selected.begin(), selection_.selected.end()));
        reload();
    }
    // Calls done exactly once when nothing it calls throws outside the try block: with no value on
    // success, or with the exception's text. The record must have an id.
    void setNotes(const std::string& notes, const DesignRecord& record,
                  std::function<void(std::optional<std::string>)> done) override
    {
        std::optional<std::string> failure;
        try {
            store_.setNotes(*record.id, notes);
            // The notes are patched into the held rows instead of calling reload(), so the query
            // is not run again and the list keeps its rows and order.
            for (auto& r : designs_)
                if (r.id == record.id)
                    r.notes = notes;
            emit designsChanged();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        done(failure);
    }
    // The outer optional is empty when nothing is known yet; an inner empty one means the load was
    // tried and gave no image.
    std::optional<std::optional<QImage>> cachedThumbnail(const DesignRecord& record, int sizePx) const override
    {
        return loads_.cached(record, sizePx);
    }
    void requestThumbnail(const DesignRecord& record, int sizePx) override { loads_.request(record, sizePx); }
    void cancelThumbnail(const DesignRecord& record, int sizePx) override { loads_.cancel(record, sizePx); }
    std::optional<std::filesystem::path> filePath(const DesignRecord& record) const override
    {
        // A locate function replaces the path check entirely: when it returns nothing, resolve()
        // is not tried as a fallback.
        return locate ? locate(record) : resolve(record);
    }
    // Where a record's file is, when not at its path (synthetic rows of benchmarks).
    std::function<std::optional<std::filesystem::path>(const DesignRecord&)> locate;
    void revealFile(const std::filesystem::path&) override {}
    const std::vector<DuplicateGroup>& duplicateGroups() const override { return groups_; }
    bool isFindingDuplicates() const override { return finding_; }
    std::int64_t hashedCount() const override { return hashed_; }
    std::int64_t hashTotal() const override { return total_; }
    // Hashes the designs that have no perceptual hash, then groups. It signals three times: at the
    // start with the totals set, from computeGroups() while finding_ is still true, and at the end
    // once it is false.
    void findDuplicates(int maxDistance) override
    {
        finding_ = true;
        const auto unhashed = store_.designsWithoutPerceptualHash();
        total_ = static_cast<std::int64_t>(unhashed.size());
        hashed_ = 0;
        emit duplicatesChanged();
        for (const auto& record : unhashed) {
            if (auto file = filePath(record)) {
                try {
                    const auto thumbnail = service_->thumbnail(*file, 128);
                    // A file that cannot be drawn throws before this store call, so its design
                    // gets no hash and the search goes on with the next one.
                    store_.setPerceptualHash(*record.id, ThumbnailHasher::dHash(thumbnail.image));
                } catch (const std::exception&) {
                }
            }
            // Counted for missing and failed files as well, so that the progress always reaches
            // total_.
            ++hashed_;
        }
        computeGroups(maxDistance);
        finding_ = false;
        emit duplicatesChanged();
    }
    void computeGroups(int maxDistance)
    {
        // Read without the gallery's query, so duplicates are found among designs the current
        // filter hides.
        std::map<DesignID, DesignRecord> byID;
        for (const auto& record : store_.designs(LibraryStore::SortField::name, true))
            byID[*record.id] = record;
        std::vector<DuplicateGroup> groups;
        for (const auto& locations : store_.duplicateLocationGroups()) {
            if (locations.empty() || !byID.count(locations.front().designID))
                continue;
            const DesignID id = locations.front().designID;
            // An exact group is one design with several file locations, so it has a single member
            // and distance 0; the copies are in the locations.
            groups.push_back({"exact-" + std::to_string(id), DuplicateGroup::Kind::exact, 0, {byID[id]}, locations});
        }
        std::vector<PerceptualHash::Entry> entries;
        for (const auto& entry : store_.perceptualHashes(false))
            entries.push_back(entry);
        for (const auto& cluster : PerceptualHash::groups(entries, maxDistance, store_.ignoredDuplicates())) {
            DuplicateGroup group{"near-" + std::to_string(cluster.front()), DuplicateGroup::Kind::near, maxDistance, {}, {}};
            for (DesignID id : cluster)
                if (byID.count(id))
                    group.members.push_back(byID[id]);
            // Ids without a design were dropped above, so the size is checked again: a cluster of
            // three with one unknown id still makes a group, a cluster of two does not.
            if (group.members.size() >= 2)
                groups.push_back(group);
        }
        groups_ = std::move(groups);
        emit duplicatesChanged();
    }
    void moveToTrash(const std::filesystem::path& file, std::function<void(std::optional<std::string>)> done) override
    {
        // Without a trash function the move fails with a message. A trash function reports success
        // by returning no value.
        std::optional<std::string> failure = trash ? trash(file) : std::optional<std::string>("No Trash here.");
        if (failure) {
            done(failure);
            return;
        }
        // The order matters: the scan brings the store up to date with the disk, then the lists
        // and groups are reread from it, and done runs last so that its caller sees the new state.
        // After a failure none of this happens.
        scanner_.scanAll();
        reload();
        computeGroups(4);
        done(std::nullopt);
    }
    void ignoreDuplicates(const std::vector<DesignRecord>& records) override
    {
        std::vector<DesignID> ids;
        for (const auto& r : records)
            if (r.id)
                ids.push_back(*r.id);
        // Ignoring is stored by pair, so a group is ignored through all its pairs: ids 1, 2 and 3
        // give 1-2, 1-3 and 2-3.
        for (std::size_t i = 0; i < ids.size(); ++i)
            for (std::size_t j = i + 1; j < ids.size(); ++j)
                store_.ignoreDuplicate(ids[i], ids[j]);
        computeGroups(4);
    }

private:
    // Declared first, so it is destroyed last: the cache folder outlives the service that uses it.
    // Moving these members changes both construction and destruction order.
    QTemporaryDir cacheDir_;
    LibraryStore store_;
    CodecRegistry registry_;
    std::shared_ptr<ThumbnailService> service_;
    LibraryScanner scanner_;
    ThumbnailLoads loads_;
    std::vector<DesignRecord> designs_;
    GallerySelection selection_;
    LibraryQuery query_;
    std::vector<std::string> selectionTags_;
    std::vector<LibraryStore::TagCount> tagCounts_;
    std::vector<DuplicateGroup> groups_;
    bool finding_ = false;
    std::int64_t hashed_ = 0, total_ = 0;
};

} // namespace qm::test
