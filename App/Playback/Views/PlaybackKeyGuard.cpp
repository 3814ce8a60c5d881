/*
 * Lets text fields, buttons and choice lists keep keys that are also playback shortcuts. An
 * application-wide event filter catches Qt's ShortcutOverride event, which comes before a shortcut
 * fires, and accepts it when the focused widget has its own use for the key. Other keys pass
 * through untouched.
 */
#include "App/Playback/Views/PlaybackKeyGuard.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "App/Playback/PlaybackCommands.h"

namespace qm {

namespace {

class PlaybackKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees events for every object in the application, and only the widget with the
        // focus has a claim to the key.
        if (!widget || widget != QApplication::focusWidget())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A focused button or choice list presses or opens on Space, as everywhere else.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
            (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget))) {
            event->accept();
            return true;
        }
        if (!isTextInput(widget))
            return false;
        // The combination includes the modifiers, so a plain arrow key does not match a shortcut
        // that needs Ctrl.
        const QKeySequence pressed(key->keyCombination());
        for (const auto& text : playbackShortcuts()) {
            if (QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText) == pressed) {
                // Accepting the override hands the key to the field instead of the shortcut.
                event->accept();
                return true;
            }
        }
        return false;
    }
};

} // namespace

bool isTextInput(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    // A read-only text view takes no typing, so the playback keys keep working while it has the
    // focus.
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return false;
}

void installPlaybackKeyGuard()
{
    static bool installed = false;
    // A call before the application object exists leaves the flag unset, so a later call can still
    // install the filter.
    if (installed || !qApp)
        return;
    installed = true;
    // The application is the parent and so deletes the filter with itself.
    qApp->installEventFilter(new PlaybackKeyFilter(qApp));
}

} // namespace qm
