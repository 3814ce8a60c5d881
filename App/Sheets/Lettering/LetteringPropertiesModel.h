#pragma once

// The Lettering sheet without a display: the draft of a new or saved lettering, the baseline
// controls, the per-letter choices, the small-text proposals and their restores, and the
// background review of the current lettering, started after a 150 ms pause in editing,
// latest-only, cancelled into layout and generation whenever the lettering changes again.
// Apply commits the current lettering as one undo step once its review has finished. Main
// thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "App/Kit/LatestJobs.h"
#include "App/Sheets/Lettering/LetteringDraftReview.h"
#include "App/Sheets/Lettering/LetteringProposals.h"
#include "Engine/Model/LetteringObject.h"
#include "Engine/Stitches/ColorStop.h"

namespace qm {

class DesignEditorModel;

class LetteringPropertiesModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Lettering";
    static constexpr const char* designChangedStatus =
        "The design changed. Close and reopen Lettering to refresh its colors and saved settings.";
    static constexpr const char* readOnlyStatus = "This document is read-only.";
    static constexpr const char* lockedStatus = "Unlock this lettering to apply changes.";
    static constexpr const char* fontReadFailure = "The font file could not be read.";
    static constexpr std::int64_t fontReadLimit = 2'000'001;
    static constexpr int reviewPauseMS = 150;
    static constexpr std::size_t shownIssueLimit = 20;

    // One nonblank character of the text: its position among the characters (CR LF counted
    // once, whitespace counted) and the character.
    struct Occurrence {
        std::int64_t position = 0;
        std::string character;
        bool operator==(const Occurrence&) const = default;
    };

    // The line under the form: which precondition of Apply fails first.
    struct Status {
        std::string text;
        bool warning = false; // orange, else secondary
        bool operator==(const Status&) const = default;
    };

    // What the preview section shows.
    enum class PreviewState { preparing, failure, preview };

    // `lettering` none: a new lettering. `pauseMS` is the settling pause before a review.
    LetteringPropertiesModel(DesignEditorModel* editor, std::optional<LetteringObject> lettering,
                             QObject* parent = nullptr, int pauseMS = reviewPauseMS);
    ~LetteringPropertiesModel() override;

    // The draft of a new lettering: "QUILLMARSH" at 10 mm in the Sans satin font, embedded.
    static LetteringObject newDraft(std::int64_t colorIndex);
    // The nonblank characters of a text, positions counted after CR LF became LF.
    static std::vector<Occurrence> occurrences(std::string_view text);
    // The status line by precedence: design changed, read-only, locked lettering.
    static std::optional<Status> statusFor(bool designChanged, bool readOnly, bool lockedOriginal);

    DesignEditorModel* editor() const;
    // The editor's selected object when it is a lettering.
    static std::optional<LetteringObject> selectedIn(const DesignEditorModel& editor);
    // The design's thread colours (none without an editor), for the thread menu.
    std::vector<ColorStop> designColors() const;
    const std::optional<LetteringObject>& original() const { return original_; }
    const LetteringObject& draft() const { return draft_; }
    int baselineKind() const { return baselineKind_; }
    double radius() const { return radius_; }
    bool clockwise() const { return clockwise_; }
    const std::optional<std::string>& error() const { return error_; }
    std::int64_t characterIndex() const { return characterIndex_; }
    const LetteringDraftReview& review() const { return *review_; }
    const std::optional<LetteringAlternativePreview>& alternativePreview() const { return alternativePreview_; }
    const std::optional<LetteringSizePreview>& sizePreview() const { return sizePreview_; }
    bool showSourceOutlines() const { return showSourceOutlines_; }
    bool showTravel() const { return showTravel_; }
    const std::vector<ColorStop>& expectedColors() const { return expectedColors_; }
    const std::optional<std::string>& fabricID() const { return fabricID_; }

    // The draft with its baseline rebuilt from the controls: what is reviewed and committed.
    LetteringObject currentLettering() const;
    // The review has finished with an output for exactly the current lettering.
    bool reviewIsCurrent() const;
    // The review's request is for the current lettering and not running (output or failure).
    bool reviewedIsCurrent() const;

    // Edits. Every edit of the current lettering restarts the review.
    void setDraft(LetteringObject draft);         // text changes clear the letter choices
    void setText(const std::string& text);
    void setBaselineKind(int kind);
    void setRadius(double radiusMM);
    void setClockwise(bool clockwise);
    void load(const LetteringObject& lettering); // draft and baseline controls; clears the error
    void useFont(const EmbroideryFont& font);
    // Reads a .qmfont file (a regular file, at most fontReadLimit bytes) and uses its font;
    // false with the sentence in error() otherwise, the draft unchanged.
    bool importFont(const QString& path);
    void setCharacterIndex(std::int64_t index);
    void setShowSourceOutlines(bool on);
    void setShowTravel(bool on);

    // Per-letter choices of the occurrence at characterIndex().
    bool characterIndexIsOccurrence() const;
    std::optional<LetteringOverrides::Style> chosenStyle() const;
    double chosenWidth() const; // 1.0 without a choice
    bool hasChoice() const;
    void setChoice(std::optional<LetteringOverrides::Style> style, double widthMM);
    void clearChoices();

    // Apply's preconditions and the line that says which fails.
    bool designChanged() const;
    std::optional<Status> status() const;
    bool canApply() const;
    bool canConvert() const;
    std::string confirmTitle() const { return original_ ? "Apply" : "Create Lettering"; }
    // True when the sheet may close; else error() holds the editor's sentence (or nothing).
    bool apply();
    // Converts the saved lettering (not the draft); true when the sheet may close.
    bool convertSaved();

    // Small text: the warning when the current lettering is below the fabric's minimum height.
    std::optional<std::string> smallTextWarning(const QLocale& locale = QLocale()) const;
    void previewSuggestedChoices();
    void previewStartingSize();
    void previewRunOutlines();
    bool sizeRestoreShown() const;
    bool letterRestoreShown() const;
    void restoreSize();
    void restoreLetterChoices();

    PreviewState previewState() const;

    // Stops the review for good (the sheet closes).
    void close();

    // Texts of the sheet that depend on numbers, in the locale given.
    static QString cardStats(std::int64_t stitchCount, double widthMM, double heightMM, const QLocale& locale);
    static QString sizeButtonTitle(double heightMM, const QLocale& locale);
    static QString previewStats(std::int64_t stitchCount, std::int64_t jumpCount, const QLocale& locale);
    static QString previewAccessibleName(std::int64_t stitchCount, std::int64_t jumpCount);
    static QString checksSummary(const LetteringReview& review);
    static QString threadTitle(const ColorStop& color, std::size_t index);

signals:
    void changed();

private:
    void edited(bool textChanged);
    void scheduleReview();
    void runReview();

    QPointer<DesignEditorModel> editor_;
    std::optional<LetteringObject> original_;
    std::uint64_t openedRevision_ = 0;
    std::vector<ColorStop> expectedColors_;
    std::optional<std::string> fabricID_;
    LetteringObject draft_;
    int baselineKind_ = 0;
    double radius_ = 50.0;
    bool clockwise_ = true;
    std::optional<std::string> error_;
    std::int64_t characterIndex_ = 0;
    LetteringDraftReview* review_;
    std::optional<LetteringAlternativePreview> alternativePreview_;
    std::optional<LetteringSizePreview> sizePreview_;
    bool showSourceOutlines_ = false;
    bool showTravel_ = false;

    QTimer pause_;
    std::optional<LetteringObject> scheduled_; // the lettering the waiting review is for
    std::optional<LetteringDraftReview::Request> request_;
    bool closed_ = false;
    LatestJobs jobs_;
};

} // namespace qm
