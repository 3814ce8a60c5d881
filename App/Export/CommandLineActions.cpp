/*
 * Runs three design actions for scripts, without a window: adding lettering, converting to a
 * machine format and resizing to a hoop. Each has two layers. The lower one takes an ActionFile,
 * stages it, reads the design, refuses colour indexes outside the palette, does the work and
 * returns a new ActionFile in memory. The run function above it parses the arguments, refuses bad
 * names, calls the lower layer, writes the bytes to the destination and prints its path.
 * runCommandLineAction picks the run function and turns what it throws into a message and an exit
 * status: 0 for success, 1 for a failed action, 2 for a wrong command line.
 */
#include "App/Export/CommandLineActions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <system_error>

#include "App/Editor/ResizeOperations.h"
#include "Engine/Document/DesignFileReader.h"
#include "Engine/Document/DesignFileWriter.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/FormatCodec.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringAlternatives.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Production/Export/MachineExport.h"
#include "Engine/Production/Export/TemporaryFiles.h"
#include "Platform/Files/BoundedFileRead.h"
#include "Platform/Files/DirectoryHandle.h"

namespace qm {

// The one case that carries numbers: text_ holds the object's name, index_ the colour it asks for
// and count_ the palette size. The other cases set text_ alone, to a path or an extension.
CommandLineActionError CommandLineActionError::colorOutsidePalette(std::string objectName, std::int64_t colorIndex,
                                                                   std::int64_t paletteSize)
{
    CommandLineActionError error(Case::colorOutsidePalette, std::move(objectName));
    error.index_ = colorIndex;
    error.count_ = paletteSize;
    return error;
}

CommandLineActionError CommandLineActionError::outputNotAFile(std::string path)
{
    return CommandLineActionError(Case::outputNotAFile, std::move(path));
}

// The path is kept in text_, but neither the description nor the case text shows it, because its
// line breaks would split a message meant for one line.
CommandLineActionError CommandLineActionError::controlCharacterInName(std::string path)
{
    return CommandLineActionError(Case::controlCharacterInName, std::move(path));
}

CommandLineActionError CommandLineActionError::outputExists(std::string path)
{
    return CommandLineActionError(Case::outputExists, std::move(path));
}

CommandLineActionError CommandLineActionError::outputIsInput(std::string path)
{
    return CommandLineActionError(Case::outputIsInput, std::move(path));
}

CommandLineActionError CommandLineActionError::cannotWriteFormat(std::string extension)
{
    return CommandLineActionError(Case::cannotWriteFormat, std::move(extension));
}

std::optional<std::string> CommandLineActionError::errorDescription() const
{
    // Each case returns from inside the switch and there is no default, so a new case without a
    // sentence here falls through to nullopt. With index 3 and a palette of 3 the sentence reads
    // "uses color 3, but the design's palette has 3 colors (numbered from 0)"; the note on
    // numbering explains why 3 is already outside.
    switch (case_) {
    case Case::colorOutsidePalette:
        return "The object “" + text_ + "” uses color " + std::to_string(index_) + ", but the design's palette has " +
               (count_ == 1 ? std::string("1 color") : std::to_string(count_) + " colors") +
               " (numbered from 0). Choose one of its colors for the object and convert again.";
    case Case::outputNotAFile:
        return "“" + text_ + "” is not a regular file, so it is not replaced. Remove it or choose another output name.";
    case Case::controlCharacterInName:
        return "File names with line breaks or other control characters are not written. Choose another name.";
    case Case::outputExists:
        return "“" + text_ + "” already exists, so it is not replaced. Remove it or choose another output name.";
    case Case::outputIsInput:
        return "“" + text_ + "” is the design file itself, which is never written. Choose another output name.";
    case Case::cannotWriteFormat:
        return "Quillmarsh reads ." + text_ + " files but cannot write them, so the resized design cannot keep its "
               "format. Convert it to a format Quillmarsh writes first.";
    }
    return std::nullopt;
}

// Names the case and its payload instead of giving the sentence for the user; a new case needs an
// entry here too, or it reads "unknown".
std::string CommandLineActionError::caseText() const
{
    switch (case_) {
    case Case::colorOutsidePalette:
        return "colorOutsidePalette(" + text_ + ", colorIndex: " + std::to_string(index_) +
               ", paletteSize: " + std::to_string(count_) + ")";
    case Case::outputNotAFile: return caseWithPayload("outputNotAFile", text_);
    case Case::controlCharacterInName: return "controlCharacterInName";
    case Case::outputExists: return caseWithPayload("outputExists", text_);
    case Case::outputIsInput: return caseWithPayload("outputIsInput", text_);
    case Case::cannotWriteFormat: return caseWithPayload("cannotWriteFormat", text_);
    }
    return "unknown";
}

namespace {

// The name without its last extension; a name without a full stop stays whole.
std::string stem(const std::string& name)
{
    // Only the last full stop counts: "rose.v2.pes" gives "rose.v2", so a result name keeps the
    // earlier parts.
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Reads the staged input (or the staged font) and removes a staging copy on every way out.
class Staging {
public:
    // When stageIntentFile throws, this object was never built and its destructor does not run;
    // that is why stageIntentFile removes its own unfinished file.
    explicit Staging(const ActionFile& file) : staged_(stageIntentFile(file)) {}
    ~Staging() { removeStagedCopy(staged_.isCopy, staged_.url); }
    // A copy would share the path, and the first of the two to be destroyed would delete the file
    // under the other.
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const std::filesystem::path& url() const { return staged_.url; }

private:
    StagedFile staged_;
};

} // namespace

// A file that has a path is used where it is and marked as no copy, so it is not deleted later.
// One that has only bytes is written to the temporary folder and marked as a copy, which the
// caller must pass to removeStagedCopy; Staging does that.
StagedFile stageIntentFile(const ActionFile& file)
{
    if (file.url)
        return {*file.url, false};
    // The extension must survive staging because the format is later judged from the staged path,
    // as resizeToHoop does with lowerExtension. The random name keeps two actions running at once
    // from sharing a file.
    std::string extension(CodecRegistry::pathExtension(file.name));
    if (extension.empty())
        extension = "dat";
    const auto url = std::filesystem::temp_directory_path() / (Uuid::random().string() + "." + extension);
    std::ofstream stream(url, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(file.data.data()), static_cast<std::streamsize>(file.data.size()));
    // Closed before the check, because buffered bytes may reach the disk only now and a full disk
    // would show no earlier.
    stream.close();
    if (!stream) {
        std::error_code ignored;
        std::filesystem::remove(url, ignored);
        throw std::filesystem::filesystem_error("Could not stage the input file", url,
                                                std::make_error_code(std::errc::io_error));
    }
    return {url, true};
}

// The isCopy test is what keeps the user's own file from being deleted. Errors are swallowed
// because this runs in destructors, where an exception would end the program.
void removeStagedCopy(bool isCopy, const std::filesystem::path& url)
{
    if (!isCopy)
        return;
    std::error_code ignored;
    std::filesystem::remove(url, ignored);
}

// Every rawValue must be the id of a codec in the standard registry, since runConvert uses the
// codec it looks up without a further test. The usage text and two error sentences in runConvert
// list the formats by hand and must change along with this table.
const std::vector<MachineFormatOption>& MachineFormatOption::all()
{
    static const std::vector<MachineFormatOption> options{
        {"pes", "PES (Brother)"}, {"pec", "PEC (Brother)"}, {"dst", "DST (Tajima)"},
        {"exp", "EXP (Melco)"},   {"jef", "JEF (Janome)"},  {"vp3", "VP3 (Husqvarna Viking / Pfaff)"},
        {"u01", "U01"},           {"xxx", "XXX (Singer)"},  {"pcs", "PCS (Brother PE-Design)"},
    };
    return options;
}

// The match is exact and case matters: "pes" is found, "PES" is not.
std::optional<MachineFormatOption> MachineFormatOption::fromRawValue(const std::string& value)
{
    for (const auto& option : all())
        if (option.rawValue == value)
            return option;
    return std::nullopt;
}

// Returns the first built-in font that has a glyph for every distinct character of the text, so
// the order of BuiltInFonts::all() decides when several would do. Empty text, or text of line
// breaks alone, leaves nothing to cover and gets the first font.
EmbroideryFont builtInFontCovering(const std::string& text)
{
    std::set<std::string> characters;
    // Counted as the layout counts them: a CR LF is a line break, not a character.
    for (auto& character : letteringCharacters(text))
        characters.insert(std::move(character));
    // Line breaks separate lines of lettering and have no glyph; left in the set, they would make
    // every font without such a glyph fail the test.
    characters.erase("\n");
    characters.erase("\r");
    for (auto& font : BuiltInFonts::all()) {
        const bool covers = std::all_of(characters.begin(), characters.end(),
                                        [&](const std::string& c) { return font.glyphs.count(c) > 0; });
        if (covers)
            return std::move(font);
    }
    // The missing characters are listed against satinSans, not against each font in turn. They
    // come from a set, so each appears once however often the text repeats it.
    std::string missing;
    for (const auto& character : characters)
        if (!BuiltInFonts::satinSans().glyphs.count(character))
            missing += (missing.empty() ? "" : " ") + character;
    throw GenerationError::invalidParameter("The built-in fonts cover basic Latin letters, common Latin accents, "
                                            "digits and selected punctuation; missing: " +
                                            missing + ". Supply an .qmfont file.");
}

// An object whose colour index is past the palette has no thread to be written with, so the
// machine file would sew it in a wrong colour; with no window to show the design check in, the
// action refuses the design, naming the object, before anything is written.
void checkColorIndexes(const Design& design)
{
    // Stops at the first colour problem. Other validation issues are passed over here and do not
    // block an action.
    for (const auto& issue : design.validationIssues()) {
        if (issue.issueCase != Design::ValidationIssue::Case::colorIndexOutOfRange)
            continue;
        // The issue holds only an id; if no object answers to it, the error is still thrown, with
        // an empty name.
        const auto object = design.object(issue.objectID);
        throw CommandLineActionError::colorOutsidePalette(object ? object->base().name : std::string(),
                                                          issue.colorIndex,
                                                          static_cast<std::int64_t>(design.colors.size()));
    }
}

ActionFile addLettering(const ActionFile& file, const std::string& text, const std::optional<ActionFile>& fontFile,
                        double heightMM)
{
    registerLetteringGeneration();
    // Lives to the end of the function, because the writer is given this path again after the
    // lettering has been added.
    Staging input(file);
    const auto registry = CodecRegistry::standard();
    auto opened = DesignFileReader::file(input.url(), registry);
    checkColorIndexes(opened.design);
    EmbroideryFont font;
    if (fontFile) {
        // The staged font is needed only while it is read, so its copy goes at the end of this
        // block, before the lettering is laid out. The read is limited to kFontFileByteLimit
        // bytes.
        Staging staged(*fontFile);
        const auto bytes = readFileBounded(staged.url(), kFontFileByteLimit);
        font = readFont(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    } else {
        font = builtInFontCovering(text);
    }
    addingLettering(opened.design, text, font, heightMM, std::nullopt);
    // The document read with the design, when there was one, is handed back to the writer;
    // otherwise it gets a null pointer.
    auto output = DesignFileWriter::data(opened.design, input.url(), CodecRegistry::standard(),
                                         opened.document ? &*opened.document : nullptr);
    // The extension comes from the writer and not from the input name: "rose.pes" becomes
    // "rose-lettering.pes" if the writer reports pes.
    return ActionFile{std::nullopt, stem(file.name) + "-lettering." + output.fileExtension, std::move(output.data)};
}

ActionFile convertToFormat(const ActionFile& file, const std::string& formatID)
{
    Staging input(file);
    const auto registry = CodecRegistry::standard();
    const auto design = DesignFileReader::design(input.url(), registry);
    checkColorIndexes(design);
    // The machine file alone, as MachineExport::prepare writes it: the compatibility report's
    // hoop and quality checks, which nobody reads here, would generate every stitch again.
    const auto codec = registry.codecForFormatID(formatID);
    // Both tests are needed: an unknown id finds no codec, while a known format may be one that
    // can only be read.
    if (!codec || !codec->capabilities().write)
        throw MachineExport::Error(MachineExport::Error::Case::unsupportedFormat);
    const StitchSequence sequence = generateDetailedSequence(design, GenerationContext{}).sequence;
    // Bounds whose maximum lies below the minimum mean that nothing is sewn. A design sewn at a
    // single point has equal minimum and maximum and passes.
    const Bounds sewn = sequence.sewnBounds();
    if (sewn.maxX < sewn.minX || sewn.maxY < sewn.minY)
        throw MachineExport::Error(MachineExport::Error::Case::emptyDesign);
    auto written = codec->write(sequence, WriteOptions::defaults());
    // The first listed extension names the result, and the format id stands in when the list is
    // empty. runConvert applies the same rule for a folder, so the two must stay alike.
    const auto& extensions = codec->format().extensions;
    const std::string extension = extensions.empty() ? formatID : extensions.front();
    return ActionFile{std::nullopt, stem(file.name) + "." + extension, std::move(written.data)};
}

const std::vector<HoopOption>& HoopOption::all()
{
    // The raw values are what --hoop accepts, and the numbers are width and height in millimetres,
    // so the two larger hoops stand upright. The names are repeated in resizeUsage and in two
    // error sentences of runResizeToHoop.
    static const std::vector<HoopOption> options{{"small100", "100 × 100 mm", 100, 100},
                                                 {"medium130x180", "130 × 180 mm", 130, 180},
                                                 {"large200x300", "200 × 300 mm", 200, 300}};
    return options;
}

std::optional<HoopOption> HoopOption::fromRawValue(const std::string& value)
{
    for (const auto& option : all())
        if (option.rawValue == value)
            return option;
    return std::nullopt;
}

namespace {

// Reads written package bytes back as the program would open them; throws the reader's error.
void checkReadable(const Bytes& data, const CodecRegistry& registry)
{
    const auto url = std::filesystem::temp_directory_path() / (Uuid::random().string() + ".qmdesign");
    {
        std::ofstream stream(url, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    // Removal keeps a reference to staged, so staged must be declared first: locals are destroyed
    // in reverse order, and the file is removed both after a good read and when the reader throws.
    const StagedFile staged{url, true};
    struct Removal {
        const StagedFile& file;
        ~Removal() { removeStagedCopy(file.isCopy, file.url); }
    } removal{staged};
    (void)DesignFileReader::file(url, registry);
}

} // namespace

// Works in a fixed order: read, refuse formats that cannot be written, refuse bad colour indexes,
// resize, write to memory, then read a package back. Nothing reaches the user's folder from here,
// so a throw at any step leaves it unchanged.
ActionFile resizeToHoop(const ActionFile& file, const HoopOption& hoop, bool keepStitchSpacing)
{
    Staging input(file);
    const auto registry = CodecRegistry::standard();
    auto opened = DesignFileReader::file(input.url(), registry);
    // The result keeps the input's format: one that is read but never written is refused
    // before anything is resized (the writer would only call it unreadable).
    const auto extension = DesignFileReader::lowerExtension(input.url());
    // The program's own package format is let through without a lookup, because the registry is
    // asked only about the other extensions.
    if (extension != "qmdesign")
        if (const auto codec = registry.codecForExtension(extension); !codec || !codec->capabilities().write)
            throw CommandLineActionError::cannotWriteFormat(extension);
    checkColorIndexes(opened.design);
    // Density-preserving mode keeps the stitch spacing, so the number of stitches changes with the
    // size; the other mode keeps the number, so the spacing changes.
    resizeOperations::resizeToHoop(opened.design, Hoop(hoop.label, hoop.widthMM, hoop.heightMM),
                                   keepStitchSpacing ? ResizeMode::densityPreserving
                                                     : ResizeMode::stitchCountPreserving);
    auto output = DesignFileWriter::data(opened.design, input.url(), registry,
                                         opened.document ? &*opened.document : nullptr);
    // lowerExtension expects a file name, so the bare extension is put behind a dummy "x." to be
    // lowered. Only packages are read back; machine files are returned as written.
    if (DesignFileReader::lowerExtension("x." + output.fileExtension) == "qmdesign")
        checkReadable(output.data, registry);
    return ActionFile{std::nullopt, stem(file.name) + "." + output.fileExtension, std::move(output.data)};
}

// ---- The command line ----------------------------------------------------------------------------

namespace {

constexpr const char* addLetteringUsage =
    "Usage: quillmarsh add-lettering [--font FONT.qmfont] [--height MM] DESIGN TEXT [OUTPUT]\n"
    "Adds TEXT as lettering to the design file and writes the lettered file, of the same kind as\n"
    "DESIGN, to OUTPUT (a file, or a folder for DESIGN-lettering.EXT; the current folder when left out).\n";
constexpr const char* resizeUsage =
    "Usage: quillmarsh resize-to-hoop --hoop NAME [--keep-spacing] DESIGN OUTPUT\n"
    "Scales the design's visible objects uniformly to fill the hoop, records the hoop in the design and\n"
    "writes it, in DESIGN's format, to OUTPUT (a file, or a folder for DESIGN.EXT). Hoops: small100\n"
    "(100 × 100 mm), medium130x180 (130 × 180 mm), large200x300 (200 × 300 mm). Imported stitches keep\n"
    "their stitch count unless --keep-spacing resamples them to keep their stitch spacing.\n";
constexpr const char* convertUsage =
    "Usage: quillmarsh convert [--format FORMAT] DESIGN OUTPUT\n"
    "Writes the design as a machine file to OUTPUT: a file whose extension names the format, or a\n"
    "folder for DESIGN.EXT. Formats: pes, pec, dst, exp, jef, vp3, u01, xxx, pcs.\n";

// A wrong command line: the sentence and the usage text, exit status 2.
struct UsageError {
    // Not derived from std::exception, so runCommandLineAction needs its separate handler for it,
    // and the general handler would not catch it.
    std::string message;
};

// The options of all three actions share this one result. Values stay as text; each run function
// checks its own, and an empty optional means the option was not given.
struct Parsed {
    std::vector<std::string> positional;
    std::optional<std::string> font;
    std::optional<std::string> height;
    std::optional<std::string> format;
    std::optional<std::string> hoop;
    bool keepSpacing = false;
    bool help = false;
};

// Splits the arguments into positional ones and options, accepting only the option names the
// action passes in. Both "--hoop small100" and "--hoop=small100" work, options may stand between
// positional arguments, and the last of a repeated option wins.
Parsed parse(const std::vector<std::string>& arguments, const std::set<std::string>& options)
{
    Parsed parsed;
    bool onlyPositional = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        // A lone "-" and an empty string count as positional. Text that starts with a dash, such
        // as "-Anna-", must follow "--" or it would be taken for an option.
        if (onlyPositional || argument.empty() || argument[0] != '-' || argument == "-") {
            parsed.positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyPositional = true;
            continue;
        }
        // Parsing goes on after a help request, so an unknown option elsewhere on the line is
        // still refused. The run functions look at help before they count positional arguments,
        // which lets "--help" stand alone.
        if (argument == "-h" || argument == "--help") {
            parsed.help = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> value;
        // Split at the first equals sign, so a value may contain others: "--font=a=b.qmfont" gives
        // the value "a=b.qmfont".
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        if (!options.count(name))
            throw UsageError{"Unknown option " + name + "."};
        if (name == "--keep-spacing") {
            if (value)
                throw UsageError{"The option --keep-spacing takes no value."};
            parsed.keepSpacing = true;
            continue;
        }
        // The next argument is taken as the value whatever it looks like, even with a leading
        // dash, and the added step of i keeps it from being read again as an argument of its own.
        if (!value) {
            if (i + 1 >= arguments.size())
                throw UsageError{"The option " + name + " needs a value."};
            value = arguments[++i];
        }
        if (name == "--font")
            parsed.font = value;
        else if (name == "--height")
            parsed.height = value;
        else if (name == "--format")
            parsed.format = value;
        else if (name == "--hoop")
            parsed.hoop = value;
    }
    return parsed;
}

// A file named on the command line: it must be a regular file (a link to one is followed), so
// that a folder, pipe or device is refused at once rather than read or waited on.
ActionFile inputFile(const std::string& path)
{
    // The missing file is recognised by its type before the error code is consulted, as the code
    // may be set in that case too. Other errors, such as a folder that may not be searched, pass
    // through here and are left to the later read.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        throw FileReadError::notFound(path);
    if (!error && status.type() != std::filesystem::file_type::regular)
        throw FileReadError::notRegularFile(path);
    // The path is set and the bytes stay empty, so staging uses the file in place. The run
    // functions rely on this when they dereference input.url without a test.
    return ActionFile{std::filesystem::path(path), std::filesystem::path(path).filename().string(), {}};
}

bool hasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would all count as
        // below 0x20. As unsigned bytes, "é" is 0xC3 0xA9 and passes, while a line feed, 0x0A, is
        // caught.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool isFolder(const std::string& path)
{
    // A link to a folder counts as a folder; a missing path or a failed lookup counts as not one,
    // and the path is then handled as a file name.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Writes the file through a temporary file in the destination folder moved into place, so a
// failed write never leaves a partial file (an existing file is replaced whole).
// Refuses an output name the one-line report could not show, and anything but a regular file
// at it: a link is neither written through nor swapped for a file, and a pipe, folder or
// device is left alone.
void checkDestination(const std::filesystem::path& destination)
{
    if (hasControlCharacter(destination.string()))
        throw CommandLineActionError::controlCharacterInName(destination.string());
    std::error_code error;
    // symlink_status looks at the link itself, where status would report what it points to. The
    // type none means the lookup failed; it passes here, and writeOutput goes on to open the
    // folder.
    const auto type = std::filesystem::symlink_status(destination, error).type();
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular &&
        type != std::filesystem::file_type::none)
        throw CommandLineActionError::outputNotAFile(destination.string());
}

void writeOutput(const std::filesystem::path& destination, const Bytes& data)
{
    // Repeated although convert and resize-to-hoop may have checked already: the conversion lies
    // between, and the name can have been taken meanwhile.
    checkDestination(destination);
    // A bare name such as "rose.pes" has an empty parent path, which stands for the current
    // folder.
    auto folder = destination.parent_path();
    if (folder.empty())
        folder = ".";
    const auto directory = DirectoryHandle::open(folder, true);
    const auto name = destination.filename().string();
    // Asked once more through the opened folder, the same handle that the temporary file and the
    // move use.
    if (const auto type = directory.itemType(name); type != ItemType::missing && type != ItemType::regularFile)
        throw CommandLineActionError::outputNotAFile(destination.string());
    TemporaryFileSet files(directory, ".quillmarsh-");
    files.write(name, ByteView(data.data(), data.size()));
    files.moveIntoPlace(name, true);
    files.commit();
}

std::string lower(std::string text)
{
    // tolower is undefined for negative values, hence the cast to an unsigned byte first.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Without an output the name lands in the current folder, a folder gets the name inside it, and
// anything else is taken as the file itself. For "rose.pes", the output "out" gives "out/rose.pes"
// if that folder exists.
std::filesystem::path destinationFor(const std::optional<std::string>& output, const std::string& name,
                                     const std::string& extension)
{
    if (!output)
        return std::filesystem::path(name);
    if (isFolder(*output))
        return std::filesystem::path(*output) / name;
    // Only the spelling in capitals may differ: "Rose.PES" suits pes, "Rose.dst" does not. The
    // bytes are in the result's format, so another extension would mislabel them. This is a
    // runtime_error and ends with status 1, not 2.
    const std::string given(CodecRegistry::pathExtension(std::filesystem::path(*output).filename().string()));
    if (lower(given) != lower(extension))
        throw std::runtime_error("The output file must end in ." + extension + ".");
    return std::filesystem::path(*output);
}

// True when both name one file: through links, "." and "..", or another hard link.
bool namesSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // An output that does not exist yet cannot be the same file; the false or the error that
    // equivalent gives for it both end as false here.
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

int runAddLettering(const std::vector<std::string>& arguments, std::ostream& out)
{
    const auto parsed = parse(arguments, {"--font", "--height"});
    if (parsed.help) {
        out << addLetteringUsage;
        return 0;
    }
    if (parsed.positional.size() < 2 || parsed.positional.size() > 3)
        throw UsageError{"Give a design file, the text and, if you like, where to write the result."};
    double height = 10.0;
    if (parsed.height) {
        const auto& text = *parsed.height;
        // The whole text must be the number: "12mm" stops before the end and is refused. "inf"
        // parses, so finiteness is tested separately.
        const auto result = std::from_chars(text.data(), text.data() + text.size(), height);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(height))
            throw UsageError{"The height must be a number of millimetres."};
    }
    std::optional<ActionFile> font;
    if (parsed.font)
        font = inputFile(*parsed.font);
    const auto input = inputFile(parsed.positional[0]);
    const auto output = parsed.positional.size() == 3 ? std::optional(parsed.positional[2]) : std::nullopt;
    // The design file is never written over, by name or through a link.
    if (output && !isFolder(*output) && namesSameFile(*output, *input.url))
        throw CommandLineActionError::outputIsInput(*output);
    const auto result = addLettering(input, parsed.positional[1], font, height);
    // Only now is the full name known when the output is a folder or left out, so the test against
    // the design file is made again on the final path.
    const auto destination =
        destinationFor(output, result.name, std::string(CodecRegistry::pathExtension(result.name)));
    if (namesSameFile(destination, *input.url))
        throw CommandLineActionError::outputIsInput(destination.string());
    writeOutput(destination, result.data);
    out << destination.string() << "\n";
    return 0;
}

// The format comes from --format or from the output's extension; a folder has no extension to go
// by and needs the option. All argument, name and destination checks come before the conversion,
// the costly part.
int runConvert(const std::vector<std::string>& arguments, std::ostream& out)
{
    const auto parsed = parse(arguments, {"--format"});
    if (parsed.help) {
        out << convertUsage;
        return 0;
    }
    if (parsed.positional.size() != 2)
        throw UsageError{"Give a design file and where to write the machine file."};
    const auto& output = parsed.positional[1];
    std::optional<MachineFormatOption> format;
    if (parsed.format) {
        format = MachineFormatOption::fromRawValue(*parsed.format);
        if (!format)
            throw UsageError{"Unknown machine format " + *parsed.format +
                             ". Choose pes, pec, dst, exp, jef, vp3, u01, xxx or pcs."};
    } else if (!isFolder(output)) {
        // The extension leads to a codec and the codec's id to an option. A format that has a
        // codec but is not among the offered options ends in the same usage error as an unknown
        // extension.
        const std::string extension(CodecRegistry::pathExtension(std::filesystem::path(output).filename().string()));
        if (const auto codec = CodecRegistry::standard().codecForExtension(extension))
            format = MachineFormatOption::fromRawValue(codec->format().id);
        if (!format)
            throw UsageError{"Choose the format with --format or end the output file in a machine format's "
                             "extension (pes, pec, dst, exp, jef, vp3, u01, xxx or pcs)."};
    } else {
        throw UsageError{"Choose the format with --format when the output is a folder."};
    }
    const auto input = inputFile(parsed.positional[0]);
    const auto codec = CodecRegistry::standard().codecForFormatID(format->rawValue);
    const auto& extensions = codec->format().extensions;
    std::filesystem::path destination;
    // The name is built here, not taken from the result, so that it can be checked before the
    // design is converted.
    if (isFolder(output)) {
        const std::string extension = extensions.empty() ? format->rawValue : extensions.front();
        destination = std::filesystem::path(output) / (stem(input.name) + "." + extension);
    } else {
        // The extension must be one of the format's, as for every machine export.
        const std::string extension =
            lower(std::string(CodecRegistry::pathExtension(std::filesystem::path(output).filename().string())));
        // Matters when both are given: "--format pes rose.dst" stops here. Any extension of the
        // format will do, not only the first.
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
            throw MachineExport::Error(MachineExport::Error::Case::wrongExtension);
        destination = output;
    }
    // What the output name refuses is said before the design is converted; the design file
    // itself is never written over, by name, through a link or as a folder's own name.
    if (namesSameFile(destination, *input.url))
        throw CommandLineActionError::outputIsInput(destination.string());
    checkDestination(destination);
    const auto result = convertToFormat(input, format->rawValue);
    writeOutput(destination, result.data);
    out << destination.string() << "\n";
    return 0;
}

int runResizeToHoop(const std::vector<std::string>& arguments, std::ostream& out)
{
    const auto parsed = parse(arguments, {"--hoop", "--keep-spacing"});
    if (parsed.help) {
        out << resizeUsage;
        return 0;
    }
    if (!parsed.hoop)
        throw UsageError{"Choose the hoop with --hoop: small100, medium130x180 or large200x300."};
    const auto hoop = HoopOption::fromRawValue(*parsed.hoop);
    if (!hoop)
        throw UsageError{"Unknown hoop " + *parsed.hoop + ". Choose small100, medium130x180 or large200x300."};
    if (parsed.positional.size() != 2)
        throw UsageError{"Give a design file and where to write the resized design."};
    const auto input = inputFile(parsed.positional[0]);
    const auto& output = parsed.positional[1];
    // Decides which rule applies: a file the user named may be replaced if it is a regular one,
    // while a name chosen here inside a folder must be free.
    const bool intoFolder = isFolder(output);
    if (!intoFolder) {
        checkDestination(output);
        if (namesSameFile(output, *input.url))
            throw CommandLineActionError::outputIsInput(output);
    }
    // A name the action chose itself in a folder never replaces what is there, the design file
    // least of all: said before the work, for the name the input's extension gives, and again
    // for the extension the writer returns.
    const auto checkChosenName = [&](const std::filesystem::path& destination) {
        // Tested before the general one so that the message says the name is the design itself,
        // not merely that something exists. This is the usual outcome when the output folder is
        // the one holding the design, as the result keeps its name.
        if (namesSameFile(destination, *input.url))
            throw CommandLineActionError::outputIsInput(destination.string());
        // The link itself is looked up, so a link to nowhere also counts as taken. Anything other
        // than a plain "not found" refuses the name, a failed lookup included.
        std::error_code error;
        if (std::filesystem::symlink_status(destination, error).type() != std::filesystem::file_type::not_found)
            throw CommandLineActionError::outputExists(destination.string());
    };
    if (intoFolder)
        checkChosenName(std::filesystem::path(output) /
                        (stem(input.name) + "." + DesignFileReader::lowerExtension(*input.url)));
    const auto result = resizeToHoop(input, *hoop, parsed.keepSpacing);
    const auto destination =
        destinationFor(output, result.name, std::string(CodecRegistry::pathExtension(result.name)));
    // The writer's extension can differ from the input's, and the folder may have changed during
    // the resize, so the earlier answer is not enough.
    if (intoFolder)
        checkChosenName(destination);
    writeOutput(destination, result.data);
    out << destination.string() << "\n";
    return 0;
}

} // namespace

// These names must match the branches in runCommandLineAction: one missing here would be treated
// as a file or an unknown word, one missing there ends as an unknown command.
bool isCommandLineAction(const std::string& command)
{
    return command == "add-lettering" || command == "convert" || command == "resize-to-hoop";
}

const char* const programUsage =
    "Usage: quillmarsh [FILE...]\n"
    "       quillmarsh convert [--format FORMAT] DESIGN OUTPUT\n"
    "       quillmarsh add-lettering [--font FONT.qmfont] [--height MM] DESIGN TEXT [OUTPUT]\n"
    "       quillmarsh resize-to-hoop --hoop NAME [--keep-spacing] DESIGN OUTPUT\n"
    "Opens the design files in Quillmarsh, or runs an action for scripts without a window\n"
    "(quillmarsh ACTION --help tells more).\n";

const char* const noDisplayMessage =
    "Quillmarsh needs a graphical display and found none (DISPLAY and WAYLAND_DISPLAY are not set). "
    "Start it from a desktop session; scripts can use quillmarsh convert and quillmarsh add-lettering.";

// Tells a mistyped action from a file to open: "convrt" is unknown if nothing has that name, while
// "rose.pes" and "./rose" go to the window. Options and real actions are never unknown words.
bool isUnknownProgramWord(const std::string& argument)
{
    if (argument.empty() || argument[0] == '-' || isCommandLineAction(argument))
        return false;
    // A name with a dot or a slash is a file the window opens (and reports when missing).
    if (argument.find_first_of("./") != std::string::npos)
        return false;
    std::error_code error;
    const auto status = std::filesystem::status(argument, error);
    // Only a definite "not found" makes the word unknown. An existing file without an extension,
    // or a lookup that fails otherwise, is left for the window to handle.
    return status.type() == std::filesystem::file_type::not_found;
}

int reportUnknownProgramWord(const std::string& argument, std::ostream& err)
{
    err << "Unknown action or file “" << argument << "”.\n" << programUsage;
    return 2;
}

// The environment comes in as a function, so the answer depends only on the arguments and on what
// that function returns.
bool windowHasDisplay(const std::vector<std::string>& arguments,
                      const std::function<std::optional<std::string>(const char*)>& environment)
{
    // A variable that is set but empty counts as not set.
    const auto set = [&](const char* name) {
        const auto value = environment(name);
        return value && !value->empty();
    };
    // A chosen Qt platform is enough without a display, since Qt also has platforms that draw to
    // none, such as offscreen. The -platform argument below makes the same choice on the command
    // line.
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY"))
        return true;
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return argument == "-platform" || argument == "--platform"; });
}

// Results and help go to out, and messages about failures to err, so a script can read the written
// path from standard output. The path is printed only after the write has succeeded.
int runCommandLineAction(const std::string& command, const std::vector<std::string>& arguments, std::ostream& out,
                         std::ostream& err)
{
    const char* usage = command == "convert"          ? convertUsage
                        : command == "resize-to-hoop" ? resizeUsage
                                                      : addLetteringUsage;
    try {
        // Done before any action runs, and inside the try so that an exception from it is reported
        // like one from the action.
        MachineExport::installAsDesignFileExport();
        if (command == "add-lettering")
            return runAddLettering(arguments, out);
        if (command == "convert")
            return runConvert(arguments, out);
        if (command == "resize-to-hoop")
            return runResizeToHoop(arguments, out);
        err << "Unknown command " << command << ".\n";
        return 2;
    } catch (const UsageError& error) {
        // The usage text follows only a wrong command line; a failure while working prints its
        // message alone and returns 1, so scripts can tell the two apart.
        err << error.message << "\n" << usage;
        return 2;
    } catch (const std::exception& error) {
        err << userFacingMessage(error) << "\n";
        return 1;
    }
}

} // namespace qm
