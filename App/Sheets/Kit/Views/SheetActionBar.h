#pragma once

#include <vector>

#include <QWidget>

namespace qm {

// The generic footer of a sheet: a full-width divider and, 12 below it, the sheet's action
// controls side by side in the order given, 10 apart, pushed to the trailing edge. The controls
// keep their ideal size: a narrow sheet takes the space before them, never their labels. The bar
// adds no margins and has no behaviour of its own: labels, keys, enabled states and handlers
// stay with the controls and the sheet that made them.
class SheetActionBar final : public QWidget {
    Q_OBJECT
public:
    explicit SheetActionBar(const std::vector<QWidget*>& actions, QWidget* parent = nullptr);
};

} // namespace qm
