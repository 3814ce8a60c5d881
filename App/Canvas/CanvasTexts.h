#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QLocale>
#include <QString>

#include "App/Playback/PlaybackModel.h"
#include "Engine/Production/Checks/DensityGrid.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Stitches/RGB.h"
#include "Render/Scene/RenderOptions.h"
#include "Render/Scene/StitchHitTester.h"

namespace qm {

// The texts the canvas and its bars show, as pure functions (locale passed in for tests).

// "Stitch 1,235 · Block 3 · Color 2".
QString stitchSummary(const StitchInfo& info, const QLocale& locale = QLocale());
// "2.5 %" below 10, else "100 %".
QString zoomPercentText(float zoomPercent);
// The whole degrees of the tilt, truncated: "44".
QString tiltDegreesText(float degrees);
// "1,024 / 18,311".
QString playbackPositionText(std::int64_t position, std::int64_t count, const QLocale& locale = QLocale());
// "Linen", "Twill", ...
QString fabricTitle(render::FabricPreset preset);
// "1520 rendered segments · 6 color blocks".
QString sceneSummaryText(std::int64_t segments, std::int64_t colorBlocks);
// "1 color has no brand thread." / "3 colors have no brand thread."
QString threadOfferText(std::int64_t count);
// The zoom presets of the zoom readout's menu.
inline constexpr std::array<int, 9> zoomPresets{25, 50, 100, 200, 400, 800, 1600, 3200, 6400};

// The stitch tooltip card.
RGB blockColor(const std::string& hex);
QString stitchColorDescription(const std::optional<std::string>& colorName, const std::optional<std::string>& thread,
                               const std::string& hex);
// "2.4 mm at 45° · 3.1 st/mm²", without a locale.
QString stitchMeasurementsText(const StitchInfo& info);

// The density legend below its title.
struct DensityLegend {
    QString title;
    // One of "Calculating…", the error (shown in red), or the key and counts lines.
    std::vector<QString> lines;
    bool isError = false;
    std::optional<QString> warning;
    bool operator==(const DensityLegend&) const = default;
};
DensityLegend densityLegend(const FabricPreset& preset, bool busy, const std::optional<std::string>& error,
                            const std::optional<DensityGrid>& grid);

// The five transport buttons, left to right.
struct TransportButton {
    QString symbol;
    QString help;
    QString accessibilityLabel;
    bool enabled = true;
    bool operator==(const TransportButton&) const = default;
};
std::array<TransportButton, 5> transportButtons(std::int64_t position, std::int64_t count, bool isPlaying);
// Runs the action of transport button `index` on the playback.
void pressTransportButton(PlaybackModel& playback, int index);

} // namespace qm
