#pragma once

#include <QFrame>

class QLabel;

namespace qm {

class DesignEditorModel;

// The underlay suggestions of the last committed resize, pinned to the top of the canvas and
// centred, 420 points wide; "Apply" applies them all as one step, "Keep Current" drops them.
// Hidden while there are none.
class UnderlaySuggestionBanner final : public QFrame {
    Q_OBJECT
public:
    // Lies over `stack` (the canvas stack) and follows its size.
    UnderlaySuggestionBanner(DesignEditorModel* editor, QWidget* stack);

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DesignEditorModel* editor_;
    QLabel* title_;
    QLabel* message_;
};

} // namespace qm
