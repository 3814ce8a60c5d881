#pragma once

#include <functional>

#include <QDialog>

#include "App/Library/PreviewOnlySheetContent.h"

namespace qm {

// The sheet of a preview-only vendor file: its name, the embedded picture, the facts the file
// carries, why it opens only as a preview, "Show in File Manager" and "Done" (Return).
class PreviewOnlySheet : public QDialog {
    Q_OBJECT
public:
    using Reveal = std::function<void(const std::filesystem::path&)>;
    PreviewOnlySheet(const PreviewOnlyItem& item, Reveal reveal, QWidget* parent = nullptr);
};

} // namespace qm
