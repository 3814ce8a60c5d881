/*
 * Builds a help button for one topic, with its tooltip and accessible name taken from the help
 * texts, and opens the help sheet at that topic when clicked.
 */
#include "App/Help/Views/ContextHelpButton.h"

#include "App/Help/Views/HelpReferenceView.h"
#include "App/Kit/Icons.h"

namespace qm {

ContextHelpButton::ContextHelpButton(HelpTopic topic, bool compact, QWidget* parent)
    : QToolButton(parent), topic_(topic)
{
    setObjectName(QString::fromUtf8("contextHelp.") + QString::fromUtf8(helpTopicRawValue(topic).data()));
    if (compact) {
        setAutoRaise(true);
        setIcon(symbolIcon("questionmark.circle", palette().color(QPalette::PlaceholderText)));
        setIconSize(QSize(14, 14));
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        setIcon(symbolIcon("questionmark.circle"));
        setText("Learn More");
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    setToolTip(QString::fromStdString(helpTopicSummary(topic)));
    setAccessibleName(QString::fromStdString("Learn about " + helpTopicTitle(topic)));
    // Passing the button itself lets openHelpReference find the window around it and make that the
    // parent of the sheet.
    connect(this, &QToolButton::clicked, this, [this] { openHelpReference(topic_, this); });
}

} // namespace qm

#include "moc_ContextHelpButton.cpp"
