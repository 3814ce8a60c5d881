#pragma once

#include <QToolButton>

#include "App/Help/HelpTopic.h"

namespace qm {

// The small button beside a heading that explains one help topic: its tooltip is the topic's
// summary and it opens the help browser at the topic. Compact: the question-mark icon alone;
// otherwise "Learn More" beside the icon.
class ContextHelpButton : public QToolButton {
    Q_OBJECT
public:
    ContextHelpButton(HelpTopic topic, bool compact, QWidget* parent = nullptr);

    HelpTopic topic() const { return topic_; }

private:
    HelpTopic topic_;
};

} // namespace qm
