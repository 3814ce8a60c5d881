/*
 * Runs the actions convert, add-lettering and resize-to-hoop inside the test process with string
 * streams in place of the standard ones, and checks exit status, output and error text together.
 * Success is status 0, and a written file's path is then the one line of output. A wrong command
 * line gives 2 and a refused or failed action 1, with the reason first on the error stream.
 * Refusals are also checked for the files they must leave alone. Further tests cover font coverage
 * and the staging of input bytes, and the last ones start the built program where QM_PROGRAM names
 * it.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

#include <QProcess>
#include <QScopeGuard>

#include "App/Editor/ResizeOperations.h"
#include "App/Export/CommandLineActions.h"
#include "Engine/Document/DesignFileReader.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Production/Export/MachineExport.h"
#include "tests/App/Export/ExportTestSupport.h"
#include "tests/SampleFiles.h"

namespace qm {
namespace {

// Provides two inputs with the same run design, one native document and one DST file, so that both
// kinds of input can be tried on each action.
struct CommandLine : testing::Test {
    test::ExportFixture fixture;
    std::filesystem::path design;
    std::filesystem::path machine;

    // The files are made anew for each test, so one that damaged its input could not affect the
    // next.
    void SetUp() override
    {
        design = fixture.path("rose.qmdesign");
        QMDesignDocument(test::runDesign()).write(design);
        machine = fixture.path("star.dst");
        const auto exported = MachineExport::prepare(test::runDesign(), "dst", WriteOptions::defaults(), std::nullopt,
                                                     false, CodecRegistry::standard());
        test::writeBytes(machine, exported.data);
    }

    struct Result {
        int status;
        std::string out, err;
    };
    // The action's name is passed apart from its arguments, as the program would split them. The
    // streams are new for each call, so the texts belong to this run alone.
    Result run(const std::string& command, std::vector<std::string> arguments)
    {
        std::ostringstream out, err;
        const int status = runCommandLineAction(command, arguments, out, err);
        return {status, out.str(), err.str()};
    }
};

TEST_F(CommandLine, ConvertWritesTheMachineFile)
{
    const auto output = fixture.path("rose.pes");
    const auto result = run("convert", {design.string(), output.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, output.string() + "\n");
    // The expected bytes come from calling the conversion directly. The output name is derived
    // from the given name, rose.qmdesign to rose.pes, while the contents are read from the path
    // because the byte list is empty.
    const auto expected = convertToFormat(ActionFile{design, "rose.qmdesign", {}}, "pes");
    EXPECT_EQ(expected.name, "rose.pes");
    EXPECT_EQ(test::fileBytes(output), expected.data);
    // Into a folder, under the action's own name; EXP without its companion files.
    const auto folder = fixture.path("out");
    std::filesystem::create_directory(folder);
    // A folder has no extension to take the format from, so --format has to supply it.
    EXPECT_EQ(run("convert", {"--format", "exp", design.string(), folder.string()}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "rose.exp"));
    EXPECT_FALSE(std::filesystem::exists(folder / "rose.inf"));
}

TEST_F(CommandLine, ConvertRefusalsAreSentences)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string firstLine;
    };
    const auto missing = fixture.path("missing.pes").string();
    // Status 2 marks a command line that cannot be understood: no usable format, an unknown option
    // or a missing operand. Status 1 marks one that is well formed but refused, such as --format
    // dst with an output ending in .pes.
    const std::vector<Case> cases{
        {{design.string(), fixture.path("x.zzz").string()},
         2,
         "Choose the format with --format or end the output file in a machine format's extension (pes, pec, dst, "
         "exp, jef, vp3, u01, xxx or pcs)."},
        {{"--format", "abc", design.string(), fixture.path("x.pes").string()},
         2,
         "Unknown machine format abc. Choose pes, pec, dst, exp, jef, vp3, u01, xxx or pcs."},
        {{"--format", "dst", design.string(), fixture.path("x.pes").string()},
         1,
         "The filename must use the selected machine format's extension."},
        {{design.string()}, 2, "Give a design file and where to write the machine file."},
        {{"--colour", "red", design.string(), fixture.path("x.pes").string()}, 2, "Unknown option --colour."},
        {{fixture.path("notes.txt").string(), fixture.path("x.pes").string()}, 1, "Quillmarsh can't read .txt files."},
    };
    // The file has to exist, or the last case would be refused as missing and not for its type.
    test::writeBytes(fixture.path("notes.txt"), {'h', 'i'});
    for (const auto& c : cases) {
        const auto result = run("convert", c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        // Only the first line is compared, as more text may follow it. Without a line break the
        // search gives npos and the whole text is taken.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.firstLine);
        EXPECT_TRUE(result.out.empty());
    }
    // Several cases name this output, so one look at the end shows that none of them wrote it.
    EXPECT_FALSE(std::filesystem::exists(fixture.path("x.pes")));
}

// No action writes over the file it reads: not by its own name, not through a link, not as the
// name it would choose in a folder ("." among them). It says so, naming the file, and the file is
// left as it was.
TEST_F(CommandLine, NoActionWritesOverTheFileItReads)
{
    const auto link = fixture.path("link.dst");
    std::filesystem::create_symlink(machine, link);
    const auto folder = machine.parent_path();
    // The sentence shows the output path as it was given or put together, not resolved: the link
    // is named as the link, and ./star.dst keeps its dot.
    const auto itself = [](const std::filesystem::path& path) {
        return "“" + path.string() + "” is the design file itself, which is never written. Choose another output name.";
    };
    struct Case {
        std::string command;
        std::vector<std::string> arguments;
        std::string firstLine;
    };
    // Comparing path texts would miss most of these. star.dst and ./star.dst differ as strings but
    // are one file, and a link can stand on either side. With a folder as output the clash appears
    // only once the name star.dst has been chosen in it.
    const std::vector<Case> cases{
        {"convert", {machine.string(), machine.string()}, itself(machine)},
        {"convert", {machine.string(), link.string()}, itself(link)},
        {"convert", {"--format", "dst", machine.string(), folder.string()}, itself(folder / "star.dst")},
        {"convert", {"--format", "dst", "star.dst", "."}, itself(std::filesystem::path(".") / "star.dst")},
        {"add-lettering", {machine.string(), "Hi", machine.string()}, itself(machine)},
        {"add-lettering", {"star.dst", "Hi", "./star.dst"}, itself("./star.dst")},
        {"add-lettering", {link.string(), "Hi", machine.string()}, itself(machine)},
    };
    const auto before = test::fileBytes(machine);
    const auto working = std::filesystem::current_path();
    // The relative cases need this folder as the working directory. That setting belongs to the
    // whole process, so the guard puts it back however the test ends.
    std::filesystem::current_path(folder);
    const auto back = qScopeGuard([&] { std::filesystem::current_path(working); });
    for (const auto& c : cases) {
        const auto result = run(c.command, c.arguments);
        EXPECT_EQ(result.status, 1) << c.firstLine << "\n" << result.err;
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.firstLine);
        EXPECT_TRUE(result.out.empty());
        // Compared after each case, so a failure names the command that changed the file.
        EXPECT_EQ(test::fileBytes(machine), before) << c.firstLine;
    }
    // The link must not have been replaced by a regular file of the same name either.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(CommandLine, AddLetteringKeepsTheKindOfTheInput)
{
    const auto folder = fixture.path("out");
    std::filesystem::create_directory(folder);
    // Given a folder, the action names the file itself: the input's stem, then -lettering, then
    // the input's extension.
    auto result = run("add-lettering", {"--height", "12", design.string(), "Rose", folder.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lettered = DesignFileReader::design(folder / "rose-lettering.qmdesign", CodecRegistry::standard());
    // The run that was there comes first and the new lettering object after it.
    ASSERT_EQ(lettered.objects.size(), 2u);
    EXPECT_EQ(lettered.objects[1].kind(), DesignObjectKind::lettering);

    result = run("add-lettering", {machine.string(), "Hi", folder.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto bytes = test::fileBytes(folder / "star-lettering.dst");
    ASSERT_FALSE(bytes.empty());
    // A machine file comes back in its own format, and the codec has to recognise it by its
    // contents, not by its name.
    EXPECT_TRUE(CodecRegistry::standard().codecForFormatID("dst")->sniff(ByteView(bytes.data(), bytes.size())));

    // Here the output's extension does not select a format: a native document cannot be turned
    // into a PES by this action.
    result = run("add-lettering", {design.string(), "Rose", fixture.path("wrong.pes").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "The output file must end in .qmdesign.\n");
    // The height is read before anything is done with the design, so a word in its place is a
    // wrong command line and gives status 2.
    result = run("add-lettering", {"--height", "tall", design.string(), "Rose"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "The height must be a number of millimetres.");
}

// Inputs are regular files: a folder, a pipe or a missing file is refused at once, in a sentence.
TEST_F(CommandLine, InputsMustBeRegularFiles)
{
    const auto folder = fixture.path("folder.qmdesign");
    std::filesystem::create_directory(folder);
    const auto pipe = fixture.path("pipe.dst");
    // Opening a pipe that nobody writes to would block, so the refusal has to come from the file
    // type before the file is opened. Its name ends in .dst, so the extension cannot be the
    // reason.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto missing = fixture.path("missing.qmdesign");
    struct Case {
        std::filesystem::path input;
        std::string sentence;
    };
    for (const Case& c : {Case{folder, "“" + folder.string() + "” is not a file."},
                          Case{pipe, "“" + pipe.string() + "” is not a file."},
                          Case{missing, "The file “" + missing.string() + "” could not be found."}}) {
        for (const char* action : {"convert", "add-lettering"}) {
            // The std::string on one side makes this compare the text; two char pointers would be
            // compared by address.
            const auto result = action == std::string("convert")
                                    ? run(action, {c.input.string(), fixture.path("out.pes").string()})
                                    : run(action, {c.input.string(), "Rose", fixture.path("out").string()});
            EXPECT_EQ(result.status, 1) << action << " " << c.input;
            // The whole error text is compared: these refusals are one sentence, with no usage
            // text after it.
            EXPECT_EQ(result.err, c.sentence + "\n") << action;
            EXPECT_TRUE(result.out.empty());
        }
    }
}

// An existing regular file is replaced whole; a link, pipe or folder at the output name is
// refused and left as it is, and so is a name the one-line report could not show.
TEST_F(CommandLine, OnlyARegularFileAtTheOutputIsReplaced)
{
    const auto existing = fixture.path("existing.pes");
    test::writeBytes(existing, {1, 2, 3});
    auto result = run("convert", {design.string(), existing.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // The run is not asked for permission, and the three old bytes are gone.
    EXPECT_NE(test::fileBytes(existing), (std::vector<std::uint8_t>{1, 2, 3}));

    const auto target = fixture.path("target.pes");
    // One known byte behind the link shows later whether a write went through it.
    test::writeBytes(target, {7});
    const auto link = fixture.path("link.pes");
    std::filesystem::create_symlink(target, link);
    const auto pipe = fixture.path("pipe.pes");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto folderPES = fixture.path("out");
    // A folder that bears the very name the action will choose inside out, so the clash arises
    // from a name the user never typed.
    std::filesystem::create_directories(folderPES / "rose.pes");
    // The output path is reported as one line, which a line break in the name would split in two.
    const auto newline = fixture.path("two\nlines.pes");
    struct Case {
        std::vector<std::string> arguments;
        std::string sentence;
    };
    const std::string notAFile = "” is not a regular file, so it is not replaced. Remove it or choose another output name.";
    const std::string control =
        "File names with line breaks or other control characters are not written. Choose another name.";
    const std::vector<Case> cases = {
        {{design.string(), link.string()}, "“" + link.string() + notAFile},
        {{design.string(), pipe.string()}, "“" + pipe.string() + notAFile},
        {{"--format", "pes", design.string(), folderPES.string()}, "“" + (folderPES / "rose.pes").string() + notAFile},
        {{design.string(), newline.string()}, control},
    };
    for (const auto& c : cases) {
        // Refusal has to come before the output is opened: for the pipe, opening it to write could
        // block, as nothing reads from it.
        result = run("convert", c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments.back();
        EXPECT_EQ(result.err, c.sentence + "\n");
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The byte is unchanged, so the link was neither replaced nor followed.
    EXPECT_EQ(test::fileBytes(target), (std::vector<std::uint8_t>{7}));
    EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
    EXPECT_FALSE(std::filesystem::exists(newline));
    // A tab counts as a control character too, and the rule holds for this action as well as for
    // convert.
    result = run("add-lettering", {design.string(), "Rose", fixture.path("a\tb.qmdesign").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, control + "\n");
}

// A colour index outside the palette would sew in an arbitrary colour: refused, naming the
// object, and nothing is written.
TEST_F(CommandLine, ColourOutsideThePaletteIsRefused)
{
    struct Case {
        std::int64_t index;
        std::size_t colours;
        std::string palette;
    };
    // With one colour only index 0 is valid, so 1 is the nearest wrong index above and -1 the
    // nearest below. The pair 5 and 2 also checks the plural in the sentence.
    for (const auto& c : {Case{99999, 1, "1 color"}, Case{-1, 1, "1 color"}, Case{1, 1, "1 color"},
                          Case{5, 2, "2 colors"}}) {
        auto bad = test::runDesign();
        // Cuts the palette or fills it with copies of its first colour, so it has exactly the
        // number of entries the case states.
        bad.colors.resize(c.colours, bad.colors.front());
        bad.objects[0].modifyBase([&](ObjectBase& base) { base.colorIndex = c.index; });
        const auto input = fixture.path("colour" + std::to_string(c.index) + ".qmdesign");
        QMDesignDocument(bad).write(input);
        const std::string sentence = "The object “Run” uses color " + std::to_string(c.index) +
                                     ", but the design's palette has " + c.palette +
                                     " (numbered from 0). Choose one of its colors for the object and convert again.\n";
        const auto output = fixture.path("colour.dst");
        auto result = run("convert", {input.string(), output.string()});
        EXPECT_EQ(result.status, 1) << c.index;
        EXPECT_EQ(result.err, sentence);
        EXPECT_FALSE(std::filesystem::exists(output)) << c.index;
        const auto lettered = fixture.path("out.qmdesign");
        // The native output could store the bad index as it is, but the action refuses it all the
        // same, with the same sentence.
        result = run("add-lettering", {input.string(), "Rose", lettered.string()});
        EXPECT_EQ(result.status, 1) << c.index;
        EXPECT_EQ(result.err, sentence);
        EXPECT_FALSE(std::filesystem::exists(lettered)) << c.index;
    }
}

TEST(LetteringCoverage, ListsExactlyWhatTheSatinFontLacks)
{
    // The two line-break characters are accepted in this order as well, and an empty text lacks
    // nothing.
    EXPECT_NO_THROW(builtInFontCovering("Rose\n\r"));
    EXPECT_NO_THROW(builtInFontCovering("Rose\r\nLily"));
    EXPECT_NO_THROW(builtInFontCovering(""));
    // A line break, LF or CR LF, is never reported missing.
    for (const char* text : {"aΩ\n☃Ω", "aΩ\r\n☃Ω"}) {
        try {
            builtInFontCovering(text);
            // Reached only if nothing was thrown; the loop then still goes on to the other text.
            ADD_FAILURE() << text;
        } catch (const GenerationError& error) {
            // For the text a, Ω, line break, ☃, Ω the letter a is covered, Ω is listed once
            // although it occurs twice, and the order is that of first appearance.
            EXPECT_EQ(userFacingMessage(error),
                      "The built-in fonts cover basic Latin letters, common Latin accents, digits and selected "
                      "punctuation; missing: Ω ☃. Supply an .qmfont file.")
                << text;
        }
    }
}

TEST_F(CommandLine, EmptyTextFailsInTheLetteringStep)
{
    // An empty argument is still an argument, so the command line is accepted and the status is 1,
    // not 2.
    const auto result = run("add-lettering", {design.string(), ""});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Enter text to add.\n");
}

TEST(ActionStaging, BytesWithoutAFileAreStagedAndRemoved)
{
    // Without a path the bytes have to be put into a file of their own, which the caller must
    // remove afterwards; isCopy tells it so.
    const auto staged = stageIntentFile(ActionFile{std::nullopt, "design.pes", {1, 2, 3}});
    EXPECT_TRUE(staged.isCopy);
    EXPECT_EQ(staged.url.extension(), ".pes");
    // The stem is 36 characters long where the given name has 6, so only the extension is taken
    // from that name.
    EXPECT_EQ(staged.url.stem().string().size(), 36u);
    EXPECT_EQ(test::fileBytes(staged.url), (std::vector<std::uint8_t>{1, 2, 3}));
    removeStagedCopy(staged.isCopy, staged.url);
    EXPECT_FALSE(std::filesystem::exists(staged.url));
    const auto unnamed = stageIntentFile(ActionFile{std::nullopt, "design", {1}});
    // A name without an extension gets .dat, so the staged file has one in any case.
    EXPECT_EQ(unnamed.url.extension(), ".dat");
    removeStagedCopy(true, unnamed.url);
    // An input that has a path is used where it is, and isCopy is then false, so the caller does
    // not take the user's own file for a temporary one.
    const auto inPlace = stageIntentFile(ActionFile{std::filesystem::path("/x/y.pes"), "y.pes", {}});
    EXPECT_FALSE(inPlace.isCopy);
    // Nine matches the list in the refusals above: pes, pec, dst, exp, jef, vp3, u01, xxx and pcs.
    // Lookup heeds case, so PES is not found.
    EXPECT_EQ(MachineFormatOption::all().size(), 9u);
    EXPECT_FALSE(MachineFormatOption::fromRawValue("PES"));
}

// ---- resize-to-hoop ----------------------------------------------------------------------------

// Every machine file of the project's own designs (and of other programs where they are beside
// the project) is resized into the hoop in its own format, or refused with the reason its
// format gives.
TEST_F(CommandLine, ResizeToHoopKeepsEachSampleFormat)
{
    const auto registry = CodecRegistry::standard();
    // Counted so that the test cannot pass by finding no samples: at least five must have been
    // resized by the end.
    int written = 0;
    for (const auto& input : test::designFiles()) {
        const auto extension = DesignFileReader::lowerExtension(input);
        if (extension == "qmdesign")
            continue; // the native document has a test of its own below
        // Samples with the same extension share a folder, and creating it again is no error.
        const auto folder = fixture.path("out-" + extension);
        std::filesystem::create_directory(folder);
        const auto result = run("resize-to-hoop", {"--hoop", "medium130x180", input.string(), folder.string()});
        const auto codec = registry.codecForExtension(extension);
        // A format may have no codec or one that only reads. Both are refused alike, and the
        // folder stays empty because no file of that extension can be written.
        if (!codec || !codec->capabilities().write) {
            EXPECT_EQ(result.status, 1) << input;
            EXPECT_EQ(result.err, "Quillmarsh reads ." + extension + " files but cannot write them, so the resized "
                                  "design cannot keep its format. Convert it to a format Quillmarsh writes first.\n")
                << input;
            EXPECT_TRUE(std::filesystem::is_empty(folder)) << input;
            continue;
        }
        ASSERT_EQ(result.status, 0) << input << ": " << result.err;
        // The output is the path and a line break, so the last character is dropped to get the
        // path the action chose.
        const auto output = std::filesystem::path(result.out.substr(0, result.out.size() - 1));
        EXPECT_EQ(output.parent_path(), folder);
        EXPECT_EQ(output.stem(), input.stem());
        EXPECT_EQ(DesignFileReader::lowerExtension(output), extension);
        const auto resized = DesignFileReader::design(output, registry);
        // Bounds are taken for a set of objects, so all of them are named to measure the whole
        // design.
        std::set<Uuid> all;
        for (const auto& object : resized.objects)
            all.insert(object.id());
        const auto box = selectionBounds(resized, all);
        ASSERT_TRUE(box) << output;
        // The longer side against the hoop meets it; neither side overshoots.
        EXPECT_LE(box->width(), 131) << output;
        EXPECT_LE(box->height(), 181) << output;
        // One scale serves both sides, so only one has to meet the hoop: a design of 100 by 100
        // grows by 1.3 to 130 by 130, where the width fits exactly and the height stays below 180.
        EXPECT_TRUE(std::abs(box->width() - 130) < 1 || std::abs(box->height() - 180) < 1)
            << output << ": " << box->width() << " × " << box->height();
        ++written;
    }
    EXPECT_GE(written, 5);
}

TEST_F(CommandLine, ResizeToHoopKeepsTheNativeDocument)
{
    // A document with an artwork layer and its picture.
    const auto picture = fixture.path("leaf.png");
    test::writeBytes(picture, test::pngBytes(QColor(40, 160, 90)));
    QMDesignDocument document(test::design({test::fill(1)}));
    auto layer = document.importArtwork(picture);
    // Importing gives back the layer but leaves it to the caller to add it to the design.
    document.design.artwork.push_back(layer);
    const auto source = fixture.path("leaf.qmdesign");
    document.write(source);

    const auto output = fixture.path("leaf-large.qmdesign");
    // The value may be joined to --hoop with an equals sign, as here, or follow as the next
    // argument.
    auto result = run("resize-to-hoop", {"--hoop=large200x300", "--keep-spacing", source.string(), output.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, output.string() + "\n");
    const auto reopened = DesignFileReader::file(output, CodecRegistry::standard());
    // Checked before use: the native document with its extra entries is wanted here, not just the
    // design.
    ASSERT_TRUE(reopened.document);
    ASSERT_TRUE(reopened.design.hoop);
    // The chosen hoop is stored in the resized document, not only used to find the scale.
    EXPECT_EQ(*reopened.design.hoop, Hoop("200 × 300 mm", 200, 300));
    // Layers compare equal, so the resize moves and scales the sewn objects but not the artwork.
    // The picture's entry has to travel along, or the layer would point to nothing.
    EXPECT_EQ(reopened.design.artwork, document.design.artwork);
    EXPECT_TRUE(reopened.document->extraEntries.contains(layer.assetPath));
    const auto box = selectionBounds(reopened.design, {reopened.design.objects.front().id()});
    ASSERT_TRUE(box);
    // The native document is held to a far tighter limit than the machine files, whose sides may
    // be almost 1 off.
    EXPECT_NEAR(box->width(), 200, 1e-6);
    // The input is untouched.
    EXPECT_EQ(DesignFileReader::design(source, CodecRegistry::standard()), document.design);
}

TEST_F(CommandLine, ResizeToHoopRefusals)
{
    // A square, which has an extent to resize (the fixture's run has no height).
    const auto square = fixture.path("square.qmdesign");
    QMDesignDocument(test::design({test::fill(1)})).write(square);
    // Unlocked, this square could be resized, so its refusal is due to the lock alone.
    QMDesignDocument lockedDocument(test::design({test::fill(1)}));
    lockedDocument.design.objects[0].modifyBase([](ObjectBase& base) { base.locked = true; });
    const auto locked = fixture.path("locked.qmdesign");
    lockedDocument.write(locked);
    const auto folder = fixture.path("out");
    std::filesystem::create_directory(folder);
    // Takes the name that the action would choose for star.dst in this folder.
    test::writeBytes(folder / "star.dst", {1, 2, 3});
    const auto before = test::fileBytes(design);

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string firstLine;
    };
    // The empty name stands for the fixture's own folder, where the chosen name rose.qmdesign is
    // the input. The star.dst case shows a stricter rule than convert has: even a regular file at
    // the output is not replaced. As before, 2 is for the command line and 1 for a refused action.
    const std::vector<Case> cases{
        {{design.string(), fixture.path("x.qmdesign").string()},
         2,
         "Choose the hoop with --hoop: small100, medium130x180 or large200x300."},
        {{"--hoop", "huge", design.string(), fixture.path("x.qmdesign").string()},
         2,
         "Unknown hoop huge. Choose small100, medium130x180 or large200x300."},
        {{"--hoop", "small100", design.string()}, 2, "Give a design file and where to write the resized design."},
        {{"--hoop", "small100", "--keep-spacing=yes", design.string(), fixture.path("x.qmdesign").string()},
         2,
         "The option --keep-spacing takes no value."},
        {{"--hoop", "small100", design.string(), design.string()},
         1,
         "“" + design.string() + "” is the design file itself, which is never written. Choose another output name."},
        {{"--hoop", "small100", design.string(), fixture.path("").string()},
         1,
         "“" + design.string() + "” is the design file itself, which is never written. Choose another output name."},
        {{"--hoop", "small100", machine.string(), folder.string()},
         1,
         "“" + (folder / "star.dst").string() + "” already exists, so it is not replaced. Remove it or choose another "
                                                "output name."},
        {{"--hoop", "small100", locked.string(), fixture.path("x.qmdesign").string()},
         1,
         std::string(resizeOperations::hoopLockedRefusal)},
        {{"--hoop", "small100", square.string(), fixture.path("x.dst").string()},
         1,
         "The output file must end in .qmdesign."},
    };
    for (const auto& c : cases) {
        const auto result = run("resize-to-hoop", c.arguments);
        EXPECT_EQ(result.status, c.status) << c.firstLine << "\n" << result.err;
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.firstLine);
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_EQ(test::fileBytes(design), before);
    EXPECT_EQ(test::fileBytes(folder / "star.dst"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists(fixture.path("x.qmdesign")));
    // Help goes to the output stream, and the expected start of it is 40 characters long.
    EXPECT_EQ(run("resize-to-hoop", {"--help"}).out.substr(0, 40), "Usage: quillmarsh resize-to-hoop --hoop ");
}

#ifdef QM_PROGRAM
// The program as a script runs it: no display, exit codes, sentences on standard error.
TEST_F(CommandLine, ProgramRunsTheActionsWithoutAWindow)
{
    QProcess process;
    // Starts from the real environment, so libraries are still found, and takes out the variables
    // that would offer a display or force a Qt platform.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    const auto output = fixture.path("rose.dst");
    process.start(QM_PROGRAM, {"convert", QString::fromStdString(design.string()), QString::fromStdString(output.string())});
    // Bounded, so a program that waited for a window would fail the test and not hang it.
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(std::filesystem::exists(output));

    // The output of the first run is still there, so this run is judged by its exit code and error
    // text alone.
    process.start(QM_PROGRAM, {"convert", QString::fromStdString(fixture.path("none.qmdesign").string()),
                               QString::fromStdString(output.string())});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_FALSE(process.readAllStandardError().isEmpty());

    // Asking for help is a success, so its text goes to standard output and the exit code is 0.
    process.start(QM_PROGRAM, {"add-lettering", "--help"});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("Usage: quillmarsh add-lettering"));
}

// A word that is neither an action nor a file is a wrong command line; without a display the
// window is not tried: either way the program says so and ends at once.
TEST_F(CommandLine, ProgramRefusesUnknownWordsAndAMissingDisplay)
{
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    // The second word looks like an action but is none, and a near miss must not be taken for one.
    for (const char* word : {"frobnicate", "shrink-to-hoop"}) {
        process.start(QM_PROGRAM, {word, QString::fromStdString(design.string())});
        ASSERT_TRUE(process.waitForFinished(60000)) << word;
        // Checked before the exit code, which means nothing if the program crashed.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2) << word;
        const auto err = process.readAllStandardError().toStdString();
        EXPECT_EQ(err, "Unknown action or file “" + std::string(word) + "”.\n" + programUsage);
    }
    // A file that exists is a valid command line that asks for the window, so the missing display
    // gives 1 and not 2, and the message comes without the usage text.
    process.start(QM_PROGRAM, {QString::fromStdString(design.string())});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(), std::string(noDisplayMessage) + "\n");
}
#endif

} // namespace
} // namespace qm
