/*
 * Turns stitch, zoom, playback, fabric and density values into the strings the canvas shows, and
 * describes and runs the transport buttons. The text functions work from their arguments and keep
 * no state here, so they can be called in any order. Stitch numbers and playback positions are
 * formatted by the given QLocale, while the other numbers go through plain() or asprintf and look
 * the same in every locale. transportButtons and pressTransportButton are tied by position: the
 * entry at an index of the array is the button whose action the switch runs for that index.
 */
#include "App/Canvas/CanvasTexts.h"

#include <cmath>

#include "Engine/Formats/Color/ColorNaming.h"

namespace qm {

namespace {

// QString::number ignores the locale and adds no digit grouping, so 1520 stays "1520" where a
// QLocale could give "1,520".
QString plain(std::int64_t value)
{
    return QString::number(static_cast<qlonglong>(value));
}

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

QString stitchSummary(const StitchInfo& info, const QLocale& locale)
{
    // Indices count from 0 and are shown from 1: index 1234 reads "Stitch 1,235" in an English
    // locale. The block and colour numbers below are shifted the same way.
    const QString number = QStringLiteral("Stitch ") + locale.toString(static_cast<qlonglong>(info.index + 1));
    const QString label = info.block.objectLabel ? fromStd(*info.block.objectLabel)
                                                 : QStringLiteral("Block ") + plain(info.blockIndex + 1);
    QString colour;
    // The thread wins over the colour name, and the name over the number. A name that looks like a
    // hex code is passed over, so such a block with colorIndex 1 and no thread reads "Color 2".
    if (info.block.thread)
        colour = fromStd(*info.block.thread);
    else if (info.block.colorName && !ColorNaming::looksLikeHex(*info.block.colorName))
        colour = fromStd(*info.block.colorName);
    else
        colour = QStringLiteral("Color ") + plain(info.block.colorIndex + 1);
    return number + QStringLiteral(" · ") + label + QStringLiteral(" · ") + colour;
}

QString zoomPercentText(float zoomPercent)
{
    // The test uses the unrounded value, so 9.97 still takes this branch and prints "10.0 %",
    // while 10 prints "10 %".
    if (zoomPercent < 10)
        return QString::asprintf("%.1f %%", static_cast<double>(zoomPercent));
    return plain(static_cast<std::int64_t>(std::round(static_cast<double>(zoomPercent)))) + QStringLiteral(" %");
}

QString tiltDegreesText(float degrees)
{
    return plain(static_cast<std::int64_t>(std::trunc(degrees)));
}

QString playbackPositionText(std::int64_t position, std::int64_t count, const QLocale& locale)
{
    return locale.toString(static_cast<qlonglong>(position)) + QStringLiteral(" / ") +
           locale.toString(static_cast<qlonglong>(count));
}

QString fabricTitle(render::FabricPreset preset)
{
    const auto text = render::rawValue(preset);
    QString raw = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Only the first character changes; the rest of the raw value keeps its case.
    raw[0] = raw[0].toUpper();
    return raw;
}

QString sceneSummaryText(std::int64_t segments, std::int64_t colorBlocks)
{
    return plain(segments) + QStringLiteral(" rendered segments · ") + plain(colorBlocks) +
           QStringLiteral(" color blocks");
}

QString threadOfferText(std::int64_t count)
{
    if (count == 1)
        return QStringLiteral("1 color has no brand thread.");
    return plain(count) + QStringLiteral(" colors have no brand thread.");
}

// Expects seven characters, a leading one and six hex digits. Any other length, or digits that do
// not parse, gives the default-constructed RGB instead of an error.
RGB blockColor(const std::string& hex)
{
    RGB rgb;
    if (hex.size() != 7)
        return rgb;
    bool ok = false;
    // The six digits are read as one 24-bit number and then split by shifting: "#ff8000" becomes
    // 0xff8000, which gives r 255, g 128, b 0.
    const uint value = QString::fromStdString(hex.substr(1)).toUInt(&ok, 16);
    if (!ok)
        return rgb;
    rgb.r = static_cast<std::uint8_t>((value >> 16) & 0xff);
    rgb.g = static_cast<std::uint8_t>((value >> 8) & 0xff);
    rgb.b = static_cast<std::uint8_t>(value & 0xff);
    return rgb;
}

// Unlike stitchSummary, where the thread replaces the colour name, the thread is appended here, so
// both are shown.
QString stitchColorDescription(const std::optional<std::string>& colorName, const std::optional<std::string>& thread,
                               const std::string& hex)
{
    QString name;
    // A missing, empty or hex-like name is replaced by a descriptive name worked out from the hex
    // colour, so the text never starts with a bare code.
    if (colorName && !colorName->empty() && !ColorNaming::looksLikeHex(*colorName))
        name = fromStd(*colorName);
    else
        name = fromStd(ColorNaming::descriptiveName(blockColor(hex)));
    if (thread)
        name += QStringLiteral(" · ") + fromStd(*thread);
    return name;
}

QString stitchMeasurementsText(const StitchInfo& info)
{
    return QString::asprintf("%.1f mm at %.0f° · %.1f st/mm²", static_cast<double>(info.lengthMM),
                             static_cast<double>(info.angleDegrees), static_cast<double>(info.densityPerMM2));
}

// The states are tested in a fixed order: busy hides an old error, and an error hides the grid.
// With none of the three, the legend has its title and no lines.
DensityLegend densityLegend(const FabricPreset& preset, bool busy, const std::optional<std::string>& error,
                            const std::optional<DensityGrid>& grid)
{
    DensityLegend legend;
    legend.title = QStringLiteral("Density · ") + fromStd(preset.name);
    if (busy) {
        legend.lines.push_back(QStringLiteral("Calculating…"));
    } else if (error) {
        legend.lines.push_back(fromStd(*error));
        legend.isError = true;
    } else if (grid) {
        std::int64_t elevated = 0;
        std::int64_t overlap = 0;
        for (const auto& [index, cell] : grid->cells) {
            const double density = grid->density(cell);
            // The threshold itself counts as elevated. Overlap cells are counted inside this
            // branch, so they are a subset: three elevated cells, one of them with two objects,
            // give "3 elevated cells · 1 overlap cells".
            if (density >= preset.warningDensity) {
                ++elevated;
                if (cell.objectCount >= 2)
                    ++overlap;
            }
        }
        legend.lines.push_back(QStringLiteral("Green: lower · Amber: elevated · Red: high"));
        legend.lines.push_back(plain(elevated) + QStringLiteral(" elevated cells · ") + plain(overlap) +
                               QStringLiteral(" overlap cells"));
        // Without elevated cells the warning stays unset rather than becoming an empty string.
        if (elevated > 0)
            legend.warning = preset.id == "knit" ? QStringLiteral("Puckering risk on stretch fabric.")
                                                 : QStringLiteral("Review thread buildup before sewing.");
    }
    return legend;
}

// The order of the entries is a contract with pressTransportButton. Position runs from 0 to count:
// at 0 both backward buttons are off, at count both forward buttons are off, and with a count of 0
// the play button is off too.
std::array<TransportButton, 5> transportButtons(std::int64_t position, std::int64_t count, bool isPlaying)
{
    return {{
        {QStringLiteral("backward.end.fill"), QStringLiteral("Go to Start (Ctrl+↑)"), QStringLiteral("Go to Start"),
         position >= 1},
        {QStringLiteral("backward.frame.fill"), QStringLiteral("Step Back (Ctrl+←)"), QStringLiteral("Step Back"),
         position >= 1},
        {isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
         isPlaying ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)"),
         isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"), count != 0},
        {QStringLiteral("forward.frame.fill"), QStringLiteral("Step Forward (Ctrl+→)"), QStringLiteral("Step Forward"),
         position < count},
        {QStringLiteral("forward.end.fill"), QStringLiteral("Go to End (Ctrl+↓)"), QStringLiteral("Go to End"),
         position < count},
    }};
}

// The case numbers follow the array order of transportButtons, so reordering one means reordering
// the other. The enabled flags are not consulted here, and an index outside 0 to 4 does nothing.
void pressTransportButton(PlaybackModel& playback, int index)
{
    switch (index) {
    case 0:
        playback.seek(0);
        break;
    case 1:
        playback.seek(playback.position() - 1);
        break;
    case 2:
        if (playback.isPlaying())
            playback.pause();
        else
            playback.play();
        break;
    case 3:
        playback.seek(playback.position() + 1);
        break;
    case 4:
        // Playback is paused before the jump, so the pause acts on the old position and the seek
        // comes last.
        playback.pause();
        playback.seek(playback.count());
        break;
    default:
        break;
    }
}

} // namespace qm
