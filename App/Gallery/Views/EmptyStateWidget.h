#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace qm {

// A centred empty state: a symbol, a bold title and a secondary description.
QWidget* makeEmptyState(QWidget* parent, const char* objectName, const char* symbol, int symbolSize,
                        const QString& title, const QString& description);

// A label in a smaller font in the secondary colour (captions, counts, descriptions).
QLabel* makeSecondaryLabel(const QString& text, QWidget* parent, double scale = 0.85);

} // namespace qm
