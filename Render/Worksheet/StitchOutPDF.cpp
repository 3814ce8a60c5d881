/*
 * Lays out a stitch-out sheet as a PDF in memory: a summary, a scaled preview and a thread list
 * that runs on over further pages. make() drives the work, while the small functions compute the
 * texts, the row positions and the number of pages. Positions are given in points from the bottom
 * of the page and turned over by box() for the painter. The limits of 5 rows on the first page and
 * 13 on later ones, and the list's starting distances, appear both in make() and in the helpers
 * and must stay equal.
 */
#include "Render/Worksheet/StitchOutPDF.h"

#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Sewing/StitchOutReport.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "Render/Renderers/CPUStitchRenderer.h"

namespace qm {

namespace {

const QColor kText = QColor::fromRgbF(0.12f, 0.12f, 0.12f);

// A rectangle given bottom-up in points, as painter coordinates (top-down).
QRectF box(double x, double y, double w, double h)
{
    // Here y is the lower edge. The painter wants the upper edge measured from the top, which is
    // the page height less y and h.
    return QRectF(x, StitchOutPDF::pageHeight - y - h, w, h);
}

QFont sheetFont(double size, bool bold)
{
    QFont font("Helvetica");
    font.setStyleHint(QFont::Helvetica);
    font.setPointSizeF(size);
    font.setBold(bold);
    return font;
}

// The heading box of the design name, in points.
constexpr double kNameWidth = 540;
// make() draws the heading in a box of this size, and fitsNameBox() measures against it, so a
// fitted name is not clipped.
constexpr double kNameHeight = 34;

bool fitsNameBox(const QString& name, double size)
{
    // Points on a 72 dpi page are pixels: measure as on an image of that resolution.
    QImage page(1, 1, QImage::Format_ARGB32_Premultiplied);
    // 72 dots per inch divided by 0.0254 m is about 2835 dots per metre.
    page.setDotsPerMeterX(2835);
    page.setDotsPerMeterY(2835);
    const QFontMetricsF metrics(sheetFont(size, true), &page);
    // The height of 10000 leaves room for any number of wrapped lines, so the real height can be
    // compared with the box. The width is tested as well, because a single long word cannot wrap
    // at a space and may stick out.
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, kNameWidth, 10000),
                                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
    return needed.width() <= kNameWidth && needed.height() <= kNameHeight;
}

void text(QPainter& p, const QRectF& r, const std::string& s, double size, bool bold)
{
    const QFont font = sheetFont(size, bold);
    p.save();
    p.setFont(font);
    p.setPen(kText);
    // Text that is too long is cut at its box instead of running into its neighbours; the save and
    // restore keep this clip from later drawing.
    p.setClipRect(r);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(s));
    p.restore();
}

} // namespace

std::int64_t StitchOutPDF::pageCount(std::int64_t rows)
{
    // The first page takes 5 rows and each later one up to 13, rounded up: 5 rows give 1 page, 6
    // give 1 + 13 / 13 = 2, 18 still give 2 and 19 give 3. Without rows there is still one page.
    const std::int64_t rest = std::max<std::int64_t>(0, rows - 5);
    return 1 + (rest + 12) / 13;
}

double StitchOutPDF::rowBaseline(bool firstPage, std::int64_t i)
{
    // Distance from the top of the page to the list's column headings. Rows begin 22 points below
    // that and are 44 apart, so row 2 of a later page lies 105 + 22 + 88 = 215 points down.
    const double d = firstPage ? 433 : 105;
    return pageHeight - (d + 22 + 44 * static_cast<double>(i));
}

std::string StitchOutPDF::summaryText(const StitchOutSheet& s)
{
    // Written in the default locale, with its digit grouping.
    const std::string stitches = QLocale().toString(static_cast<qlonglong>(s.stitchCount)).toStdString();
    const Bounds& b = s.sewnBounds;
    // Both ends are widened to 64 bits before the subtraction, so a large span cannot overflow a
    // narrower type. Dividing by 10 gives millimetres: from -250 to 500 is 750 units, shown as
    // 75.0.
    const std::string size = b.isEmpty()
                                 ? std::string("No sewn bounds")
                                 : formatFixed(static_cast<double>(static_cast<std::int64_t>(b.maxX) - b.minX) / 10, 1)
                                       + " × "
                                       + formatFixed(static_cast<double>(static_cast<std::int64_t>(b.maxY) - b.minY) / 10, 1)
                                       + " mm";
    const auto threads = static_cast<std::int64_t>(s.threads.size());
    std::string text = stitches + (s.stitchCount == 1 ? " stitch • " : " stitches • ") + formatInteger(threads)
                       + (threads == 1 ? " thread color • " : " thread colors • ") + size
                       + "\nHoop: " + s.hoopName.value_or("not set") + " • Fabric: " + s.fabricName;
    if (s.hoopWarning)
        text += "\nDoes not fit the hoop: " + *s.hoopWarning;
    return text + "\nEstimated time: " + formatFixed(s.totalSeconds / 60, 0) + " min using " + s.profileName;
}

// Returns the font size and the text to draw. Whole names are tried from 20 down to 12 points, and
// only a name too long even at 12 is shortened.
std::pair<double, std::string> StitchOutPDF::fittedName(const std::string& name)
{
    const QString whole = QString::fromStdString(name);
    for (double size = 20; size >= 12; size -= 1)
        if (fitsNameBox(whole, size))
            return {size, name};
    // Longest start (whole characters) that fits with an ellipsis.
    qsizetype low = 0;
    qsizetype high = whole.size();
    while (low < high) {
        // Rounded up so that the search always moves on: with low 4 and high 5 it tests 5, whereas
        // rounding down would test 4 again and never end. low is 0 or a length that has fitted.
        const qsizetype mid = (low + high + 1) / 2;
        if (fitsNameBox(whole.left(mid) + QChar(0x2026), 12))
            low = mid;
        else
            high = mid - 1;
    }
    // QString counts UTF-16 units, so the cut may fall inside a surrogate pair; the half left at
    // the end is dropped.
    if (low > 0 && whole.at(low - 1).isHighSurrogate())
        --low;
    // Trimming removes a space before the ellipsis. If not even one character fits, the ellipsis
    // stands alone.
    return {12, (whole.left(low).trimmed() + QChar(0x2026)).toStdString()};
}

std::string StitchOutPDF::rowLabel(const StitchOutSheet::ThreadUsage& usage, std::int64_t n)
{
    const ColorStop named = ColorNaming::named(usage.color);
    // n is the row's number over the whole list, so unnamed colors stay distinct across pages.
    const std::string name = named.name && !named.name->empty() ? *named.name : "Color " + formatInteger(n);
    const std::string thread = usage.color.thread ? usage.color.thread->brand + " · " + usage.color.thread->code
                                                  : std::string("Brand/code not recorded");
    return formatInteger(n) + ". " + name + "\n" + thread + " · " + usage.color.rgb.hex();
}

std::string StitchOutPDF::planningNote(const StitchOutSheet& s)
{
    return "Planning estimate: " + formatFixed(s.threadMultiplier, 2) + "× sewn path length + "
           + formatFixed(s.tailMeters, 2)
           + " m per color block/trim. Bobbin excluded. Calibrate with test sew-outs; allow extra thread. Stored "
             "brand codes are not verified chart matches.";
}

// Renders the preview first, then draws all pages into a byte array. Every failure to open, begin,
// turn a page or end throws, so no partly written PDF is returned.
Bytes StitchOutPDF::make(const StitchOutSheet& sheet)
{
    checkCancellation();
    // Twice the 540 × 240 points of its box in each direction, with the same proportions, so it is
    // drawn with two pixels per point and without distortion.
    const QImage preview =
        CPUStitchRenderer().render(StitchScene(sheet.sequence), QSizeF(1080, 480), RenderOptions::thumbnail());
    checkCancellation();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        throw Error();
    QPdfWriter writer(&buffer);
    // At 72 dpi one painter unit is one point, which box() and all the positions below rely on.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Point, QString(),
                                               QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setCreator(QString());
    writer.setTitle(QString());
    QPainter p;
    if (!p.begin(&writer))
        throw Error();

    const auto name = fittedName(sheet.designName);
    const auto rows = static_cast<std::int64_t>(sheet.threads.size());
    const std::int64_t pages = pageCount(rows);
    std::int64_t drawn = 0;
    for (std::int64_t page = 1; page <= pages; ++page) {
        // Beginning the painter already provides the first page, so only later ones are requested.
        if (page > 1 && !writer.newPage()) {
            p.end();
            throw Error();
        }
        const bool first = page == 1;
        p.fillRect(QRectF(0, 0, pageWidth, pageHeight), Qt::white);
        text(p, box(36, 760 - kNameHeight, kNameWidth, kNameHeight), name.second, name.first, true);
        double d;
        if (first) {
            text(p, box(36, 670, 540, 53), summaryText(sheet), 10, false);
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(box(36, 427, 540, 240), preview);
            p.restore();
            text(p, box(36, 398, 540, 20),
                 "Scaled preview — not actual size. Check orientation and hoop fit before sewing.", 9, false);
            text(p, box(36, 366, 540, 22), "Thread shopping list", 14, true);
            d = 433;
        } else {
            text(p, box(36, 696, 540, 22), "Thread shopping list · continued", 14, true);
            d = 105;
        }
        // The heading box is 18 points high with its top at d; the first row follows 4 points
        // below it.
        const double headingY = pageHeight - d - 18;
        text(p, box(67, headingY, 400, 18), "Thread / recorded brand and code", 9, true);
        text(p, box(483, headingY, 90, 18), "Est. meters", 9, true);
        // Must agree with pageCount(), or rows would be left out at the end: 20 rows are drawn as
        // 5, 13 and 2 on the 3 pages it gives.
        const std::int64_t count = std::min<std::int64_t>(rows - drawn, first ? 5 : 13);
        for (std::int64_t i = 0; i < count; ++i) {
            const auto& usage = sheet.threads[static_cast<std::size_t>(drawn + i)];
            const std::int64_t n = drawn + i + 1;
            // Swatch, label and meters boxes all have their upper edge at y, so they line up
            // although their heights differ. The tallest, 38 points, fits the row spacing of 44.
            const double y = rowBaseline(first, i);
            const QRectF swatch = box(38, y - 14, 16, 14);
            p.fillRect(swatch, QColor(usage.color.rgb.r, usage.color.rgb.g, usage.color.rgb.b));
            p.save();
            QPen pen(QColor::fromRgbF(0.5f, 0.5f, 0.5f));
            pen.setWidthF(1);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(swatch);
            p.restore();
            text(p, box(67, y - 38, 404, 38), rowLabel(usage, n), 10, false);
            text(p, box(483, y - 20, 90, 20), formatFixed(usage.estimatedMeters, 2) + " m", 10, false);
        }
        drawn += count;
        text(p, box(36, 50, 540, 36), planningNote(sheet), 9, false);
        text(p, box(36, 20, 540, 16), "Quillmarsh • " + formatInteger(page) + " / " + formatInteger(pages), 9, false);
    }
    // Ending the painter completes the document, so the bytes may be read only after this.
    if (!p.end())
        throw Error();
    buffer.close();
    return Bytes(bytes.begin(), bytes.end());
}

// Gathers the report's values under plain member names and passes them to the fromReport template;
// the explicit template argument selects that overload and not this function again.
StitchOutSheet StitchOutSheet::fromReport(const StitchOutReport& report)
{
    // The report keeps its fields behind accessors; the sheet takes them field by field.
    struct Fields {
        // The braces below fill the members by position, so their order must follow the
        // declarations. The reference members are needed only until this call returns.
        const Design& design;
        Bounds sewnBounds;
        const StitchSequence& sequence;
        SewTimeBreakdown estimate;
        std::string profileName;
        const std::vector<StitchOutReport::ThreadUsage>& threads;
        double threadMultiplier;
        double tailMeters;
    } fields{report.design(),      report.sewnBounds(), report.sequence(),         report.estimate(),
             report.profileName(), report.threads(),    report.threadMultiplier(), report.tailMeters()};
    return fromReport<FabricPreset>(fields);
}

} // namespace qm
