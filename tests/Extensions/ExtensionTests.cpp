/*
 * Runs design files through the search attributes, the thumbnail and the preview card, and checks
 * that they agree on sizes, wording and failures. The input is either a sample design, bytes made
 * by a codec or by hand, or a deliberately broken file, passed through a scratch folder or
 * straight from memory. The last test covers the MIME types and desktop entries derived from the
 * codec registry. Tests that load or draw designs call ensureApplication first, and those that
 * compare number text set the default locale, which the whole process shares.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/FormatCodec.h"
#include "Engine/Formats/WriteOptions.h"
#include "Engine/Stitches/StitchSequence.h"
#include "Extensions/Common/DesignFile.h"
#include "Extensions/Common/ProgramSupport.h"
#include "Extensions/Common/DesignMimeTypes.h"
#include "Render/Thumbnails/ThumbnailError.h"
#include "Extensions/Preview/PreviewCard.h"
#include "Extensions/Metadata/SearchAttributes.h"
#include "Extensions/Thumbnails/Thumbnail.h"
#include "Render/Preview/DesignPreviewCard.h"
#include "Render/Thumbnails/DesignSummary.h"
#include "Platform/Files/BoundedFileRead.h"
#include "ExtensionTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Runs the body and returns a copy of the E it throws, or nothing when it finishes normally. An
// exception of another type is not caught here and fails the test, so an empty result means that
// nothing was thrown. Having the error as a value lets a test compare its payload, which
// EXPECT_THROW cannot do.
template <class E, class Body>
std::optional<E> errorOf(Body&& body)
{
    try {
        body();
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(SearchAttributes, MachineFileAttributes)
{
    ensureApplication();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SearchAttributes attributes;
    SearchAttributes::fill(attributes, sample("showcase.dst"));
    const auto registry = CodecRegistry::standard();
    const auto& format = registry.codecForExtension("dst")->format();
    EXPECT_EQ(attributes.title, "showcase");
    EXPECT_EQ(attributes.displayName, "showcase");
    EXPECT_EQ(attributes.kind, format.name + " embroidery design");
    ASSERT_TRUE(attributes.keywords);
    EXPECT_TRUE(std::is_sorted(attributes.keywords->begin(), attributes.keywords->end()));
    for (const auto& keyword : {std::string("embroidery"), format.id, format.name, format.vendor})
        EXPECT_NE(std::find(attributes.keywords->begin(), attributes.keywords->end(), keyword),
                  attributes.keywords->end())
            << keyword;
    ASSERT_TRUE(attributes.contentDescription);
    EXPECT_NE(attributes.contentDescription->find(" stitches · "), std::string::npos);
    EXPECT_NE(attributes.contentDescription->find(" mm"), std::string::npos);
    EXPECT_TRUE(attributes.pixelWidth && attributes.pixelHeight);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the title and the kind.
    EXPECT_EQ(attributes.textContent->rfind(*attributes.title + " " + *attributes.kind, 0), 0u);
    EXPECT_FALSE(attributes.authorNames);
    const Json json = attributes.toJson();
    EXPECT_EQ(json["title"], "showcase");
    EXPECT_FALSE(json.contains("comment"));
}

TEST(SearchAttributes, FailuresLeaveTheAttributesUntouched)
{
    ensureApplication();
    ScratchFolder folder;
    writeFile(folder / "broken.dst", "x");
    writeFile(folder / "mystery.abc", "nothing here");
    writeFile(folder / "vendor.emb", "not a compound file");
    SearchAttributes attributes;
    // The same object goes through every failing call below. A fill that stored some fields before
    // it failed would show at the end, as a changed title or a kind that is set.
    attributes.title = "before";
    // A file that is not there fails in the read itself, before its format matters, hence the
    // different error type.
    EXPECT_THROW(SearchAttributes::fill(attributes, folder / "missing.dst"), FileReadError);
    EXPECT_THROW(SearchAttributes::fill(attributes, folder / "broken.dst"), ThumbnailError);
    auto unsupported = errorOf<ThumbnailError>([&] { SearchAttributes::fill(attributes, folder / "mystery.abc"); });
    ASSERT_TRUE(unsupported);
    // The payload is the bare extension, without the dot or the rest of the file name.
    EXPECT_EQ(*unsupported, ThumbnailError::unsupportedFormat("abc"));
    EXPECT_THROW(SearchAttributes::fill(attributes, folder / "vendor.emb"), qm::Error);
    // What the programs print for them: sentences, never case names.
    for (const char* name : {"broken.dst", "mystery.abc", "vendor.emb", "missing.dst"}) {
        try {
            SearchAttributes::fill(attributes, folder / name);
            ADD_FAILURE() << name;
        } catch (const std::exception& error) {
            const std::string text = ProgramSupport::sentence(error);
            // The first parenthesis, if there is one, must open a quoted extension such as
            // (“abc”). Text in the style of a case name, with a bare parenthesis, gives two
            // different positions; a sentence without parentheses gives npos on both sides.
            EXPECT_EQ(text.find('('), text.find("(“")) << text;
            EXPECT_EQ(text.back(), '.') << text;
            // isupper is undefined for negative values, which a plain char can hold for the bytes
            // of a UTF-8 character, hence the cast.
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text[0]))) << text;
        }
    }
    EXPECT_EQ(attributes.title, "before");
    EXPECT_FALSE(attributes.kind);
}

TEST(SearchAttributes, DescriptionKeywordsAndSizeOfAKnownSummary)
{
    ensureApplication();
    // The expected texts are written for US English, so the machine's own locale must not decide
    // how 12345 is grouped.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DesignFile::groupedInteger(12345), "12,345");
    // One rounding everywhere a size is shown: halves away from zero.
    EXPECT_EQ(DesignSummary::sizeText(98.2, 75.9), "98 × 76 mm");
    EXPECT_EQ(DesignSummary::sizeText(0.5, 1.5), "1 × 2 mm");
    // Rounding halves to the even neighbour would give 222 × 50 here.
    EXPECT_EQ(DesignSummary::sizeText(222.5, 50.5), "223 × 51 mm");
    EXPECT_EQ(DesignSummary::colorText(1), "1 color");
    // Only a count of exactly one takes the singular; zero is plural.
    EXPECT_EQ(DesignSummary::colorText(0), "0 colors");
    EXPECT_EQ(DesignSummary::colorText(12), "12 colors");
}

namespace {

// A DST of one colour: the 512-byte header, then the given 3-byte records and the end.
std::string dstWith(const std::string& records)
{
    std::string header = "LA:sized";
    header.resize(512, ' ');
    header[511] = '\x1A';
    // The length is passed because the end record starts with zero bytes; a string built from the
    // bare literal would stop at the first one and come out empty.
    return header + records + std::string("\x00\x00\xF3", 3);
}

// A DST of one block of stitches along the outline of a w × h rectangle (tenths of a
// millimetre), 10 mm apart at most.
std::string dstRectangle(int w, int h)
{
    StitchSequence sequence;
    sequence.colors = {{RGB(20, 20, 160)}};
    StitchBlock block(0);
    // The first corner is repeated at the end so that the fourth side closes the outline.
    const Point corners[] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    block.append(Stitch::stitchTo(corners[0]));
    for (int k = 1; k < 5; ++k) {
        const Point a = corners[k - 1], b = corners[k];
        // The longer axis sets the number of steps. A side of 2225 units gets 2225 / 100 + 1 = 23
        // steps of about 97, and one of 505 gets 6 of about 84. Adding one also keeps the divisor
        // below from being zero on a side without length.
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 100 + 1;
        for (int i = 1; i <= steps; ++i)
            block.append(Stitch::stitchTo(Point(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps)));
    }
    block.append(Stitch(Stitch::Kind::end, Point::zero));
    sequence.blocks.push_back(std::move(block));
    const auto written = CodecRegistry::standard().codecForExtension("dst")->write(sequence, WriteOptions{});
    return std::string(written.data.begin(), written.data.end());
}

} // namespace

// 222.5 mm wide: the search description and the card say the same size, and one colour
// is "1 color".
TEST(SearchAttributes, SizesAndCountsReadTheSameOnTheCardAndInTheDescription)
{
    ensureApplication();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::string bytes = dstRectangle(2225, 505);
    ScratchFolder folder;
    writeFile(folder / "wide.dst", bytes);
    SearchAttributes attributes;
    SearchAttributes::fill(attributes, folder / "wide.dst");
    ASSERT_TRUE(attributes.contentDescription);
    // The stitch count stands before this tail and is left out, so the check does not depend on
    // how many stitches the outline takes.
    const std::string tail = " · 1 color · 223 × 51 mm";
    EXPECT_TRUE(attributes.contentDescription->ends_with(tail)) << *attributes.contentDescription;
    // The pixel fields carry the size in whole millimetres, with halves rounded up as in the text:
    // 222.5 gives 223 and 50.5 gives 51.
    EXPECT_EQ(attributes.pixelWidth, 223);
    EXPECT_EQ(attributes.pixelHeight, 51);
    // The card's summary is loaded from the bytes in memory, with the name standing in for the
    // path, while the description came from the file on disk.
    const auto loaded = DesignFile::load(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "wide.dst");
    EXPECT_TRUE(DesignPreviewCard::caption(loaded.summary).ends_with(tail)) << DesignPreviewCard::caption(loaded.summary);
    // The default locale outlives the test, so it is set back to the neutral one for whatever runs
    // next.
    QLocale::setDefault(QLocale::c());
}

// A design without a stitch is the empty-design failure for every program, whatever bytes
// the file holds; a file the content test takes for another format that then does not decode
// is of an unsupported format; every failure reads as a sentence.
TEST(DesignFile, EmptyDesignsUnsupportedGuessesAndSentences)
{
    ensureApplication();
    ScratchFolder folder;
    writeFile(folder / "empty.dst", dstWith(""));
    std::string noise;
    std::uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        // A fixed seed gives the same bytes on every run. The unsigned product wraps at 32 bits by
        // definition, and the top byte is taken because the low bits of such a generator repeat
        // quickly.
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(state >> 24));
    }
    // Noise whose first record after the header is an end command: no stitch at all.
    noise[256] = '\x1F';
    writeFile(folder / "noise.u01", noise);
    std::string dsb = dstWith("");
    // Cuts off the end record and leaves the bare header. The four bytes that follow make one
    // three-byte record and one byte over.
    dsb.resize(512);
    dsb += "\x01\x02\x03\x04"; // another format's records, not a whole number of DST ones
    writeFile(folder / "barudan.dsb", dsb);
    writeFile(folder / "broken.dst", "x");
    // Two bytes after the header are less than one record, so the data stops in the middle of a
    // command and no end follows.
    writeFile(folder / "cut.dst", dstWith("").substr(0, 512) + "\x01\x02");
    writeFile(folder / "mystery.abc", "nothing here");

    for (const char* name : {"empty.dst", "noise.u01"}) {
        SCOPED_TRACE(name);
        auto thumbnail = errorOf<ThumbnailError>([&] { Thumbnail::make(folder / name, 64); });
        auto card = errorOf<ThumbnailError>([&] { PreviewCard::make(folder / name); });
        SearchAttributes attributes;
        auto search = errorOf<ThumbnailError>([&] { SearchAttributes::fill(attributes, folder / name); });
        ASSERT_TRUE(thumbnail && card && search);
        // The exact error and its sentence are checked for empty.dst. For noise.u01 the point is
        // that all three programs report the same failure, which the comparisons after this block
        // establish.
        if (std::string(name) == "empty.dst") {
            EXPECT_EQ(*thumbnail, ThumbnailError::emptyDesign());
            EXPECT_EQ(userFacingMessage(*thumbnail), "The design has no stitches.");
        }
        EXPECT_EQ(*card, *thumbnail);
        EXPECT_EQ(*search, *thumbnail);
    }

    // The header looks like DST but the extension is dsb, so DST is only a guess from the content.
    // When the records do not decode, the error names the file's own extension. The file cut.dst
    // also ends in the middle of a record, but it carries the DST extension and is reported as
    // incomplete.
    auto guessed = errorOf<ThumbnailError>([&] { Thumbnail::make(folder / "barudan.dsb", 64); });
    ASSERT_TRUE(guessed);
    EXPECT_EQ(*guessed, ThumbnailError::unsupportedFormat("dsb"));

    struct Case {
        const char* file;
        const char* sentence;
    };
    for (const Case& c : {
             Case{"broken.dst", "The design file cannot be read: the file ends before its stitch data is complete."},
             Case{"cut.dst", "The design file cannot be read: the file ends before its stitch data is complete."},
             Case{"barudan.dsb", "This file is not in an embroidery format that Quillmarsh reads (“dsb”)."},
             Case{"mystery.abc", "This file is not in an embroidery format that Quillmarsh reads (“abc”)."},
         }) {
        auto error = errorOf<ThumbnailError>([&] { Thumbnail::make(folder / c.file, 64); });
        ASSERT_TRUE(error) << c.file;
        EXPECT_EQ(userFacingMessage(*error), c.sentence) << c.file;
    }
    EXPECT_EQ(userFacingMessage(ThumbnailError::encodeFailed()), "The picture could not be written.");
    // The payload here is a phrase and not an extension, and the message answers it with advice
    // instead of quoting it.
    EXPECT_EQ(userFacingMessage(ThumbnailError::unsupportedFormat("qmdesign without stitch cache")),
              "This Quillmarsh design was saved without its stitches. Open it in Quillmarsh and save it again.");
}

// A file cut inside its stitch data whose reader keeps what came before the cut gives a card,
// and the program is told, in a sentence, that the file was cut.
TEST(PreviewCard, FileCutShortGivesACardAndTheWarning)
{
    ensureApplication();
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB{200, 0, 0}, std::nullopt, std::nullopt}};
    sequence.blocks.emplace_back(0, std::vector<Stitch>{Stitch::stitchTo({0, 0}), Stitch::stitchTo({100, 0}),
                                                        Stitch::stitchTo({100, 100})});
    // No file of this name exists; the name only selects the codec here and the reader in the
    // calls below.
    const auto codec = CodecRegistry::standard().codecForFileNamed("rose.jef");
    ASSERT_TRUE(codec);
    const Bytes whole = codec->write(sequence).data;
    // Dropping the last three bytes makes the reader run out of data while the earlier stitches
    // are still there to draw.
    const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 3);

    const auto reply = PreviewCard::make(cut, "rose.jef");
    EXPECT_EQ(reply.image.size(), QSize(PreviewCard::width, PreviewCard::height));
    EXPECT_EQ(reply.warnings, std::vector<std::string>{"The file ends before its stitch data is complete; only the "
                                                       "stitches before the cut were read."});
    // The same bytes without the cut must give no warning, which shows that the cut causes it and
    // not the codec or the tiny design.
    EXPECT_TRUE(PreviewCard::make(std::vector<std::uint8_t>(whole.begin(), whole.end()), "rose.jef").warnings.empty());
}

TEST(SearchAttributes, NativeDocumentsNeedAStitchCache)
{
    ensureApplication();
    ScratchFolder folder;
    writeFile(folder / "plain.qmdesign", "not a package");
    SearchAttributes attributes;
    // The base error type is enough here: what matters is that text in place of a package is
    // refused and that no title is set on the way.
    EXPECT_THROW(SearchAttributes::fill(attributes, folder / "plain.qmdesign"), qm::Error);
    EXPECT_FALSE(attributes.title);
}

TEST(PreviewCard, EverySampleGivesACardWithTheFormatInItsTitle)
{
    ensureApplication();
    // When this variable names a folder, the cards are also saved there to be looked at. Without
    // it nothing is written, and the checks are the same either way.
    const char* out = std::getenv("QM_RENDER_DIR");
    for (const auto& path : designFiles()) {
        const std::filesystem::directory_entry entry(path);
        const auto name = entry.path().filename().string();
        // Errors are caught file by file, so one design that fails is reported by name and the
        // others are still checked.
        try {
            const auto reply = PreviewCard::make(entry.path());
            EXPECT_EQ(reply.image.width(), 1024);
            EXPECT_EQ(reply.image.height(), 1080);
            EXPECT_EQ(reply.title.rfind(name + " — ", 0), 0u) << reply.title;
            if (out)
                reply.image.save(QString::fromStdString((std::filesystem::path(out) / (name + ".card.png")).string()));
        } catch (const qm::Error& error) {
            ADD_FAILURE() << name << ": " << error.caseText();
        }
    }
}

TEST(Thumbnail, SquareWhiteThumbnailsAtThePixelSide)
{
    ensureApplication();
    // The picture is the side times the scale, so 128 at scale 2 gives 256 pixels.
    const QImage image = Thumbnail::make(sample("showcase.dst"), 128, 2);
    EXPECT_EQ(image.width(), 256);
    EXPECT_EQ(image.height(), 256);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    // One pixel that is not white proves that something was drawn on the background. The break
    // leaves only the inner loop, so the outer condition tests the flag as well.
    bool stitched = false;
    for (int y = 0; y < image.height() && !stitched; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                stitched = true;
                break;
            }
    EXPECT_TRUE(stitched);
    // A side of 0.2 at scale 1 is less than one pixel, and 100000 is too large. Both are refused
    // with an error, not brought into range.
    EXPECT_THROW(Thumbnail::make(sample("showcase.dst"), 0.2, 1), ThumbnailError);
    EXPECT_THROW(Thumbnail::make(sample("showcase.dst"), 100000, 1), ThumbnailError);
    if (const char* out = std::getenv("QM_RENDER_DIR"))
        image.save(QString::fromStdString((std::filesystem::path(out) / "showcase.thumbnail.png").string()));
}

TEST(DesignMimeTypes, EveryReadableFormatHasATypeAndTheEntryNamesThemAll)
{
    const auto registry = CodecRegistry::standard();
    const auto types = DesignMimeTypes::all(registry);
    // The extensions of all types are pooled, because the question is only whether some type
    // covers each one, not which type does.
    std::set<std::string> globs;
    for (const auto& type : types)
        globs.insert(type.globs.begin(), type.globs.end());
    for (const auto& format : registry.readableFormats())
        for (const auto& ext : format.extensions)
            EXPECT_TRUE(globs.contains("*." + ext)) << ext;
    // These patterns are named outright, so they must be present whatever the registry lists as
    // readable.
    for (const char* ext : {"*.qmdesign", "*.art", "*.emb", "*.jan"})
        EXPECT_TRUE(globs.contains(ext));
    const std::string xml = DesignMimeTypes::sharedMimeInfoXML(types);
    EXPECT_NE(xml.find("<mime-type type=\"application/vnd.quillmarsh.design+zip\">"), std::string::npos);
    const std::string entry = DesignMimeTypes::thumbnailerEntry(types, "quillmarsh-thumbnailer");
    // The desktop puts the size, the input and the output in place of %s, %i and %o, so they have
    // to reach the entry unexpanded.
    EXPECT_NE(entry.find("Exec=quillmarsh-thumbnailer -s %s %i %o\n"), std::string::npos);
    EXPECT_NE(entry.find("application/x-embroidery-dst;"), std::string::npos);
    // The application opens every one of them.
    const std::string application = DesignMimeTypes::applicationEntry(types);
    // The leading line break ties the match to the start of a line, so a key that merely ends in
    // Exec, such as TryExec, does not count.
    EXPECT_NE(application.find("\nExec=quillmarsh %F\n"), std::string::npos);
    EXPECT_NE(application.find("\nIcon=quillmarsh\n"), std::string::npos);
    for (const auto& type : types)
        EXPECT_NE(application.find(type.type + ";"), std::string::npos) << type.type;

    // Formats with a recognisable start declare it; the others win shared extensions over the
    // system's default weight of 50 (Photo CD *.pcd, GIMP patterns *.pat).
    EXPECT_NE(xml.find("<match type=\"string\" value=\"LA:\" offset=\"0\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<match type=\"string\" value=\"#PES\" offset=\"0\"/>"), std::string::npos);
    // A ZIP file starts with a local header of 30 bytes, followed by the entry's name and then its
    // data. The name mimetype and the type run together at offset 30 only when that entry comes
    // first, is stored uncompressed and has no extra field.
    EXPECT_NE(xml.find("<match type=\"string\" value=\"mimetypeapplication/vnd.quillmarsh.design+zip\" offset=\"30\"/>"),
              std::string::npos);
    EXPECT_NE(xml.find("<glob pattern=\"*.dst\"/>"), std::string::npos);
    for (const char* glob : {"*.pcd", "*.pat", "*.jef", "*.exp"})
        EXPECT_NE(xml.find("<glob pattern=\"" + std::string(glob) + "\" weight=\"60\"/>"), std::string::npos) << glob;
    // The reverse of the check above: a type that declares a recognisable start must not raise the
    // weight of its patterns. The search text ends just before the value, so it would find any
    // weight, not only 60.
    for (const auto& type : types) {
        if (!type.magic.empty()) {
            for (const auto& glob : type.globs)
                EXPECT_EQ(xml.find("<glob pattern=\"" + glob + "\" weight"), std::string::npos) << glob;
        }
    }
}
