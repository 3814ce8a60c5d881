#pragma once

#include <string>
#include <vector>

namespace qm {

class CodecRegistry;

// The MIME types of the design files the extension programs understand, for the desktop's
// shared-mime-info database and the thumbnailer entry.
struct DesignMimeType {
    std::string type;    // "application/x-embroidery-dst"
    std::string comment; // "Tajima DST embroidery design"
    std::vector<std::string> globs;
};

struct DesignMimeTypes {
    DesignMimeTypes() = delete;
    // The native document, every readable machine format, and the preview-only vendor files.
    static std::vector<DesignMimeType> all(const CodecRegistry& registry);
    // A shared-mime-info package XML declaring them.
    static std::string sharedMimeInfoXML(const std::vector<DesignMimeType>& types);
    // The freedesktop ".thumbnailer" entry that runs the thumbnailer program for them.
    static std::string thumbnailerEntry(const std::vector<DesignMimeType>& types, const std::string& program);
    // The desktop entry of the application, which opens all of them ("quillmarsh %F").
    static std::string applicationEntry(const std::vector<DesignMimeType>& types);
};

} // namespace qm
