#pragma once

#include <QLayout>
#include <QList>

namespace qm {

// A wrapping layout for the inspector's underlay buttons: children at their ideal sizes, left
// to right with `spacing` between neighbours; a child that would pass the right edge starts a
// new line `spacing` below the tallest child of the line above.
class InspectorFlowLayout final : public QLayout {
public:
    explicit InspectorFlowLayout(int spacing, QWidget* parent = nullptr);
    ~InspectorFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int gap_;
};

} // namespace qm
