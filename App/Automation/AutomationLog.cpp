/*
 * Turns each event of a run into one line of JSON, written by hand so that the key order is fixed.
 * append then passes the line on in order: the entry is kept in memory, the line is echoed, and
 * last it goes to the file if a folder was given.
 */
#include "App/Automation/AutomationLog.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qm {

namespace {

// Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable. The unsigned cast below keeps
// them from counting as negative and being escaped as control characters.
void appendString(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string numberText(double value)
{
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same number,
    // whatever the locale: 2 gives "2" and 1.235 gives "1.235".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

} // namespace

double AutomationLogEntry::roundedSeconds(double seconds)
{
    return std::round(seconds * 1000) / 1000;
}

std::string AutomationLogEntry::json() const
{
    std::string out = "{";
    if (detail) {
        out += "\"detail\":";
        appendString(out, *detail);
        out += ',';
    }
    out += "\"do\":";
    appendString(out, verb);
    out += ",\"status\":";
    appendString(out, status);
    if (step)
        out += ",\"step\":" + std::to_string(*step);
    out += ",\"t\":" + numberText(t) + "}";
    return out;
}

AutomationLog::AutomationLog(std::optional<std::filesystem::path> folder, std::function<void(const std::string&)> echo)
    : echo_(std::move(echo))
{
    if (folder)
        file_ = *folder / fileName;
}

void AutomationLog::append(AutomationLogEntry entry)
{
    // Built before the entry is moved away in the next line.
    const auto line = entry.json() + "\n";
    entries_.push_back(std::move(entry));
    if (echo_) {
        echo_(line);
    } else {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    if (!file_)
        return;
    if (std::FILE* file = std::fopen(file_->c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fflush(file);
        std::fclose(file);
    }
}

} // namespace qm
