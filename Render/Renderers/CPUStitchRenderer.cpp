#include "Render/Renderers/CPUStitchRenderer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Foundation/Cancellation.h"
#include "Render/Renderers/CapsuleRasterizer.h"

namespace qm {

namespace {

int pixelSide(double v)
{
    if (!(v >= 1.0))
        return 1;
    const double r = std::round(v);
    return r > 1'000'000'000.0 ? 1'000'000'000 : static_cast<int>(r);
}

QColor toQColor(const Float4& c, bool opaque)
{
    auto clamp = [](float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); };
    return QColor::fromRgbF(clamp(c.r), clamp(c.g), clamp(c.b), opaque ? 1.0f : clamp(c.a));
}

// A thread segment mapped to view pixels.
struct PixelSegment {
    Float2 a;
    Float2 b;
};

// Where the thread colour changes: the first segment of a run, its colour as 0xRRGGBB and,
// for a thread that would vanish into the background, the colour of its edge.
struct ColourRun {
    std::size_t begin;
    unsigned rgb;
    std::optional<unsigned> edge;
};

double relativeLuminance(double r, double g, double b)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// Below this contrast ratio (1 to 21, as WCAG measures it) against the background a thread
// gets an edge: white thread on white, cream on a near-white card.
constexpr double kEdgeContrast = 1.6;

// The edge colour of a thread of colour `rgb` on the background, or nothing when the thread
// stands out by itself or the background is unknown (transparent). On a light background the
// edge is the thread colour darkened, on a dark one lightened, as lit thread shows its sides.
std::optional<unsigned> edgeColour(unsigned rgb, const Float4& background)
{
    if (!(background.a > 0))
        return std::nullopt;
    const double r = ((rgb >> 16) & 0xFF) / 255.0;
    const double g = ((rgb >> 8) & 0xFF) / 255.0;
    const double b = (rgb & 0xFF) / 255.0;
    auto clamp = [](float v) { return static_cast<double>(std::clamp(v, 0.0f, 1.0f)); };
    const double threadL = relativeLuminance(r, g, b);
    const double backL = relativeLuminance(clamp(background.r), clamp(background.g), clamp(background.b));
    const double ratio = (std::max(threadL, backL) + 0.05) / (std::min(threadL, backL) + 0.05);
    if (ratio >= kEdgeContrast)
        return std::nullopt;
    const bool lightBackground = backL > 0.18;
    auto channel = [&](double c) {
        const double v = lightBackground ? c * 0.55 : c + (1 - c) * 0.55;
        return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// Below this many segments the threads are drawn on the calling thread alone.
constexpr std::size_t kParallelSegments = 16384;

// Consecutive segments lie close together (stitches follow each other), so the bounds of each
// run of this many segments are tight: a frame that shows a small part of a large design draws
// only the runs whose bounds reach the view.
constexpr std::size_t kChunkSegments = 256;
// Scenes smaller than this are drawn without looking at chunks.
constexpr std::size_t kCulledSegments = 4096;

// The bounds in millimetres of every run of kChunkSegments segments of one scene. Points with
// NaN add nothing to a chunk's bounds; the rasterizer drops such segments anyway.
struct ChunkBox {
    float minX, minY, maxX, maxY;
};
struct SegmentChunks {
    std::vector<ChunkBox> bounds;
    // The colour run of each chunk's first segment, counted from 0 at the scene's first
    // segment: a new run starts wherever the colour differs from the segment before.
    std::vector<std::size_t> firstRun;
};

std::shared_ptr<const SegmentChunks> buildChunks(const std::vector<ThreadSegment>& segments)
{
    auto chunks = std::make_shared<SegmentChunks>();
    chunks->bounds.reserve((segments.size() + kChunkSegments - 1) / kChunkSegments);
    chunks->firstRun.reserve(chunks->bounds.capacity());
    std::size_t run = 0;
    for (std::size_t begin = 0; begin < segments.size(); begin += kChunkSegments) {
        const std::size_t end = std::min(segments.size(), begin + kChunkSegments);
        if (begin > 0 && !(segments[begin].color == segments[begin - 1].color))
            ++run;
        chunks->firstRun.push_back(run);
        for (std::size_t i = begin + 1; i < end; ++i)
            if (!(segments[i].color == segments[i - 1].color))
                ++run;
        float minX = std::numeric_limits<float>::infinity(), minY = minX;
        float maxX = -std::numeric_limits<float>::infinity(), maxY = maxX;
        for (std::size_t i = begin; i < end; ++i) {
            for (const Float2& p : {segments[i].a, segments[i].b}) {
                if (p.x < minX)
                    minX = p.x;
                if (p.x > maxX)
                    maxX = p.x;
                if (p.y < minY)
                    minY = p.y;
                if (p.y > maxY)
                    maxY = p.y;
            }
        }
        chunks->bounds.push_back({minX, minY, maxX, maxY});
    }
    return chunks;
}

// The chunk bounds of the last few scenes drawn, by scene id: the canvas draws the same scene
// frame after frame while the view moves. A scene is immutable, so its id names its segments.
std::shared_ptr<const SegmentChunks> chunksOf(const StitchScene& scene)
{
    struct Entry {
        Uuid id;
        std::size_t count;
        std::shared_ptr<const SegmentChunks> chunks;
    };
    constexpr std::size_t kept = 4;
    static std::mutex mutex;
    static std::vector<Entry> entries;
    const std::size_t count = scene.segments().size();
    {
        const std::lock_guard lock(mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->id == scene.id() && it->count == count) {
                Entry hit = *it;
                entries.erase(it);
                entries.push_back(hit);
                return hit.chunks;
            }
    }
    auto made = buildChunks(scene.segments());
    const std::lock_guard lock(mutex);
    if (entries.size() == kept)
        entries.erase(entries.begin());
    entries.push_back({scene.id(), count, made});
    return made;
}

// Draws the first n segments with the capsule rasterizer, straight into the bitmap. Endpoints
// are mapped once; large scenes are then drawn in horizontal bands on several threads. Every
// band draws its segments in scene order, so each pixel sees the same sequence of writes as
// in one pass and the image does not depend on the number of threads. When `cull` gives the
// view's pixel box for a chunk's millimetre bounds, chunks whose box misses the image are
// skipped without mapping their segments (a segment lies within the box of its end points).
template <typename Map, typename Cull>
void drawThreads(QImage& image, const std::vector<ThreadSegment>& segments, std::size_t n, const Map& map,
                 double lineWidth, const Float4& background, const SegmentChunks* chunks, const Cull& cull)
{
    if (n == 0)
        return;
    // An edge is a pixel wider on each side than its thread.
    const double edgeWidth = lineWidth + 2;
    // Reach of a capsule beyond its end points, with a pixel to spare.
    const float reach = static_cast<float>(edgeWidth / 2 + 1.5);
    const float viewLeft = -reach, viewTop = -reach;
    const float viewRight = static_cast<float>(image.width()) + reach;
    const float viewBottom = static_cast<float>(image.height()) + reach;

    std::vector<PixelSegment> mapped;
    std::vector<ColourRun> runs;
    if (!chunks)
        mapped.reserve(n);
    // The rows the threads reach; comparisons with NaN fail, so such points add nothing.
    float minY = std::numeric_limits<float>::infinity();
    float maxY = -std::numeric_limits<float>::infinity();
    // Runs are those of the whole scene: the edges of a pale run are drawn before its threads,
    // so two runs of one colour with another between them must stay two runs even when the one
    // between lies outside the view.
    std::optional<std::size_t> lastRun;
    auto take = [&](std::size_t begin, std::size_t end, std::size_t firstRun) {
        std::size_t run = firstRun;
        for (std::size_t i = begin; i < end; ++i) {
            const auto& seg = segments[i];
            if (i > begin && !(seg.color == segments[i - 1].color))
                ++run;
            if (!lastRun || *lastRun != run) {
                const unsigned rgb = static_cast<unsigned>(toQColor(seg.color, true).rgb()) & 0xFFFFFFu;
                runs.push_back({mapped.size(), rgb, edgeColour(rgb, background)});
                lastRun = run;
            }
            const PixelSegment s{map(seg.a), map(seg.b)};
            for (float y : {s.a.y, s.b.y}) {
                if (y < minY)
                    minY = y;
                if (y > maxY)
                    maxY = y;
            }
            mapped.push_back(s);
        }
    };
    if (chunks) {
        for (std::size_t c = 0; c < chunks->bounds.size(); ++c) {
            const std::size_t begin = c * kChunkSegments;
            if (begin >= n)
                break;
            const std::size_t end = std::min(n, begin + kChunkSegments);
            const std::optional<QRectF> box = cull(chunks->bounds[c]);
            // Nothing of an empty chunk box (all points NaN) can be drawn.
            if (box && (box->right() < viewLeft || box->left() > viewRight || box->bottom() < viewTop ||
                        box->top() > viewBottom))
                continue;
            take(begin, end, chunks->firstRun[c]);
        }
    } else {
        take(0, n, 0);
    }
    if (mapped.empty())
        return;
    const std::size_t count = mapped.size();

    const CapsuleRasterizer base(image);
    const int height = image.height();
    auto drawBand = [&](int top, int bottom) {
        CapsuleRasterizer rasterizer = base;
        rasterizer.setRows(top, bottom);
        const float lowest = static_cast<float>(top) - reach;
        const float highest = static_cast<float>(bottom) + reach;
        // Outside the band (comparisons with NaN fail: the rasterizer drops those).
        const auto outside = [&](const PixelSegment& s) {
            return (s.a.y < lowest && s.b.y < lowest) || (s.a.y > highest && s.b.y > highest);
        };
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const ColourRun& run = runs[r];
            const std::size_t end = r + 1 < runs.size() ? runs[r + 1].begin : count;
            if (run.edge) {
                // The edges of the whole run first, its threads over them: the run shows its
                // outline, and inside it the thread keeps its own colour. (Edging stitch by
                // stitch buries a dense fill under the edges of its neighbours once a stitch
                // is about a pixel wide, as in thumbnails.)
                rasterizer.setColor(*run.edge);
                for (std::size_t i = run.begin; i < end; ++i) {
                    const PixelSegment& s = mapped[i];
                    if (!outside(s))
                        rasterizer.drawLine(QPointF(s.a.x, s.a.y), QPointF(s.b.x, s.b.y), edgeWidth);
                }
            }
            rasterizer.setColor(run.rgb);
            for (std::size_t i = run.begin; i < end; ++i) {
                const PixelSegment& s = mapped[i];
                if (!outside(s))
                    rasterizer.drawLine(QPointF(s.a.x, s.a.y), QPointF(s.b.x, s.b.y), lineWidth);
            }
        }
    };

    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::min(processors, 8u);
    if (workers < 2 || count < kParallelSegments || height < 64) {
        drawBand(0, height);
        return;
    }
    // The bands cover only the rows the threads reach. More bands than workers, taken in
    // turn, so that a dense band does not hold up the rest.
    const auto clampRow = [height](double y) { return static_cast<int>(std::clamp(y, 0.0, static_cast<double>(height))); };
    const int first = clampRow(std::floor(static_cast<double>(minY) - reach));
    const int last = clampRow(std::ceil(static_cast<double>(maxY) + reach) + 1);
    if (first >= last)
        return;
    const int rows = last - first;
    const int bands = std::max(1, std::min(rows / 8, static_cast<int>(workers) * 3));
    const int rowsPerBand = (rows + bands - 1) / bands;
    std::atomic<int> next{0};
    auto work = [&] {
        for (int b = next++; b < bands; b = next++)
            drawBand(first + b * rowsPerBand, std::min(last, first + (b + 1) * rowsPerBand));
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    try {
        for (unsigned t = 1; t < workers; ++t)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the bands are shared among those that started.
    }
    work();
    for (auto& thread : pool)
        thread.join();
}

} // namespace

std::string CPUStitchRenderer::Error::caseText() const
{
    return case_ == Case::contextUnavailable ? "contextUnavailable" : "imageUnavailable";
}

QTransform CPUStitchRenderer::tiltTransform(const TiltProjection& tilt, double width, double height)
{
    if (tilt.isFlat())
        return {};
    const double w = static_cast<float>(width);
    const double h = static_cast<float>(height);
    const double theta = static_cast<double>(tilt.degrees * 3.1415925f / 180.0f);
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const QTransform toNormalised(2.0 / w, 0, 0, 0, -2.0 / h, 0, -1, 1, 1);
    const QTransform project(1, 0, 0, 0, c, s / tilt.focal, 0, 0, 1);
    const QTransform toPixels(w / 2, 0, 0, 0, -h / 2, 0, w / 2, h / 2, 1);
    return toNormalised * project * toPixels;
}

namespace {

// ---- Fabric ---------------------------------------------------------------------------------

// The weave of the GL view's fabric shader as one repeating tile in design millimetres, so the
// CPU view shows the same surface: the same patterns and shading of the tint, with the noise on
// a lattice that wraps at the tile's edge. The satin sheen's slow wave is left out (its period
// is far longer than any tile).
constexpr double fabricTilePixelsPerMM = 24;

double fabricHash(double x, double y)
{
    const double v = std::sin(x * 127.1 + y * 311.7) * 43758.5453;
    return v - std::floor(v);
}

// Value noise whose lattice repeats every `period` cells.
double fabricNoise(double x, double y, int period)
{
    const double ix = std::floor(x), iy = std::floor(y);
    const double fx = x - ix, fy = y - iy;
    const double ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    auto wrap = [period](double v) { return std::fmod(std::fmod(v, period) + period, period); };
    auto h = [&](double dx, double dy) { return fabricHash(wrap(ix + dx), wrap(iy + dy)); };
    const double a = h(0, 0) + (h(1, 0) - h(0, 0)) * ux;
    const double b = h(0, 1) + (h(1, 1) - h(0, 1)) * ux;
    return a + (b - a) * uy;
}

struct FabricTile {
    QImage image;
    double sideMM = 0;
};

FabricTile fabricTile(render::FabricPreset preset, const Float4& tint)
{
    constexpr double twoPi = 6.283185307179586;
    double side = 7.0; // whole periods of every pattern of the kind
    switch (preset) {
    case render::FabricPreset::linen: side = 7.0; break;
    case render::FabricPreset::twill: side = 5.5; break;
    case render::FabricPreset::knit: side = 8.4; break;
    case render::FabricPreset::felt: side = 10.0; break;
    case render::FabricPreset::satin: side = 6.0; break;
    }
    const int n = static_cast<int>(std::lround(side * fabricTilePixelsPerMM));
    QImage image(n, n, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < n; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = 0; col < n; ++col) {
            const double x = (col + 0.5) / fabricTilePixelsPerMM, y = (row + 0.5) / fabricTilePixelsPerMM;
            double v = 0.5;
            switch (preset) {
            case render::FabricPreset::linen: {
                const double cx = x / 0.7, cy = y / 0.7;
                const double warp = 0.5 + 0.5 * std::sin(cx * twoPi), weft = 0.5 + 0.5 * std::sin(cy * twoPi);
                const double parity = std::floor(cx) * 0.5 + std::floor(cy) * 0.5;
                const double over = parity - std::floor(parity) >= 0.5 ? 1.0 : 0.0;
                v = (warp + (weft - warp) * over) * 0.7 + fabricNoise(x * 3, y * 3, int(side * 3)) * 0.3;
                break;
            }
            case render::FabricPreset::twill:
                v = (0.5 + 0.5 * std::sin((x + y) / 1.1 * twoPi)) * 0.8 +
                    fabricNoise(x * 4, y * 4, int(side * 4)) * 0.2;
                break;
            case render::FabricPreset::knit: {
                const double column = x / 1.4 - std::floor(x / 1.4);
                const double chevron = std::abs(column - 0.5) * 2;
                v = 0.5 + 0.5 * std::sin((y / 1.2 + chevron * 0.6) * twoPi);
                break;
            }
            case render::FabricPreset::felt:
                v = fabricNoise(x * 2, y * 2, int(side * 2)) * 0.5 + fabricNoise(x * 9, y * 9, int(side * 9)) * 0.5;
                break;
            case render::FabricPreset::satin:
                v = 0.5 * 0.6 + 0.4 * (0.5 + 0.5 * std::sin(y / 0.3 * twoPi));
                break;
            }
            const double shade = 0.86 + 0.14 * v;
            auto channel = [shade](float c) {
                return static_cast<int>(std::lround(std::clamp(c * shade, 0.0, 1.0) * 255));
            };
            line[col] = qRgb(channel(tint.r), channel(tint.g), channel(tint.b));
        }
    }
    return {std::move(image), side};
}

// The tile depends only on the kind of fabric and its tint and takes milliseconds to make:
// the last few made are kept for the frames after (images are shared, not copied).
FabricTile cachedFabricTile(render::FabricPreset preset, const Float4& tint)
{
    struct Entry {
        render::FabricPreset preset;
        float r, g, b;
        FabricTile tile;
    };
    constexpr std::size_t kept = 4;
    static std::mutex mutex;
    static std::vector<Entry> entries;
    auto same = [&](const Entry& e) { return e.preset == preset && e.r == tint.r && e.g == tint.g && e.b == tint.b; };
    {
        const std::lock_guard lock(mutex);
        if (auto found = std::find_if(entries.begin(), entries.end(), same); found != entries.end())
            return found->tile;
    }
    FabricTile made = fabricTile(preset, tint);
    const std::lock_guard lock(mutex);
    if (std::none_of(entries.begin(), entries.end(), same)) {
        if (entries.size() == kept)
            entries.erase(entries.begin());
        entries.push_back({preset, tint.r, tint.g, tint.b, made});
    }
    return made;
}

// Paints the fabric under everything else, carried through the viewport and the tilt like the
// stitches. Where the tilted plane cannot be taken back (beyond the horizon) the tint stays.
void paintFabric(QPainter& painter, const RenderBackground& background, const Viewport& vp, const QTransform& tilt,
                 int width, int height)
{
    const FabricTile tile = cachedFabricTile(background.fabric, background.fillColor());
    const QTransform view(vp.scale, 0, 0, 0, vp.scale, 0, vp.offset.x, vp.offset.y, 1);
    const QTransform toView = view * tilt;
    bool invertible = false;
    const QTransform back = toView.inverted(&invertible);
    if (!invertible)
        return;
    QPolygonF area;
    for (const QPointF corner : {QPointF(0, 0), QPointF(width, 0), QPointF(width, height), QPointF(0, height)}) {
        const double w = back.m13() * corner.x() + back.m23() * corner.y() + back.m33();
        if (!(w > 1e-9))
            return;
        area << back.map(corner);
    }
    QBrush brush(tile.image);
    brush.setTransform(QTransform::fromScale(1 / fabricTilePixelsPerMM, 1 / fabricTilePixelsPerMM));
    painter.save();
    painter.setTransform(toView);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPolygon(area);
    painter.restore();
}

} // namespace

QImage CPUStitchRenderer::render(const StitchScene& scene, QSizeF size, const RenderOptions& options,
                                 std::optional<Viewport> viewport, const std::vector<RasterRenderLayer>& artwork) const
{
    const int w = pixelSide(size.width());
    const int h = pixelSide(size.height());
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw Error(Error::Case::contextUnavailable);

    const Float4 bg = options.background.fillColor();
    if (bg.a > 0)
        image.fill(toQColor(bg, false));
    else
        image.fill(Qt::transparent);

    const Viewport vp = viewport ? *viewport : Viewport::fitting(scene, w, h, options.padding);
    const TiltProjection& tilt = options.tilt;
    const double sizeW = size.width();
    const double sizeH = size.height();
    auto map = [&](Float2 mm) {
        const Float2 q = vp.toPixels(mm);
        const Float2 t = tilt.projectPixels(q, sizeW, sizeH);
        return QPointF(t.x, t.y);
    };

    QPainter painter;
    if (!painter.begin(&image))
        throw Error(Error::Case::contextUnavailable);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    if (options.background.kind == RenderBackground::Kind::fabric)
        paintFabric(painter, options.background, vp, tiltTransform(tilt, sizeW, sizeH), w, h);

    bool anyArtwork = false;
    for (const auto& layer : artwork) {
        if (!layer.layer.visible || !(layer.layer.opacity > 0))
            continue;
        RasterArtwork::validate(layer.layer);
        if (layer.image.isNull() || layer.image.width() <= 0 || layer.image.height() <= 0) {
            painter.end();
            throw Error(Error::Case::imageUnavailable);
        }
        anyArtwork = true;
        const auto& l = layer.layer;
        // Image pixels -> unit square -> design millimetres -> view pixels -> tilt.
        const QTransform unit = QTransform::fromScale(1.0 / layer.image.width(), 1.0 / layer.image.height());
        const QTransform placement(l.a, l.b, 0, l.c, l.d, 0, l.tx, l.ty, 1);
        const QTransform view(vp.scale, 0, 0, 0, vp.scale, 0, vp.offset.x, vp.offset.y, 1);
        painter.save();
        painter.setTransform(unit * placement * view * tiltTransform(tilt, sizeW, sizeH));
        painter.setOpacity(std::min(1.0, l.opacity));
        painter.drawImage(QPointF(0, 0), layer.image);
        painter.restore();
    }
    (void)anyArtwork;

    const double lineWidth = std::max(1.0, static_cast<double>(vp.scale * options.threadWidthMM));

    if (options.showJumps && !scene.jumps().empty()) {
        QPen pen(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f));
        pen.setWidthF(lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        // Qt measures dashes in pen widths: 3 pixels on, 3 off.
        pen.setDashPattern({3.0 / lineWidth, 3.0 / lineWidth});
        pen.setDashOffset(0);
        painter.setPen(pen);
        QPainterPath path;
        for (const auto& jump : scene.jumps()) {
            path.moveTo(map(jump.from));
            path.lineTo(map(jump.to));
        }
        painter.drawPath(path);
    }

    const auto& segments = scene.segments();
    std::size_t n = segments.size();
    if (options.visibleSegments) {
        const std::int64_t v = *options.visibleSegments;
        n = v <= 0 ? 0 : std::min<std::size_t>(n, static_cast<std::size_t>(v));
    }
    painter.end();
    // A render for background work that was superseded stops before the threads are drawn.
    checkCancellation();
    // On the flat fabric a chunk's millimetre box maps to a pixel box through its corners (the
    // map is x · scale + offset per axis, monotone in each coordinate); under the tilt every
    // chunk is drawn.
    std::shared_ptr<const SegmentChunks> chunks;
    if (tilt.isFlat() && n >= kCulledSegments)
        chunks = chunksOf(scene);
    auto cull = [&](const ChunkBox& box) -> std::optional<QRectF> {
        const Float2 a = vp.toPixels({box.minX, box.minY});
        const Float2 b = vp.toPixels({box.maxX, box.maxY});
        return QRectF(QPointF(std::min(a.x, b.x), std::min(a.y, b.y)), QPointF(std::max(a.x, b.x), std::max(a.y, b.y)));
    };
    drawThreads(image, segments, n, [&](Float2 mm) {
        const Float2 q = vp.toPixels(mm);
        return tilt.projectPixels(q, sizeW, sizeH);
    }, lineWidth, bg, chunks.get(), cull);
    return image;
}

} // namespace qm
