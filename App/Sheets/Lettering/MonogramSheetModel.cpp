/*
 * Connects the sheet's inputs to a background gallery of prepared monograms and adds the chosen
 * one to the design. The gallery holds the request, so edits change a copy and hand it to
 * setRequest(), which restarts a single-shot timer whose timeout begins the next pass. Finished
 * rows arrive with the gallery's changed signal, forwarded as this model's own, and status(),
 * canApply() and apply() look up the selected row by style id. The first pass waits for start() or
 * an edit.
 */
#include "App/Sheets/Lettering/MonogramSheetModel.h"

#include <algorithm>

#include <QLocale>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/MonogramOperations.h"
#include "App/Kit/SettingsStore.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

namespace {

// The font stored after the last monogram added; none when absent or unreadable.
std::optional<EmbroideryFont> storedFont(SettingsStore* settings)
{
    if (!settings || !settings->contains(MonogramSheetModel::fontDataKey))
        return std::nullopt;
    const QByteArray data = settings->value(MonogramSheetModel::fontDataKey).toByteArray();
    if (data.isEmpty())
        return std::nullopt;
    // Stored bytes that no longer read as a font count as absent, so the sheet still opens with
    // the built-in font.
    try {
        return readFont(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Returns a copy, so later edits in the editor don't reach the gallery; without an editor the
// gallery gets a default design.
Design designOf(DesignEditorModel* editor)
{
    return editor ? editor->design() : Design{};
}

} // namespace

MonogramSheetModel::MonogramSheetModel(DesignEditorModel* editor, SettingsStore* settings,
                                       std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), editor_(editor), settings_(settings), openedRevision_(editor ? editor->revision() : 0),
      selectedID_(Monogram::catalogue().front().id())
{
    // A selected lettering without an embedded font leaves selectedFont_ empty, and the stored
    // font is tried next.
    if (editor)
        if (const auto selected = editor->selectedObject())
            if (const auto* lettering = selected->as<LetteringObject>())
                selectedFont_ = lettering->embeddedFont;
    EmbroideryFont font = selectedFont_ ? *selectedFont_ : storedFont(settings).value_or(BuiltInFonts::satinSans());
    gallery_ = new MonogramGalleryModel(designOf(editor), initialRequest(std::move(font)), std::move(executor), this);
    connect(gallery_, &MonogramGalleryModel::changed, this, &MonogramSheetModel::changed);
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, [this] { gallery_->prepare(); });
    if (editor)
        connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
            // status() and canApply() depend on the editor's revision and read-only flag, so other
            // fields need no refresh here.
            if (field == EditorField::design || field == EditorField::isReadOnly || field == EditorField::undo)
                emit changed();
        });
}

MonogramSheetModel::~MonogramSheetModel()
{
    settle_.stop();
}

DesignEditorModel* MonogramSheetModel::editor() const
{
    return editor_;
}

MonogramSheetModel::Request MonogramSheetModel::initialRequest(EmbroideryFont font)
{
    Request request;
    request.font = std::move(font);
    request.first = "A";
    request.middle = "B";
    request.last = "C";
    request.partnerFirst = "D";
    request.arrangement = Monogram::Arrangement::traditional;
    request.use = Monogram::Use::towel;
    request.heightMM = Monogram::heightMM(Monogram::Use::towel);
    return request;
}

std::string MonogramSheetModel::styleFor(Monogram::Arrangement arrangement, const std::string& id)
{
    const auto& catalogue = Monogram::catalogue();
    std::optional<Monogram::Style> current;
    for (const auto& style : catalogue)
        if (style.id() == id)
            current = style;
    // An unknown id leaves current empty and falls through to the arrangement's first style. The
    // catalogue's first entry is the last resort when the arrangement has no style at all.
    if (current)
        for (const auto& style : catalogue)
            if (style.arrangement == arrangement && style.frame == current->frame && style.applique == current->applique)
                return style.id();
    for (const auto& style : catalogue)
        if (style.arrangement == arrangement)
            return style.id();
    return catalogue.front().id();
}

std::vector<MonogramSheetModel::InitialsField> MonogramSheetModel::initialsFields(Monogram::Arrangement arrangement)
{
    switch (arrangement) {
    case Monogram::Arrangement::single:
        return {{"Last", InitialField::last}};
    case Monogram::Arrangement::couple:
        return {{"First", InitialField::first},
                {"Shared last", InitialField::last},
                {"Partner's first", InitialField::partnerFirst}};
    case Monogram::Arrangement::traditional:
    case Monogram::Arrangement::block:
    case Monogram::Arrangement::stacked:
        break;
    }
    // Shared by the three arrangements that break out of the switch.
    return {{"First", InitialField::first}, {"Middle", InitialField::middle}, {"Last", InitialField::last}};
}

std::string MonogramSheetModel::caption(const Monogram::Style& style)
{
    std::string text(Monogram::name(style.frame));
    if (style.applique)
        text += " appliqué";
    return text;
}

std::string MonogramSheetModel::heightText(double heightMM)
{
    // Uses the default locale, so 82.5 reads "82.5" or "82,5" depending on its decimal sign.
    return "Height " + QLocale().toString(heightMM).toStdString() + " mm";
}

std::optional<MonogramSheetModel::PreviewFit>
MonogramSheetModel::previewFit(const std::vector<MonogramPreparation::PreviewPath>& paths, double width, double height)
{
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto& path : paths)
        for (const auto& point : path.path.points) {
            // The first point seeds the bounds; starting from zero would stretch them to the
            // origin for outlines that lie away from it.
            if (!any) {
                minX = maxX = point.x;
                minY = maxY = point.y;
                any = true;
            }
            minX = std::min(minX, point.x);
            maxX = std::max(maxX, point.x);
            minY = std::min(minY, point.y);
            maxY = std::max(maxY, point.y);
        }
    // A single point or a straight horizontal or vertical line has no extent on one axis and would
    // divide by zero below. The negated comparisons also reject bounds that are NaN.
    if (!any || !(minX < maxX) || !(minY < maxY))
        return std::nullopt;
    // The 8 is 4 points on both sides. Outlines of 80 × 40 in a cell of 108 × 88 give min(100 /
    // 80, 80 / 40) = 1.25, so they fill 100 points across and 50 down. Both sides of the cell must
    // exceed 8 for a positive scale.
    const double scale = std::min((width - 8) / (maxX - minX), (height - 8) / (maxY - minY));
    return PreviewFit{scale, (minX + maxX) / 2, (minY + maxY) / 2};
}

void MonogramSheetModel::setRequest(Request request)
{
    const Request previous = gallery_->request();
    if (request.arrangement != previous.arrangement)
        selectedID_ = styleFor(request.arrangement, selectedID_);
    // The preset replaces any height given in the same edit, so a custom height has to be set
    // after the use.
    if (request.use != previous.use)
        request.heightMM = Monogram::heightMM(request.use);
    if (request == previous)
        return;
    failure_.reset();
    // The pass for the previous request is stopped at once; the next one starts when the
    // edits have settled.
    gallery_->setRequest(std::move(request));
    // Starting a running timer restarts it: edits at 0 and 100 ms lead to one pass at 250 ms.
    settle_.start();
    // The gallery's own signal went out before the timer was started, so listeners that read
    // isWaiting() need this one.
    emit changed();
}

void MonogramSheetModel::editRequest(const std::function<void(Request&)>& edit)
{
    // Edits a copy, because setRequest() compares the new request with the one the gallery still
    // holds.
    Request request = gallery_->request();
    edit(request);
    setRequest(std::move(request));
}

void MonogramSheetModel::setInitial(InitialField field, const std::string& text)
{
    editRequest([&](Request& request) {
        switch (field) {
        case InitialField::first:
            request.first = text;
            break;
        case InitialField::middle:
            request.middle = text;
            break;
        case InitialField::last:
            request.last = text;
            break;
        case InitialField::partnerFirst:
            request.partnerFirst = text;
            break;
        }
    });
}

void MonogramSheetModel::useFont(const EmbroideryFont& font)
{
    editRequest([&](Request& request) { request.font = font; });
    // Choosing the font already in use changes no request, so setRequest() returns early and an
    // old failure line would stay.
    if (failure_) {
        failure_.reset();
        emit changed();
    }
}

void MonogramSheetModel::importFont(const std::filesystem::path& file)
{
    EmbroideryFont font;
    try {
        const auto bytes = readFileBounded(file, largestFontFileBytes);
        font = readFont(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    } catch (const FileReadError& error) {
        // Only the size limit gets its own sentence; other read errors use their own message. Both
        // handlers return before useFont(), which keeps the request and the rows as they were.
        failure_ = error.errorCase() == FileReadError::Case::tooLarge ? std::string("Font files are limited to 2 MB.")
                                                                      : userFacingMessage(error);
        emit changed();
        return;
    } catch (const std::exception& error) {
        failure_ = userFacingMessage(error);
        emit changed();
        return;
    }
    useFont(font);
}

void MonogramSheetModel::select(const std::string& styleID)
{
    if (selectedID_ == styleID)
        return;
    // An id outside the request's arrangement has no row, so status() then reads as preparing and
    // canApply() is false.
    selectedID_ = styleID;
    emit changed();
}

std::vector<Monogram::Style> MonogramSheetModel::styles() const
{
    std::vector<Monogram::Style> out;
    for (const auto& style : Monogram::catalogue())
        if (style.arrangement == request().arrangement)
            out.push_back(style);
    return out;
}

// The pointer leads into the gallery's row list and is valid only until the rows are emptied or
// replaced, so look it up again after any change instead of storing it.
const MonogramSheetModel::Row* MonogramSheetModel::row(const std::string& styleID) const
{
    for (const auto& row : gallery_->rows())
        if (row.style.id() == styleID)
            return &row;
    return nullptr;
}

bool MonogramSheetModel::designChanged() const
{
    // When the editor is gone this is false; canApply() refuses through its own check of the
    // editor.
    return editor_ && editor_->revision() != openedRevision_;
}

bool MonogramSheetModel::canApply() const
{
    const auto* selected = selectedRow();
    return editor_ && selected && selected->prepared && !designChanged() && !editor_->isReadOnly();
}

MonogramSheetModel::StatusLine MonogramSheetModel::status() const
{
    if (editor_ && editor_->isReadOnly())
        return {Status::readOnly, readOnlyStatus};
    if (designChanged())
        return {Status::designChanged, designChangedStatus};
    if (failure_)
        return {Status::failure, *failure_};
    const auto* selected = selectedRow();
    if (selected && selected->failure)
        return {Status::rowFailure, *selected->failure};
    // Covers the settling pause as well as the pass itself, since a changed request has emptied
    // the rows by then.
    if (!selected || !selected->prepared)
        return {Status::preparing, preparingStatus};
    return {};
}

void MonogramSheetModel::start()
{
    settle_.start();
}

void MonogramSheetModel::prepareNow()
{
    // Without a waiting timer there is nothing to bring forward, and a pass already under way is
    // not restarted.
    if (!settle_.isActive())
        return;
    // Stopped first, or the timeout would start a second pass and throw away this one.
    settle_.stop();
    gallery_->prepare();
}

bool MonogramSheetModel::apply()
{
    const auto* selected = selectedRow();
    // Returns false without touching the failure line, as there is no refusal to report.
    if (!editor_ || !selected || !selected->prepared)
        return false;
    // This is the font the row was built with, since every change of the request empties the rows.
    const EmbroideryFont font = request().font;
    // A returned sentence means the monogram was refused: it goes to the failure line, the sheet
    // stays open and the remembered font is not replaced.
    if (const auto refusal = monogramOperations::addMonogram(*editor_, openedRevision_, *selected->prepared)) {
        failure_ = *refusal;
        emit changed();
        return false;
    }
    if (settings_) {
        try {
            const std::string data = encodeFont(font);
            settings_->setValue(fontDataKey, QByteArray(data.data(), static_cast<qsizetype>(data.size())));
        } catch (const std::exception&) {
            // The monogram is in; only the remembered font keeps its previous value.
        }
    }
    return true;
}

void MonogramSheetModel::close()
{
    // The timer goes first, so that no timeout can start a new pass after invalidate() has dropped
    // the current one.
    settle_.stop();
    gallery_->invalidate();
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::monogram, false);
}

} // namespace qm

#include "moc_MonogramSheetModel.cpp"
