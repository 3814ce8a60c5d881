#pragma once

// The "Convert Installed Font" sheet without a display: the installed fonts (listed in the
// background each time the sheet opens), the search over them, the conversion review with its
// background run (latest only, cancelled by every change and by closing), the results panel's
// texts, "Use Font" and "Save as .qmfont…". Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "App/Kit/LatestJobs.h"
#include "App/Sheets/Fonts/FontConversionReview.h"
#include "Platform/Fonts/OutlineFont.h"

namespace qm {

class DialogService;

class FontConversionSheetModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Convert Installed Font";
    static constexpr const char* loadingFonts = "Loading installed fonts…";
    static constexpr const char* noMatchingFonts = "No matching fonts. Try a shorter search.";
    static constexpr const char* sample = "Aa Bb 123";

    // Receives the converted font ("Use Font"): the presenter's draft or lettering source.
    using Use = std::function<void(const EmbroideryFont&)>;

    FontConversionSheetModel(Use use, std::shared_ptr<DialogService> dialogs, QObject* parent = nullptr,
                             std::shared_ptr<Executor> executor = poolExecutor());
    ~FontConversionSheetModel() override;

    FontConversionReview& review() { return *review_; }
    const FontConversionReview& review() const { return *review_; }
    const std::vector<std::string>& names() const { return names_; }
    const std::string& query() const { return query_; }
    const std::string& previewCharacter() const { return previewCharacter_; }
    // The sheet's own message (save failures); it takes precedence over the review's.
    const std::optional<std::string>& failure() const { return failure_; }
    // The one failure line: the sheet's message, else the review's.
    std::optional<std::string> failureLine() const;

    // Lists the installed fonts in the background; the list is stored when it arrives.
    void loadNames();
    // Tests and screenshots: the list as the listing would deliver it.
    void setNames(std::vector<std::string> names, std::vector<InstalledFontFace> faces = {});
    // The family and style that draw the sample of an installed font, when known.
    const InstalledFontFace* face(const std::string& name) const;
    void setQuery(std::string query);
    // The names containing the query (case-insensitive), all of them for an empty query.
    std::vector<std::string> filteredNames() const;
    // The caption under an empty list: loading while no name arrived, else no match.
    std::optional<std::string> emptyListText() const;

    // A change of font or options: the running conversion is cancelled, the sheet's message
    // cleared, and the review starts a new revision.
    void setSelected(std::optional<std::string> name);
    void setOptions(const TrueTypeConversion::Options& options);
    void setPreviewCharacter(std::string character);

    bool canConvert() const;
    bool canUse() const { return review_->output().has_value(); }
    // "Convert": cancels the running conversion and starts one of a new revision.
    void convert();
    // Hands the converted font to the presenter; false without an output.
    bool useFont();
    // "Save as .qmfont…": the output's font, atomically where the user chooses.
    void save();
    // The sheet closes: the run is cancelled and the review invalidated.
    void close();

    // The conversion itself, as the background work runs it: its output, or a sentence. A
    // failure that carries no sentence of its own is reported naming the font, and every
    // failure ends the run.
    static FontConversionReview::Outcome run(const FontConversionReview::Request& request);
    // The proposed file name: the font's name with "/" made "-", then ".qmfont".
    static std::string proposedFileName(const EmbroideryFont& font);

    // Results panel texts, from the accepted output.
    static std::string summaryText(const TrueTypeConversion::Output& output);
    static std::string kerningNote(const TrueTypeConversion::Output& output);
    static std::optional<std::string> fillList(const TrueTypeConversion::Output& output);
    static std::optional<std::string> missingLine(const TrueTypeConversion::Output& output);
    static std::string previewCaption(double capHeightMM);
    // "2 satin columns · 1 fill areas" and the fallbacks of the first report of `character`.
    static std::optional<std::pair<std::string, std::vector<std::string>>>
    characterCounts(const TrueTypeConversion::Output& output, const std::string& character);

    // Whether a conversion runs or waits (tests).
    bool isBusy() const;

signals:
    void changed();

private:
    void cancelRun();

    Use use_;
    std::shared_ptr<DialogService> dialogs_;
    FontConversionReview* review_;
    std::vector<std::string> names_;
    std::map<std::string, InstalledFontFace> faces_;
    std::string query_;
    std::string previewCharacter_;
    std::optional<std::string> failure_;
    LatestJobs jobs_;
};

} // namespace qm
