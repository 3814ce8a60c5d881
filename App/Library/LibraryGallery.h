#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "App/Gallery/GalleryLibrary.h"

namespace qm {

class LibraryModel;

// The library model as the gallery, the design info panel and the duplicate review see it:
// forwards their reads and operations and turns the model's changes into their signals.
class LibraryGallery final : public GalleryLibrary {
    Q_OBJECT
public:
    explicit LibraryGallery(LibraryModel& model, QObject* parent = nullptr);

    const std::vector<DesignRecord>& designs() const override;
    bool isLoading() const override;
    const GallerySelection& selection() const override;
    void setSelection(const GallerySelection& selection) override;
    const LibraryQuery& query() const override;
    std::vector<std::string> selectionTags() const override;
    std::vector<LibraryStore::TagCount> tagCounts() const override;

    void open(const DesignRecord& record) override;
    void addFolder() override;
    void clearSearchAndFilters() override;
    void startGuidedProject() override;
    bool canStartGuidedProject() const override;

    void setRating(std::int64_t rating, const std::vector<DesignID>& ids) override;
    void clearRating(const std::vector<DesignID>& ids) override;
    void setColorLabel(std::optional<ColorLabel> label, const std::vector<DesignID>& ids) override;
    void clearColorLabel(const std::vector<DesignID>& ids) override;
    void addTag(const std::string& name) override;
    void removeTag(const std::string& name, const std::vector<DesignID>& ids) override;
    void setNotes(const std::string& notes, const DesignRecord& record,
                  std::function<void(std::optional<std::string> failure)> done) override;

    std::optional<std::optional<QImage>> cachedThumbnail(const DesignRecord& record, int sizePx) const override;
    void requestThumbnail(const DesignRecord& record, int sizePx) override;
    void cancelThumbnail(const DesignRecord& record, int sizePx) override;

    std::optional<std::filesystem::path> filePath(const DesignRecord& record) const override;
    void revealFile(const std::filesystem::path& file) override;

    const std::vector<DuplicateGroup>& duplicateGroups() const override;
    bool isFindingDuplicates() const override;
    std::int64_t hashedCount() const override;
    std::int64_t hashTotal() const override;
    void findDuplicates(int maxDistance) override;
    void moveToTrash(const std::filesystem::path& file,
                     std::function<void(std::optional<std::string> failure)> done) override;
    void ignoreDuplicates(const std::vector<DesignRecord>& records) override;

    // Shows a file in the file manager (installed by the window).
    std::function<void(const std::filesystem::path&)> reveal;
    // Starts the guided project, and says whether there is one (installed by the window while
    // that panel is not built here).
    std::function<void()> guidedProject;
    std::function<bool()> hasGuidedProject;

private:
    LibraryModel& model_;
};

} // namespace qm
