#pragma once

#include <QPointer>
#include <QWidget>

#include "App/Inspector/InspectorActions.h"
#include "Engine/Foundation/Uuid.h"

class QLabel;
class QStackedLayout;

namespace qm {

class DesignEditorModel;
class ObjectInspector;
class ObjectInspectorView;
class Clock;

// The editor's side panel for the selection: an object inspector for the one selected object,
// made fresh whenever another object is selected, or a placeholder when no single object is.
class InspectorPanel final : public QWidget {
    Q_OBJECT
public:
    InspectorPanel(DesignEditorModel* editor, SheetAvailability sheets = {}, std::shared_ptr<Clock> clock = nullptr,
                   QWidget* parent = nullptr);

    // The inspector shown, or none while the placeholder shows.
    ObjectInspector* inspector() const { return inspector_; }
    ObjectInspectorView* view() const { return view_; }

private:
    void follow();

    QPointer<DesignEditorModel> editor_;
    SheetAvailability sheets_;
    std::shared_ptr<Clock> clock_;
    QStackedLayout* stack_ = nullptr;
    QLabel* placeholder_ = nullptr;
    ObjectInspector* inspector_ = nullptr;
    ObjectInspectorView* view_ = nullptr;
    std::optional<Uuid> shownID_;
};

} // namespace qm
