#pragma once

#include <QLayout>
#include <QList>

#include "App/Kit/FlowArrangement.h"

namespace qm {

// A layout that flows its items in rows like words in a line of text (tag chips).
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, double spacing = 4);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> childSizes() const;

    QList<QLayoutItem*> items_;
    FlowArrangement arrangement_;
};

} // namespace qm
