#pragma once

#include "App/Kit/DialogService.h"

namespace qm {

// The dialog service of the running application: QMessageBox and QFileDialog, parented to the
// active window so they are window-modal there.
class QtDialogService final : public DialogService {
public:
    std::size_t alert(const AlertRequest& request) override;
    std::vector<std::filesystem::path> openFiles(const OpenPanelRequest& request) override;
    std::optional<std::filesystem::path> saveFile(const SavePanelRequest& request) override;
    std::optional<std::filesystem::path> chooseFolder(const FolderPanelRequest& request) override;
};

} // namespace qm
