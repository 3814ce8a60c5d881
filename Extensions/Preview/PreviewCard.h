#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

namespace qm {

// The preview of a design file as the preview program makes it: a 1024 × 1080 card (the
// renderer's preview card) and the title the system shows with it.
struct PreviewCard {
    PreviewCard() = delete;

    static constexpr int width = 1024;
    static constexpr int height = 1080;

    struct Reply {
        std::string title;
        QImage image;
        // The sentences of what the reader noticed without failing (a file cut short).
        std::vector<std::string> warnings;
    };

    // Reads and loads the file and draws its card. Throws FileReadError, ThumbnailError or the
    // preview reader's errors.
    static Reply make(const std::filesystem::path& file);
    static Reply make(const std::vector<std::uint8_t>& bytes, const std::string& fileName);
};

} // namespace qm
