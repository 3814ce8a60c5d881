#pragma once

// The two actions that scripts run without a window: "Add Lettering" adds a line of lettering
// to a design file and gives back the lettered file; "Convert to Machine Format" gives back a
// machine file of a chosen format. They write nothing but a short-lived staging copy (for an
// input without a file) and, on the command line, the output file. Any thread; no display.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Model/EmbroideryFont.h"

namespace qm {

struct EmbroideryFont;


// A file handed to an action: a file on disk, or bytes with a name.
struct ActionFile {
    std::optional<std::filesystem::path> url;
    std::string name;
    Bytes data;
    bool operator==(const ActionFile&) const = default;
};

// The file of an input to read from, and whether it is a staging copy in the temporary folder.
struct StagedFile {
    std::filesystem::path url;
    bool isCopy = false;
};

// A file with a URL is read in place; bytes are written to "<UUID>.<extension or dat>" in the
// temporary folder. Fails with the write's error.
StagedFile stageIntentFile(const ActionFile& file);
// Removes a staging copy; failures are ignored.
void removeStagedCopy(bool isCopy, const std::filesystem::path& url);

// The machine formats the convert action offers: raw value and label.
struct MachineFormatOption {
    std::string rawValue;
    std::string label;
    static const std::vector<MachineFormatOption>& all();
    static std::optional<MachineFormatOption> fromRawValue(const std::string& value);
};

// The first built-in font whose glyphs cover every character of the text (line feeds and
// carriage returns need no glyph); else GenerationError::invalidParameter naming the
// characters the satin Sans font lacks.
EmbroideryFont builtInFontCovering(const std::string& text);

// "Add Lettering": the lettered file (same kind as the input), named "<stem>-lettering.<ext>".
ActionFile addLettering(const ActionFile& file, const std::string& text, const std::optional<ActionFile>& fontFile,
                        double heightMM = 10.0);
// "Convert to Machine Format": the machine file, named "<stem>.<first extension>".
ActionFile convertToFormat(const ActionFile& file, const std::string& formatID);

// The `quillmarsh add-lettering` and `quillmarsh convert` subcommands: arguments after the
// subcommand's name. Prints errors as sentences on `err`. Returns the exit status: 0 done,
// 1 the action failed, 2 the command line was wrong.
int runCommandLineAction(const std::string& command, const std::vector<std::string>& arguments, std::ostream& out,
                         std::ostream& err);
// True for the names runCommandLineAction handles.
bool isCommandLineAction(const std::string& command);

} // namespace qm
