/*
 * Lays out a divider and a row of ready-made controls as the foot of a sheet. The controls go into
 * an inner group widget with a layout of its own, and the outer row puts a stretch before that
 * group. Adding them to the layouts makes them children of the bar's widgets, which then own them.
 */
#include "App/Sheets/Kit/Views/SheetActionBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

SheetActionBar::SheetActionBar(const std::vector<QWidget*>& actions, QWidget* parent) : QWidget(parent)
{
    setObjectName("sheetActionBar");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    auto* divider = new QFrame;
    divider->setObjectName("sheetActionDivider");
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    rows->addWidget(divider);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch(1);
    // The group is fixed at its ideal size, and follows it when a label changes.
    auto* group = new QWidget;
    group->setObjectName("sheetActions");
    auto* groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setSpacing(10);
    // The layout itself holds the group at its size hint, so the outer row can neither squeeze nor
    // stretch the controls.
    groupRow->setSizeConstraint(QLayout::SetFixedSize);
    for (auto* control : actions)
        groupRow->addWidget(control, 0, Qt::AlignVCenter);
    row->addWidget(group, 0, Qt::AlignVCenter);
    rows->addLayout(row);
}

} // namespace qm

#include "moc_SheetActionBar.cpp"
