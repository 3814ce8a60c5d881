#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>

#include "App/Kit/Executor.h"
#include "Engine/Artwork/PhotoStitch.h"
#include "Engine/Artwork/RasterPreprocessor.h"
#include "Engine/Formats/Bytes.h"

namespace qm {

class DesignEditorModel;
class LatestJobs;

// The raster preparation sheet without a display: a picture chosen in the sheet or left by the
// editor (a dropped file) is decoded to at most 256 pixels and either reduced to a few colour
// regions or planned as photo layers, in the background after a pause of 0.15 s, latest only
// (every restart takes a new request id; an outcome whose id is no longer current is dropped).
// Create Fills / Create Photo Stitches add the objects through the editor as one undo step,
// at the revision the sheet opened at. Main thread only.
class RasterPreparationModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Prepare Raster Artwork";
    static constexpr const char* noSource = "No artwork selected";
    static constexpr const char* changedMessage = "The design changed. Close and reopen artwork preparation.";
    static constexpr const char* photoWidthMessage = "Enter a photo width from 10 to 400 mm.";
    static constexpr const char* colorWidthMessage = "Enter an artwork width from 0.1 to 1,000 mm.";
    static constexpr const char* finiteAngleMessage = "Enter a finite row angle in degrees.";
    // The pause before a request decodes anything, so that quick changes cancel it first.
    static constexpr int pauseMilliseconds = 150;

    enum class Phase { empty, preparing, prepared, failed, blocked };

    struct FabricChoice {
        const char* name;
        RGB rgb;
    };
    static const std::array<FabricChoice, 4>& photoFabricChoices();

    explicit RasterPreparationModel(DesignEditorModel* editor, std::shared_ptr<Executor> executor = poolExecutor(),
                                    QObject* parent = nullptr);
    ~RasterPreparationModel() override;

    // One RGBA pixel per colour, transparent where there is none; a null image when the size
    // does not fit the list.
    static QImage makePreviewImage(const std::vector<std::optional<RGB>>& colors, std::int64_t width,
                                   std::int64_t height);

    // ---- State ----
    double widthMM() const { return widthMM_; }
    double angle() const { return angle_; }
    bool contour() const { return contour_; }
    double smoothing() const { return smoothing_; }
    bool autoAngle() const { return autoAngle_; }
    bool satinNarrow() const { return satinNarrow_; }
    const std::optional<Bytes>& data() const { return data_; }
    const std::string& name() const { return name_; }
    const RasterPreprocessor::Settings& settings() const { return settings_; }
    bool lockPalette() const { return lockPalette_; }
    bool photoMode() const { return photoMode_; }
    const PhotoStitch::Options& photoOptions() const { return photoOptions_; }
    const std::vector<ColorStop>& palette() const { return palette_; }
    const std::optional<RasterPreprocessor::Result>& result() const { return result_; }
    const std::optional<PhotoStitch::Result>& photo() const { return photo_; }
    const QImage& preview() const { return preview_; }
    bool busy() const { return busy_; }
    bool creating() const { return creating_; }
    const std::optional<std::string>& error() const { return error_; }
    std::uint64_t requestID() const { return requestID_; }
    Phase phase() const;

    // ---- Setters (each reruns preparation where a change matters) ----
    void setWidthMM(double value);
    void setAngle(double value);
    void setContour(bool on);
    void setSmoothing(double value);
    void setAutoAngle(bool on);
    void setSatinNarrow(bool on);
    void setSettings(const RasterPreprocessor::Settings& settings);
    // On: merging distance 8 and edge shades 0.7; off: both 0.
    void setMergeSimilar(bool on);
    bool mergeSimilar() const { return settings_.mergeSimilarDeltaE > 0; }
    void setLockPalette(bool on);
    bool canLockPalette() const { return !palette_.empty() && palette_.size() <= 32; }
    void setPhotoMode(bool on);
    void setPhotoOptions(const PhotoStitch::Options& options);
    // The index in photoFabricChoices() shown for the current fabric (0 when none matches).
    int fabricIndex() const;
    void setFabricIndex(int index);

    // ---- Predicates ----
    std::optional<std::string> validationMessage() const;
    bool canCreate() const;
    // The error line: the input check first, else the stored error.
    std::optional<std::string> message() const;

    // ---- Actions ----
    void schedulePreparation();
    // Loads the editor's pending raster when no source is loaded yet.
    void loadPendingRaster();
    void stopPreparation();
    // Reads a chosen file (at most 20 MB + 1 byte) as the new source; a read failure keeps the
    // earlier source and result and shows its sentence.
    void chooseFile(const std::filesystem::path& file);
    // Drops the editor's pending raster and asks to close.
    void cancel();
    void createFills();
    void createPhotoStitches();
    // Lowers the editor's sheet flag; stops the work.
    void close();

signals:
    void changed();
    // A create went through or Cancel was chosen: the sheet closes.
    void closeRequested();

private:
    void changedSettingsOfMode(bool rerun);
    std::function<void(std::optional<std::string>)> creationReport();
    void finishCreate(std::optional<std::string> refusal);

    QPointer<DesignEditorModel> editor_;
    std::uint64_t openedRevision_ = 0;
    std::vector<ColorStop> palette_;
    double widthMM_ = 100;
    double angle_ = 45;
    bool contour_ = false;
    double smoothing_ = 0.75;
    bool autoAngle_ = true;
    bool satinNarrow_ = true;
    std::optional<Bytes> data_;
    std::string name_ = noSource;
    RasterPreprocessor::Settings settings_{6, false, 12, 6, 128, 8.0, 0.7};
    bool lockPalette_ = false;
    std::optional<RasterPreprocessor::Result> result_;
    bool busy_ = false;
    bool creating_ = false;
    std::optional<std::string> error_;
    std::uint64_t requestID_ = 1;
    // Counts creations; a report of any but the latest is ignored.
    std::uint64_t creationID_ = 0;
    QImage preview_;
    bool photoMode_ = false;
    PhotoStitch::Options photoOptions_;
    std::optional<PhotoStitch::Result> photo_;
    std::unique_ptr<LatestJobs> jobs_;
};

} // namespace qm
