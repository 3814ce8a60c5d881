#pragma once

#include <QLabel>

namespace qm {

// A one-line label that gives way in a narrow panel: it asks for its full text's width but
// accepts less, drawing the text elided at the end (the full text then shows as its tooltip).
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace qm
