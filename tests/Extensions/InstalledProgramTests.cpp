#include <gtest/gtest.h>

#include <QImage>

#include "ExtensionTestSupport.h"
#include "Engine/Foundation/Json.h"

using namespace qm::test;

namespace {

// The build folder: this program lives in <build>/tests.
std::filesystem::path buildFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a command line built only from fixed words and paths of this test.
CommandResult run(const std::string& command)
{
    CommandResult result;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.output.append(buffer, n);
        const int status = ::pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

class InstalledPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto build = buildFolder();
        for (const char* name : {"quillmarsh-metadata", "quillmarsh-preview", "quillmarsh-thumbnailer"})
            if (!std::filesystem::exists(build / "Extensions" / name))
                GTEST_SKIP() << "the programs are not built";
        if (!std::filesystem::exists(build / "Extensions" / "quillmarsh-designs.xml"))
            GTEST_SKIP() << "the MIME package is not built";
        const CommandResult install = run("cmake --install " + quoted(build) + " --prefix " + quoted(prefix.path));
        ASSERT_EQ(install.status, 0) << install.output;
    }
    ScratchFolder prefix;
};

} // namespace

TEST_F(InstalledPrograms, InstallPutsProgramsEntryAndMimeTypesUnderThePrefix)
{
    for (const char* name : {"bin/quillmarsh-metadata", "bin/quillmarsh-preview", "bin/quillmarsh-thumbnailer",
                             "share/thumbnailers/quillmarsh.thumbnailer", "share/mime/packages/quillmarsh-designs.xml"})
        EXPECT_TRUE(std::filesystem::exists(prefix / name)) << name;
    const std::string entry = readFile(prefix / "share/thumbnailers/quillmarsh.thumbnailer");
    EXPECT_NE(entry.find("Exec=quillmarsh-thumbnailer -s %s %i %o"), std::string::npos);

    if (run("command -v update-mime-database").status != 0 || run("command -v xdg-mime").status != 0 ||
        run("command -v gio").status != 0)
        GTEST_SKIP() << "shared-mime-info, xdg-utils or gio missing";
    EXPECT_TRUE(std::filesystem::exists(prefix / "share/mime/mime.cache"));
    ScratchFolder files;
    writeFile(files / "rose.dst", "LA:rose");
    writeFile(files / "flower.PES", "#PES0001");
    writeFile(files / "doc.qmdesign", "PK");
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
        EXPECT_EQ(query.output, std::string(c.type) + "\n") << c.file;
    }
}

TEST_F(InstalledPrograms, ThumbnailerPreviewAndMetadataRunOnEverySample)
{
    QM_REQUIRE_SAMPLES();
    ScratchFolder out;
    const auto bin = prefix / "bin";
    for (const auto& entry : std::filesystem::directory_iterator(sample("").parent_path())) {
        const auto name = entry.path().filename().string();
        const auto png = out / (name + ".png");
        const CommandResult thumbnail = run(quoted(bin / "quillmarsh-thumbnailer") + " -s 256 " + quoted(entry.path()) + " " + quoted(png));
        EXPECT_EQ(thumbnail.status, 0) << name << ": " << thumbnail.output;
        const QImage image(QString::fromStdString(png.string()));
        EXPECT_EQ(image.size(), QSize(256, 256)) << name;

        const auto card = out / (name + ".card.png");
        const CommandResult preview = run(quoted(bin / "quillmarsh-preview") + " " + quoted(entry.path()) + " " + quoted(card));
        EXPECT_EQ(preview.status, 0) << name << ": " << preview.output;
        EXPECT_EQ(QImage(QString::fromStdString(card.string())).size(), QSize(1024, 1080)) << name;

        const CommandResult metadata = run(quoted(bin / "quillmarsh-metadata") + " " + quoted(entry.path()));
        ASSERT_EQ(metadata.status, 0) << name << ": " << metadata.output;
        // Standard error (Qt's notes about the session) is merged in: take the JSON line.
        const auto start = metadata.output.find("\n{") == std::string::npos ? metadata.output.find('{')
                                                                            : metadata.output.find("\n{") + 1;
        ASSERT_NE(start, std::string::npos) << metadata.output;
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
    EXPECT_EQ(run(quoted(bin / "quillmarsh-thumbnailer") + " -s nope a b").status, 2);
}
