#pragma once

#include <QString>

namespace qm {

class QuillmarshApp;

// Screenshot mode (QUILLMARSH_SCREENSHOT_DIR): once the windows have painted their designs,
// saves the workspace window, every design window and both settings panes as PNGs in
// `folder`, prints where they went, and quits.
void runScreenshots(QuillmarshApp& app, const QString& folder);

} // namespace qm
