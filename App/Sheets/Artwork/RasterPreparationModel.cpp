/*
 * Prepares an image in the background, either as areas of palette colours or as a photo stitch
 * plan, and hands the outcome to rasterOperations to become objects. A request runs from
 * schedulePreparation() through a job to one of two callbacks, which store the outcome only while
 * their number equals requestID_. creationID_ guards the report of a creation in the same way. The
 * jobs work on copies of the image and settings, so model state changes only in the setters,
 * actions and callbacks. Creating needs the editor to be at the revision recorded on opening.
 */
#include "App/Sheets/Artwork/RasterPreparationModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/RasterOperations.h"
#include "App/Kit/LatestJobs.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Artwork/ArtworkFileLoading.h"
#include "Engine/Artwork/RasterDigitizingImage.h"
#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Foundation/Cancellation.h"

namespace qm {

namespace {

// Shared by both modes, so switching the mode also cancels the job of the other one.
constexpr const char* preparationKey = "preparation";

// What one request prepared, built off the main thread.
struct PreparedRaster {
    // One request fills either this or the photo plan and leaves the other empty; phase() and
    // canCreate() look at the one of the current mode.
    std::optional<RasterPreprocessor::Result> result;
    std::optional<PhotoStitch::Result> photo;
    QImage preview;
};

// The pause, cut short by a cancellation.
void pauseBeforePreparing()
{
    // Gives a quick run of changes time to replace one another before the costly work starts. The
    // steady clock keeps the wait right when the system time is set.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(RasterPreparationModel::pauseMilliseconds);
    while (std::chrono::steady_clock::now() < until) {
        checkCancellation();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Catches a cancellation that came during the last sleep, before the image is decoded.
    checkCancellation();
}

PreparedRaster prepareRasterColors(const Bytes& data, const RasterPreprocessor::Settings& settings,
                       const std::optional<std::vector<ColorStop>>& locked)
{
    pauseBeforePreparing();
    const RasterDigitizingImage image(data);
    auto result = RasterPreprocessor::process(image.width, image.height, image.pixels, settings, locked);
    checkCancellation();
    std::vector<std::optional<RGB>> colors;
    colors.reserve(result.labels.size());
    // A label below zero or past the end of the palette gets no colour and turns out transparent
    // in the preview.
    for (const auto label : result.labels)
        colors.push_back(label >= 0 && static_cast<std::size_t>(label) < result.palette.size()
                             ? std::optional<RGB>(result.palette[static_cast<std::size_t>(label)].rgb)
                             : std::nullopt);
    // Made before the result is moved into the return value, since its width and height are still
    // read here.
    QImage preview = RasterPreparationModel::makePreviewImage(colors, result.width, result.height);
    return {std::move(result), std::nullopt, std::move(preview)};
}

PreparedRaster preparePhotoPlan(const Bytes& data, const PhotoStitch::Options& options)
{
    pauseBeforePreparing();
    const RasterDigitizingImage image(data);
    auto photo = PhotoStitch::convert(image.width, image.height, image.pixels, options);
    checkCancellation();
    QImage preview =
        RasterPreparationModel::makePreviewImage(photo.plannedAppearance(options.fabric), photo.width, photo.height);
    return {std::nullopt, std::move(photo), std::move(preview)};
}

} // namespace

const std::array<RasterPreparationModel::FabricChoice, 4>& RasterPreparationModel::photoFabricChoices()
{
    // The order is the index that fabricIndex() and setFabricIndex() use, so moving an entry
    // changes what a stored index means.
    static const std::array<FabricChoice, 4> choices{{{"White", RGB(255, 255, 255)},
                                                      {"Natural", RGB(238, 228, 205)},
                                                      {"Light grey", RGB(200, 200, 200)},
                                                      {"Black", RGB(20, 20, 20)}}};
    return choices;
}

RasterPreparationModel::RasterPreparationModel(DesignEditorModel* editor, std::shared_ptr<Executor> executor,
                                               QObject* parent)
    : QObject(parent), editor_(editor), jobs_(std::make_unique<LatestJobs>(this, std::move(executor)))
{
    if (editor_) {
        openedRevision_ = editor_->revision();
        // A copy taken on opening: locking the palette means these colours, not those of a later
        // state of the design.
        palette_ = editor_->design().colors;
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field == EditorField::design || field == EditorField::undo || field == EditorField::isReadOnly)
                emit changed();
        });
    }
}

RasterPreparationModel::~RasterPreparationModel()
{
    stopPreparation();
}

QImage RasterPreparationModel::makePreviewImage(const std::vector<std::optional<RGB>>& colors, std::int64_t width,
                                                std::int64_t height)
{
    // The checks run in this order for a reason. Positive sizes make the division valid, the
    // division shows that width * height cannot overflow, and only then is the product formed. The
    // limit of a quarter of int keeps the byte offset 4 * x within int. An image of 3 by 2 needs
    // exactly 6 colours; otherwise the result is a null image.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4 ||
        height > std::numeric_limits<int>::max() || width > std::numeric_limits<std::int64_t>::max() / height ||
        static_cast<std::int64_t>(colors.size()) != width * height)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y) {
        auto* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Colours lie row by row: at width 3, the pixel x = 1, y = 2 is entry 2 * 3 + 1 = 7.
            const auto& color = colors[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x)];
            row[4 * x + 0] = color ? color->r : 0;
            row[4 * x + 1] = color ? color->g : 0;
            row[4 * x + 2] = color ? color->b : 0;
            row[4 * x + 3] = color ? 255 : 0;
        }
    }
    return image;
}

RasterPreparationModel::Phase RasterPreparationModel::phase() const
{
    // The order matters: a running request hides older outcomes, and a finished one for the
    // current mode counts before an error, such as that of a file that could not be read.
    if (!data_)
        return Phase::empty;
    if (busy_)
        return Phase::preparing;
    if (photoMode_ ? photo_.has_value() : result_.has_value())
        return Phase::prepared;
    if (error_)
        return Phase::failed;
    // Without outcome or error, photo mode may be waiting for valid settings, since
    // schedulePreparation() starts no job until then.
    return photoMode_ && validationMessage() ? Phase::blocked : Phase::failed;
}

// ---- Setters ----

void RasterPreparationModel::setWidthMM(double value)
{
    if (value == widthMM_)
        return;
    widthMM_ = value;
    // The photo plan is made for one width and angle and must be redone. The colour areas do not
    // depend on them; createFills() reads both later, so that result stays.
    changedSettingsOfMode(photoMode_);
}

void RasterPreparationModel::setAngle(double value)
{
    if (value == angle_)
        return;
    angle_ = value;
    changedSettingsOfMode(photoMode_);
}

// Like smoothing, the automatic angle and narrow satin, this choice is first read by
// createFills(), so the prepared result stays valid.
void RasterPreparationModel::setContour(bool on)
{
    if (on != contour_) {
        contour_ = on;
        emit changed();
    }
}

void RasterPreparationModel::setSmoothing(double value)
{
    // Clamped before the comparison, so 3.0 while the value is already 2.0 counts as no change.
    value = std::clamp(value, 0.0, 2.0);
    if (value != smoothing_) {
        smoothing_ = value;
        emit changed();
    }
}

void RasterPreparationModel::setAutoAngle(bool on)
{
    if (on != autoAngle_) {
        autoAngle_ = on;
        emit changed();
    }
}

void RasterPreparationModel::setSatinNarrow(bool on)
{
    if (on != satinNarrow_) {
        satinNarrow_ = on;
        emit changed();
    }
}

void RasterPreparationModel::setSettings(const RasterPreprocessor::Settings& settings)
{
    if (settings == settings_)
        return;
    settings_ = settings;
    changedSettingsOfMode(true);
}

void RasterPreparationModel::setMergeSimilar(bool on)
{
    // Works on a copy, so setSettings() can compare it with the current settings and skip the
    // rerun when they are equal.
    auto settings = settings_;
    settings.mergeSimilarDeltaE = on ? 8.0 : 0;
    settings.foldEdgeShadesAbove = on ? 0.7 : 0;
    setSettings(settings);
}

void RasterPreparationModel::setLockPalette(bool on)
{
    if (on == lockPalette_)
        return;
    lockPalette_ = on;
    changedSettingsOfMode(true);
}

void RasterPreparationModel::setPhotoMode(bool on)
{
    if (on == photoMode_)
        return;
    photoMode_ = on;
    changedSettingsOfMode(true);
}

void RasterPreparationModel::setPhotoOptions(const PhotoStitch::Options& options)
{
    if (options == photoOptions_)
        return;
    photoOptions_ = options;
    changedSettingsOfMode(true);
}

int RasterPreparationModel::fabricIndex() const
{
    const auto& choices = photoFabricChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].rgb == photoOptions_.fabric)
            return static_cast<int>(i);
    // A fabric outside the list reads as the first entry, while photoOptions_ keeps its own
    // colour.
    return 0;
}

void RasterPreparationModel::setFabricIndex(int index)
{
    const auto& choices = photoFabricChoices();
    // An index outside the list, such as -1, leaves the fabric as it is.
    if (index < 0 || static_cast<std::size_t>(index) >= choices.size())
        return;
    auto options = photoOptions_;
    options.fabric = choices[static_cast<std::size_t>(index)].rgb;
    setPhotoOptions(options);
}

void RasterPreparationModel::changedSettingsOfMode(bool rerun)
{
    if (rerun)
        schedulePreparation();
    // Still needed after a rerun: without an image schedulePreparation() returns before it emits
    // anything.
    emit changed();
}

// ---- Predicates ----

std::optional<std::string> RasterPreparationModel::validationMessage() const
{
    // Comes first, so a changed design is reported ahead of a width or angle that is out of range.
    if (!editor_ || editor_->revision() != openedRevision_)
        return std::string(changedMessage);
    if (photoMode_) {
        // NaN compares false with both limits and would slip through, hence the separate finite
        // check. The limits themselves are allowed: 10 and 400 pass here, 0.1 and 1000 for colour
        // areas.
        if (!std::isfinite(widthMM_) || widthMM_ < 10 || widthMM_ > 400)
            return std::string(photoWidthMessage);
    } else if (!std::isfinite(widthMM_) || widthMM_ < 0.1 || widthMM_ > 1000) {
        return std::string(colorWidthMessage);
    }
    // Any finite angle passes here; the fills refuse one beyond a full turn either way, and
    // Create Fills then says so with the editor's sentence.
    if (!std::isfinite(angle_))
        return std::string(finiteAngleMessage);
    return std::nullopt;
}

bool RasterPreparationModel::canCreate() const
{
    return editor_ && (photoMode_ ? photo_.has_value() : result_.has_value()) && !busy_ && !creating_ &&
           !editor_->isReadOnly() && !validationMessage() && editor_->revision() == openedRevision_;
}

std::optional<std::string> RasterPreparationModel::message() const
{
    // The check hides error_ without clearing it; the error shows again once the settings are
    // valid.
    if (auto check = validationMessage())
        return check;
    return error_;
}

// ---- Actions ----

void RasterPreparationModel::schedulePreparation()
{
    jobs_->cancel(preparationKey);
    // Cancelling may come too late for a job that has just finished; the new number makes its
    // callback drop the outcome.
    ++requestID_;
    if (!data_)
        return;
    // Everything of the last request goes before a new one starts, so nothing can be created from
    // an outcome that no longer fits the settings.
    busy_ = false;
    error_.reset();
    preview_ = QImage();
    result_.reset();
    photo_.reset();
    // Only photo mode waits for valid settings, as its plan depends on them. Colour areas are
    // prepared regardless, and canCreate() holds back the creation.
    if (photoMode_ && validationMessage()) {
        emit changed();
        return;
    }
    busy_ = true;
    const std::uint64_t request = requestID_;
    QPointer<RasterPreparationModel> self(this);
    auto apply = [self, request](PreparedRaster prepared) {
        // If request 4 reports after request 5 has begun, the numbers differ and its outcome is
        // dropped; the same test covers a model that is gone.
        if (!self || self->requestID_ != request)
            return;
        self->result_ = std::move(prepared.result);
        self->photo_ = std::move(prepared.photo);
        self->preview_ = std::move(prepared.preview);
        self->busy_ = false;
        emit self->changed();
    };
    auto fail = [self, request](const std::exception& failure) {
        if (!self || self->requestID_ != request)
            return;
        self->error_ = editor::describe(failure);
        self->result_.reset();
        self->photo_.reset();
        self->busy_ = false;
        emit self->changed();
    };
    if (photoMode_) {
        auto options = photoOptions_;
        // Width, angle and palette are filled in on this job's copy only; photoOptions_ keeps what
        // its setter was given.
        options.widthMM = widthMM_;
        options.angle = angle_;
        options.lockedPalette = lockPalette_ ? std::optional(palette_) : std::nullopt;
        jobs_->start(
            preparationKey, [data = *data_, options] { return preparePhotoPlan(data, options); }, apply, fail);
    } else {
        auto locked = lockPalette_ ? std::optional(palette_) : std::nullopt;
        jobs_->start(
            preparationKey,
            [data = *data_, settings = settings_, locked] { return prepareRasterColors(data, settings, locked); },
            apply, fail);
    }
    emit changed();
}

void RasterPreparationModel::loadPendingRaster()
{
    // Loads at most once: with an image present a further call changes nothing, so a chosen file
    // is not replaced by the pending one.
    if (!editor_ || data_)
        return;
    const auto& pending = EditorScreenModel::of(*editor_).pendingRaster();
    if (!pending)
        return;
    data_ = pending->data;
    name_ = pending->name;
    schedulePreparation();
    emit changed();
}

void RasterPreparationModel::stopPreparation()
{
    // Raised even when nothing runs, so a callback already on its way finds itself out of date.
    ++requestID_;
    jobs_->cancel(preparationKey);
    if (creating_ && editor_)
        rasterOperations::cancelCreation(*editor_);
    // Makes a late report of the cancelled creation miss finishCreate(), so it can neither set an
    // error nor ask for closing.
    ++creationID_;
    creating_ = false;
    busy_ = false;
}

void RasterPreparationModel::chooseFile(const std::filesystem::path& file)
{
    try {
        auto bytes = readArtworkFile(file, RasterArtwork::maxBytes + 1);
        if (!bytes)
            throw RasterArtwork::Error::tooLarge();
        // Reached only after a complete read; a file that fails leaves the previous image and its
        // outcome in place and sets just the error.
        data_ = std::move(*bytes);
        name_ = file.filename().string();
        result_.reset();
        schedulePreparation();
    } catch (const std::exception& failure) {
        error_ = editor::describe(failure);
    }
    emit changed();
}

void RasterPreparationModel::cancel()
{
    // Gives up the pending raster and asks to be closed; running jobs are stopped by close() or
    // the destructor.
    if (editor_)
        EditorScreenModel::of(*editor_).setPendingRaster(std::nullopt);
    emit closeRequested();
}

void RasterPreparationModel::createFills()
{
    if (!result_ || photoMode_ || !canCreate())
        return;
    rasterOperations::FillChoices choices;
    choices.widthMM = widthMM_;
    choices.angle = angle_;
    choices.smoothingPixels = smoothing_;
    choices.contour = contour_;
    choices.automaticAngle = autoAngle_;
    choices.satinUpToWidthMM = satinNarrow_ ? std::optional<double>(6.0) : std::nullopt;
    // Set before the call, so a report delivered during it finds the flag raised and
    // finishCreate() has the last word. Meanwhile canCreate() refuses a second creation.
    creating_ = true;
    emit changed();
    rasterOperations::createRasterFills(*editor_, *result_, choices, openedRevision_, creationReport());
}

void RasterPreparationModel::createPhotoStitches()
{
    if (!photo_ || !photoMode_ || !canCreate())
        return;
    creating_ = true;
    emit changed();
    rasterOperations::createPhotoStitch(*editor_, *photo_, openedRevision_, creationReport());
}

// Each call takes a new number, so only the latest creation can finish this sheet. Editor and
// model are held by separate guarded pointers, because either may be gone when the report comes.
std::function<void(std::optional<std::string>)> RasterPreparationModel::creationReport()
{
    // The objects made from the pending raster take its place: it is cleared with the commit,
    // even when this sheet has gone meanwhile.
    return [self = QPointer<RasterPreparationModel>(this), editor = editor_,
            creation = ++creationID_](std::optional<std::string> refusal) {
        if (!refusal && editor)
            EditorScreenModel::of(*editor).setPendingRaster(std::nullopt);
        if (self && self->creationID_ == creation)
            self->finishCreate(std::move(refusal));
    };
}

void RasterPreparationModel::finishCreate(std::optional<std::string> refusal)
{
    creating_ = false;
    if (refusal) {
        // The create's own reason, never an error an earlier operation left in the editor.
        error_ = std::move(refusal);
        // A refusal keeps the sheet open and the prepared outcome in place, so the settings can be
        // changed and the creation tried again.
        emit changed();
        return;
    }
    emit changed();
    emit closeRequested();
}

void RasterPreparationModel::close()
{
    // Stops the work before the flag drops, so no callback or report acts on a sheet that is
    // closing.
    stopPreparation();
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::rasterPreparation, false);
}

} // namespace qm

#include "moc_RasterPreparationModel.cpp"
