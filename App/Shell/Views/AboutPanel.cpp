/*
 * Builds a non-modal About box that deletes itself when closed; the caller's QPointer then reads
 * null, so the next present() makes a new panel, while an open one is just brought to the front.
 */
#include "App/Shell/Views/AboutPanel.h"

namespace qm {

AboutPanel::AboutPanel(const std::string& version, QWidget* parent)
    : QMessageBox(QMessageBox::Information, "About Quillmarsh", "Quillmarsh " + QString::fromStdString(version),
                  QMessageBox::Ok, parent)
{
    setObjectName("AboutPanel");
    setInformativeText("Machine embroidery design, library and conversion.");
    setWindowModality(Qt::NonModal);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
}

AboutPanel* AboutPanel::present(QPointer<AboutPanel>& panel, const std::string& version)
{
    if (!panel)
        panel = new AboutPanel(version);
    panel->show();
    panel->raise();
    panel->activateWindow();
    return panel.data();
}

} // namespace qm

#include "moc_AboutPanel.cpp"
