/*
 * Takes an installed font from the name list through conversion to being used or saved. Listing
 * and converting run as separately keyed jobs, while the review object holds the choice, the
 * options and the accepted output, and its change signal is passed on as this model's own. A
 * changed choice or option cancels the running conversion before the review is updated, and each
 * outcome returns to the review with the revision of its request. Save errors are kept apart from
 * the review's failures and are shown in preference to them.
 */
#include "App/Sheets/Fonts/FontConversionSheetModel.h"

#include <QLocale>
#include <QString>

#include "App/Kit/AtomicFileWrite.h"
#include "App/Kit/DialogService.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/EmbroideryFontFile.h"

namespace qm {

namespace {
// Separate keys let a conversion be cancelled without stopping the listing of names.
constexpr const char* convertKey = "convert";
constexpr const char* namesKey = "names";
} // namespace

FontConversionSheetModel::FontConversionSheetModel(Use use, std::shared_ptr<DialogService> dialogs, QObject* parent,
                                                   std::shared_ptr<Executor> executor)
    : QObject(parent), use_(std::move(use)), dialogs_(std::move(dialogs)), review_(new FontConversionReview(this)),
      jobs_(this, std::move(executor))
{
    connect(review_, &FontConversionReview::changed, this, &FontConversionSheetModel::changed);
}

FontConversionSheetModel::~FontConversionSheetModel()
{
    // The result handlers capture this, so the jobs are cancelled before any member is destroyed.
    jobs_.cancelAll();
}

std::optional<std::string> FontConversionSheetModel::failureLine() const
{
    return failure_ ? failure_ : review_->failure();
}

void FontConversionSheetModel::loadNames()
{
    // The first lambda captures nothing of this model; only the second, which receives the lists,
    // touches its members.
    jobs_.start(
        namesKey, [] { return std::make_pair(TrueTypeConversion::installedFontNames(), installedFontFaces()); },
        [this](std::pair<std::vector<std::string>, std::vector<InstalledFontFace>> listed) {
            setNames(std::move(listed.first), std::move(listed.second));
        });
}

void FontConversionSheetModel::setNames(std::vector<std::string> names, std::vector<InstalledFontFace> faces)
{
    names_ = std::move(names);
    faces_.clear();
    for (auto& face : faces)
        faces_[face.postScriptName] = std::move(face);
    emit changed();
}

// The pointer refers into faces_ and is valid only until the next setNames(), which clears the
// map. A name without a listed face gives null.
const InstalledFontFace* FontConversionSheetModel::face(const std::string& name) const
{
    const auto found = faces_.find(name);
    return found == faces_.end() ? nullptr : &found->second;
}

void FontConversionSheetModel::setQuery(std::string query)
{
    if (query == query_)
        return;
    query_ = std::move(query);
    emit changed();
}

std::vector<std::string> FontConversionSheetModel::filteredNames() const
{
    if (query_.empty())
        return names_;
    // Compared as QString because letter case beyond ASCII cannot be ignored byte by byte. The
    // result keeps the order of names_.
    const QString query = QString::fromStdString(query_);
    std::vector<std::string> out;
    for (const auto& name : names_)
        if (QString::fromStdString(name).contains(query, Qt::CaseInsensitive))
            out.push_back(name);
    return out;
}

std::optional<std::string> FontConversionSheetModel::emptyListText() const
{
    if (!filteredNames().empty())
        return std::nullopt;
    // The no-match text appears only when there are names and the query excludes them all; without
    // names the loading text is given whatever the query.
    return names_.empty() ? loadingFonts : noMatchingFonts;
}

void FontConversionSheetModel::cancelRun()
{
    jobs_.cancel(convertKey);
}

void FontConversionSheetModel::setSelected(std::optional<std::string> name)
{
    // Returning before cancelRun() means that choosing the same font again neither stops a running
    // conversion nor discards its output.
    if (name == review_->selected())
        return;
    cancelRun();
    // Cleared before the review is updated, because the review's signal is what announces both
    // changes.
    failure_.reset();
    review_->setSelected(std::move(name));
}

void FontConversionSheetModel::setOptions(const TrueTypeConversion::Options& options)
{
    if (options == review_->options())
        return;
    cancelRun();
    failure_.reset();
    review_->setOptions(options);
}

void FontConversionSheetModel::setPreviewCharacter(std::string character)
{
    if (character == previewCharacter_)
        return;
    previewCharacter_ = std::move(character);
    emit changed();
}

// Asks for the same things as makeRequest(), and also that no conversion is running. convert()
// does not test that last point: it cancels the current run and starts over.
bool FontConversionSheetModel::canConvert() const
{
    return review_->selected() && !review_->converting() &&
           FontConversionReview::hasNonblank(review_->options().characters);
}

FontConversionReview::Outcome FontConversionSheetModel::run(const FontConversionReview::Request& request)
{
    try {
        // An output without any stitched glyph is the review's to refuse, with its own sentence.
        return TrueTypeConversion::convert(request.name, request.options);
    } catch (const CancellationError&) {
        // Passed on so that a cancelled run does not turn into a failure sentence.
        throw;
    } catch (const GenerationError& error) {
        // These messages are shown as they stand; other exceptions are wrapped in a sentence that
        // names the font.
        return userFacingMessage(error);
    } catch (const std::exception& error) {
        return "The font “" + quotedForDisplay(request.name) +
               "” could not be converted: " + userFacingMessageTrimmed(error) + ". Choose another font.";
    } catch (...) {
        return "The font “" + quotedForDisplay(request.name) + "” could not be converted. Choose another font.";
    }
}

void FontConversionSheetModel::convert()
{
    cancelRun();
    if (failure_) {
        failure_.reset();
        emit changed();
    }
    const auto request = review_->makeRequest();
    if (!request)
        return;
    // The job works on its own copy of the request and never reads the review. The revision is
    // kept for the handler, which needs it to deliver the outcome.
    jobs_.start(convertKey, [request = *request] { return run(request); },
                [this, revision = request->revision](FontConversionReview::Outcome outcome) {
                    review_->apply(outcome, revision);
                    // A failed conversion leaves no output, so the preview character stays as it
                    // was. An output without reports clears it.
                    if (const auto& output = review_->output())
                        setPreviewCharacter(output->reports.empty() ? std::string() : output->reports.front().character);
                });
}

bool FontConversionSheetModel::useFont()
{
    const auto& output = review_->output();
    if (!output)
        return false;
    if (use_)
        use_(output->font);
    // True says that there was an output, even when no use_ callback was supplied.
    return true;
}

std::string FontConversionSheetModel::proposedFileName(const EmbroideryFont& font)
{
    std::string name = font.name;
    for (auto& c : name)
        if (c == '/')
            c = '-';
    return name + ".qmfont";
}

void FontConversionSheetModel::save()
{
    const auto& output = review_->output();
    if (!output || !dialogs_)
        return;
    // Copied before the dialog opens, so the font written is the one the name was proposed for,
    // even if the review drops its output meanwhile.
    const auto font = output->font;
    const auto destination = dialogs_->saveFile({.title = "Save as .qmfont",
                                                 .suggestedName = proposedFileName(font),
                                                 .filters = {{"Embroidery fonts", {"qmfont"}}}});
    // Without a destination nothing is written and no failure is reported.
    if (!destination)
        return;
    std::optional<std::string> reason;
    try {
        // A failed write comes back as a reason, while encoding may throw; both end in the same
        // variable and the same failure line.
        reason = writeFileAtomically(*destination, encodeFont(font));
    } catch (const std::exception& error) {
        reason = userFacingMessage(error);
    }
    if (reason) {
        failure_ = "Couldn't save: " + *reason;
        emit changed();
    }
}

void FontConversionSheetModel::close()
{
    cancelRun();
    jobs_.cancel(namesKey);
    // Draws a new revision, so an outcome that still arrives is refused. The output is dropped,
    // but the chosen font and options remain.
    review_->invalidate();
}

bool FontConversionSheetModel::isBusy() const
{
    // Only a conversion counts as busy; loading the names does not.
    return jobs_.isBusy(convertKey);
}

std::string FontConversionSheetModel::summaryText(const TrueTypeConversion::Output& output)
{
    // Totals over all reports: one with 3 satins and 1 fill and one with 2 satins and no fill read
    // "2 glyphs · 5 satin columns · 1 fill areas".
    std::int64_t satins = 0, fills = 0;
    for (const auto& report : output.reports) {
        satins += report.satins;
        fills += report.fills;
    }
    return std::to_string(output.reports.size()) + " glyphs · " + std::to_string(satins) +
           " satin columns · " + std::to_string(fills) + " fill areas";
}

std::string FontConversionSheetModel::kerningNote(const TrueTypeConversion::Output& output)
{
    return std::to_string(output.font.kerning.size()) +
           " kerning pairs imported. Pair spacing scales with letter height; Letter Spacing adds your adjustment. "
           "Ligatures and contextual script shaping are not converted.";
}

std::optional<std::string> FontConversionSheetModel::fillList(const TrueTypeConversion::Output& output)
{
    std::string list;
    for (const auto& report : output.reports) {
        // Glyphs without fills are left out: A with 2, B with 0 and C with 1 give "A (2), C (1)".
        // The separator depends on the list so far, so a skipped first glyph leaves no leading
        // comma.
        if (report.fills <= 0)
            continue;
        if (!list.empty())
            list += ", ";
        list += report.character + " (" + std::to_string(report.fills) + ")";
    }
    if (list.empty())
        return std::nullopt;
    return "Glyphs with fill areas: " + list;
}

std::optional<std::string> FontConversionSheetModel::missingLine(const TrueTypeConversion::Output& output)
{
    if (output.missing.empty())
        return std::nullopt;
    std::string line = "Not in this font:";
    for (const auto& character : output.missing)
        line += " " + character;
    return line;
}

std::string FontConversionSheetModel::previewCaption(double capHeightMM)
{
    // QLocale() is the application's default locale, so 25.5 appears as "25,5" where a comma is
    // the decimal mark.
    return "Source rails and outlines at " + QLocale().toString(capHeightMM).toStdString() +
           " mm cap height. Stitch spacing and fabric behavior need separate review.";
}

std::optional<std::pair<std::string, std::vector<std::string>>>
FontConversionSheetModel::characterCounts(const TrueTypeConversion::Output& output, const std::string& character)
{
    for (const auto& report : output.reports)
        if (report.character == character)
            return std::pair{std::to_string(report.satins) + " satin columns · " + std::to_string(report.fills) +
                                 " fill areas",
                             report.fallbacks};
    return std::nullopt;
}

} // namespace qm

#include "moc_FontConversionSheetModel.cpp"
