#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "App/Kit/Appearance.h"
#include "App/Sheets/Lettering/Views/LetteringPropertiesSheet.h"
#include "App/Sheets/Kit/Views/LetteringSourcePreview.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Stitches/StitchBlock.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Inspector/InspectorTestSupport.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm {
// Named, not anonymous: the helpers share a unity batch with other sheet tests.
namespace letteringSheetViewTests {

using namespace test;

QLineEdit* numberField(QWidget& root, const QString& label)
{
    for (auto* field : root.findChildren<QLineEdit*>())
        if (field->accessibleName() == label)
            return field;
    ADD_FAILURE() << label.toStdString();
    return nullptr;
}

void typeNumber(QWidget& root, const QString& label, double value)
{
    auto* field = numberField(root, label);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QLocale().toString(value));
    field->clearFocus();
}

// Types text as a keyboard does, one key event per character; letters beyond ASCII arrive as
// the event's text, as an input method or a dead-key sequence delivers them.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Distance in machine units (0.1 mm) from a point to a segment.
double segmentDistance(Point p, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// True when every point of the line from `a` to `b` lies within 0.5 mm of a stitch sewn from
// record `from` on: travel that later stitching sews over and holds down.
bool coveredLater(const std::vector<Stitch>& records, std::size_t from, Point a, Point b)
{
    const double length = std::hypot(double(b.x - a.x), double(b.y - a.y));
    const int samples = std::max(2, int(length / 5) + 1);
    for (int i = 0; i <= samples; ++i) {
        const double t = double(i) / samples;
        const Point p{std::int32_t(std::lround(a.x + t * (b.x - a.x))), std::int32_t(std::lround(a.y + t * (b.y - a.y)))};
        bool near = false;
        for (std::size_t k = from + 1; k < records.size() && !near; ++k)
            near = records[k].kind == Stitch::Kind::stitch && records[k - 1].kind == Stitch::Kind::stitch &&
                   segmentDistance(p, records[k - 1].point, records[k].point) <= 5;
        if (!near)
            return false;
    }
    return true;
}

// Sewing faults of a block: stitches shorter than 0.3 mm, and needle travel longer than 3 mm
// that reaches the next stitch without a trim and is not sewn over by later stitching (the
// layout keeps such covered travel, up to 10 mm, as a jump).
std::vector<std::string> sewingFaults(const StitchBlock& block)
{
    std::vector<std::string> faults;
    const auto& records = block.stitches();
    std::optional<Point> needle, travelStart;
    bool travelling = false, trimmed = false;
    const auto distance = [](Point a, Point b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); };
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto& record = records[k];
        if (record.kind == Stitch::Kind::trim)
            trimmed = true;
        if (record.kind == Stitch::Kind::jump) {
            if (!travelling)
                travelStart = needle;
            travelling = true;
            needle = record.point;
        }
        if (record.kind != Stitch::Kind::stitch)
            continue;
        if (travelling && travelStart && !trimmed && distance(record.point, *travelStart) > 30 &&
            (distance(record.point, *travelStart) > 100 || !coveredLater(records, k, *travelStart, record.point)))
            faults.push_back("untrimmed travel of " + std::to_string(distance(record.point, *travelStart) / 10) + " mm");
        if (!travelling && needle && distance(record.point, *needle) < 3)
            faults.push_back("stitch of " + std::to_string(distance(record.point, *needle) / 10) + " mm");
        travelling = trimmed = false;
        needle = record.point;
    }
    return faults;
}

bool waitForReview(LetteringPropertiesSheet& sheet)
{
    return QTest::qWaitFor([&] { return sheet.model().reviewedIsCurrent(); }, 60000);
}

// The one source preview of the lettering and font screens: anchored 8 points in from the top
// left (not centred), no background of its own, nothing drawn without points.
TEST(LetteringSourcePreview, AnchoredTopLeftWithoutABackground)
{
    // 0.2 mm wide, 10 mm tall in 300 × 180: scale 16.4, 3.28 wide, 164 tall, from (8, 8).
    const std::vector<Polyline> thin{Polyline{{{5, 2}, {5.2, 2}, {5.2, 12}}, false}};
    const QRectF bounds = LetteringSourcePreview::strokes(thin, QSizeF(300, 180)).boundingRect();
    EXPECT_NEAR(bounds.left(), 8, 1e-9);
    EXPECT_NEAR(bounds.top(), 8, 1e-9);
    EXPECT_NEAR(bounds.width(), 3.28, 1e-9);
    EXPECT_NEAR(bounds.height(), 164, 1e-9);
    EXPECT_TRUE(LetteringSourcePreview::strokes({}, QSizeF(300, 180)).isEmpty());
    EXPECT_TRUE(LetteringSourcePreview::strokes({Polyline{{}, true}}, QSizeF(300, 180)).isEmpty());

    LetteringSourcePreview preview(180, thin);
    preview.resize(300, 180);
    EXPECT_EQ(preview.accessibleName(), "Lettering source geometry preview");
    QImage image(300, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    preview.render(&image, {}, {}, QWidget::DrawChildren);
    // The far corners stay clear: no background, and nothing centred into the spare width.
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(150, 90)), 0);
    EXPECT_GT(qAlpha(image.pixel(11, 90)), 0); // the right edge, 3.28 in from the margin
}

TEST(LetteringSheetView, TypeANameInEveryBuiltInFontApplyAndUndo)
{
    const Design start = design({});
    auto editor = test::editor(start);
    for (const auto& font : BuiltInFonts::all()) {
        const std::string name = font.name;
        std::unique_ptr<LetteringPropertiesSheet> sheet(LetteringPropertiesSheet::make(*editor, std::nullopt, nullptr));
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        auto* fonts = test::named<QToolButton>(*sheet, "builtInFonts");
        auto* action = fonts->menu()->findChild<QAction*>(QString::fromStdString(font.id));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
        EXPECT_EQ(test::named<QLabel>(*sheet, "letteringFont")->text().toStdString(), name);
        auto* text = test::named<QPlainTextEdit>(*sheet, "letteringText");
        text->setFocus();
        text->selectAll();
        typeText(text, QString::fromUtf8("Anna-Lena Åström"));
        typeNumber(*sheet, "Cap height (mm)", 10);
        typeNumber(*sheet, "Extra letter spacing (× height)", 0.08);
        choose(test::named<QComboBox>(*sheet, "letteringBaseline"), 1);
        typeNumber(*sheet, "Radius (mm)", 90);
        const auto lettering = sheet->model().currentLettering();
        EXPECT_EQ(lettering.text, "Anna-Lena Åström") << name;
        EXPECT_EQ(lettering.parameters.heightMM, 10) << name;
        EXPECT_EQ(lettering.parameters.letterSpacing, 0.08) << name;
        EXPECT_EQ(lettering.parameters.baseline, Baseline::arc(90)) << name;
        EXPECT_EQ(lettering.fontID, font.id) << name;

        auto* confirm = test::named<QPushButton>(*sheet, "applyLettering");
        EXPECT_FALSE(confirm->isEnabled());
        ASSERT_TRUE(waitForReview(*sheet)) << name;
        if (const auto& failure = sheet->model().review().failure()) {
            // A font without these letters says which one it lacks, and nothing can be applied.
            EXPECT_EQ(failure->rfind("Font has no glyph for ‘", 0), 0u) << name << ": " << *failure;
            EXPECT_EQ(test::named<QLabel>(*sheet, "letteringPreviewFailure")->text().toStdString(), *failure);
            EXPECT_FALSE(confirm->isEnabled());
            sheet->reject();
            continue;
        }
        ASSERT_TRUE(confirm->isEnabled()) << name;
        const auto steps = editor->undoStack().depth();
        QTest::mouseClick(confirm, Qt::LeftButton);
        EXPECT_EQ(sheet->result(), QDialog::Accepted) << name;
        EXPECT_EQ(editor->undoStack().depth(), steps + 1) << name;
        EXPECT_EQ(editor->undoLabel(), "Add Lettering") << name;
        const auto* added = editor->design().objects.back().as<LetteringObject>();
        ASSERT_NE(added, nullptr) << name;
        EXPECT_EQ(added->text, "Anna-Lena Åström");
        const auto block = LetteringLayout::generate(*added, GenerationContext::defaultContext());
        EXPECT_GT(block.stitchCount(), 100) << name;
        const auto faults = sewingFaults(block);
        EXPECT_TRUE(faults.empty()) << name << ": " << faults.size() << " faults, first "
                                    << (faults.empty() ? "" : faults.front());
        editor->undo();
        EXPECT_EQ(editor->design(), start) << name;
    }
}

// The sheet's source outlines lie on whatever is behind them: the preview has no backdrop.
TEST(LetteringSheetView, SourceOutlinesHaveNoBackground)
{
    auto editor = test::editor(design({}));
    std::unique_ptr<LetteringPropertiesSheet> sheet(LetteringPropertiesSheet::make(*editor, std::nullopt, nullptr));
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    auto* text = test::named<QPlainTextEdit>(*sheet, "letteringText");
    text->selectAll();
    typeText(text, "Anna");
    ASSERT_TRUE(waitForReview(*sheet));
    choose(test::named<QComboBox>(*sheet, "letteringPreviewKind"), 1);
    QApplication::processEvents();
    LetteringSourcePreview* preview = nullptr;
    for (auto* widget : sheet->findChildren<QWidget*>())
        if (widget->accessibleName() == "Lettering source geometry preview")
            preview = static_cast<LetteringSourcePreview*>(widget);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->paths().empty());
    EXPECT_EQ(preview->height(), 180);
    EXPECT_FALSE(preview->hasBackdrop());
    const auto alpha = test::previewAlpha(*preview);
    EXPECT_EQ(alpha.inner, 0);
    EXPECT_EQ(alpha.corner, 0);
}

TEST(LetteringSheetView, LightAndDark)
{
    for (const bool dark : {false, true}) {
        const QPalette previous = QApplication::palette();
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        const QString theme = dark ? "dark" : "light";
        for (const double height : {10.0, 3.0}) {
            auto editor = test::editor(design({run(1)}, 3));
            std::unique_ptr<LetteringPropertiesSheet> sheet(
                LetteringPropertiesSheet::make(*editor, std::nullopt, nullptr));
            sheet->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
            auto* text = test::named<QPlainTextEdit>(*sheet, "letteringText");
            text->selectAll();
            typeText(text, QString::fromUtf8("Anna-Lena Åström"));
            typeNumber(*sheet, "Cap height (mm)", height);
            ASSERT_TRUE(waitForReview(*sheet));
            QApplication::processEvents();
            const QString name = QString("lettering-%1mm-%2").arg(height).arg(theme);
            EXPECT_TRUE(test::screenshot(sheet.get(), name));
            for (auto* button : sheet->findChildren<QToolButton*>())
                if (button->isCheckable())
                    button->setChecked(true);
            QApplication::processEvents();
            auto* scroll = test::named<QScrollArea>(*sheet, "letteringForm");
            EXPECT_TRUE(test::screenshot(scroll->widget(), name + "-content"));
            // The content never gets wider than the sheet's column.
            EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
        }
        QApplication::setPalette(previous);
    }
}

} // namespace letteringSheetViewTests
} // namespace qm
