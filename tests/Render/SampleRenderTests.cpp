/*
 * Runs each sample design through the file loader, the CPU renderer and the thumbnail service, and
 * checks the image size and that both ways of loading give the same summary. When an output folder
 * is set, it also draws preview cards, fabric backgrounds and GPU pictures. Those are saved for a
 * person to look at and carry no checks, so without the folder the GPU renderer draws nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Engine/Formats/CodecRegistry.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Preview/DesignPreviewCard.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Renderers/GPUStitchRenderer.h"
#include "Render/Thumbnails/ThumbnailService.h"
#include "Engine/Document/PackageReader.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

// Draws every sample machine file with both renderers and the thumbnail path. With
// QM_RENDER_DIR set the images are written there to be looked at.
TEST(SampleRenders, EveryMachineFile)
{
    test::guiApp();
    const auto registry = CodecRegistry::standard();
    const std::string out = test::renderDir();
    // An empty result is no failure: the GPU pictures are then left out.
    auto gpu = GPUStitchRenderer::tryCreate();
    const auto files = test::designFiles();
    // Without this check a missing sample folder would pass, as the loop would have nothing to do.
    ASSERT_FALSE(files.empty()) << "the build writes the sample designs into " << test::ownDesignsFolder();
    for (const auto& path : files) {
        const std::filesystem::directory_entry entry(path);
        const auto name = entry.path().filename().string();
        auto loaded = DesignFileLoader::load(entry.path(), registry);
        RenderOptions options = RenderOptions::defaults();
        options.showJumps = true;
        QImage cpu = CPUStitchRenderer().render(loaded.scene, QSizeF(800, 800), options);
        // A wrong size ends the whole test at this file, while a differing summary below is noted
        // and the loop goes on.
        ASSERT_EQ(cpu.size(), QSize(800, 800)) << name;
        // The loader was given the path; the thumbnail service gets the raw bytes and the file
        // name instead.
        const Bytes data = PackageReader::readFile(entry.path());
        Thumbnail thumb = ThumbnailService::renderThumbnail(data, name, {"x", 256, ""}, registry);
        EXPECT_EQ(thumb.summary, loaded.summary) << name;
        if (out.empty())
            continue;
        cpu.save(QString::fromStdString(out + "/" + name + ".cpu.png"));
        thumb.image.save(QString::fromStdString(out + "/" + name + ".thumb.png"));
        DesignPreviewCard::image(loaded).save(QString::fromStdString(out + "/" + name + ".card.png"));
        // Starts from the defaults again, so the showJumps setting above is not carried over.
        RenderOptions fabric = RenderOptions::defaults();
        fabric.background = RenderBackground::fabricTinted(render::FabricPreset::linen, {0.93f, 0.9f, 0.82f, 1});
        CPUStitchRenderer().render(loaded.scene, QSizeF(800, 800), fabric)
            .save(QString::fromStdString(out + "/" + name + ".cpu-fabric.png"));
        if (gpu) {
            gpu->renderImage(loaded.scene, QSizeF(800, 800), fabric)
                .save(QString::fromStdString(out + "/" + name + ".gpu.png"));
            // A copy, so that the tilt is the only difference between the two GPU pictures.
            RenderOptions tilted = fabric;
            tilted.tilt = TiltProjection(40);
            gpu->renderImage(loaded.scene, QSizeF(800, 800), tilted)
                .save(QString::fromStdString(out + "/" + name + ".gpu-tilt.png"));
        }
    }
}

} // namespace
} // namespace qm
