/*
 * Stands in for the gallery's library so that views can be tested without a store, disk access or
 * background work. A test fills the public fields, creates a view on the fake, and then reads the
 * calls log or the changed records. Edits to ratings, labels and notes reach the records through
 * apply, which signals designsChanged; tags, searches and opening are merely logged. Notes writes
 * wait in a queue until the test finishes them, while trashing answers before it returns. A test
 * that writes a field directly sends no signal and must emit the matching one itself when the view
 * has to follow.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "App/Gallery/GalleryLibrary.h"

namespace qm::test {

// A design record with the fields the gallery reads.
inline DesignRecord design(std::int64_t id, std::string name, std::string format = "pes", std::int64_t stitches = 1200,
                           std::int64_t colors = 3, double w = 98, double h = 102)
{
    DesignRecord record;
    record.id = id;
    record.fileName = std::move(name);
    // Uses record.fileName because name has already been moved from.
    record.path = "/designs/" + record.fileName;
    // Derived from the ID, so different IDs give different hashes. Tests use the hash as the key
    // for images and for thumbnail requests.
    record.contentHash = "hash-" + std::to_string(id);
    record.formatID = std::move(format);
    record.stitchCount = stitches;
    record.colorCount = colors;
    record.widthMM = w;
    record.heightMM = h;
    return record;
}

// An in-memory library: applies edits to its records at once and records every call.
class FakeGalleryLibrary : public GalleryLibrary {
public:
    std::vector<DesignRecord> records;
    // Tests may set this directly to put the selection in place without a signal.
    GallerySelection current;
    LibraryQuery currentQuery;
    std::vector<std::string> commonTags;
    std::vector<LibraryStore::TagCount> counts;
    // One line per logged call in the order made, such as "rating 3 5" for a rating of 3 on design
    // 5.
    std::vector<std::string> calls;
    std::vector<DuplicateGroup> groups;
    bool finding = false;
    std::int64_t hashed = 0, total = 0;
    // Keyed by content hash. A missing key means no answer yet, and a null image means that the
    // answer is in but there is no picture.
    std::map<std::string, QImage> images;
    std::map<std::string, std::string> trashFailures; // path → reason
    std::vector<std::string> trashed;
    std::vector<std::filesystem::path> revealed;
    // Notes writes wait here until the test finishes them.
    struct NotesWrite {
        std::string text;
        DesignRecord record;
        std::function<void(std::optional<std::string>)> done;
    };
    std::vector<NotesWrite> notesWrites;
    std::vector<std::string> requested, cancelled;

    const std::vector<DesignRecord>& designs() const override { return records; }
    const GallerySelection& selection() const override { return current; }
    void setSelection(const GallerySelection& selection) override
    {
        // An unchanged selection sends no signal, so a view that writes back what it has just read
        // starts no loop.
        if (current == selection)
            return;
        // Stored before the signal, so slots that read selection() get the new value.
        current = selection;
        emit selectionChanged();
    }
    const LibraryQuery& query() const override { return currentQuery; }
    std::vector<std::string> selectionTags() const override { return commonTags; }
    std::vector<LibraryStore::TagCount> tagCounts() const override { return counts; }
    void open(const DesignRecord& record) override { calls.push_back("open " + record.fileName); }
    void addFolder() override { calls.push_back("addFolder"); }
    void clearSearchAndFilters() override { calls.push_back("clearSearch"); }
    void startGuidedProject() override { calls.push_back("guided"); }
    static std::string ids(std::vector<DesignID> list)
    {
        // Sorted so that the logged text does not depend on the order in which the caller lists
        // the IDs.
        std::sort(list.begin(), list.end());
        std::string text;
        for (auto id : list)
            text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    }
    void apply(const std::vector<DesignID>& list, const std::function<void(DesignRecord&)>& change)
    {
        for (auto& record : records)
            if (record.id && std::count(list.begin(), list.end(), *record.id))
                change(record);
        // Sent once after the whole batch, even when nothing matched, so listeners do not see
        // half-applied edits.
        emit designsChanged();
    }
    void setRating(std::int64_t rating, const std::vector<DesignID>& list) override
    {
        // Logged before the change, so calls that listeners make in answer to the signal come
        // later in the log.
        calls.push_back("rating " + std::to_string(rating) + " " + ids(list));
        apply(list, [rating](DesignRecord& r) { r.rating = rating; });
    }
    void clearRating(const std::vector<DesignID>& list) override
    {
        calls.push_back("clearRating " + ids(list));
        apply(list, [](DesignRecord& r) { r.rating = 0; });
    }
    void setColorLabel(std::optional<ColorLabel> label, const std::vector<DesignID>& list) override
    {
        calls.push_back("label " + (label ? std::string(ColorLabels::rawValue(*label)) : "none") + " " + ids(list));
        apply(list, [label](DesignRecord& r) {
            r.colorLabel = label ? std::optional<std::string>(ColorLabels::rawValue(*label)) : std::nullopt;
        });
    }
    void clearColorLabel(const std::vector<DesignID>& list) override
    {
        calls.push_back("clearLabel " + ids(list));
        apply(list, [](DesignRecord& r) { r.colorLabel.reset(); });
    }
    void addTag(const std::string& name) override { calls.push_back("addTag " + name); }
    void removeTag(const std::string& name, const std::vector<DesignID>& list) override
    {
        calls.push_back("removeTag " + name + " " + ids(list));
    }
    void setNotes(const std::string& notes, const DesignRecord& record,
                  std::function<void(std::optional<std::string>)> done) override
    {
        notesWrites.push_back({notes, record, std::move(done)});
    }
    // Finishes the oldest waiting notes write (storing it unless it fails).
    void finishNotes(std::optional<std::string> failure = std::nullopt)
    {
        // There must be a waiting write, since front on an empty vector is undefined. The entry is
        // copied and removed before done runs, because done may call setNotes and add the next
        // write to the same vector.
        auto write = notesWrites.front();
        notesWrites.erase(notesWrites.begin());
        calls.push_back("notes " + write.record.fileName + " " + write.text + (failure ? " failed" : ""));
        // The text is stored and designsChanged is sent before done reports success. On a failure
        // the record keeps its earlier notes.
        if (!failure)
            apply({*write.record.id}, [&](DesignRecord& r) { r.notes = write.text; });
        write.done(failure);
    }
    std::optional<std::optional<QImage>> cachedThumbnail(const DesignRecord& record, int) const override
    {
        auto it = images.find(record.contentHash);
        if (it == images.end())
            return std::nullopt;
        // The outer optional says whether an answer is held, the inner one whether it contains a
        // picture.
        return it->second.isNull() ? std::optional<QImage>() : std::optional<QImage>(it->second);
    }
    void requestThumbnail(const DesignRecord& record, int) override { requested.push_back(record.contentHash); }
    void cancelThumbnail(const DesignRecord& record, int) override { cancelled.push_back(record.contentHash); }
    std::optional<std::filesystem::path> filePath(const DesignRecord& record) const override
    {
        if (record.isMissing)
            return std::nullopt;
        return std::filesystem::path(record.path);
    }
    void revealFile(const std::filesystem::path& file) override { revealed.push_back(file); }
    const std::vector<DuplicateGroup>& duplicateGroups() const override { return groups; }
    bool isFindingDuplicates() const override { return finding; }
    std::int64_t hashedCount() const override { return hashed; }
    std::int64_t hashTotal() const override { return total; }
    // Logs the call and leaves groups and finding alone, so the test decides what a search yields.
    void findDuplicates(int maxDistance) override { calls.push_back("find " + std::to_string(maxDistance)); }
    void moveToTrash(const std::filesystem::path& file, std::function<void(std::optional<std::string>)> done) override
    {
        calls.push_back("trash " + file.string());
        auto failure = trashFailures.find(file.string());
        if (failure != trashFailures.end()) {
            // A failure changes no group and sends no signal; the reason goes straight to the
            // caller.
            done(failure->second);
            return;
        }
        trashed.push_back(file.string());
        for (auto& group : groups)
            std::erase_if(group.locations, [&](const DesignLocation& l) { return l.path == file.string(); });
        // An identical group needs at least two files, so it goes when one is left. Near groups
        // stay whatever happens to their locations.
        std::erase_if(groups, [](const DuplicateGroup& g) {
            return g.kind == DuplicateGroup::Kind::exact && g.locations.size() < 2;
        });
        // Sent after both clean-ups and before done, so listeners and the callback both see the
        // shortened groups.
        emit duplicatesChanged();
        done(std::nullopt);
    }
    void ignoreDuplicates(const std::vector<DesignRecord>& list) override
    {
        std::vector<DesignID> idList;
        // Each record must have an ID, because the optional is read without a check.
        for (const auto& r : list)
            idList.push_back(*r.id);
        calls.push_back("ignore " + ids(idList));
    }
};

// Runs the main-thread work queued by menu choices.
inline void drainEvents()
{
    // Several rounds let work that was queued by earlier work run too. This does not wait for
    // timers that are not yet due.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace qm::test
