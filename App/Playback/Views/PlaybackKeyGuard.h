#pragma once

class QObject;
class QWidget;

namespace qm {

// While a text field has focus, the playback shortcuts (Space, Ctrl+arrows, Ctrl+[ and ])
// belong to the field: typing a blank or moving by words never plays, pauses or steps.
// Space also stays with a focused button or choice list, which it presses or opens. Installs
// one application-wide filter; calling it again does nothing.
void installPlaybackKeyGuard();

// True for widgets that take typed text: line edits, text edits, spin boxes, editable combo
// boxes.
bool isTextInput(const QWidget* widget);

} // namespace qm
