/*
 * Builds a fixed-width, window-modal dialog about a file that can be previewed but not edited.
 * PreviewOnlySheetContent turns the item into texts and an image, and the constructor lays them
 * out from top to bottom: file name, picture beside the facts, guidance, buttons. The item is read
 * only during construction, so the sheet does not follow later changes to it. Two small widgets
 * help: a label that shortens its text again whenever its width changes, and a box that scales the
 * image to fit.
 */
#include "App/Shell/Views/PreviewOnlySheet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Kit/Icons.h"
#include "App/Kit/Views/ControlAvailability.h"

namespace qm {

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// A label that shows its whole text on one line with the middle elided when it is too long.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text)
    {
        // The whole text is kept apart from the one on show, because a text already shortened
        // could not get its middle back when the label widens.
        full_ = text;
        setToolTip(text);
        updateText();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        updateText();
    }
    // QLabel's own minimum is as wide as its text, which would keep the layout from narrowing the
    // label. The 40 matches the floor in updateText().
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

private:
    void updateText() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(width(), 40))); }
    QString full_;
};

// The 220-point image box on a rounded text-background rectangle.
class ImageBox : public QWidget {
public:
    explicit ImageBox(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image))
    {
        setFixedSize(220, 220);
        // The placeholder labels are child widgets, so they appear on top of the background that
        // paintEvent() fills.
        if (image_.isNull()) {
            auto* layout = new QVBoxLayout(this);
            layout->addStretch();
            auto* icon = new QLabel(this);
            icon->setPixmap(symbolIcon("photo").pixmap(40, 40));
            icon->setAlignment(Qt::AlignCenter);
            auto* title = new QLabel(PreviewOnlySheetContent::noImageTitle, this);
            title->setObjectName("noPreviewImage");
            title->setAlignment(Qt::AlignCenter);
            layout->addWidget(icon);
            layout->addWidget(title);
            layout->addStretch();
        } else {
            setAccessibleName(PreviewOnlySheetContent::imageAccessibleName);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(rect(), 8, 8);
        if (image_.isNull())
            return;
        // A 400 × 200 image becomes 220 × 110 and is drawn from y = (220 - 110) / 2 = 55, with
        // background above and below. Images smaller than the box are scaled up in the same way.
        const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

} // namespace

PreviewOnlySheet::PreviewOnlySheet(const PreviewOnlyItem& item, Reveal reveal, QWidget* parent) : QDialog(parent)
{
    const auto content = PreviewOnlySheetContent::make(item);
    setObjectName("previewOnlySheet");
    setWindowTitle(qs(content.fileName));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* name = new ElidedLabel(this);
    name->setObjectName("fileName");
    QFont titleFont = name->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    name->setFont(titleFont);
    // Set after the font, since the text is shortened by the metrics of the font in use.
    name->setFullText(qs(content.fileName));
    header->addWidget(name, 1);
    auto* help = new QPushButton(symbolIcon("questionmark.circle"), "Learn More", this);
    help->setAccessibleName("Learn about Export");
    connectHelpButton(help, "Export");
    header->addWidget(help);
    layout->addLayout(header);

    auto* body = new QHBoxLayout;
    body->setSpacing(18);
    body->addWidget(new ImageBox(content.image, this), 0, Qt::AlignTop);
    auto* details = new QVBoxLayout;
    details->setSpacing(6);
    auto* rows = new QFormLayout;
    rows->setVerticalSpacing(6);
    for (const auto& row : content.rows) {
        auto* value = new QLabel(qs(row.value), this);
        // Values are shown literally; QLabel's automatic format could take one that looks like
        // markup for rich text.
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The name carries the label, so a row labelled Size is found as row.Size. It is unique
        // only as long as the labels are.
        value->setObjectName(QStringLiteral("row.") + qs(row.label));
        rows->addRow(qs(row.label), value);
    }
    details->addLayout(rows);
    details->addSpacing(4);
    auto* note = new QLabel(PreviewOnlySheetContent::imageNote, this);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    details->addWidget(note);
    details->addStretch();
    body->addLayout(details, 1);
    layout->addLayout(body);

    auto* guidance = new QHBoxLayout;
    auto* infoIcon = new QLabel(this);
    infoIcon->setPixmap(symbolIcon("info.circle").pixmap(18, 18));
    guidance->addWidget(infoIcon, 0, Qt::AlignTop);
    auto* guidanceText = new QLabel(qs(content.guidance), this);
    guidanceText->setObjectName("guidance");
    guidanceText->setTextFormat(Qt::PlainText);
    guidanceText->setWordWrap(true);
    guidance->addWidget(guidanceText, 1);
    layout->addLayout(guidance);

    auto* buttons = new QHBoxLayout;
    auto* show = new QPushButton(qs(PreviewOnlySheetContent::showInFileManagerTitle()), this);
    show->setObjectName("showInFileManager");
    // Buttons in a dialog are auto-default, so with the focus here Return would press this one
    // instead of Done.
    show->setAutoDefault(false);
    buttons->addWidget(show);
    buttons->addStretch();
    auto* done = new QPushButton("Done", this);
    done->setObjectName("done");
    done->setDefault(true);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    // With the width fixed, long wrapped texts make the sheet taller, not wider.
    setFixedWidth(600);

    // Copied for the handler, because item is a reference that may be gone by the time the button
    // is clicked.
    const auto file = item.url;
    connect(show, &QPushButton::clicked, this, [reveal = std::move(reveal), file] {
        // An empty Reveal is allowed and makes the button do nothing. Revealing the file leaves
        // the sheet open.
        if (reveal)
            reveal(file);
    });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace qm

#include "moc_PreviewOnlySheet.cpp"
