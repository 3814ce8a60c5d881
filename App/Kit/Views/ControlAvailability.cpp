/*
 * Switches buttons and actions between offered and unavailable, using the tooltip itself as the
 * record of the present state. Both overloads and the help button go through one template, which
 * can be called again and again with the same answer.
 */
#include "App/Kit/Views/ControlAvailability.h"

#include <QAbstractButton>
#include <QAction>

#include "App/Kit/ControlTargets.h"

namespace qm {

namespace {

// The control's own tooltip, kept while the unavailable one is shown.
constexpr const char* ownTipProperty = "qmOwnToolTip";

// A template because QAbstractButton and QAction share these method names but no base class that
// has them.
template <typename Control>
void offer(Control* control, bool available, bool enabled)
{
    if (!control)
        return;
    const QString unavailable = QString::fromUtf8(unavailableControlTip);
    if (available) {
        if (control->toolTip() == unavailable)
            control->setToolTip(control->property(ownTipProperty).toString());
    } else if (control->toolTip() != unavailable) {
        // Saved only on the change to unavailable; a repeated call would otherwise store the
        // unavailable text as the control's own.
        control->setProperty(ownTipProperty, control->toolTip());
        control->setToolTip(unavailable);
    }
    control->setEnabled(available && enabled);
}

} // namespace

void offerWhenAvailable(QAbstractButton* control, bool available, bool enabled)
{
    offer(control, available, enabled);
}

void offerWhenAvailable(QAction* action, bool available, bool enabled)
{
    offer(action, available, enabled);
}

void connectHelpButton(QAbstractButton* button, std::string topic)
{
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [topic = std::move(topic)] { ControlTargets::open(ControlTarget::helpReference, topic); });
    // Availability is asked once, here, and not again on a click.
    offerWhenAvailable(button, ControlTargets::available(ControlTarget::helpReference));
}

} // namespace qm
