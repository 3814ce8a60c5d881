/*
 * Builds documents in memory, has PackageWriter turn them into packages, and checks the outcome by
 * reading the bytes back through ZipReader, PackageReader or external ZIP tools. Small helpers
 * pull single entries out of a package, so a test can look at stored JSON and bytes without
 * trusting the document reader alone. GenerationScope swaps the stitch generator for as long as it
 * lives, so it has to be in place before the call that writes. File tests work inside a
 * ScratchFolder and often end by asking it for leftovers. The last tests try size limits with
 * plain numbers instead of huge documents.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <limits>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Document/DesignJsonPreservation.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Document/PackageWriter.h"
#include "Engine/Document/StitchCacheCodec.h"
#include "tests/Engine/Document/PackageTestSupport.h"

using namespace qm;
using namespace qm::test;
namespace fs = std::filesystem;

namespace {

// The all-kinds design with its artwork layer pointing at a stored asset.
QMDesignDocument richDocument()
{
    // The asset path set here must match a key in extraEntries, because writing refuses a layer
    // whose asset is absent. The vector source path is cleared so that the layer names no asset
    // besides the one stored below.
    Design design = Design::fromJson(parseJson(readText(allKindsFixture())));
    design.artwork[0].assetPath = "assets/artwork/1.raster";
    design.artwork[0].vectorSourcePath.reset();
    QMDesignDocument document(design);
    // The placeholder PNG doubles as artwork bytes because it is a real image that can be decoded.
    document.extraEntries["assets/artwork/1.raster"] = PackageWriter::placeholderThumbnailPNG();
    document.extraEntries["extensions/quillmarsh-recovery.json"] = bytesOf("{\"session\":1}");
    document.extraEntries["zebra.txt"] = bytesOf("z");
    document.history = bytesOf("{\n  \"cursor\": 0,\n  \"steps\": []\n}");
    // The bytes are deliberately no image: the writer has to carry a thumbnail unchanged even when
    // it can't measure it.
    document.thumbnailPNG = bytesOf("not really a png");
    document.meta.tags = std::vector<std::string>{"flower", "red"};
    return document;
}

// Keeps the order in which ZipReader lists the entries, which the layout test relies on.
std::vector<std::string> entryPaths(const Bytes& package)
{
    ZipReader reader{ByteView(package)};
    std::vector<std::string> names;
    for (const auto& entry : reader.entries())
        names.push_back(entry.path);
    return names;
}

// The result of find is dereferenced unchecked, so the name must be in the package. Tests that
// expect an entry to be absent call find themselves.
Bytes entry(const Bytes& package, const std::string& name)
{
    ZipReader reader{ByteView(package)};
    return reader.extract(*reader.find(name));
}

// Writes a complete package on each call just to read its meta.json, so the stitch generator in
// force may run again each time and the modified date is stamped anew.
QMDesignMeta writtenMeta(const QMDesignDocument& document)
{
    return QMDesignMeta::fromJson(parseJson(textOf(entry(PackageWriter::archiveBytes(document), "meta.json"))));
}

// Turns the outcome into text that can be compared, with the case name and payload of a qm::Error
// or "no error". Other exception types are not caught and fail the calling test.
std::string errorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const qm::Error& error) {
        return error.caseText();
    }
    return "no error";
}

// The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits. The
// struct starts zeroed, so a path that can't be examined gives 0.
mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Runs a shell command and collects its standard output and error together. A nonzero status is
// appended to the text, so a failing tool breaks an exact comparison and shows up in the failure
// message. If the pipe can't be opened the result is empty.
std::string run(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    std::size_t count;
    // Appends exactly the count read, since the last chunk is usually shorter than the buffer and
    // the buffer is not null-terminated.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    const int status = ::pclose(pipe);
    if (status != 0)
        output += "\nexit status " + std::to_string(status);
    return output;
}

// The shell's own lookup answers through its exit code, 0 when the tool is found, and its output
// is discarded.
bool toolExists(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

// Goes round twice. The first pass compares part by part, so a failure names the part that was
// lost; the second compares whole documents, because by then both sides came from a file.
TEST(PackageWriter, SaveOpenSaveGivesAnEqualDocument)
{
    GenerationScope generation(fakeStitches);
    ScratchFolder folder;
    const QMDesignDocument original = richDocument();
    original.write(folder / "a.qmdesign");
    QMDesignDocument first = QMDesignDocument::read(folder / "a.qmdesign");
    EXPECT_EQ(first.design, original.design);
    EXPECT_EQ(first.extraEntries, original.extraEntries);
    EXPECT_EQ(first.history, original.history);
    EXPECT_EQ(first.thumbnailPNG, original.thumbnailPNG);
    EXPECT_EQ(first.meta.tags, original.meta.tags);
    EXPECT_EQ(first.meta.created, original.meta.created);
    EXPECT_TRUE(first.warnings.empty());
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(first.cachedStitches);
    EXPECT_EQ(*first.cachedStitches, *fakeStitches(original.design));

    first.write(folder / "b.qmdesign");
    QMDesignDocument second = QMDesignDocument::read(folder / "b.qmdesign");
    // Each write stamps a new modified date, so the two reads would differ in that field alone.
    // Copying it lets the whole documents be compared.
    second.meta.modified = first.meta.modified;
    EXPECT_EQ(second, first);
    EXPECT_TRUE(folder.leftovers().empty());
}

TEST(PackageWriter, LayoutOrderAndMimetype)
{
    GenerationScope generation(fakeStitches);
    const Bytes package = PackageWriter::archiveBytes(richDocument());
    // The document's own parts come first in a fixed order, with mimetype leading, and the extra
    // entries follow sorted by path, whatever order they were added in.
    EXPECT_EQ(entryPaths(package),
              (std::vector<std::string>{"mimetype", "meta.json", "design.json", "thumbnail.png", "stitches.bin",
                                        "history.json", "assets/artwork/1.raster",
                                        "extensions/quillmarsh-recovery.json", "zebra.txt"}));
    // The first local header: stored (method 0), named "mimetype", holding the 37 bytes.
    ASSERT_GT(package.size(), 75u);
    // The method is a two-byte little-endian field at offset 8. A local header has 30 fixed bytes,
    // so the 8-letter name fills 30 to 38. With no extra field after it, the content fills 38 to
    // 75, which is 38 + 37. An extra field would shift the content and break the last check.
    EXPECT_EQ(package[8] | (package[9] << 8), 0);
    EXPECT_EQ(std::string(package.begin() + 30, package.begin() + 38), "mimetype");
    EXPECT_EQ(std::string(package.begin() + 38, package.begin() + 75), QMDesignDocument::mimeType);
}

// A document without a thumbnail gets the built-in placeholder, and meta.json records the pixel
// size of whatever thumbnail is stored.
TEST(PackageWriter, ThumbnailPlaceholder)
{
    QMDesignDocument document(smallDesign());
    const Bytes& placeholder = PackageWriter::placeholderThumbnailPNG();
    ASSERT_EQ(placeholder.size(), 70u);
    // Offset 25 is 8 signature bytes, 8 for the chunk's length and type, 4 each for width and
    // height, and 1 for the bit depth.
    EXPECT_EQ(placeholder[25], 6); // colour type RGBA
    EXPECT_EQ(entry(PackageWriter::archiveBytes(document), "thumbnail.png"), placeholder);
    EXPECT_EQ(writtenMeta(document).thumbnail, (QMDesignMeta::Thumbnail{"thumbnail.png", 1, 1}));
    // Bytes that can't be decoded as an image are still accepted, but their size is recorded as 0
    // by 0.
    document.thumbnailPNG = bytesOf("any");
    EXPECT_EQ(writtenMeta(document).thumbnail, (QMDesignMeta::Thumbnail{"thumbnail.png", 0, 0}));
    auto image = RasterArtwork::image(placeholder);
    EXPECT_EQ(image.width, 1);
    // Blue stays at 255 beside an alpha of 127, so the decoded colours are not premultiplied.
    EXPECT_EQ(std::vector<std::uint8_t>(image.rgba.begin(), image.rgba.end()), (std::vector<std::uint8_t>{0, 0, 255, 127}));
}

// Covers three outcomes of generation: stitches, an empty sequence, and an exception. The summary
// has to keep "nothing to sew" (0) apart from "not known" (no value).
TEST(PackageWriter, MetaSummaryFromGeneratedStitches)
{
    QMDesignDocument document(smallDesign(3, 2));
    document.design.hoop = Hoop("Small", 100, 100);
    {
        GenerationScope generation(fakeStitches);
        QMDesignMeta meta = writtenMeta(document);
        EXPECT_EQ(meta.summary.objectCount, 3);
        EXPECT_EQ(meta.summary.colorCount, 2);
        EXPECT_EQ(meta.summary.stitchCount, 6);
        EXPECT_EQ(meta.summary.boundsMM, (FBounds{1, 0.5, 6, 4.5}));
        // The fake stitches give 5 mm of thread per object, so three objects make 15 mm.
        EXPECT_EQ(meta.summary.threadLengthMM, 3 * 5.0);
        EXPECT_EQ(meta.summary.hoop, Hoop("Small", 100, 100));
        ASSERT_TRUE(meta.stitchCache);
        EXPECT_EQ(meta.stitchCache->path, "stitches.bin");
        // The hash covers the exact bytes of design.json. It is compared with a second package
        // made from the same document, so the design text must come out identical on each write.
        EXPECT_EQ(meta.stitchCache->designHash,
                  QMDesignDocument::designHash(ByteView(entry(PackageWriter::archiveBytes(document), "design.json"))));
    }
    {
        // An empty sequence counts as a successful result: the count and thread length are a real
        // 0, while the bounds have no value because there is no point to enclose.
        GenerationScope empty([](const Design&) { return std::optional<StitchSequence>(StitchSequence{}); });
        QMDesignMeta meta = writtenMeta(document);
        EXPECT_EQ(meta.summary.stitchCount, 0);
        EXPECT_EQ(meta.summary.threadLengthMM, 0.0);
        EXPECT_FALSE(meta.summary.boundsMM);
    }
    {
        // A failing generator must not stop the save. The package is still produced, without
        // stitches.bin and without the figures that depend on stitches.
        GenerationScope failing([](const Design&) -> std::optional<StitchSequence> { throw std::runtime_error("x"); });
        const Bytes package = PackageWriter::archiveBytes(document);
        QMDesignMeta meta = QMDesignMeta::fromJson(parseJson(textOf(entry(package, "meta.json"))));
        EXPECT_FALSE(meta.stitchCache);
        EXPECT_FALSE(meta.summary.stitchCount);
        EXPECT_FALSE(meta.summary.boundsMM);
        EXPECT_FALSE(meta.summary.threadLengthMM);
        EXPECT_FALSE(ZipReader(ByteView(package)).find("stitches.bin"));
    }
}

// With foreign objects present the stitches would describe an incomplete design, so the generator
// is not called and no cache is stored. The foreign objects still count in the summary: 2 known
// and 1 foreign make 3.
TEST(PackageWriter, ForeignObjectsSkipGenerationAndCount)
{
    std::atomic<int> calls = 0;
    // Counts its calls through a captured reference, so the counter has to be declared before the
    // scope and outlive it.
    GenerationScope generation([&](const Design& design) {
        ++calls;
        return fakeStitches(design);
    });
    QMDesignDocument document(smallDesign(2));
    // The leading 1 is the object's position among all objects, here between the two known ones.
    // The text is the raw JSON to be put back there.
    document.foreignObjects.push_back({1, "laser", R"({"kind":"laser","laser":{}})"});
    const Bytes package = PackageWriter::archiveBytes(document);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_FALSE(ZipReader(ByteView(package)).find("stitches.bin"));
    auto meta = QMDesignMeta::fromJson(parseJson(textOf(entry(package, "meta.json"))));
    EXPECT_EQ(meta.summary.objectCount, 3);
    auto read = PackageReader::read(ByteView(package));
    EXPECT_EQ(read.foreignObjects, document.foreignObjects);
}

// The writer sets the format version, generator and modified date itself and passes the created
// date and tags through.
TEST(PackageWriter, MetaVersionsDatesAndTags)
{
    struct Case {
        std::string stored;
        std::string written;
    };
    // An older minimum reader version is raised to 0.2.2. An equal or newer one is kept, and so is
    // text that is no version at all, such as "junk".
    const Case cases[] = {{"0.1.0", "0.2.2"}, {"0.2.2", "0.2.2"}, {"0.3.0", "0.3.0"}, {"junk", "junk"}};
    for (const auto& c : cases) {
        QMDesignDocument document(smallDesign());
        document.meta.minReaderVersion = c.stored;
        document.meta.formatVersion = 0;
        document.meta.tags = std::vector<std::string>{"t"};
        document.meta.created = Date{1000};
        document.meta.modified = Date{2000};
        QMDesignMeta meta = writtenMeta(document);
        EXPECT_EQ(meta.minReaderVersion, c.written) << c.stored;
        EXPECT_EQ(meta.formatVersion, 1);
        EXPECT_EQ(meta.created, Date{1000});
        EXPECT_GT(meta.modified, Date{2000});
        EXPECT_EQ(meta.tags, document.meta.tags);
        EXPECT_EQ(meta.generator, QMDesignDocument::currentGenerator());
    }
}

// Follows one file through creation, replacement and replacement through a link, checking
// permissions and content on the way.
TEST(PackageWriter, ReplacesInPlaceAndLeavesNothingBehind)
{
    ScratchFolder folder;
    const auto file = folder / "d.qmdesign";
    QMDesignDocument document(smallDesign());
    document.write(file); // new file
    // The mask can only be read by setting it, so the lambda sets 0 and puts the old value
    // straight back. With a mask of 022 a new file gets 0644, with 077 it gets 0600.
    EXPECT_EQ(modeOf(file), 0644u & ~static_cast<unsigned>([] {
                                 mode_t mask = ::umask(0);
                                 ::umask(mask);
                                 return mask;
                             }()));
    ::chmod(file.c_str(), 0640);
    document.design.name = "Renamed";
    document.write(file); // replacement keeps the file's permissions
    EXPECT_EQ(modeOf(file), 0640u);
    EXPECT_EQ(QMDesignDocument::read(file).design.name, "Renamed");

    // A link is followed: the document behind it is replaced, the link stays.
    fs::create_symlink(file, folder / "link.qmdesign");
    document.design.name = "Through link";
    document.write(folder / "link.qmdesign");
    EXPECT_TRUE(fs::is_symlink(folder / "link.qmdesign"));
    EXPECT_EQ(QMDesignDocument::read(file).design.name, "Through link");
    EXPECT_TRUE(folder.leftovers().empty());
}

// Each refusal is checked twice: for the error it reports and for what is on disk afterwards.
TEST(PackageWriter, RefusalsLeaveNoFiles)
{
    ScratchFolder folder;
    QMDesignDocument readOnly(smallDesign());
    readOnly.isReadOnly = true;
    EXPECT_EQ(errorText([&] { readOnly.write(folder / "r.qmdesign"); }), "readOnly");
    EXPECT_FALSE(fs::exists(folder / "r.qmdesign"));

    fs::create_directory(folder / "dir.qmdesign");
    // The nested folder shows that the destination was neither removed nor replaced on the way to
    // the error.
    fs::create_directory(folder / "dir.qmdesign/inside");
    QMDesignDocument document(smallDesign());
    EXPECT_EQ(errorText([&] { document.write(folder / "dir.qmdesign"); }),
              "writeFailed(\"The destination is a folder.\")");
    EXPECT_TRUE(fs::is_directory(folder / "dir.qmdesign/inside"));

    // Searching from position 0 for a match at 0 is a prefix test. The rest of the message is left
    // open because it depends on the system's wording.
    EXPECT_EQ(errorText([&] { document.write(folder / "no-such-folder/x.qmdesign"); }).rfind("writeFailed(", 0), 0u);

    QMDesignDocument badArtwork(smallDesign());
    ArtworkLayer layer;
    layer.id = testID(5);
    // No extra entry has this path, so the artwork check has to fail before anything reaches the
    // disk.
    layer.assetPath = "assets/artwork/missing.raster";
    layer.a = layer.d = 10;
    badArtwork.design.artwork.push_back(layer);
    EXPECT_EQ(errorText([&] { badArtwork.write(folder / "art.qmdesign"); }), "missingAsset");
    EXPECT_FALSE(fs::exists(folder / "art.qmdesign"));

    // The archive file is created exclusively: an existing file is never written through.
    writeBytes(folder / "exists.qmdesign", bytesOf("old"));
    // Calls writeArchive directly, because write is meant to replace an existing document and
    // would succeed here.
    EXPECT_EQ(errorText([&] { PackageWriter::writeArchive(document, folder / "exists.qmdesign"); }).rfind("writeFailed(", 0),
              0u);
    EXPECT_EQ(readText(folder / "exists.qmdesign"), "old");
    EXPECT_TRUE(folder.leftovers().empty());
}

// Adds unknown content to the JSON by hand at the top level, deep inside an object and as a whole
// object, then edits and saves to see that it all comes back in place.
TEST(PackageWriter, HandWrittenUnknownsSurviveASave)
{
    GenerationScope generation(fakeStitches);
    const Design design = smallDesign(3);
    Json json = parseJson(designJsonText(design));
    json["futureTop"] = "t";
    json["objects"][0]["run"]["base"]["futureBase"] = 1;
    // Inserted at index 1, between known objects, so that a writer that merely appended foreign
    // objects at the end would be caught.
    json["objects"].insert(json["objects"].begin() + 1, Json{{"kind", "laser"}, {"laser", {{"power", 3}}}});
    auto entries = packageEntries(design, dumpJsonPretty(json));
    entries.push_back({"extensions/future/state.bin", bytesOf("\x01\x02")});
    ScratchFolder folder;
    writeBytes(folder / "in.qmdesign", buildZip(entries));

    QMDesignDocument document = QMDesignDocument::read(folder / "in.qmdesign");
    // A real edit matters here: the changed name has to be written while the unknown keys around
    // it are kept.
    document.design.name = "Edited";
    document.write(folder / "out.qmdesign");

    // Looks at the stored JSON itself, since comparing decoded designs would not show unknown
    // keys.
    const Json written = parseJson(textOf(QMDesignDocument::entryData(folder / "out.qmdesign", "design.json")));
    EXPECT_EQ(written["futureTop"], "t");
    EXPECT_EQ(written["name"], "Edited");
    EXPECT_EQ(written["objects"][0]["run"]["base"]["futureBase"], 1);
    EXPECT_EQ(written["objects"][1], json["objects"][1]);
    QMDesignDocument again = QMDesignDocument::read(folder / "out.qmdesign");
    EXPECT_EQ(again.extraEntries.at("extensions/future/state.bin"), bytesOf("\x01\x02"));
    EXPECT_EQ(again.foreignObjects, document.foreignObjects);
}

// A cache that can't be decoded costs a warning on reading, not the document, and the next save
// writes a good one.
TEST(PackageWriter, DamagedCacheIsReplacedOnSave)
{
    const Design design = smallDesign();
    auto entries = packageEntries(design);
    QMDesignMeta meta = QMDesignDocument(design).meta;
    // The hash matches the design, so the warning can only come from the unreadable cache bytes
    // and not from a design that has changed.
    meta.stitchCache = QMDesignMeta::StitchCache{
        "stitches.bin", QMDesignDocument::designHash(std::string_view(designJsonText(design)))};
    // Index 1 is meta.json; packageEntries puts it right after mimetype.
    entries[1].data = bytesOf(QMDesignMeta::makeEncoder().encode(meta));
    entries.push_back({"stitches.bin", bytesOf("QMST garbage")});
    QMDesignDocument document = PackageReader::read(ByteView(buildZip(entries)));
    EXPECT_EQ(document.warnings, std::set<QMDesignDocument::Warning>{QMDesignDocument::Warning::staleStitchCache()});

    // Installed only now, because reading needs no generation; the save that follows does.
    GenerationScope generation(fakeStitches);
    QMDesignDocument saved = writeAndRead(document);
    EXPECT_TRUE(saved.warnings.empty());
    ASSERT_TRUE(saved.cachedStitches);
    EXPECT_EQ(*saved.cachedStitches, *fakeStitches(design));
}

// Numbers are rounded to three decimals, with a tie going away from zero: -1.2345 gives -1.235.
TEST(PackageWriter, FileResolution)
{
    EXPECT_EQ(PackageWriter::fileResolution(1.2346), 1.235);
    EXPECT_EQ(PackageWriter::fileResolution(1.2344), 1.234);
    EXPECT_EQ(PackageWriter::fileResolution(-1.2345), -1.235);
    EXPECT_EQ(QMDesignDocument::fileResolution(Date{1234}), Date{1234});
}

// Rewrites one entry through a callback that receives the old bytes and returns the new ones.
TEST(PackageWriter, ReplaceEntry)
{
    ScratchFolder folder;
    const auto file = folder / "r.qmdesign";
    auto entries = packageEntries(smallDesign());
    // The mode 040755 marks this as a folder entry. It is not among the names listed after the
    // replacement.
    entries.push_back({"extensions/", {}, {}, 040755});
    entries.push_back({"extensions/a.txt", bytesOf("a")});
    writeBytes(file, buildZip(entries));

    PackageWriter::replaceEntry(file, "extensions/a.txt", [](const Bytes& old) {
        Bytes changed = old;
        changed.push_back('!');
        return changed;
    });
    EXPECT_EQ(QMDesignDocument::entryData(file, "extensions/a.txt"), bytesOf("a!"));
    EXPECT_EQ(QMDesignDocument::entryNames(file),
              (std::vector<std::string>{"mimetype", "meta.json", "design.json", "extensions/a.txt"}));

    const std::string before = readText(file);
    // The callback throws to prove that it isn't called when no entry has the name. The file is
    // then compared entry by entry, so the archive's own bytes are free to differ.
    PackageWriter::replaceEntry(file, "absent", [](const Bytes&) -> Bytes { throw std::runtime_error("unused"); });
    for (const auto& name : QMDesignDocument::entryNames(file))
        EXPECT_EQ(QMDesignDocument::entryData(file, name), entry(bytesOf(before), name)) << name;

    // An exception from the callback reaches the caller unchanged, and the document must still
    // open afterwards.
    EXPECT_THROW(PackageWriter::replaceEntry(file, "meta.json",
                                             [](const Bytes&) -> Bytes { throw std::runtime_error("refused"); }),
                 std::runtime_error);
    EXPECT_EQ(readText(file), readText(file)); // still readable
    EXPECT_NO_THROW(QMDesignDocument::read(file));

    writeBytes(folder / "junk.qmdesign", bytesOf("junk"));
    EXPECT_EQ(errorText([&] { PackageWriter::replaceEntry(folder / "junk.qmdesign", "x", [](const Bytes& b) { return b; }); }),
              "notAnArchive");
    EXPECT_TRUE(folder.leftovers().empty());
}

// Debian's own ZIP tools and Python's zipfile read what we write, CRCs included.
TEST(PackageWriter, IndependentToolsAcceptOurPackages)
{
    GenerationScope generation(fakeStitches);
    ScratchFolder folder;
    const auto file = folder / "tools.qmdesign";
    richDocument().write(file);
    // Each tool is optional. The test is reported as skipped only if none of the three was found,
    // so that a machine without them doesn't count as a pass.
    bool ranAny = false;
    if (toolExists("unzip")) {
        ranAny = true;
        // Single quotes protect spaces in the path from the shell; the path itself must not
        // contain a single quote.
        const std::string output = run("unzip -t '" + file.string() + "'");
        EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
    }
    if (toolExists("zipinfo")) {
        ranAny = true;
        const std::string output = run("zipinfo '" + file.string() + "'");
        EXPECT_NE(output.find("mimetype"), std::string::npos) << output;
        // Nine is the five fixed parts, the history and the three extra entries of richDocument,
        // so this number changes with that function.
        EXPECT_NE(output.find("9 files"), std::string::npos) << output;
    }
    if (toolExists("python3")) {
        ranAny = true;
        // testzip reads each entry and returns None when the checksums agree. A failed assertion
        // makes Python exit with an error, which run adds to the output.
        const std::string script =
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "for i in z.infolist(): print(i.filename, i.compress_type)\n";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before Python starts.
        std::ofstream(folder / "check.py") << script;
        const std::string output = run("python3 '" + (folder / "check.py").string() + "' '" + file.string() + "'");
        // Method 0 is stored and 8 is deflated. The mimetype and the thumbnail are stored; the
        // artwork asset is deflated although it holds the same kind of image data.
        EXPECT_EQ(output,
                  "mimetype 0\nmeta.json 8\ndesign.json 8\nthumbnail.png 0\nstitches.bin 8\nhistory.json 8\n"
                  "assets/artwork/1.raster 8\nextensions/quillmarsh-recovery.json 8\nzebra.txt 8\n");
    }
    if (!ranAny)
        GTEST_SKIP() << "no ZIP tools installed";
}

// A package made by another ZIP writer (Python's zipfile), holding what a newer version
// might store: unknown keys at several levels, objects of unknown kinds, extra entries.
TEST(PackageWriter, ForeignWrittenPackageKeepsItsUnknownsAcrossASave)
{
    const fs::path fixture = fs::path(QM_TEST_DATA_DIR) / "document/package/future-content.qmdesign";
    QMDesignDocument document = QMDesignDocument::read(fixture);
    // The package has five objects: three are decoded, and the two at positions 1 and 4 are kept
    // as foreign.
    EXPECT_EQ(document.design.objects.size(), 3u);
    ASSERT_EQ(document.foreignObjects.size(), 2u);
    EXPECT_EQ(document.foreignObjects[0].kind, "laserEtch");
    EXPECT_EQ(document.foreignObjects[1].kind, "?");
    EXPECT_EQ(document.warnings, std::set<QMDesignDocument::Warning>{QMDesignDocument::Warning::foreignObjects(2)});

    ScratchFolder folder;
    document.design.name = "Saved here";
    document.write(folder / "saved.qmdesign");
    QMDesignDocument saved = QMDesignDocument::read(folder / "saved.qmdesign");
    EXPECT_EQ(saved.design, document.design);
    EXPECT_EQ(saved.foreignObjects, document.foreignObjects);
    EXPECT_EQ(saved.extraEntries, document.extraEntries);
    EXPECT_EQ(saved.history, document.history);
    EXPECT_EQ(saved.meta.tags, document.meta.tags);
    EXPECT_EQ(saved.meta.created, document.meta.created);
    EXPECT_EQ(saved.meta.summary.objectCount, 5);
    // originalDesignJSON holds the design text as it was read, so this compares the text of the
    // two files and not what was decoded from it.
    const Json written = parseJson(textOf(saved.originalDesignJSON->bytes()));
    const Json original = parseJson(textOf(document.originalDesignJSON->bytes()));
    EXPECT_EQ(written["futureTopLevel"], original["futureTopLevel"]);
    EXPECT_EQ(written["metadata"]["futureMetadata"], "kept");
    EXPECT_EQ(written["objects"][0]["run"]["base"]["futureBaseSetting"], original["objects"][0]["run"]["base"]["futureBaseSetting"]);
    EXPECT_EQ(written["objects"][1], original["objects"][1]);
    EXPECT_EQ(written["objects"][4], original["objects"][4]);
}

namespace {

// Stitches that copy every imported block and add a short block per other object, so the
// cache is as large as the imported records.
std::optional<StitchSequence> importedAndFakeStitches(const Design& design)
{
    StitchSequence sequence = *fakeStitches(design);
    // Imported blocks go after the fake ones, not in object order. That is enough because the
    // expected values come from this same function.
    for (const auto& object : design.objects)
        if (const auto* imported = object.as<ImportedStitchObject>())
            sequence.blocks.push_back(imported->block);
    return sequence;
}

} // namespace

// Every entry of a written package holds what its coder gives for the document, and the
// package reads back to the same document, for designs small and large.
TEST(PackageWriter, EntriesAreTheCodedDocument)
{
    GenerationScope generation(importedAndFakeStitches);
    Design large = smallDesign(3);
    // A single object with 60000 records makes both the design text and the cache large, while the
    // one after it has a single record.
    large.objects.push_back(importedObject(10, 1, 60000));
    large.objects.push_back(importedObject(11, 0, 1));
    QMDesignDocument largeDocument(large);
    largeDocument.extraEntries["extensions/blob.bin"] = Bytes(300000, 0x5A);
    largeDocument.history = bytesOf("{\n  \"cursor\": 0,\n  \"steps\": []\n}");
    const std::vector<std::pair<std::string, QMDesignDocument>> cases = {
        {"rich", richDocument()},
        {"small", QMDesignDocument(smallDesign())},
        {"large imported block", largeDocument},
    };
    for (const auto& [label, document] : cases) {
        SCOPED_TRACE(label);
        const Bytes package = PackageWriter::archiveBytes(document);
        const Bytes designJSON = entry(package, "design.json");
        // These documents have no unknown keys or foreign objects, so the stored text must equal
        // the plain encoding of the design, byte for byte.
        EXPECT_EQ(textOf(designJSON), designJsonText(document.design));
        EXPECT_EQ(parseJson(textOf(designJSON)), toJson(document.design));
        EXPECT_EQ(entry(package, "stitches.bin"), *StitchCacheCodec::encode(*importedAndFakeStitches(document.design)));
        const QMDesignMeta meta = QMDesignMeta::fromJson(parseJson(textOf(entry(package, "meta.json"))));
        ASSERT_TRUE(meta.stitchCache);
        EXPECT_EQ(meta.stitchCache->designHash, QMDesignDocument::designHash(ByteView(designJSON)));

        const QMDesignDocument read = PackageReader::read(ByteView(package));
        EXPECT_EQ(read.design, document.design);
        EXPECT_EQ(read.extraEntries, document.extraEntries);
        EXPECT_EQ(read.history, document.history);
        const Bytes& placeholder = PackageWriter::placeholderThumbnailPNG();
        // A document without a thumbnail is written with the placeholder. Using it as the default
        // on both sides makes "none" and "placeholder" count as equal.
        EXPECT_EQ(read.thumbnailPNG.value_or(placeholder), document.thumbnailPNG.value_or(placeholder));
        ASSERT_TRUE(read.cachedStitches);
        EXPECT_EQ(*read.cachedStitches, *importedAndFakeStitches(document.design));
        EXPECT_TRUE(read.warnings.empty());
    }
}

// The writer refuses what the reader would refuse for its size, instead of saving a document
// that cannot be opened again (the design text of about 2,000,000 imported records is over the
// entry limit).
TEST(PackageWriter, NothingIsWrittenThatTheReaderRefusesForItsSize)
{
    constexpr auto entry = QMDesignDocument::maxEntryBytes;
    constexpr auto total = QMDesignDocument::maxTotalBytes;
    struct Case {
        std::uint64_t design, all;
        bool refused;
    };
    // The first number is held against the entry limit and the second against the total limit.
    // Both limits are inclusive: exactly at the limit passes, one byte over either is refused.
    for (const auto& c : {Case{1, 1, false}, Case{entry, total, false}, Case{entry + 1, entry + 1, true},
                          Case{1, total + 1, true}}) {
        SCOPED_TRACE(std::to_string(c.design) + " " + std::to_string(c.all));
        EXPECT_EQ(errorText([&] { PackageWriter::checkReadable(c.design, c.all); }) != "no error", c.refused);
    }
    try {
        // Caught by hand instead of with errorText, because the payload is what matters here.
        // Sizes are given in units of 1,000,000 bytes, so 310'000'000 reads as 310 MB.
        PackageWriter::checkReadable(310'000'000, 320'000'000);
        FAIL();
    } catch (const QMDesignDocument::Error& error) {
        EXPECT_EQ(error.payload(), "design.json: the design's text is 310 MB, more than the 268 MB a document can hold");
    }
}

// The stitch cache only saves regenerating the stitches: where the reader would refuse it for
// its size, the writer leaves it out, so the package still opens (the limits are given small
// here to try their edges).
TEST(PackageWriter, AStitchCacheTheReaderWouldRefuseIsLeftOut)
{
    struct Case {
        std::uint64_t cache, others;
        bool written;
    };
    constexpr std::uint64_t entry = 100, total = 150;
    // Both limits are inclusive: 100 + 50 = 150 fits, 100 + 51 does not, and 101 is over the entry
    // limit even with nothing beside it. An empty cache is still refused beside 151. In the last
    // case the 64-bit sum would wrap to 0, and it must be refused all the same.
    for (const auto& c : {Case{100, 50, true}, Case{101, 0, false}, Case{100, 51, false}, Case{1, 149, true},
                          Case{1, 150, false}, Case{0, 150, true}, Case{0, 151, false},
                          Case{std::numeric_limits<std::uint64_t>::max(), 1, false}}) {
        SCOPED_TRACE(std::to_string(c.cache) + " beside " + std::to_string(c.others));
        EXPECT_EQ(PackageWriter::stitchCacheFits(c.cache, c.others, entry, total), c.written);
    }
    // The real limits: a cache of exactly the entry limit is written; one byte more is not.
    EXPECT_TRUE(PackageWriter::stitchCacheFits(QMDesignDocument::maxEntryBytes, 1000));
    EXPECT_FALSE(PackageWriter::stitchCacheFits(QMDesignDocument::maxEntryBytes + 1, 1000));
    // The cache alone is within the entry limit, but the sum comes to one byte over the total, so
    // the total is what refuses it.
    EXPECT_FALSE(PackageWriter::stitchCacheFits(QMDesignDocument::maxEntryBytes,
                                                QMDesignDocument::maxTotalBytes - QMDesignDocument::maxEntryBytes + 1));
}
