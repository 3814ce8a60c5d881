#include "App/Inspector/Views/NumberRowWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "App/Help/Views/ContextHelpButton.h"
#include "App/Inspector/Views/ElidedLabel.h"

namespace qm {

LocaleNumberField::LocaleNumberField(QWidget* parent) : QDoubleSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setDecimals(9);
    setRange(-1e9, 1e9);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setFixedWidth(58);
}

QString LocaleNumberField::textFromValue(double value) const
{
    return numberRow::fieldText(value, locale());
}

double LocaleNumberField::valueFromText(const QString& text) const
{
    return numberRow::parseField(text, locale()).value_or(value());
}

QValidator::State LocaleNumberField::validate(QString& text, int&) const
{
    if (numberRow::parseField(text, locale()))
        return QValidator::Acceptable;
    // Partial input on the way to a number: empty, a sign, a lone decimal point.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == "-" || trimmed == "+" || trimmed == locale().decimalPoint() ||
        trimmed == "-" + locale().decimalPoint())
        return QValidator::Intermediate;
    return QValidator::Invalid;
}

NumberRowWidget::NumberRowWidget(const NumberRowSpec& spec, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), spec_(spec), callbacks_(std::move(callbacks))
{
    const QString label = QString::fromStdString(spec.label);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    label_ = new ElidedLabel(label, this);
    QFont callout = label_->font();
    callout.setPointSizeF(callout.pointSizeF() * 0.95);
    label_->setFont(callout);
    top->addWidget(label_, 0);
    if (spec.help)
        top->addWidget(new ContextHelpButton(*spec.help, true, this));
    top->addStretch(1);
    top->addSpacing(4);
    field_ = new LocaleNumberField(this);
    field_->setObjectName("field");
    field_->setAccessibleName(label);
    field_->setSingleStep(spec.step);
    top->addWidget(field_);
    auto* unit = new QLabel(QString::fromStdString(spec.unit), this);
    unit->setTextFormat(Qt::PlainText);
    unit->setFixedWidth(22);
    unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    unit->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = unit->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    unit->setFont(caption);
    top->addWidget(unit);
    column->addLayout(top);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName("slider");
    slider_->setAccessibleName(label + " slider");
    column->addWidget(slider_);
    setSpec(spec);

    connect(field_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!updating_ && callbacks_.typed)
            callbacks_.typed(value);
    });
    // Return and focus loss both end an edit of the field.
    connect(field_, &QDoubleSpinBox::editingFinished, this, [this] {
        if (callbacks_.commit)
            callbacks_.commit();
        // The edit is over: the field shows what was stored (a refused number goes back).
        showInField(shown_);
    });
    // A mouse press anywhere on the slider (handle or groove) starts a live-preview run that
    // its release records as one step; the groove's repeating page steps belong to that run.
    slider_->installEventFilter(this);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        if (updating_)
            return;
        if (callbacks_.slid)
            callbacks_.slid(scale_.value(position));
        if (!pressed_ && callbacks_.commit)
            callbacks_.commit();
    });
}

bool NumberRowWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == slider_ && slider_->isEnabled()) {
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool release = event->type() == QEvent::MouseButtonRelease;
        if ((press || release) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && press != pressed_) {
            pressed_ = press;
            if (callbacks_.dragChanged && press)
                callbacks_.dragChanged(true);
            if (release) {
                // The slider finishes its own handling of the release first (its last value).
                slider_->event(event);
                if (callbacks_.dragChanged)
                    callbacks_.dragChanged(false);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NumberRowWidget::setSpec(const NumberRowSpec& spec)
{
    spec_ = spec;
    scale_ = numberRow::SliderScale::of(spec);
    updating_ = true;
    slider_->setRange(static_cast<int>(scale_.minimum), static_cast<int>(scale_.maximum));
    slider_->setPageStep(std::max(1, static_cast<int>((scale_.maximum - scale_.minimum) / 10)));
    updating_ = false;
}

void NumberRowWidget::setValue(double value)
{
    shown_ = value;
    updating_ = true;
    if (!pressed_)
        slider_->setValue(static_cast<int>(scale_.position(value)));
    updating_ = false;
    // While the user types, the field keeps the text; a drag of the slider shows its values.
    if (!field_->hasFocus() || pressed_)
        showInField(value);
}

void NumberRowWidget::showInField(double value)
{
    if (field_->value() == value && field_->text() == field_->textFromValue(value))
        return;
    updating_ = true;
    field_->setValue(value);
    updating_ = false;
}

} // namespace qm

#include "moc_NumberRowWidget.cpp"
