/*
 * Turns the application's plain dialog requests into Qt dialogs and turns their results back into
 * standard types. Each method blocks until the user answers, parents its dialog to the window
 * active at that moment and keeps no state between calls. Strings, filters and start folders pass
 * through the small helpers at the top. A cancelled file panel comes back as an empty list or
 * nullopt, while an alert answers with an index into the request's buttons.
 */
#include "App/Kit/Views/QtDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace qm {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Builds Qt's filter string, in which each entry is a name with its patterns in parentheses. A
// filter "Designs" with pes and dst becomes "Designs (*.pes *.PES *.dst *.DST)".
QString nameFilters(const std::vector<FileFilter>& filters)
{
    QStringList out;
    for (const auto& filter : filters) {
        QStringList patterns;
        for (const auto& extension : filter.extensions) {
            // Both spellings are listed because pattern matching can depend on case; a mixed one
            // such as "Pes" is not covered.
            patterns << "*." + text(extension);
            patterns << "*." + text(extension).toUpper();
        }
        out << text(filter.name) + " (" + patterns.join(' ') + ")";
    }
    // Two semicolons are the separator QFileDialog expects between filters; no filters give an
    // empty string.
    return out.join(";;");
}

QString startFolder(const std::optional<std::filesystem::path>& directory)
{
    // Without a directory the empty string leaves the starting place to QFileDialog.
    return directory ? QString::fromStdString(directory->string()) : QString();
}

} // namespace

std::size_t QtDialogService::alert(const AlertRequest& request)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowModality(Qt::WindowModal);
    box.setText(text(request.title));
    if (!request.message.empty())
        box.setInformativeText(text(request.message));
    switch (request.style) {
    case AlertRequest::Style::informational: box.setIcon(QMessageBox::Information); break;
    case AlertRequest::Style::warning: box.setIcon(QMessageBox::Warning); break;
    case AlertRequest::Style::critical: box.setIcon(QMessageBox::Critical); break;
    }
    // Holds the buttons in request order. QMessageBox arranges them on screen by role and
    // platform, so only this list maps a clicked button back to the caller's index.
    std::vector<QAbstractButton*> buttons;
    for (const auto& button : request.buttons) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (button.role == AlertButton::Role::cancel)
            role = QMessageBox::RejectRole;
        else if (button.role == AlertButton::Role::destructive)
            role = QMessageBox::DestructiveRole;
        buttons.push_back(box.addButton(text(button.title), role));
    }
    // A request without buttons still gets OK, answered as index 0. This also keeps front() below
    // and the size() - 1 fallback valid.
    if (buttons.empty())
        buttons.push_back(box.addButton(QMessageBox::Ok));
    // The first requested button is the one Enter presses, whatever its role, so the order of the
    // request matters.
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return i;
    // Closed with Escape: the cancel button, else the last one.
    for (std::size_t i = 0; i < request.buttons.size(); ++i)
        if (request.buttons[i].role == AlertButton::Role::cancel)
            return i;
    // With two buttons and no cancel role, closing the box returns 1.
    return buttons.size() - 1;
}

std::vector<std::filesystem::path> QtDialogService::openFiles(const OpenPanelRequest& request)
{
    std::vector<std::filesystem::path> out;
    const auto filter = nameFilters(request.filters);
    if (request.multiple) {
        for (const auto& file : QFileDialog::getOpenFileNames(QApplication::activeWindow(), text(request.title),
                                                              startFolder(request.directory), filter))
            out.emplace_back(file.toStdString());
    } else {
        const auto file = QFileDialog::getOpenFileName(QApplication::activeWindow(), text(request.title),
                                                       startFolder(request.directory), filter);
        // A cancelled panel gives an empty string, which must not become an empty path in the
        // result. The multiple selection needs no such check, since cancelling it yields an empty
        // list.
        if (!file.isEmpty())
            out.emplace_back(file.toStdString());
    }
    return out;
}

std::optional<std::filesystem::path> QtDialogService::saveFile(const SavePanelRequest& request)
{
    auto start = startFolder(request.directory);
    // The suggested name is appended to the folder, so "/designs" and "rose.pes" start at
    // "/designs/rose.pes". Without a folder the name stands alone.
    if (!request.suggestedName.empty())
        start = start.isEmpty() ? text(request.suggestedName) : start + "/" + text(request.suggestedName);
    const QFileDialog::Options options =
        request.confirmOverwrite ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite);
    const auto file = QFileDialog::getSaveFileName(QApplication::activeWindow(), text(request.title), start,
                                                   nameFilters(request.filters), nullptr, options);
    if (file.isEmpty())
        return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

std::optional<std::filesystem::path> QtDialogService::chooseFolder(const FolderPanelRequest& request)
{
    // With no message to show, the static call is enough and may use the platform's own panel.
    if (request.message.empty()) {
        const auto folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), text(request.title),
                                                              startFolder(request.directory));
        if (folder.isEmpty())
            return std::nullopt;
        return std::filesystem::path(folder.toStdString());
    }
    // The panel of the toolkit, which has room for the sentence under its file list.
    QFileDialog panel(QApplication::activeWindow(), text(request.title), startFolder(request.directory));
    panel.setFileMode(QFileDialog::Directory);
    // The native panel has to be off, because only the widget version has a layout that can take
    // the extra label.
    panel.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // If the layout is not a grid, the message is left out and the panel still works.
    if (auto* grid = qobject_cast<QGridLayout*>(panel.layout())) {
        auto* message = new QLabel(text(request.message), &panel);
        message->setObjectName("folderPanelMessage");
        message->setWordWrap(true);
        // rowCount() is the first row past the existing ones, so the label lands below everything
        // and spans the full width.
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Both checks come before front(), which needs a non-empty list.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(panel.selectedFiles().front().toStdString());
}

} // namespace qm
