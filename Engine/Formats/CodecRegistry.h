#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// The codecs in a fixed order, with lookup by content, file name, extension and identifier.
// A plain value: copies are independent lists of the same stateless codecs.
class CodecRegistry {
public:
    using CodecPtr = std::shared_ptr<const FormatCodec>;

    // An empty registry.
    CodecRegistry() = default;

    // A new registry holding the standard codecs in their fixed order.
    static CodecRegistry standard();

    // Appends the codec unless one with the same format id (exact) is already registered:
    // the first registration of an identifier wins.
    void registerCodec(CodecPtr codec);
    template <class Codec>
    void registerCodec()
    {
        registerCodec(std::make_shared<const Codec>());
    }

    // The first codec (in registry order) whose content test accepts the bytes.
    CodecPtr sniff(ByteView data) const;
    // By the path extension of a file name or path (text after the last "." of the last
    // path component).
    CodecPtr codecForFileNamed(std::string_view name) const;
    // Lower-cased, leading and trailing dots removed, then matched exactly against the
    // formats' extensions.
    CodecPtr codecForExtension(std::string_view extension) const;
    // Exact, case-sensitive match of the format id.
    CodecPtr codecForFormatID(std::string_view id) const;

    std::vector<MachineFormat> formats() const;
    std::vector<MachineFormat> readableFormats() const;
    std::vector<MachineFormat> writableFormats() const;

    // The path extension of the last path component of a name; empty when it has no dot.
    static std::string_view pathExtension(std::string_view name);

private:
    std::vector<CodecPtr> codecs_;
};

} // namespace qm
