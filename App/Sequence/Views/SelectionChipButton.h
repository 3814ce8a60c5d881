#pragma once

#include <QToolButton>

namespace qm {

// A toggle-like button drawn as a softly tinted rounded chip that shows whether its choice is
// the selected one (tool strip, underlay kinds). The whole chip, margins included, takes clicks.
class SelectionChipButton final : public QToolButton {
    Q_OBJECT
public:
    explicit SelectionChipButton(const QString& text = {}, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

} // namespace qm
