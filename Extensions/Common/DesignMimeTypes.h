#pragma once

#include <string>
#include <vector>

namespace qm {

class CodecRegistry;

// One content test of a MIME type: a shared-mime-info <match> ("string" or "little32").
struct DesignMimeMatch {
    std::string type;
    std::string value;
    int offset = 0;
};

// The MIME types of the design files the extension programs understand, for the desktop's
// shared-mime-info database and the thumbnailer entry. A format with a recognisable start
// declares it, so that a file of another program sharing the extension is told apart by its
// content; a format without one takes its globs at a weight above the default, so that a
// design sharing an extension with another program's files (*.pcd Photo CD, *.pat GIMP
// patterns) is typed as the embroidery design it is, thumbnailed and opened by Quillmarsh.
struct DesignMimeType {
    std::string type;    // "application/x-embroidery-dst"
    std::string comment; // "Tajima DST embroidery design"
    std::vector<std::string> globs;
    std::vector<DesignMimeMatch> magic; // any one of them matching
};

struct DesignMimeTypes {
    DesignMimeTypes() = delete;
    // The native document, every readable machine format, and the preview-only vendor files.
    static std::vector<DesignMimeType> all(const CodecRegistry& registry);
    // The weight of the globs of a type without magic (shared-mime-info's default is 50).
    static constexpr int strongGlobWeight = 60;
    // A shared-mime-info package XML declaring them.
    static std::string sharedMimeInfoXML(const std::vector<DesignMimeType>& types);
    // The freedesktop ".thumbnailer" entry that runs the thumbnailer program for them.
    static std::string thumbnailerEntry(const std::vector<DesignMimeType>& types, const std::string& program);
    // The desktop entry of the application, which opens all of them ("quillmarsh %F").
    static std::string applicationEntry(const std::vector<DesignMimeType>& types);
};

} // namespace qm
