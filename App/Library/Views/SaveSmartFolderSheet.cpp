/*
 * Collects a name for a smart folder in a window-modal dialog and passes it to the callback given
 * at construction. Typing switches the Save button on or off, while Save and Return in the field
 * both lead to commit, which closes the dialog and then calls back. Cancel rejects the dialog
 * without a callback.
 */
#include "App/Library/Views/SaveSmartFolderSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

SaveSmartFolderSheet::SaveSmartFolderSheet(std::function<void(const std::string&)> save, QWidget* parent)
    : QDialog(parent), onSave_(std::move(save)), name_(new QLineEdit(this)), save_(new QPushButton("Save", this))
{
    setObjectName("saveSmartFolderSheet");
    setWindowTitle("Save Smart Folder");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(380);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    auto* title = new QLabel("Save Smart Folder", this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title);
    auto* explanation =
        new QLabel("The current search and filters are saved as a smart folder in the sidebar and stay up to date.", this);
    explanation->setWordWrap(true);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(explanation);
    name_->setObjectName("smartFolderName");
    name_->setAccessibleName("Name");
    name_->setPlaceholderText("e.g. Babylock ≤ 4×4");
    layout->addWidget(name_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton("Cancel", this);
    row->addWidget(cancel);
    row->addWidget(save_);
    layout->addLayout(row);
    save_->setDefault(true);
    // The field starts empty and textChanged fires only on a change, so the initial state is set
    // by hand.
    save_->setEnabled(false);

    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        save_->setEnabled(!text.trimmed().isEmpty() && !QString(text).remove('\t').remove(' ').isEmpty());
    });
    connect(name_, &QLineEdit::returnPressed, this, [this] {
        if (!name_->text().isEmpty())
            commit();
    });
    connect(save_, &QPushButton::clicked, this, &SaveSmartFolderSheet::commit);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// committed_ is never reset, so one sheet delivers at most one name. The text is read before
// accept closes the sheet, and the callback runs afterwards with the name as typed, outer spaces
// included; an empty callback is skipped.
void SaveSmartFolderSheet::commit()
{
    if (committed_)
        return;
    committed_ = true;
    const auto name = name_->text().toStdString();
    accept();
    if (onSave_)
        onSave_(name);
}

} // namespace qm

#include "moc_SaveSmartFolderSheet.cpp"
