#pragma once

#include <filesystem>

namespace qm {

// Shows a file in the desktop's file manager with the file selected
// (org.freedesktop.FileManager1.ShowItems over D-Bus), or opens its folder when no file
// manager answers that call.
void showInFileManager(const std::filesystem::path& file);

} // namespace qm
