#pragma once

#include <QDialog>

namespace qm {

// The keyboard shortcut reference: four sections of actions and their keys as this program
// binds them on Linux, in a scroll area under a fixed title and note. Window-modal.
class ShortcutReferenceView : public QDialog {
    Q_OBJECT
public:
    explicit ShortcutReferenceView(QWidget* parent = nullptr);
};

} // namespace qm
