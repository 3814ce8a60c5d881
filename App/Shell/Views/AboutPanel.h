#pragma once

#include <string>

#include <QMessageBox>
#include <QPointer>

namespace qm {

// The application's About panel: its name and version and what it is for, in a window of its
// own that blocks no other window, so work (and an automation run) goes on while it is up.
// Help › About Quillmarsh and the automation verb showAbout both bring it forward.
class AboutPanel : public QMessageBox {
    Q_OBJECT
public:
    explicit AboutPanel(const std::string& version, QWidget* parent = nullptr);

    // Brings forward the panel held in `panel`, making it when there is none.
    static AboutPanel* present(QPointer<AboutPanel>& panel, const std::string& version);
};

} // namespace qm
