#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QScrollArea>

#include "App/Inspector/InspectorActions.h"
#include "App/Inspector/ObjectInspector.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qm {

// The object inspector's panel: header (name, thread menu, kind summary), notices, the rows
// of the object's kind built from the inspector's row table, the failure line and the action
// section. Thin: every gesture is one call of the display-free ObjectInspector.
class ObjectInspectorView final : public QScrollArea {
    Q_OBJECT
public:
    // Which editor sheets the window presents; buttons for the others stay disabled.
    ObjectInspectorView(ObjectInspector* inspector, SheetAvailability sheets = {}, QWidget* parent = nullptr);
    ~ObjectInspectorView() override;

    ObjectInspector* inspector() const { return inspector_; }
    // Rebuilds or updates every section from the inspector.
    void refresh();

protected:
    // A wheel over a slider, picker or number field that has no focus scrolls the panel
    // rather than changing the value.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowEntry;

    void guardWheel(QWidget* root);

    void buildHeader(QVBoxLayout* layout);
    void refreshHeader();
    void refreshRows();
    void refreshActions();
    QWidget* makeRow(const std::shared_ptr<RowEntry>& entry);

    QPointer<ObjectInspector> inspector_;
    SheetAvailability sheets_;
    QWidget* content_ = nullptr;
    QLineEdit* name_ = nullptr;
    QToolButton* thread_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* hoopNotice_ = nullptr;
    QLabel* stateNotice_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLabel* failure_ = nullptr;
    QWidget* actions_ = nullptr;
    QVBoxLayout* actionsLayout_ = nullptr;
    std::vector<std::shared_ptr<RowEntry>> entries_;
    std::string actionSignature_;
    std::string threadSignature_;
    std::vector<std::function<void()>> actionUpdates_;
};

} // namespace qm
