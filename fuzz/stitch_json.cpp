// Stitch data from JSON text: the direct text reader must never crash, and must agree with
// the tree decoder on every input (same value, or both failing with the same error).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "Engine/Stitches/StitchSequence.h"

namespace {

template <class T, class Direct, class Tree>
void compare(const std::string& text, Direct direct, Tree tree)
{
    std::optional<T> viaText, viaTree;
    std::string textError, treeError;
    try {
        viaText = direct(text);
    } catch (const qm::JsonDecodeError& e) {
        textError = e.caseText();
    }
    try {
        viaTree = tree(text);
    } catch (const qm::JsonDecodeError& e) {
        treeError = e.caseText();
    }
    if (viaText.has_value() != viaTree.has_value() || (viaText && !(*viaText == *viaTree)) || textError != treeError)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    compare<qm::StitchSequence>(
        text, [](const std::string& t) { return qm::StitchSequence::fromJsonText(t); },
        [](const std::string& t) { return qm::StitchSequence::fromJson(qm::parseJson(t)); });
    compare<qm::StitchBlock>(
        text, [](const std::string& t) { return qm::StitchBlock::fromJsonText(t); },
        [](const std::string& t) { return qm::StitchBlock::fromJson(qm::parseJson(t)); });
    return 0;
}
