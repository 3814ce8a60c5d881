#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <QWidget>

#include "App/Kit/Appearance.h"
#include "App/Sheets/Kit/Views/LetteringSourcePreview.h"
#include "Engine/Formats/Bytes.h"

namespace qm::test {

// A 40 × 30 PNG picture: a red block and a blue block on white.
inline Bytes blocksPicture()
{
    QImage image(40, 30, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    for (int y = 4; y < 26; ++y)
        for (int x = 3; x < 37; ++x)
            image.setPixelColor(x, y, x < 18 ? QColor(200, 30, 40) : x > 21 ? QColor(20, 60, 170) : Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

// The root's child of the type with the object name; a failure when there is none.
template <class T>
T* named(QWidget& root, const QString& name)
{
    auto* found = root.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// The application in the light or dark palette while it lives; the sheets built meanwhile take it.
struct Themed {
    explicit Themed(bool dark) : previous(QApplication::palette())
    {
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
    }
    ~Themed() { QApplication::setPalette(previous); }
    Themed(const Themed&) = delete;
    Themed& operator=(const Themed&) = delete;
    QPalette previous;
};

// Nothing visible is cut off: every shown widget lies inside its parent, and labels that do not
// wrap get the width they ask for.
inline void expectNothingClipped(QWidget& sheet, const std::string& name)
{
    for (auto* child : sheet.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&sheet) || !child->parentWidget() || child->inherits("QScrollBar"))
            continue;
        const auto* parent = child->parentWidget();
        if (parent->inherits("QAbstractScrollArea") || parent->objectName() == "qt_scrollarea_viewport")
            continue;
        EXPECT_LE(child->geometry().right(), parent->rect().right() + 1)
            << name << ": " << child->metaObject()->className() << " " << child->objectName().toStdString();
        if (auto* label = qobject_cast<QLabel*>(child); label && !label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << name << ": " << label->text().toStdString();
        }
    }
}

// The accessible names of the shown text and number fields under `root` that no shown label
// names as its buddy: a field whose placeholder is its only title says nothing once it holds
// a value.
inline std::vector<std::string> unlabelledFields(QWidget& root)
{
    std::set<const QWidget*> labelled;
    for (auto* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && label->buddy())
            labelled.insert(label->buddy());
    std::vector<std::string> out;
    for (auto* field : root.findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(&root) || field->isReadOnly() || qobject_cast<QComboBox*>(field->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(field->parentWidget()))
            continue;
        if (!labelled.contains(field))
            out.push_back(field->accessibleName().toStdString());
    }
    return out;
}

// A source preview drawn alone onto a transparent image: the alpha at a point inside its frame
// that no stroke comes near (beside the fitted geometry, which keeps to the top left) and at its
// top-left corner.
struct PreviewAlpha {
    int inner;
    int corner;
};
inline PreviewAlpha previewAlpha(LetteringSourcePreview& preview)
{
    QImage image(preview.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    preview.render(&image, {}, {}, QWidget::DrawChildren);
    const QRectF drawn = LetteringSourcePreview::strokes(preview.paths(), QSizeF(preview.size())).boundingRect();
    const QPoint inner = drawn.right() < preview.width() - 24 ? QPoint(preview.width() - 12, preview.height() / 2)
                                                               : QPoint(preview.width() / 2, preview.height() - 12);
    EXPECT_FALSE(drawn.adjusted(-4, -4, 4, 4).contains(inner));
    return {qAlpha(image.pixel(inner)), qAlpha(image.pixel(0, 0))};
}

} // namespace qm::test
