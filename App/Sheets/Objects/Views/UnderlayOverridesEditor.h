#pragma once

#include <string>

#include <QWidget>

class QVBoxLayout;

namespace qm {

class ObjectPropertiesModel;

// The independent settings of the object's underlay kinds: for each enabled kind a toggle
// "Independent <kind> settings" and, while it is on, that kind's number rows, then the note on
// what they change. It keeps no values of its own: every edit goes to the model's draft at once,
// and the blocks follow the draft's kinds and toggles.
class UnderlayOverridesEditor final : public QWidget {
    Q_OBJECT
public:
    explicit UnderlayOverridesEditor(ObjectPropertiesModel* model, QWidget* parent = nullptr);

    // Rebuilds the blocks when the enabled kinds or their toggles changed since the last call;
    // the rows' values are refreshed with the sheet's other fields.
    void refresh();

private:
    ObjectPropertiesModel* model_;
    QVBoxLayout* blocks_;
    // The kinds and toggles the blocks were built for.
    std::string shape_;
};

} // namespace qm
