#pragma once

#include <string>

class QAbstractButton;
class QAction;

namespace qm {

// Offers a control only when what it opens exists: unavailable, it is disabled and its tooltip
// says "Not available in this version."; available again, it gets back its own tooltip and is
// enabled as `enabled` says (the control's other reasons to be disabled).
void offerWhenAvailable(QAbstractButton* control, bool available, bool enabled = true);
void offerWhenAvailable(QAction* action, bool available, bool enabled = true);

// A "Learn More" or "?" button on a help topic: opens the help reference on `topic` where this
// build has one, and is offered disabled where it has none.
void connectHelpButton(QAbstractButton* button, std::string topic);

} // namespace qm
