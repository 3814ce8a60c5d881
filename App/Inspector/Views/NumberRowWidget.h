#pragma once

#include <functional>

#include <QDoubleSpinBox>
#include <QWidget>

#include "App/Inspector/NumberRow.h"

class QLabel;
class QSlider;
class QToolButton;

namespace qm {

// A number field in the user's locale showing 0 to 2 decimals and taking any number typed:
// no buttons, no clamping to the slider's range.
class LocaleNumberField final : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit LocaleNumberField(QWidget* parent = nullptr);
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;
};

// A labelled number field with its slider. The field reports typed numbers and commits on
// Return and when it loses focus; the slider reports its press, each step while dragged and
// its release; a slider step without the mouse (keys) is a step and a commit at once.
class NumberRowWidget final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(double)> typed;
        std::function<void()> commit;
        std::function<void(bool)> dragChanged;
        std::function<void(double)> slid;
    };

    NumberRowWidget(const NumberRowSpec& spec, Callbacks callbacks, QWidget* parent = nullptr);

    // Shows a value (the field keeps what the user is typing while it has focus).
    void setValue(double value);
    // The range can follow the draft (the lettering radius).
    void setSpec(const NumberRowSpec& spec);
    LocaleNumberField* field() const { return field_; }
    QSlider* slider() const { return slider_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showInField(double value);

    NumberRowSpec spec_;
    double shown_ = 0;
    Callbacks callbacks_;
    numberRow::SliderScale scale_;
    QLabel* label_ = nullptr;
    LocaleNumberField* field_ = nullptr;
    QSlider* slider_ = nullptr;
    bool updating_ = false;
    // The left button is down on the slider.
    bool pressed_ = false;
};

} // namespace qm
