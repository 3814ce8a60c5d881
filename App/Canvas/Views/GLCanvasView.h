#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QOpenGLWidget>

#include "App/Canvas/CanvasSurfaceChoice.h"
#include "Engine/Model/ArtworkLayer.h"

namespace qm {

class DesignCanvasModel;
class GPUStitchRenderer;

// The GL driver of this display: whether a 3.3 core context can be had, and its renderer
// and vendor strings. Probed once.
const GLDriverInfo& probeGLDriver();

// The stitch surface drawn with the GL renderer, in a QOpenGLWidget (OpenGL 3.3 core,
// 4 samples, none on a software driver). Uploads a scene only when its id changes and draws
// on demand only.
class GLCanvasView final : public QOpenGLWidget {
    Q_OBJECT
public:
    // Nothing when the renderer cannot be made.
    static GLCanvasView* create(DesignCanvasModel* model, QWidget* parent = nullptr);
    ~GLCanvasView() override;

    void setDark(bool dark);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    // Hands the editor's artwork layers to the renderer when their records changed.
    void uploadArtwork();
    GLCanvasView(DesignCanvasModel* model, std::unique_ptr<GPUStitchRenderer> renderer, QWidget* parent);

    DesignCanvasModel* model_;
    std::unique_ptr<GPUStitchRenderer> renderer_;
    const void* uploaded_ = nullptr;
    // The artwork layer records whose textures the renderer holds: textures are rebuilt only
    // when a record changes.
    std::optional<std::vector<ArtworkLayer>> uploadedArtwork_;
    bool dark_ = false;
};

} // namespace qm
