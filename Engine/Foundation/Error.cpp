/*
 * Turns exceptions into text, both for what() and for display to the user. userFacingMessage picks
 * the wording by the dynamic type of the exception, and userFacingMessageTrimmed strips that
 * result so that it fits inside a longer sentence. caseWithPayload builds the case texts that
 * serve as the fallback. The one piece of state is the text that what() caches inside the error
 * object.
 */
#include "Engine/Foundation/Error.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace qm {

const char* Error::what() const noexcept
{
    try {
        // The text is kept in a member because the returned pointer has to stay valid after the
        // call.
        if (whatText_.empty()) {
            auto description = errorDescription();
            whatText_ = description ? *description : caseText();
        }
        return whatText_.c_str();
    } catch (...) {
        // Building the text can throw, and an exception leaving a noexcept function would end the
        // program; a literal needs no allocation.
        return "qm::Error";
    }
}

std::string userFacingMessage(const std::exception& error)
{
    const auto* own = dynamic_cast<const Error*>(&error);
    if (own) {
        if (auto description = own->errorDescription(); description && !description->empty())
            return *description;
    }
    // filesystem_error derives from system_error, so it has to be tested first or the path would
    // be lost.
    if (const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        std::string text = fileError->code().message();
        if (!fileError->path1().empty())
            text += " (“" + fileError->path1().string() + "”)";
        return text;
    }
    if (const auto* systemError = dynamic_cast<const std::system_error*>(&error))
        return systemError->code().message();
    if (own)
        return own->caseText();
    return error.what();
}

namespace {

// Unicode white space and line breaks at a UTF-8 position: the number of bytes, or 0.
std::size_t whiteSpaceLength(const std::string& text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D))
        return 1;
    auto starts = [&](std::string_view sequence) { return text.compare(at, sequence.size(), sequence) == 0; };
    if (starts("\xC2\x85") || starts("\xC2\xA0"))
        return 2;
    if (starts("\xE1\x9A\x80") || starts("\xE2\x80\xA8") || starts("\xE2\x80\xA9") || starts("\xE2\x80\xAF") ||
        starts("\xE2\x81\x9F") || starts("\xE3\x80\x80"))
        return 3;
    // U+2000 to U+200A are E2 80 80 to E2 80 8A; the zero-width space U+200B, ending in 8B, does
    // not count.
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
        static_cast<unsigned char>(text[at + 2]) >= 0x80 && static_cast<unsigned char>(text[at + 2]) <= 0x8A)
        return 3;
    return 0;
}

} // namespace

std::string userFacingMessageTrimmed(const std::exception& error)
{
    const std::string message = userFacingMessage(error);
    std::size_t begin = 0;
    while (begin < message.size()) {
        const auto n = whiteSpaceLength(message, begin);
        if (n == 0)
            break;
        begin += n;
    }
    std::size_t end = message.size();
    while (end > begin) {
        std::size_t n = 0;
        // A width is accepted only if the white space found there ends exactly at `end`. For a
        // trailing C2 A0, width 1 sees A0 and fails, then width 2 matches.
        for (std::size_t width = 1; width <= 3 && width <= end - begin; ++width)
            if (whiteSpaceLength(message, end - width) == width) {
                n = width;
                break;
            }
        if (n == 0)
            break;
        end -= n;
    }
    static constexpr std::string_view closing = ".!?;:,";
    while (end > begin && closing.find(message[end - 1]) != std::string_view::npos)
        --end;
    if (end == begin)
        return message;
    return message.substr(begin, end - begin);
}

std::string caseWithPayload(const std::string& name, const std::string& payload)
{
    if (payload.empty())
        return name;
    return name + "(" + payload + ")";
}

} // namespace qm
