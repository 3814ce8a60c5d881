/*
 * Declares the two sheets that sit on top of a conversion model and a blend model. Callers go
 * through make(), which creates the model for an editor and the sheet around it; the constructors
 * accept a ready model instead, and model() gives access to it. The private refresh() of each
 * carries model state into the widgets.
 */
#pragma once

#include <memory>

#include <QDialog>

#include "App/Sheets/Kit/Views/SheetKit.h"

#include "App/Kit/Executor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace qm {

class DesignEditorModel;
class PathConversionModel;
class SatinBlendModel;

// "Convert Path": the mapping, the width and, for outlines, corners and ends.
class PathConversionSheet final : public ModelSheet {
    Q_OBJECT
public:
    PathConversionSheet(PathConversionModel* model, QWidget* parent = nullptr);
    static PathConversionSheet* make(DesignEditorModel& editor, QWidget* parent);
    PathConversionModel& model() { return *model_; }

private:
    void refresh();

    // Dereferenced without a check by model() and refresh(), so the constructor must be given a
    // model that isn't null.
    PathConversionModel* model_;
    QWidget* outline_ = nullptr;
    QLabel* changed_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* convert_ = nullptr;
};

// "Blend Satin": the second thread, the coverage at both ends, the rendered preview and
// "Apply Blend".
class SatinBlendSheet final : public ModelSheet {
    Q_OBJECT
public:
    SatinBlendSheet(SatinBlendModel* model, QWidget* parent = nullptr);
    static SatinBlendSheet* make(DesignEditorModel& editor, std::shared_ptr<Executor> executor, QWidget* parent);
    SatinBlendModel& model() { return *model_; }

private:
    void refresh();

    SatinBlendModel* model_;
    // This and the members down to progress_ stay null when the blend is unavailable; test second_
    // before using them.
    QComboBox* second_ = nullptr;
    QSlider* start_ = nullptr;
    QSlider* end_ = nullptr;
    QLabel* startValue_ = nullptr;
    QLabel* endValue_ = nullptr;
    QLabel* image_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* changed_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace qm
