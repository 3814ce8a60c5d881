// Background artwork: one raster preparation cycle after its pause (a 1600 × 1200 photo PNG
// decoded to 256 px, reduced to colour regions, preview image built), and one frame of a handle
// drag over a 4,000 × 3,000 picture on the CPU canvas (the corner drag computed, the editor's
// preview replaced, the frame rendered at 1600 × 1200 pixels with the picture under the stitches).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Editor/ArtworkOperations.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Sheets/Artwork/RasterPreparationModel.h"
#include "Engine/Artwork/RasterDigitizingImage.h"
#include "Engine/Artwork/RasterPreprocessor.h"
#include "Engine/Editing/ArtworkPlacement.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Renderers/RasterRenderLayer.h"
#include "Render/Scene/StitchScene.h"

namespace {

// Created on first use and never deleted, so both benchmarks share one application and no Qt
// teardown runs at exit.
QApplication& artworkApp()
{
    static QApplication* instance = [] {
        // The platform plugin is chosen while QApplication is constructed, so the variable must be
        // set before that. A value from the environment wins; otherwise the benchmark runs without
        // a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and uses argv for its whole life, so these must
        // outlive the lambda.
        static int argc = 1;
        static char name[] = "qm_bench_app_sheets";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// A photograph-like picture: sky gradient, a shaded disc and a hill.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(190, 215, 240));
    p.fillRect(image.rect(), sky);
    // The gradient has the same centre and radius as the ellipse drawn with it, so the shading
    // reaches its end colour exactly at the rim.
    QRadialGradient disc(QPointF(width * 0.65, height * 0.3), height * 0.2);
    disc.setColorAt(0, QColor(255, 240, 180));
    disc.setColorAt(1, QColor(150, 60, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QPointF(width * 0.65, height * 0.3), height * 0.2, height * 0.2);
    p.setBrush(QColor(50, 110, 40));
    // The centre lies below the picture, so only the top of the ellipse shows. At 1600 × 1200 it
    // is centred at y = 1320 with a vertical radius of 600, and the hill starts at y = 720.
    p.drawEllipse(QPointF(width * 0.3, height * 1.1), width * 0.6, height * 0.5);
    return image;
}

// Encodes into memory, so the preparation cycle starts from bytes and reads no file.
qm::Bytes png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return qm::Bytes(bytes.begin(), bytes.end());
}

void BM_RasterPreparationCycle(benchmark::State& state)
{
    artworkApp();
    const auto data = png(picture(1600, 1200));
    const qm::RasterPreprocessor::Settings settings{6, false, 12, 6, 128, 8.0, 0.7};
    for (auto _ : state) {
        // Decoding sits inside the loop because it is part of each cycle; drawing and encoding the
        // picture happen once, outside the timing.
        const qm::RasterDigitizingImage image(data);
        const auto result =
            qm::RasterPreprocessor::process(image.width, image.height, image.pixels, settings, std::nullopt);
        std::vector<std::optional<qm::RGB>> colors;
        colors.reserve(result.labels.size());
        // Turns each label into its palette colour, keeping the order. A negative label has no
        // palette entry and becomes an empty colour; label 2 takes the colour of palette[2].
        for (const auto label : result.labels)
            colors.push_back(label >= 0 ? std::optional(result.palette[std::size_t(label)].rgb) : std::nullopt);
        const QImage preview = qm::RasterPreparationModel::makePreviewImage(colors, result.width, result.height);
        benchmark::DoNotOptimize(preview.constBits());
    }
}
BENCHMARK(BM_RasterPreparationCycle)->Unit(benchmark::kMillisecond);

void BM_ArtworkHandleDragFrame(benchmark::State& state)
{
    artworkApp();
    QTemporaryDir folder;
    const auto file = folder.filePath("large.jpg");
    picture(4000, 3000).save(file, "JPEG", 90);
    qm::Design design;
    design.name = "Bench";
    qm::DesignEditorModel editor(design, "Bench");
    qm::artworkOperations::importArtwork(editor, file.toStdString());
    // A copy, taken before any preview. Every step scales from this starting placement, so offsets
    // do not build up from frame to frame.
    const auto layer = editor.design().artwork.front();
    editor.selectArtwork(layer.id);
    qm::CanvasViewModel canvas;
    // 800 × 600 at a factor of 2 matches the 1600 × 1200 frame rendered in the loop; keep the two
    // in step.
    canvas.prepareFrame(2, 800, 600);
    canvas.updateScene(qm::Bounds(-600, -450, 600, 450), true);
    canvas.fitIfNeeded();
    // Fetched once, since the drag changes only the artwork and every frame draws the same
    // stitches.
    const auto scene = editor.scene();
    // The picture is decoded once, when the canvas first draws it; a drag reuses it.
    benchmark::DoNotOptimize(editor.artworkRenderLayers());
    int step = 0;
    for (auto _ : state) {
        // The corner offset runs from 0 to 19.5 in steps of 0.5, then starts again: step 39 gives
        // 19.5 and step 40 gives 0.
        const double d = (step++ % 40) * 0.5;
        const auto scaled = qm::ArtworkPlacement::scaled(layer, qm::SelectionHandle::bottomRight, d, d, false, false);
        qm::artworkOperations::previewArtwork(editor, *scaled);
        // The layers are asked for after the preview is set, so the frame is drawn from the
        // editor's state at this step.
        const QImage frame = qm::CPUStitchRenderer().render(*scene, QSizeF(1600, 1200), qm::RenderOptions::defaults(),
                                                            canvas.viewport(), editor.artworkRenderLayers());
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ArtworkHandleDragFrame)->Unit(benchmark::kMillisecond);

} // namespace
