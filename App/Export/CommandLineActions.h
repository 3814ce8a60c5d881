#pragma once

// The two actions that scripts run without a window: "Add Lettering" adds a line of lettering
// to a design file and gives back the lettered file; "Convert to Machine Format" gives back a
// machine file of a chosen format. They write nothing but a short-lived staging copy (for an
// input without a file) and, on the command line, the output file. Any thread; no display.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/EmbroideryFont.h"

namespace qm {

struct EmbroideryFont;

// The refusals of the actions themselves; each case has a sentence.
class CommandLineActionError : public Error {
public:
    enum class Case { colorOutsidePalette, outputNotAFile, controlCharacterInName, outputExists, outputIsInput,
                      cannotWriteFormat };

    // An object's colour index that addresses no entry of the design's palette.
    static CommandLineActionError colorOutsidePalette(std::string objectName, std::int64_t colorIndex,
                                                      std::int64_t paletteSize);
    // Something other than a regular file (a link, pipe, folder or device) at the output name.
    static CommandLineActionError outputNotAFile(std::string path);
    // A file name with a line break or another control character, which the one-line report
    // of the written file could not show.
    static CommandLineActionError controlCharacterInName(std::string path);
    // A file already at the name an action chose itself (in an output folder): never replaced.
    static CommandLineActionError outputExists(std::string path);
    // An output name that is the input file itself, which an action never writes.
    static CommandLineActionError outputIsInput(std::string path);
    // A format the program reads but cannot write, so a result of the same format is impossible.
    static CommandLineActionError cannotWriteFormat(std::string extension);

    Case errorCase() const { return case_; }
    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    CommandLineActionError(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;
    std::int64_t index_ = 0;
    std::int64_t count_ = 0;
};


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

// Refuses a design with an object whose colour index is outside the palette (which a machine
// file would sew in an arbitrary colour): colorOutsidePalette.
void checkColorIndexes(const Design& design);

// "Add Lettering": the lettered file (same kind as the input), named "<stem>-lettering.<ext>".
ActionFile addLettering(const ActionFile& file, const std::string& text, const std::optional<ActionFile>& fontFile,
                        double heightMM = 10.0);
// "Convert to Machine Format": the machine file, named "<stem>.<first extension>". Reads only
// the design of a native document.
ActionFile convertToFormat(const ActionFile& file, const std::string& formatID);

// The standard hoops "Resize Design to Fit Hoop" offers: raw value, label (also the hoop's
// name) and size.
struct HoopOption {
    std::string rawValue;
    std::string label;
    double widthMM = 0;
    double heightMM = 0;
    static const std::vector<HoopOption>& all();
    static std::optional<HoopOption> fromRawValue(const std::string& value);
};

// "Resize Design to Fit Hoop": the design scaled uniformly so that its visible objects fill
// the hoop, with the hoop recorded in it, in the input's format and named "<stem>.<extension>".
// A native document keeps everything its package holds besides the design (artwork layers
// and their images among it), and the bytes are read back before they are handed out, so a
// document its own reader would refuse is never returned. A design with a visible locked
// object is refused (locked objects are never resized).
ActionFile resizeToHoop(const ActionFile& file, const HoopOption& hoop, bool keepStitchSpacing);

// The `quillmarsh add-lettering`, `quillmarsh convert` and `quillmarsh resize-to-hoop`
// subcommands: arguments after the subcommand's name. Input files must be regular files (never
// waited on, like a pipe); an existing regular file at the output name is replaced whole,
// anything else there is refused. `resize-to-hoop` never writes over its input, and into an
// OUTPUT folder it never replaces a file that is already there.
// Prints errors as sentences on `err`. Returns the exit status: 0 done, 1 the action failed,
// 2 the command line was wrong.
int runCommandLineAction(const std::string& command, const std::vector<std::string>& arguments, std::ostream& out,
                         std::ostream& err);
// True for the names runCommandLineAction handles.
bool isCommandLineAction(const std::string& command);

// The usage text of the `quillmarsh` program as a whole.
extern const char* const programUsage;
// True when the first argument of `quillmarsh` is a word it does not know: not an action, not
// an option, no existing file or folder and no file name (a word without a dot or slash: a
// mistyped action).
bool isUnknownProgramWord(const std::string& argument);
// "Unknown action or file “WORD”." and the usage text on `err`; returns the exit status 2.
int reportUnknownProgramWord(const std::string& argument, std::ostream& err);
// Whether the window can reach a display: a Qt platform named by QT_QPA_PLATFORM or
// `-platform`, or DISPLAY or WAYLAND_DISPLAY set. `environment` looks a variable up.
bool windowHasDisplay(const std::vector<std::string>& arguments,
                      const std::function<std::optional<std::string>(const char*)>& environment);
// The sentence said, with exit status 1, when there is no display.
extern const char* const noDisplayMessage;

} // namespace qm
