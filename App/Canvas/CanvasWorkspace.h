/*
 * Keeps the display choices of one canvas behind a single write path: each setter passes through
 * assign(), which compares, stores and then emits changed() with the field's tag. The signal
 * carries no value, so listeners read it back through the getters. The camera and playback models
 * report through their own signals instead, and a listener that needs them has to connect to each.
 */
#pragma once

#include <memory>
#include <optional>

#include <QObject>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Playback/PlaybackModel.h"
#include "Engine/Foundation/Uuid.h"
#include "Render/Scene/RenderOptions.h"

namespace qm {

// The canvas options of one design window (optional layers and panels, the lettering being
// typed on the canvas, the fabric behind the stitches) and the owner of its camera and
// playback. Main thread only; setters notify on change only.
class CanvasWorkspace final : public QObject {
    Q_OBJECT
public:
    enum class Field { showDensity, showJumps, showNodes, showRulers, showSequence, showChecks, editingTextID, fabric };

    explicit CanvasWorkspace(std::shared_ptr<Clock> clock = systemClock(), QObject* parent = nullptr);

    bool showDensity() const { return showDensity_; }
    bool showJumps() const { return showJumps_; }
    bool showNodes() const { return showNodes_; }
    bool showRulers() const { return showRulers_; }
    bool showSequence() const { return showSequence_; }
    bool showChecks() const { return showChecks_; }
    const std::optional<Uuid>& editingTextID() const { return editingTextID_; }
    const std::optional<render::FabricPreset>& fabric() const { return fabric_; }

    void setShowDensity(bool value) { assign(showDensity_, value, Field::showDensity); }
    void setShowJumps(bool value) { assign(showJumps_, value, Field::showJumps); }
    void setShowNodes(bool value) { assign(showNodes_, value, Field::showNodes); }
    void setShowRulers(bool value) { assign(showRulers_, value, Field::showRulers); }
    void setShowSequence(bool value) { assign(showSequence_, value, Field::showSequence); }
    void setShowChecks(bool value) { assign(showChecks_, value, Field::showChecks); }
    void setEditingTextID(std::optional<Uuid> id) { assign(editingTextID_, std::move(id), Field::editingTextID); }
    void setFabric(std::optional<render::FabricPreset> fabric) { assign(fabric_, fabric, Field::fabric); }

    CanvasViewModel& canvas() { return *canvas_; }
    const CanvasViewModel& canvas() const { return *canvas_; }
    PlaybackModel& playback() { return *playback_; }
    const PlaybackModel& playback() const { return *playback_; }

signals:
    void changed(qm::CanvasWorkspace::Field field);

private:
    // The field is written before the signal goes out, so a slot that reads the getter sees the
    // new value. A slot that sets the same value again stops at the comparison, which ends the
    // calls back and forth when node display and the tools switch each other off.
    template <typename T, typename U>
    void assign(T& field, U&& value, Field which)
    {
        if (field == value)
            return;
        field = std::forward<U>(value);
        emit changed(which);
    }

    bool showDensity_ = false;
    bool showJumps_ = false;
    bool showNodes_ = false;
    bool showRulers_ = false;
    bool showSequence_ = true;
    bool showChecks_ = false;
    std::optional<Uuid> editingTextID_;
    // Empty means no fabric; the canvas then gets a plain background colour.
    std::optional<render::FabricPreset> fabric_ = render::FabricPreset::linen;
    // Deleted by Qt together with this object. The zoom commands find the workspace through the
    // canvas's parent, so that parent must stay this object.
    CanvasViewModel* canvas_;
    PlaybackModel* playback_;
};

} // namespace qm
