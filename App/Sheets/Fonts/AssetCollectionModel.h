#pragma once

// The "Asset Collection" sheet without a display: the built-in designs and templates or the
// built-in fonts, searched by the text as typed (case-insensitive, accents significant), each
// opened as a new unsaved design through the library; and the licence and credit notices, read
// afresh on every request and saved as UTF-8 text. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "Engine/Lettering/BundledAssetCatalog.h"

namespace qm {

class DialogService;

class AssetCollectionModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Asset Collection";
    static constexpr const char* subtitle = "Included designs, editable templates and open fonts.";
    static constexpr const char* emptyList = "No matching assets. Try a different search.";
    static constexpr const char* footer =
        "Opens an unsaved, editable copy. Existing tool and export limits apply. These are software-validated starting "
        "designs; physical sew-outs have not been verified. Open-asset licenses permit commercial use under their "
        "included terms.";
    static constexpr const char* noticesTitle = "Asset Licenses & Credits";
    static constexpr const char* noticesFileName = "Quillmarsh-Asset-Licenses.txt";

    // One card of the grid.
    struct Card {
        std::string id;
        std::string name;
        std::string category; // empty for a font
        std::string summary;
        bool isFont = false;
        bool operator==(const Card&) const = default;
    };

    // Opens a bundled design (or a font's specimen) as a new unsaved design; throws when it
    // cannot. The library hands in its own.
    using OpenAsNewDesign = std::function<void(const std::string& identifier, bool isFont)>;

    AssetCollectionModel(OpenAsNewDesign open, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr);

    // Whether `text` contains `search`: letter case ignored, canonically equivalent spellings
    // equal, accents significant. An empty search is contained in every text.
    static bool contains(const std::string& text, const std::string& search);
    static Card card(const BundledAssetCatalog::Entry& entry);
    static Card card(const EmbroideryFont& font);

    const std::string& search() const { return search_; }
    bool showsFonts() const { return fonts_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const std::optional<std::string>& notices() const { return notices_; }

    void setSearch(std::string search);
    void setShowsFonts(bool fonts);

    // The current list: the matching entries (name and category) or fonts (name only).
    std::vector<Card> cards() const;
    std::string countText() const; // "60 results"
    std::optional<std::string> fontLoadFailure() const { return BundledAssetCatalog::fontLoadFailure(); }

    // "Use …": opens the item as a new unsaved design; false, with the failure line, when that
    // fails (the sheet then stays open).
    bool use(const Card& card);

    // "Licenses & Credits": reads the notices again; false with the failure line when a file
    // cannot be read.
    bool loadNotices();
    // "Save Notices…": the shown text, UTF-8 without a byte-order mark, written atomically.
    void saveNotices();
    // "Done" of the notices sheet.
    void closeNotices();

signals:
    void changed();

private:
    void fail(std::string message);

    OpenAsNewDesign open_;
    std::shared_ptr<DialogService> dialogs_;
    std::string search_;
    bool fonts_ = false;
    std::optional<std::string> failure_;
    std::optional<std::string> notices_;
};

} // namespace qm
