#pragma once

#include <memory>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Kit/SettingsStore.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/SampleFiles.h"

namespace qm::test {

// One of the project's own designs, which the build writes (tests/SampleFiles.h), e.g.
// "showcase.dst": the showcase's stitches as a machine file, read back as imported stitches.
inline std::filesystem::path sampleFile(const std::string& name)
{
    return ownDesign(name);
}

// A canvas model over an editor with inline background work, sized 800 × 600 pixels at
// backing scale 2, centred on the design origin at 100 %.
struct CanvasFixture {
    std::unique_ptr<DesignEditorModel> editor;
    QTemporaryDir folder;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<DesignCanvasModel> model;

    explicit CanvasFixture(Design design, bool withEditor = true)
    {
        editor = qm::test::editor(std::move(design));
        settings = std::make_unique<SettingsStore>(folder.filePath("settings.ini"));
        model = std::make_unique<DesignCanvasModel>(withEditor ? editor.get() : nullptr, settings.get(),
                                                    inlineExecutor(), std::make_shared<ManualClock>());
        if (!withEditor)
            model->setScene(editor->scene());
        canvas().setViewport({800, 600});
        canvas().updateScene(Bounds::empty, false);
        canvas().fitIfNeeded();
    }

    CanvasViewModel& canvas() { return model->canvas(); }
    // Backing pixels of a design point (flat camera).
    Float2 pixel(float xMM, float yMM)
    {
        const auto p = canvas().viewPoint({xMM, yMM});
        const auto s = static_cast<float>(canvas().backingScale());
        return {p->x * s, p->y * s};
    }
};

} // namespace qm::test
