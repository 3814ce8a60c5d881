/*
 * Installs the built command line programs into a scratch prefix with CMake and runs the installed
 * copies as child processes, the way a desktop would call them. The fixture's set-up does the
 * install ahead of each test body, or skips the test when the build folder lacks the programs. The
 * tests then compose shell lines from quoted paths, and a helper gives back exit status and output
 * with standard error mixed in. What is judged is therefore the behaviour seen from outside:
 * status, exact wording, the size of the pictures and the files left on disk.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "ExtensionTestSupport.h"
#include "Engine/Formats/Codecs/JEFCodec.h"
#include "Engine/Foundation/Json.h"

using namespace qm::test;

namespace {

// The build folder: this program lives in <build>/tests.
std::filesystem::path buildFolder()
{
    // On Linux this link resolves to the absolute path of the running test program, so the working
    // directory plays no part. The first parent_path drops the program's name and the second drops
    // the tests folder.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// The status stays -1 when no process could be started or the shell ended by a signal, so a check
// for 0, 1 or 2 cannot pass by accident.
struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a command line built only from fixed words and paths of this test.
CommandResult run(const std::string& command)
{
    // The redirection is added at the very end and so binds to the last command of the line.
    // Callers pass a single command, or a group in braces when they redirect something themselves.
    CommandResult result;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        // The pipe is drained before pclose waits for the child, since a child with more output
        // than the pipe can hold would otherwise block. Appending by count also keeps zero bytes.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.output.append(buffer, n);
        const int status = ::pclose(pipe);
        // pclose returns a wait status and not the exit code: on Linux an exit with 1 arrives as
        // 256, and WEXITSTATUS turns it back into 1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

// Single quotes make the shell take spaces, dollar signs and the like literally. The path itself
// must not contain a single quote, which would end the quoting early.
std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// GoogleTest builds a new fixture object for each test, so each one gets its own prefix and its
// own install, and files one test adds cannot reach another.
class InstalledPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto build = buildFolder();
        // A skip in SetUp also keeps the test body from running, so a build without these targets
        // reports skipped tests and not failed ones.
        for (const char* name : {"quillmarsh-metadata", "quillmarsh-preview", "quillmarsh-thumbnailer"})
            if (!std::filesystem::exists(build / "Extensions" / name))
                GTEST_SKIP() << "the programs are not built";
        if (!std::filesystem::exists(build / "Extensions" / "quillmarsh-designs.xml"))
            GTEST_SKIP() << "the MIME package is not built";
        // The programs' own install rules: the rest of the tree (the application) need not be built.
        const CommandResult install = run("cmake -DCMAKE_INSTALL_PREFIX=" + quoted(prefix.path) + " -P " +
                                          quoted(build / "Extensions" / "cmake_install.cmake"));
        // A fatal failure here stops the body too, so no test goes looking for programs in a
        // half-filled prefix. CMake's own messages become the failure text.
        ASSERT_EQ(install.status, 0) << install.output;
    }
    // Constructed before SetUp needs its path, and held until the test body has ended.
    ScratchFolder prefix;
};

TEST_F(InstalledPrograms, InstallPutsProgramsEntryAndMimeTypesUnderThePrefix)
{
    for (const char* name : {"bin/quillmarsh-metadata", "bin/quillmarsh-preview", "bin/quillmarsh-thumbnailer",
                             "share/thumbnailers/quillmarsh.thumbnailer", "share/mime/packages/quillmarsh-designs.xml"})
        EXPECT_TRUE(std::filesystem::exists(prefix / name)) << name;
    // The desktop replaces %s with the size, %i with the input path and %o with the output path.
    // That is the argument order the other tests type by hand, so entry and program must change
    // together.
    const std::string entry = readFile(prefix / "share/thumbnailers/quillmarsh.thumbnailer");
    EXPECT_NE(entry.find("Exec=quillmarsh-thumbnailer -s %s %i %o"), std::string::npos);

    // The file checks above have already counted; a machine without these tools loses just the
    // type lookups below.
    if (run("command -v update-mime-database").status != 0 || run("command -v xdg-mime").status != 0 ||
        run("command -v gio").status != 0)
        GTEST_SKIP() << "shared-mime-info, xdg-utils or gio missing";
    // update-mime-database generates this cache, so its presence shows that a database was built
    // under the prefix and that the package was not merely copied there.
    EXPECT_TRUE(std::filesystem::exists(prefix / "share/mime/mime.cache"));
    ScratchFolder files;
    writeFile(files / "rose.dst", "LA:rose");
    writeFile(files / "flower.PES", "#PES0001");
    writeFile(files / "doc.qmdesign", "PK");
    // The prefix comes ahead of /usr/share, so the new types are looked up together with the
    // system's. The data home names a folder that is not created, which keeps the user's own type
    // settings out of the answer.
    const std::string environment = "env XDG_CURRENT_DESKTOP=GNOME XDG_DATA_DIRS=" + quoted(prefix / "share") +
                                    ":/usr/share XDG_DATA_HOME=" + quoted(files / "none") + " ";
    struct Case {
        const char* file;
        const char* type;
    };
    for (const Case& c : {Case{"rose.dst", "application/x-embroidery-dst"},
                          Case{"flower.PES", "application/x-embroidery-pes"},
                          Case{"doc.qmdesign", "application/vnd.quillmarsh.design+zip"}}) {
        const CommandResult query = run(environment + "xdg-mime query filetype " + quoted(files / c.file));
        // Standard error is part of the output, so equality also rejects a warning printed beside
        // the right type.
        EXPECT_EQ(query.output, std::string(c.type) + "\n") << c.file;
    }

    // Extensions shared with other programs' files go to the designs, except where the other
    // file declares itself by its content: a GIMP pattern with its "GPAT" mark stays one.
    std::string pattern(20, '\0');
    // The mark lands at offset 20, straight after the twenty bytes prepared here, and the eight
    // zeros behind it bring the file to 32 bytes.
    pattern[3] = 28;
    pattern[7] = 1;
    pattern += "GPAT" + std::string(8, '\0');
    writeFile(files / "stone.pat", pattern);
    // These two carry no such mark, so their names have to decide. Note that the pcd extension is
    // expected to give the type named pcs.
    writeFile(files / "rose.pat", std::string(512, '\x01'));
    writeFile(files / "rose.pcd", std::string(4096, '\xFF'));
    for (const Case& c : {Case{"stone.pat", "image/x-gimp-pat"}, Case{"rose.pat", "application/x-embroidery-pat"},
                          Case{"rose.pcd", "application/x-embroidery-pcs"},
                          Case{"rose.dst", "application/x-embroidery-dst"}}) {
        const CommandResult info = run(environment + "gio info -a standard::content-type " + quoted(files / c.file));
        // gio prints further lines around this one, hence a search. The line break at the end
        // stops a longer type with the same beginning from matching.
        EXPECT_NE(info.output.find("standard::content-type: " + std::string(c.type) + "\n"), std::string::npos)
            << c.file << ": " << info.output;
    }
}

// What the programs say when they fail, and what they leave behind: sentences with the file
// they concern, no picture for an empty design, no folder and no Qt warning when run as the
// thumbnail sandbox runs them (no runtime folder in the environment).
TEST_F(InstalledPrograms, FailuresAreSentencesAndRunsLeaveNothingBehind)
{
    // Inputs and pictures go to one folder and TMPDIR points at the other, so whatever turns up in
    // the second was left by the programs.
    ScratchFolder out;
    ScratchFolder temporary;
    const auto bin = prefix / "bin";
    std::string empty = "LA:empty";
    // Spaces pad the header to 512 bytes, with the closing byte at index 511. One three-byte
    // record follows, 515 bytes in all. Its length is given explicitly because the literal starts
    // with a zero byte and would otherwise be taken as empty.
    empty.resize(512, ' ');
    empty[511] = '\x1A';
    empty += std::string("\x00\x00\xF3", 3);
    writeFile(out / "empty.dst", empty);
    writeFile(out / "bad.dst", "garbage");
    const std::string sandbox = "env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY TMPDIR=" +
                                quoted(temporary.path) + " ";
    struct Case {
        std::string command;
        std::string expected;
    };
    // The parent folder does not exist, so writing fails whatever rights the user running the test
    // has.
    const std::string unwritable = (out / "no-such-folder" / "card.png").string();
    const std::vector<Case> cases = {
        {quoted(bin / "quillmarsh-thumbnailer") + " -s 64 " + quoted(out / "empty.dst") + " " + quoted(out / "e.png"),
         "quillmarsh-thumbnailer: " + (out / "empty.dst").string() + ": The design has no stitches.\n"},
        {quoted(bin / "quillmarsh-preview") + " " + quoted(out / "empty.dst") + " " + quoted(out / "e.png"),
         "quillmarsh-preview: " + (out / "empty.dst").string() + ": The design has no stitches.\n"},
        {quoted(bin / "quillmarsh-metadata") + " " + quoted(out / "empty.dst"),
         "quillmarsh-metadata: " + (out / "empty.dst").string() + ": The design has no stitches.\n"},
        {quoted(bin / "quillmarsh-thumbnailer") + " -s 64 " + quoted(out / "bad.dst") + " " + quoted(out / "bad.png"),
         "quillmarsh-thumbnailer: " + (out / "bad.dst").string() +
             ": The design file cannot be read: the file ends before its stitch data is complete.\n"},
    };
    // Whole outputs are compared, so an extra line from Qt would fail a case just as a wrong
    // sentence would.
    for (const auto& c : cases) {
        const CommandResult result = run(sandbox + c.command);
        EXPECT_EQ(result.status, 1) << c.command;
        EXPECT_EQ(result.output, c.expected) << c.command;
    }
    // The thumbnailer case and the preview case both name e.png, so this one check covers the two
    // programs.
    EXPECT_FALSE(std::filesystem::exists(out / "e.png"));

    const CommandResult card =
        run(sandbox + quoted(bin / "quillmarsh-preview") + " " + quoted(sample("showcase.dst")) + " " + quoted(std::filesystem::path(unwritable)));
    EXPECT_EQ(card.status, 1);
    // Searching backwards from position 0 is a test for a prefix. The reason after the last colon
    // is left open.
    EXPECT_EQ(card.output.rfind("quillmarsh-preview: " + unwritable + ": The picture could not be written: ", 0), 0u)
        << card.output;
    const CommandResult thumbnail = run(sandbox + quoted(bin / "quillmarsh-thumbnailer") + " -s 64 " +
                                        quoted(sample("showcase.dst")) + " " + quoted(out / "good.png"));
    EXPECT_EQ(thumbnail.status, 0);
    EXPECT_EQ(thumbnail.output, "");
    const CommandResult metadata =
        run(sandbox + quoted(bin / "quillmarsh-metadata") + " " + quoted(sample("showcase.dst")));
    EXPECT_EQ(metadata.status, 0);
    // The first line break must also be the last character, so a second line of any kind fails.
    EXPECT_EQ(metadata.output.find('\n'), metadata.output.size() - 1) << "one JSON line and nothing else";
    // Placed last because each run above used this folder as its TMPDIR.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path)) << "the programs made a folder in the temporary folder";
}

// A file cut inside its stitch data that its reader can still read makes a card, with the
// reader's warning as a sentence naming the file; a whole file makes its card silently.
TEST_F(InstalledPrograms, PreviewOfAFileCutShortSaysSo)
{
    ScratchFolder out;
    qm::StitchSequence sequence;
    sequence.colors = {qm::ColorStop{qm::RGB{0, 90, 0}, std::nullopt, std::nullopt}};
    // Three stitches in colour 0, the single stop above, are enough for a drawable design; the cut
    // copy then loses its last three bytes.
    sequence.blocks.emplace_back(0, std::vector<qm::Stitch>{qm::Stitch::stitchTo({0, 0}), qm::Stitch::stitchTo({100, 0}),
                                                            qm::Stitch::stitchTo({100, 100})});
    const qm::Bytes whole = qm::JEFCodec().write(sequence).data;
    writeFile(out / "whole.jef", std::string(whole.begin(), whole.end()));
    writeFile(out / "cut.jef", std::string(whole.begin(), whole.end() - 3));
    struct Case {
        const char* file;
        std::string expected;
    };
    for (const Case& c : {Case{"whole.jef", ""},
                          Case{"cut.jef", "quillmarsh-preview: " + (out / "cut.jef").string() +
                                              ": The file ends before its stitch data is complete; only the "
                                              "stitches before the cut were read.\n"}}) {
        const auto card = out / (std::string(c.file) + ".png");
        // Standard error only: the title goes to standard output.
        const CommandResult preview = run("{ env -u DISPLAY -u WAYLAND_DISPLAY " + quoted(prefix / "bin" / "quillmarsh-preview") +
                                          " " + quoted(out / c.file) + " " + quoted(card) + " >/dev/null; }");
        EXPECT_EQ(preview.status, 0) << c.file << ": " << preview.output;
        // The braces in the command matter: they send standard output away inside the group, and
        // the redirection added by run then carries standard error to the pipe. Without them both
        // streams would be discarded and this text would always be empty.
        EXPECT_EQ(preview.output, c.expected) << c.file;
        // An image that cannot be loaded is null and has size 0 by 0, so the size check also
        // proves that the card exists and can be decoded.
        EXPECT_EQ(QImage(QString::fromStdString(card.string())).size(), QSize(1024, 1080)) << c.file;
    }
}

// Runs the three programs over the whole sample set in the ordinary environment, where Qt may
// print notes. Output is therefore shown on failure but not compared, unlike in the tests above.
TEST_F(InstalledPrograms, ThumbnailerPreviewAndMetadataRunOnEverySample)
{
    ScratchFolder out;
    const auto bin = prefix / "bin";
    for (const auto& path : designFiles()) {
        const std::filesystem::directory_entry entry(path);
        const auto name = entry.path().filename().string();
        const auto png = out / (name + ".png");
        const CommandResult thumbnail = run(quoted(bin / "quillmarsh-thumbnailer") + " -s 256 " + quoted(entry.path()) + " " + quoted(png));
        EXPECT_EQ(thumbnail.status, 0) << name << ": " << thumbnail.output;
        const QImage image(QString::fromStdString(png.string()));
        // The picture has to be square at the requested size, whatever the proportions of the
        // design.
        EXPECT_EQ(image.size(), QSize(256, 256)) << name;

        const auto card = out / (name + ".card.png");
        const CommandResult preview = run(quoted(bin / "quillmarsh-preview") + " " + quoted(entry.path()) + " " + quoted(card));
        EXPECT_EQ(preview.status, 0) << name << ": " << preview.output;
        EXPECT_EQ(QImage(QString::fromStdString(card.string())).size(), QSize(1024, 1080)) << name;

        const CommandResult metadata = run(quoted(bin / "quillmarsh-metadata") + " " + quoted(entry.path()));
        // Fatal, because the parsing below needs the JSON line; the first file that fails here
        // ends the test.
        ASSERT_EQ(metadata.status, 0) << name << ": " << metadata.output;
        // Standard error (Qt's notes about the session) is merged in: take the JSON line.
        const auto start = metadata.output.find("\n{") == std::string::npos ? metadata.output.find('{')
                                                                            : metadata.output.find("\n{") + 1;
        ASSERT_NE(start, std::string::npos) << metadata.output;
        // With the output "note", a line break and {"kind":1}, the match is at 4, start becomes 5
        // and the next break is at 15, so ten characters are parsed.
        const auto json = qm::Json::parse(metadata.output.substr(start, metadata.output.find('\n', start) - start));
        EXPECT_TRUE(json.contains("kind")) << metadata.output;
    }
    // A damaged file fails with a message and a non-zero status, and writes no image.
    writeFile(out / "bad.dst", "garbage");
    const CommandResult bad = run(quoted(bin / "quillmarsh-thumbnailer") + " -s 128 " + quoted(out / "bad.dst") + " " +
                        quoted(out / "bad.png"));
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.output.find("bad.dst"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out / "bad.png"));
    // Status 2 marks a wrong command line, as opposed to the 1 expected for files that fail. The
    // size is no number, so the names a and b need not exist.
    EXPECT_EQ(run(quoted(bin / "quillmarsh-thumbnailer") + " -s nope a b").status, 2);
}

} // namespace
