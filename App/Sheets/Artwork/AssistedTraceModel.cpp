/*
 * Turns placed points and a few settings into an appliqué outline and keeps its cut path ready.
 * Changes to the points or outline settings go through update(), which stores either the regions
 * or the sentence of the failure; the predicates for export and creation read that one variant.
 * Creation and export trace the outline again from the same inputs instead of using the preview.
 * create() also demands that the editor is still at the revision seen on opening.
 */
#include "App/Sheets/Artwork/AssistedTraceModel.h"
#include "App/Editor/NewObjectOperations.h"

#include <algorithm>
#include <cmath>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Document/PackageWriter.h"
#include "Engine/Editing/AuthoredTrace.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Export/AppliqueCutterExport.h"

namespace qm {

AssistedTraceModel::AssistedTraceModel(DesignEditorModel* editor, QObject* parent) : QObject(parent), editor_(editor)
{
    if (editor_) {
        openedRevision_ = editor_->revision();
        reference_ = editor_->scene();
        artwork_ = editor_->artworkRenderLayers();
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            // Neither field enters the outline, so the preview stays and views only need to ask
            // canCreate() again.
            if (field == EditorField::design || field == EditorField::isReadOnly)
                emit changed();
        });
    }
    update();
}

bool AssistedTraceModel::addAnchor(double x, double y)
{
    // The only place that adds to anchors_, so the list stays finite and within the limit.
    if (anchors_.size() >= maximumPoints || !std::isfinite(x) || !std::isfinite(y)) {
        error_ = pointRefusal;
        emit changed();
        return false;
    }
    anchors_.push_back(FPoint{x, y});
    // An accepted point clears the last error; undoPoint() and clear() leave it.
    error_.reset();
    update();
    return true;
}

void AssistedTraceModel::undoPoint()
{
    if (anchors_.empty())
        return;
    anchors_.pop_back();
    update();
}

void AssistedTraceModel::clear()
{
    anchors_.clear();
    update();
}

void AssistedTraceModel::setSmoothing(double value)
{
    smoothing_ = std::clamp(value, 0.0, 1.0);
    update();
}

void AssistedTraceModel::setMirror(bool on)
{
    mirror_ = on;
    update();
}

void AssistedTraceModel::setAxis(double value)
{
    axis_ = value;
    update();
}

void AssistedTraceModel::setMargin(double value)
{
    margin_ = value;
    update();
}

void AssistedTraceModel::setX(double value)
{
    // The typed coordinates do not enter the outline until they are given to addAnchor(), so no
    // new preview is needed.
    x_ = value;
    emit changed();
}

void AssistedTraceModel::setY(double value)
{
    y_ = value;
    emit changed();
}

AppliqueObject AssistedTraceModel::tracedApplique(std::int64_t colorIndex) const
{
    // The axis goes along only while mirroring is on; its value is kept for the next time.
    return AuthoredTrace::applique(anchors_, smoothing_, mirror_ ? std::optional(axis_) : std::nullopt, margin_,
                                   colorIndex);
}

void AssistedTraceModel::update()
{
    try {
        preview_ = AppliqueCutterExport::regions(tracedApplique());
    } catch (const std::exception& failure) {
        preview_ = editor::describe(failure);
    }
    emit changed();
}

std::optional<std::string> AssistedTraceModel::previewLine() const
{
    // One or two points cannot enclose an area, so that expected failure is not shown as a
    // problem.
    if (anchors_.size() < 3 || previewSucceeds())
        return std::nullopt;
    return std::get<std::string>(preview_);
}

std::string AssistedTraceModel::countText() const
{
    return std::to_string(anchors_.size()) + " of 128 points";
}

bool AssistedTraceModel::canCreate() const
{
    return previewSucceeds() && editor_ && !editor_->isReadOnly();
}

bool AssistedTraceModel::create()
{
    if (!editor_)
        return false;
    // Compares whole revisions, so any edit that raises the revision refuses the trace, even one
    // far from it.
    if (editor_->isReadOnly() || editor_->revision() != openedRevision_) {
        editor_->setError(std::string(changedRefusal));
        error_ = changedRefusal;
        emit changed();
        return false;
    }
    const auto selected = editor_->selectedObject();
    try {
        // Takes over the selected object's colour, or colour 0 when nothing is selected.
        const DesignObject object(tracedApplique(selected ? selected->base().colorIndex : 0));
        // Proves the appliqué sews on this fabric before it enters the design.
        editor::generateObject(FabricPreset::named(editor_->design().metadata.fabricPresetID).applying(object));
        // A refusal below must be the insertion's own, never an error left by an earlier edit.
        editor_->setError(std::nullopt);
        newObjectOperations::addObject(*editor_, editor_->revision(), object);
    } catch (const std::exception& failure) {
        editor_->setError(editor::describe(failure));
    }
    // Both ways to fail end in the editor's error line: a refusal left there by the insertion and
    // an exception caught above.
    error_ = editor_->lastError();
    emit changed();
    return !error_;
}

Bytes AssistedTraceModel::exportBytes(bool svg) const
{
    const auto applique = tracedApplique();
    return svg ? AppliqueCutterExport::svg(applique) : AppliqueCutterExport::dxf(applique);
}

bool AssistedTraceModel::exportTo(const std::filesystem::path& file, bool svg)
{
    try {
        // The bytes are made before replaceFile() is entered, so an outline that fails to export
        // leaves an existing file as it was.
        PackageWriter::replaceFile(file, exportBytes(svg));
        return true;
    } catch (const std::exception& failure) {
        error_ = editor::describe(failure);
        emit changed();
        return false;
    }
}

void AssistedTraceModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::assistedTrace, false);
}

} // namespace qm

#include "moc_AssistedTraceModel.cpp"
