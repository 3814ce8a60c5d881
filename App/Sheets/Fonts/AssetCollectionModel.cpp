/*
 * Keeps the state behind a browser of bundled designs and fonts: the search text, which kind is
 * shown, the last failure and the loaded license notices. cards() filters the catalog anew on each
 * call, and the setters emit changed so that a view can ask again. Exceptions from opening an
 * asset or loading notices end up as text in failure_. Notices have to be loaded before they can
 * be saved.
 */
#include "App/Sheets/Fonts/AssetCollectionModel.h"

#include <QString>

#include "App/Kit/AtomicFileWrite.h"
#include "App/Kit/DialogService.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Text.h"

namespace qm {

AssetCollectionModel::AssetCollectionModel(OpenAsNewDesign open, std::shared_ptr<DialogService> dialogs,
                                           QObject* parent)
    : QObject(parent), open_(std::move(open)), dialogs_(std::move(dialogs))
{
}

// Both strings are brought to Unicode form C first, so an "é" stored as one character matches one
// typed as "e" plus a combining accent. An empty search matches everything.
bool AssetCollectionModel::contains(const std::string& text, const std::string& search)
{
    if (search.empty())
        return true;
    const auto composed = [](const std::string& s) {
        return QString::fromStdString(s).normalized(QString::NormalizationForm_C);
    };
    return composed(text).contains(composed(search), Qt::CaseInsensitive);
}

AssetCollectionModel::Card AssetCollectionModel::card(const BundledAssetCatalog::Entry& entry)
{
    return {entry.id, entry.name, entry.category, entry.summary, false};
}

AssetCollectionModel::Card AssetCollectionModel::card(const EmbroideryFont& font)
{
    return {font.id, font.name, "",
            std::to_string(font.glyphs.size()) +
                " characters · adapted outline font. Includes common Latin accents, digits and punctuation.",
            true};
}

void AssetCollectionModel::setSearch(std::string search)
{
    // An unchanged value sends no signal, which spares listeners a needless rebuild.
    if (search == search_)
        return;
    search_ = std::move(search);
    emit changed();
}

void AssetCollectionModel::setShowsFonts(bool fonts)
{
    if (fonts == fonts_)
        return;
    fonts_ = fonts;
    emit changed();
}

std::vector<AssetCollectionModel::Card> AssetCollectionModel::cards() const
{
    std::vector<Card> out;
    if (fonts_) {
        for (const auto& font : BundledAssetCatalog::fonts())
            if (contains(font.name, search_))
                out.push_back(card(font));
    } else {
        // Name and category are joined by a space, so a search can match either one or run across
        // the two.
        for (const auto& entry : BundledAssetCatalog::entries())
            if (contains(entry.name + " " + entry.category, search_))
                out.push_back(card(entry));
    }
    return out;
}

// Counts the filtered cards, so the number agrees with what cards() returns for the same state.
std::string AssetCollectionModel::countText() const
{
    return std::to_string(std::int64_t(cards().size())) + " results";
}

void AssetCollectionModel::fail(std::string message)
{
    failure_ = std::move(message);
    emit changed();
}

// False means nothing was opened, either because no open function was given or because it threw;
// the second case also sets the failure text.
bool AssetCollectionModel::use(const Card& card)
{
    if (!open_)
        return false;
    try {
        open_(card.id, card.isFont);
        return true;
    } catch (const std::exception& error) {
        fail(userFacingMessage(error));
        return false;
    }
}

bool AssetCollectionModel::loadNotices()
{
    try {
        notices_ = BundledAssetCatalog::licenseNotices();
        emit changed();
        return true;
    } catch (const std::exception& error) {
        fail(userFacingMessage(error));
        return false;
    }
}

void AssetCollectionModel::saveNotices()
{
    if (!notices_ || !dialogs_)
        return;
    // The text as it was when the save was asked for.
    const std::string text = *notices_;
    const auto destination = dialogs_->saveFile(
        {.title = "Save Notices", .suggestedName = noticesFileName, .filters = {{"Plain text", {"txt"}}}});
    // No destination means the user cancelled, which is not reported as a failure.
    if (!destination)
        return;
    // The write returns a reason when it fails and nothing when it succeeds.
    if (const auto reason = writeFileAtomically(*destination, text))
        fail(*reason);
}

void AssetCollectionModel::closeNotices()
{
    if (!notices_)
        return;
    notices_.reset();
    emit changed();
}

} // namespace qm

#include "moc_AssetCollectionModel.cpp"
