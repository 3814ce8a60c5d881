/*
 * Holds the draft behind the lettering sheet and keeps a background review in step with it.
 * Setters change the draft or the separate baseline fields and go through edited(), which
 * schedules a review if currentLettering() differs from the one last scheduled; after a pause
 * runReview() starts the job, and its result goes to LetteringDraftReview::finish(). Applying and
 * taking over a proposal both depend on reviewIsCurrent(), so a result for an earlier state is not
 * used. Once close() has run, no further review starts.
 */
#include "App/Sheets/Lettering/LetteringPropertiesModel.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/LetteringOperations.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringSizeAssessment.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm {

namespace {

constexpr const char* reviewJob = "review";

// Kind 0 is straight and 1 an arc; every other value gives a circle. Only the circle uses the
// direction.
Baseline baselineOf(int kind, double radius, bool clockwise)
{
    if (kind == 0)
        return Baseline::straight();
    if (kind == 1)
        return Baseline::arc(radius);
    return Baseline::circle(radius, clockwise);
}

// Writes the fewest digits that read back as the same number, so 6.0 shows as "6" and 4.5 as "4.5"
// with the locale's decimal sign.
QString shortest(double value, const QLocale& locale)
{
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// The editor must not be null here, although later methods allow for its absence. Revision,
// colours and fabric are recorded once: the revision tells whether the design changed since, and
// the colours and fabric feed every review.
LetteringPropertiesModel::LetteringPropertiesModel(DesignEditorModel* editor, std::optional<LetteringObject> lettering,
                                                   QObject* parent, int pauseMS)
    : QObject(parent), editor_(editor), original_(std::move(lettering)), review_(new LetteringDraftReview(this)),
      jobs_(this)
{
    openedRevision_ = editor->revision();
    expectedColors_ = editor->design().colors;
    fabricID_ = editor->design().metadata.fabricPresetID;
    if (original_) {
        draft_ = *original_;
    } else {
        // New lettering takes the colour index of the selected object, or the first colour when
        // nothing is selected.
        const auto selected = editor->selectedObject();
        draft_ = newDraft(selected ? selected->base().colorIndex : 0);
    }
    load(draft_);
    pause_.setSingleShot(true);
    pause_.setInterval(pauseMS);
    connect(&pause_, &QTimer::timeout, this, &LetteringPropertiesModel::runReview);
    connect(review_, &LetteringDraftReview::changed, this, &LetteringPropertiesModel::changed);
    // Passed on because status() depends on the editor's revision and read-only state, which can
    // change without an edit in the sheet.
    connect(editor, &DesignEditorModel::changed, this, [this] { emit changed(); });
    scheduleReview();
}

LetteringPropertiesModel::~LetteringPropertiesModel()
{
    // The sheet that listens may be half destroyed by now.
    disconnect(this, nullptr, nullptr, nullptr);
    close();
}

// The font is stored in the draft itself besides its id, as useFont() does, so both must be
// changed together.
LetteringObject LetteringPropertiesModel::newDraft(std::int64_t colorIndex)
{
    const auto& font = BuiltInFonts::satinSans();
    SatinParameters satin(0.4, 0.2, Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.0, 0.3),
                          CornerStyle::miter, 10.0);
    LetteringObject draft(ObjectBase(Uuid::random(), "Lettering", colorIndex, Provenance::authored, true, false),
                          "QUILLMARSH", font.id, LetteringParameters(10.0, 0.0, Baseline::straight(), satin));
    draft.embeddedFont = font;
    return draft;
}

// Blanks are left out but still counted, so positions index the whole text: "A B" gives 0 and 2.
// These positions are what the letter overrides use as characterIndex.
std::vector<LetteringPropertiesModel::Occurrence> LetteringPropertiesModel::occurrences(std::string_view text)
{
    std::vector<Occurrence> found;
    const auto characters = letteringCharacters(text);
    for (std::size_t i = 0; i < characters.size(); ++i)
        if (!isBlankCharacter(characters[i]))
            found.push_back({static_cast<std::int64_t>(i), characters[i]});
    return found;
}

// Only the first reason that holds is told, a changed design before a read-only one, and that
// before a locked original. No status means that none of them blocks the sheet.
std::optional<LetteringPropertiesModel::Status> LetteringPropertiesModel::statusFor(bool designChanged, bool readOnly,
                                                                                    bool lockedOriginal)
{
    if (designChanged)
        return Status{designChangedStatus, true};
    if (readOnly)
        return Status{readOnlyStatus, false};
    if (lockedOriginal)
        return Status{lockedStatus, false};
    return std::nullopt;
}

DesignEditorModel* LetteringPropertiesModel::editor() const
{
    return editor_;
}

std::vector<ColorStop> LetteringPropertiesModel::designColors() const
{
    return editor_ ? editor_->design().colors : std::vector<ColorStop>{};
}

std::optional<LetteringObject> LetteringPropertiesModel::selectedIn(const DesignEditorModel& editor)
{
    const auto object = editor.selectedObject();
    const auto* lettering = object ? object->as<LetteringObject>() : nullptr;
    return lettering ? std::optional<LetteringObject>(*lettering) : std::nullopt;
}

// The baseline inside draft_ may be out of date, since the setters change only baselineKind_,
// radius_ and clockwise_. Whatever is compared, reviewed or applied should therefore come from
// here and not from draft_.
LetteringObject LetteringPropertiesModel::currentLettering() const
{
    LetteringObject current = draft_;
    current.parameters.baseline = baselineOf(baselineKind_, radius_, clockwise_);
    return current;
}

// True only for a successful review of exactly the present lettering. reviewedIsCurrent() is also
// true after a failed one, which previewState() needs to tell failure from preparing.
bool LetteringPropertiesModel::reviewIsCurrent() const
{
    return reviewedIsCurrent() && review_->output().has_value();
}

bool LetteringPropertiesModel::reviewedIsCurrent() const
{
    const auto reviewed = review_->reviewedLettering();
    return reviewed && *reviewed == currentLettering();
}

// ---- Edits ---------------------------------------------------------------------------------

void LetteringPropertiesModel::edited(bool textChanged)
{
    // Overrides are tied to character positions, so new text drops them all. The chosen character
    // moves to the first nonblank one: for " AB" that is 1, for blank text 0.
    if (textChanged) {
        draft_.parameters.letterOverrides.reset();
        const auto found = occurrences(draft_.text);
        characterIndex_ = found.empty() ? 0 : found.front().position;
    }
    // An edit that leaves the resulting lettering equal keeps the running or finished review.
    // Changing the radius from 40 to 50 on a straight baseline is such a case, because the radius
    // is not part of it.
    if (!scheduled_ || !(*scheduled_ == currentLettering()))
        scheduleReview();
    emit changed();
}

// Keeps the baseline fields as they are, so the draft's own baseline has no effect. A lettering
// whose baseline must be taken over goes through load().
void LetteringPropertiesModel::setDraft(LetteringObject draft)
{
    const bool textChanged = draft.text != draft_.text;
    draft_ = std::move(draft);
    edited(textChanged);
}

void LetteringPropertiesModel::setText(const std::string& text)
{
    // Without this return, setting the same text again would discard the letter choices.
    if (text == draft_.text)
        return;
    draft_.text = text;
    edited(true);
}

void LetteringPropertiesModel::setBaselineKind(int kind)
{
    baselineKind_ = kind;
    edited(false);
}

void LetteringPropertiesModel::setRadius(double radiusMM)
{
    radius_ = radiusMM;
    edited(false);
}

void LetteringPropertiesModel::setClockwise(bool clockwise)
{
    clockwise_ = clockwise;
    edited(false);
}

void LetteringPropertiesModel::load(const LetteringObject& lettering)
{
    draft_ = lettering;
    const auto& baseline = draft_.parameters.baseline;
    if (const auto* arc = baseline.asArc()) {
        baselineKind_ = 1;
        radius_ = arc->radiusMM;
    } else if (const auto* circle = baseline.asCircle()) {
        baselineKind_ = 2;
        radius_ = circle->radiusMM;
        clockwise_ = circle->clockwise;
    } else {
        // The radius and direction keep their last values, so switching back to an arc or circle
        // resumes from them.
        baselineKind_ = 0;
    }
    error_.reset();
    // During construction there is neither a request nor a scheduled lettering, so this is skipped
    // and the constructor schedules the first review itself.
    if (review_->request() || scheduled_)
        edited(false);
}

// Letter choices made with the previous font are dropped, and so is an earlier error, such as one
// from a failed import.
void LetteringPropertiesModel::useFont(const EmbroideryFont& font)
{
    draft_.embeddedFont = font;
    draft_.fontID = font.id;
    draft_.parameters.letterOverrides.reset();
    error_.reset();
    edited(false);
}

bool LetteringPropertiesModel::importFont(const QString& path)
{
    try {
        QFile file(path);
        // Only a regular file is read, and never more than one byte beyond the largest font, so
        // a device, a pipe or a huge file cannot stall or exhaust the program.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            throw std::runtime_error(fontReadFailure);
        const QByteArray bytes = file.read(fontReadLimit);
        if (file.error() != QFileDevice::NoError)
            throw std::runtime_error(fontReadFailure);
        file.close();
        // The draft is touched only after readFont() has returned, so a failed import leaves the
        // current font in place and only sets the error.
        useFont(readFont(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
        return true;
    } catch (const std::exception& failure) {
        error_ = editor::describe(failure);
        emit changed();
        return false;
    }
}

void LetteringPropertiesModel::setCharacterIndex(std::int64_t index)
{
    // The index is not part of the lettering, so no review is scheduled. Any value is accepted;
    // characterIndexIsOccurrence() tells whether it points at a nonblank character.
    characterIndex_ = index;
    emit changed();
}

void LetteringPropertiesModel::setShowSourceOutlines(bool on)
{
    showSourceOutlines_ = on;
    emit changed();
}

void LetteringPropertiesModel::setShowTravel(bool on)
{
    showTravel_ = on;
    emit changed();
}

// ---- Per-letter choices --------------------------------------------------------------------

bool LetteringPropertiesModel::characterIndexIsOccurrence() const
{
    const auto found = occurrences(draft_.text);
    return std::any_of(found.begin(), found.end(), [&](const Occurrence& o) { return o.position == characterIndex_; });
}

namespace {
// The pointer leads into the draft's own list and is valid only until the overrides change.
const LetteringOverrides::Item* chosenItem(const LetteringObject& draft, std::int64_t index)
{
    if (!draft.parameters.letterOverrides)
        return nullptr;
    for (const auto& item : draft.parameters.letterOverrides->items)
        if (item.characterIndex == index)
            return &item;
    return nullptr;
}
} // namespace

std::optional<LetteringOverrides::Style> LetteringPropertiesModel::chosenStyle() const
{
    const auto* item = chosenItem(draft_, characterIndex_);
    return item ? std::optional(item->style) : std::nullopt;
}

double LetteringPropertiesModel::chosenWidth() const
{
    const auto* item = chosenItem(draft_, characterIndex_);
    return item ? item->widthMM : 1.0;
}

bool LetteringPropertiesModel::hasChoice() const
{
    return chosenItem(draft_, characterIndex_) != nullptr;
}

// Replaces the choice for the current character, or removes it when there is no style; the width
// is then ignored. With items at 0 and 3, a choice for 2 gives 0, 2, 3.
void LetteringPropertiesModel::setChoice(std::optional<LetteringOverrides::Style> style, double widthMM)
{
    auto items = draft_.parameters.letterOverrides ? draft_.parameters.letterOverrides->items
                                                   : std::vector<LetteringOverrides::Item>{};
    std::erase_if(items, [&](const LetteringOverrides::Item& item) { return item.characterIndex == characterIndex_; });
    if (style)
        items.push_back({characterIndex_, *style, widthMM});
    // An empty list is stored as no overrides at all, the same state clearChoices() leaves.
    if (items.empty()) {
        draft_.parameters.letterOverrides.reset();
    } else {
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return a.characterIndex < b.characterIndex; });
        LetteringOverrides overrides;
        // The overrides carry the text that their positions refer to.
        overrides.sourceText = draft_.text;
        overrides.items = std::move(items);
        draft_.parameters.letterOverrides = std::move(overrides);
    }
    edited(false);
}

void LetteringPropertiesModel::clearChoices()
{
    draft_.parameters.letterOverrides.reset();
    edited(false);
}

// ---- Apply ---------------------------------------------------------------------------------

bool LetteringPropertiesModel::designChanged() const
{
    // A missing editor counts as a changed design, which makes status() block both applying and
    // converting.
    return !editor_ || editor_->revision() != openedRevision_;
}

std::optional<LetteringPropertiesModel::Status> LetteringPropertiesModel::status() const
{
    return statusFor(designChanged(), editor_ && editor_->isReadOnly(), original_ && original_->base.locked);
}

bool LetteringPropertiesModel::canApply() const
{
    return !closed_ && reviewIsCurrent() && !status();
}

// Needs no current review, unlike canApply(), because conversion works on the saved lettering and
// not on the draft.
bool LetteringPropertiesModel::canConvert() const
{
    return !closed_ && original_ && !status();
}

bool LetteringPropertiesModel::apply()
{
    if (!editor_)
        return false;
    // The revision from opening goes along with the lettering, so the operation can tell which
    // state of the design the draft was based on.
    const auto failure = letteringOperations::applyLettering(*editor_, openedRevision_, currentLettering(), original_);
    if (!failure)
        return true;
    // An empty sentence still means that nothing was applied, but it clears the error line instead
    // of showing a blank one.
    error_ = failure->empty() ? std::nullopt : failure;
    emit changed();
    return false;
}

bool LetteringPropertiesModel::convertSaved()
{
    if (!editor_ || !original_)
        return false;
    // Uses original_, so edits made in the sheet are not part of the conversion.
    const auto failure = letteringOperations::convertLettering(*editor_, openedRevision_, *original_);
    if (!failure)
        return true;
    error_ = failure->empty() ? std::nullopt : failure;
    emit changed();
    return false;
}

// ---- Small text ----------------------------------------------------------------------------

std::optional<std::string> LetteringPropertiesModel::smallTextWarning(const QLocale& locale) const
{
    const auto& preset = FabricPreset::named(fabricID_);
    const LetteringSizeAssessment assessment(currentLettering(), preset.minimumTextHeightMM);
    // With a minimum of 6 mm, a conservative size of 5.5 warns and one of 6 does not.
    if (!(assessment.conservativeHeightMM < preset.minimumTextHeightMM))
        return std::nullopt;
    return (QString::fromStdString(preset.name) + " starts at " + shortest(preset.minimumTextHeightMM, locale) +
            " mm text height. Arrange compression gives a conservative size of " +
            shortest(assessment.conservativeHeightMM, locale) +
            " mm. This bound can warn conservatively under shear; this font still needs a sew-out check.")
        .toStdString();
}

void LetteringPropertiesModel::previewSuggestedChoices()
{
    if (!reviewIsCurrent() || !review_->output()->recommendedPreview)
        return;
    // The parameter is taken by value, so the proposal is copied before scheduling the next review
    // clears the output it comes from.
    setDraft(review_->output()->recommendedPreview->object);
}

void LetteringPropertiesModel::previewStartingSize()
{
    if (!reviewIsCurrent() || !review_->output()->startingSizePreview)
        return;
    // A copy is needed: load() schedules a new review, which resets the output holding this
    // preview.
    const auto proposed = review_->output()->startingSizePreview->object;
    // Recorded before load() replaces the draft, because restoreSize() needs the height and
    // baseline from before the proposal.
    sizePreview_ = LetteringSizePreview{currentLettering(), proposed};
    load(proposed);
}

void LetteringPropertiesModel::previewRunOutlines()
{
    if (!reviewIsCurrent() || !review_->output()->runOutlinePreview)
        return;
    const auto proposed = review_->output()->runOutlinePreview->object;
    try {
        // Prepared before the draft changes, since it must remember the present letter choices. If
        // that throws, the draft stays as it was.
        alternativePreview_ = LetteringAlternativePreview::runOutlinesFor(currentLettering());
    } catch (const std::exception& failure) {
        error_ = editor::describe(failure);
        emit changed();
        return;
    }
    error_.reset();
    setDraft(proposed);
}

bool LetteringPropertiesModel::sizeRestoreShown() const
{
    return sizePreview_ && sizePreview_->isApplied(currentLettering());
}

bool LetteringPropertiesModel::letterRestoreShown() const
{
    return alternativePreview_ && alternativePreview_->isApplied(currentLettering());
}

// Only height and baseline go back; other parts of the lettering keep their present values. load()
// is used so that the baseline fields follow the restored baseline.
void LetteringPropertiesModel::restoreSize()
{
    if (!sizeRestoreShown())
        return;
    LetteringObject restored = currentLettering();
    restored.parameters.heightMM = sizePreview_->source.parameters.heightMM;
    restored.parameters.baseline = sizePreview_->source.parameters.baseline;
    sizePreview_.reset();
    load(restored);
}

void LetteringPropertiesModel::restoreLetterChoices()
{
    if (!letterRestoreShown())
        return;
    LetteringObject restored = draft_;
    // The text is unchanged, so setDraft() does not clear the choices put back here.
    restored.parameters.letterOverrides = alternativePreview_->previous;
    alternativePreview_.reset();
    error_.reset();
    setDraft(std::move(restored));
}

// A result for an earlier lettering counts as preparing, whether it succeeded or failed, so an old
// error is not shown for new input.
LetteringPropertiesModel::PreviewState LetteringPropertiesModel::previewState() const
{
    if (reviewIsCurrent())
        return PreviewState::preview;
    if (reviewedIsCurrent() && review_->failure())
        return PreviewState::failure;
    return PreviewState::preparing;
}

// ---- The review ----------------------------------------------------------------------------

void LetteringPropertiesModel::scheduleReview()
{
    if (closed_)
        return;
    // The computation of an earlier state stops at its next cancellation check.
    jobs_.cancel(reviewJob);
    scheduled_ = currentLettering();
    request_ = review_->start(*scheduled_);
    // Starting the timer again restarts the pause, so a burst of edits leads to one review after
    // the last of them.
    pause_.start();
}

void LetteringPropertiesModel::runReview()
{
    if (closed_ || !scheduled_ || !request_ || !(*scheduled_ == currentLettering()))
        return;
    // The job gets copies because the model can be edited while the work runs elsewhere. The
    // request is kept with them so that finish() can match its id.
    const auto lettering = *scheduled_;
    const auto request = *request_;
    const auto fabricID = fabricID_;
    const auto colors = expectedColors_;
    jobs_.start(
        reviewJob, [lettering, fabricID, colors] { return LetteringDraftReview::review(lettering, fabricID, colors); },
        [this, lettering, request](LetteringDraftReview::Output output) {
            // The lettering is compared again when the result arrives, since it may have changed
            // after the job began.
            if (!closed_ && lettering == currentLettering())
                review_->finish(request, std::move(output));
        },
        [this, lettering, request](const std::exception& failure) {
            if (!closed_ && lettering == currentLettering())
                review_->finish(request, editor::describe(failure));
        });
}

void LetteringPropertiesModel::close()
{
    if (closed_)
        return;
    // Set before the reset below, which emits changed(): listeners then already find canApply()
    // and canConvert() false. It also makes a second call, such as the destructor's, do nothing.
    closed_ = true;
    pause_.stop();
    jobs_.cancelAll();
    review_->reset();
}

// ---- Texts ---------------------------------------------------------------------------------

QString LetteringPropertiesModel::cardStats(std::int64_t stitchCount, double widthMM, double heightMM,
                                            const QLocale& locale)
{
    // In a US English locale 1234 stitches, 56.78 and 9.0 give "1,234 stitches · 56.8 × 9.0 mm
    // sewn".
    return locale.toString(static_cast<qlonglong>(stitchCount)) + " stitches · " + locale.toString(widthMM, 'f', 1) +
           " × " + locale.toString(heightMM, 'f', 1) + " mm sewn";
}

QString LetteringPropertiesModel::sizeButtonTitle(double heightMM, const QLocale& locale)
{
    return "Preview " + shortest(heightMM, locale) + " mm";
}

QString LetteringPropertiesModel::previewStats(std::int64_t stitchCount, std::int64_t jumpCount, const QLocale& locale)
{
    return locale.toString(static_cast<qlonglong>(stitchCount)) + " stitches · " +
           locale.toString(static_cast<qlonglong>(jumpCount)) + " travel moves";
}

QString LetteringPropertiesModel::previewAccessibleName(std::int64_t stitchCount, std::int64_t jumpCount)
{
    // Plain digits are used here without the locale's grouping, unlike previewStats().
    return QString("Generated lettering preview, %1 stitches and %2 travel moves").arg(stitchCount).arg(jumpCount);
}

QString LetteringPropertiesModel::checksSummary(const LetteringReview& review)
{
    if (review.issues.empty())
        return "No warnings found by these checks.";
    const auto count = review.issues.size();
    return QString("%1 %2 across %3 components.")
        .arg(count)
        .arg(count == 1 ? "warning" : "warnings")
        .arg(review.componentCount);
}

QString LetteringPropertiesModel::threadTitle(const ColorStop& color, std::size_t index)
{
    // The index counts from zero, so an unnamed colour at index 0 is "Thread 1".
    return color.name ? QString::fromStdString(*color.name) : QString("Thread %1").arg(index + 1);
}

} // namespace qm

#include "moc_LetteringPropertiesModel.cpp"
