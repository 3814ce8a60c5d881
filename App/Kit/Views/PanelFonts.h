#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

namespace qm {

// The font sizes of the sequence panels and sheets, as factors of the widget's own font
// (caption 0.85, caption2 0.72).
inline QFont scaledFont(QFont font, double factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// A wrapping caption: bold in the text colour, else in the secondary colour.
inline QLabel* captionLabel(const QString& text, bool bold = false)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(scaledFont(label->font(), 0.85, bold));
    if (!bold)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace qm
