/*
 * Finds or creates the one FocusScope a window holds, using the object name as the key.
 */
#include "App/Kit/Views/WindowFocus.h"

#include <QWidget>

namespace qm {

FocusScope* focusScopeOf(QWidget* widget)
{
    if (!widget)
        return nullptr;
    auto* window = widget->window();
    // Only direct children are searched, so a scope nested deeper in the window is not mistaken
    // for its own.
    if (auto* scope = window->findChild<FocusScope*>(QStringLiteral("focusScope"), Qt::FindDirectChildrenOnly))
        return scope;
    auto* scope = new FocusScope(window);
    scope->setObjectName(QStringLiteral("focusScope"));
    return scope;
}

} // namespace qm
