#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/ArtworkLayer.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace qm {

class DesignCanvasModel;
class DesignEditorModel;
class DialogService;

// One artwork layer's card: show or hide, lock, delete, X and Y in millimetres, its edge
// lengths, opacity, "Adjust on Canvas" and "Size & Rotation…". Every change is one step made
// through the editor; a locked layer leaves only "Locked" enabled.
class ArtworkLayerControls final : public QWidget {
public:
    ArtworkLayerControls(DesignEditorModel& editor, std::function<void()> onAdjust, QWidget* parent = nullptr);
    // Shows the layer as the design now holds it.
    void show(const ArtworkLayer& layer);
    const ArtworkLayer& layer() const { return layer_; }

private:
    void edit(const std::function<void(ArtworkLayer&)>& change);

    QPointer<DesignEditorModel> editor_;
    std::function<void()> onAdjust_;
    ArtworkLayer layer_;
    QLabel* name_ = nullptr;
    QLabel* svgNote_ = nullptr;
    QCheckBox* visible_ = nullptr;
    QCheckBox* locked_ = nullptr;
    QPushButton* delete_ = nullptr;
    QWidget* grid_ = nullptr;
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
    QLabel* width_ = nullptr;
    QLabel* height_ = nullptr;
    QPushButton* adjust_ = nullptr;
    QPushButton* sizeRotation_ = nullptr;
    QWidget* opacityRow_ = nullptr;
    QSlider* opacity_ = nullptr;
    QLabel* opacityText_ = nullptr;
};

// "Background Artwork": imports a picture or an SVG reference into the design, hands a picture
// to raster preparation, steps through the history and lists one card per artwork layer.
class ArtworkPanel final : public QWidget {
public:
    ArtworkPanel(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs, std::function<void()> onAdjust,
                 QWidget* parent = nullptr);

    void importRaster();
    void importVector();
    const std::optional<QString>& failure() const { return failure_; }
    ArtworkLayerControls* card(const Uuid& id) const;

    // The sentence of a failed raster import.
    static QString rasterFailure(const std::exception& error);

private:
    void refresh();

    QPointer<DesignEditorModel> editor_;
    std::shared_ptr<DialogService> dialogs_;
    std::function<void()> onAdjust_;
    std::optional<QString> failure_;
    bool importingVector_ = false;
    QPushButton* digitize_ = nullptr;
    QPushButton* importRaster_ = nullptr;
    QPushButton* importVector_ = nullptr;
    QProgressBar* preparing_ = nullptr;
    QLabel* preparingText_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
    std::map<Uuid, ArtworkLayerControls*> cardsByID_;
    QLabel* failureLine_ = nullptr;
    QLabel* editorError_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
};

// Shows the artwork panel in a popup under `anchor` while the canvas's artwork flag is raised;
// closing the popup lowers it. "Adjust on Canvas" closes the popup.
void attachArtworkPanel(DesignCanvasModel* canvas, QWidget* anchor, std::shared_ptr<DialogService> dialogs);

} // namespace qm
