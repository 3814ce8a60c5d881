/*
 * Checks the document object itself: the metadata a new one starts with, how it names its
 * generator, hashes design text, compares versions and words its errors, and how artwork import,
 * stitch generation and design replacement behave. Most tests work in memory, and the artwork test
 * also reads an image from a scratch folder. The stitch generator is shared state that
 * GenerationScope replaces and restores, so the order of scopes matters in the test that uses it.
 */
#include <gtest/gtest.h>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Foundation/Cancellation.h"
#include "tests/Engine/Document/PackageTestSupport.h"

using namespace qm;
using namespace qm::test;

// A new document fills in what the design itself can tell. Figures that need stitches stay without
// a value until a package is written.
TEST(QMDesignDocument, NewDocumentMeta)
{
    Design design = smallDesign(3, 4);
    // Taken before the document is built, so the modified date can be checked without knowing the
    // exact time.
    const Date before = Date::now();
    QMDesignDocument document(design);
    const auto& meta = document.meta;
    EXPECT_EQ(meta.formatVersion, 1);
    EXPECT_EQ(meta.minReaderVersion, "0.2.2");
    EXPECT_EQ(meta.generator, QMDesignDocument::currentGenerator());
    EXPECT_EQ(meta.created, design.metadata.created);
    EXPECT_GE(meta.modified, before);
    EXPECT_EQ(meta.designID, design.id);
    EXPECT_EQ(meta.name, "Small");
    EXPECT_EQ(meta.summary.objectCount, 3);
    EXPECT_EQ(meta.summary.colorCount, 4);
    EXPECT_EQ(meta.summary.colorChangeCount, design.colorChangeCount());
    // Joining the optionals with "or" tests whether a value is present, so a stored 0 would fail
    // here too.
    EXPECT_FALSE(meta.summary.stitchCount || meta.summary.boundsMM || meta.summary.hoop || meta.summary.threadLengthMM);
    EXPECT_FALSE(meta.thumbnail || meta.stitchCache || meta.tags);
    EXPECT_FALSE(document.cachedStitches || document.thumbnailPNG || document.history || document.originalDesignJSON);
    EXPECT_TRUE(document.extraEntries.empty() && document.foreignObjects.empty() && document.warnings.empty());
    EXPECT_FALSE(document.isReadOnly);
}

// The application's name and versions are used only when the identifier matches and both version
// values are usable. Otherwise the engine names itself.
TEST(QMDesignDocument, Generator)
{
    const QMDesignMeta::Generator engine{"QuillmarshEngine", "0.1.0", "0.1.0", "0"};
    const Json info = {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "812"}};
    struct Case {
        std::optional<std::string> identifier;
        Json info;
        QMDesignMeta::Generator expected;
    };
    // The identifier must match exactly or continue with a dot, so ".helper" is accepted and the
    // added "y" is not. An empty string, a number in place of a string or a missing key each lead
    // back to the engine entry.
    const Case cases[] = {
        {"net.valdrin.quillmarsh", info, {"Quillmarsh", "1.4", "0.1.0", "812"}},
        {"net.valdrin.quillmarsh.helper", info, {"Quillmarsh", "1.4", "0.1.0", "812"}},
        {"net.valdrin.quillmarshy", info, engine},
        {std::nullopt, info, engine},
        {"net.valdrin.quillmarsh", {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", ""}}, engine},
        {"net.valdrin.quillmarsh", {{"CFBundleShortVersionString", 1.4}, {"CFBundleVersion", "8"}}, engine},
        {"net.valdrin.quillmarsh", Json::object(), engine},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QMDesignDocument::generator(c.identifier, c.info), c.expected) << c.identifier.value_or("none");
    EXPECT_EQ(QMDesignDocument::currentGenerator(), engine);
}

// The result is the 7 characters of "sha256:" and 64 hexadecimal digits, 71 in total. The text and
// byte overloads must agree, because callers use both for the same design text.
TEST(QMDesignDocument, DesignHash)
{
    const std::string hash = QMDesignDocument::designHash(std::string_view("abc"));
    EXPECT_EQ(hash, "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hash.size(), 71u);
    EXPECT_EQ(QMDesignDocument::designHash(ByteView(bytesOf("abc"))), hash);
    EXPECT_NE(QMDesignDocument::designHash(std::string_view("abd")), hash);
}

TEST(QMDesignDocument, VersionTexts)
{
    EXPECT_TRUE(QMDesignDocument::versionAtMost("0.2.2", "0.2.2"));
    EXPECT_TRUE(QMDesignDocument::versionAtMost("0.1.9", "0.2.2"));
    // The parts are compared as numbers: 10 is more than 2, although "0.2.10" sorts before "0.2.2"
    // as text.
    EXPECT_FALSE(QMDesignDocument::versionAtMost("0.2.10", "0.2.2"));
    // Exactly three numbers are required, without leading zeros or a suffix. The last text has a
    // part too large for 64 bits. Invalid text is never "at most" anything, even against 9.9.9.
    for (const char* invalid : {"0.2", "0.2.2.0", "0.02.2", "", "0.2.2-beta", "99999999999999999999.0.0"})
        EXPECT_FALSE(QMDesignDocument::versionAtMost(invalid, "9.9.9")) << invalid;
}

// An error has two texts: caseText for logs and tests, with its payload in quotes, and a sentence
// for the user.
TEST(QMDesignDocument, ErrorAndWarningTexts)
{
    EXPECT_EQ(QMDesignDocument::Error::corruptEntry("design.json").caseText(), "corruptEntry(\"design.json\")");
    EXPECT_EQ(QMDesignDocument::Error::notAnArchive().caseText(), "notAnArchive");
    // The user reads sentences, never case names.
    EXPECT_EQ(userFacingMessage(QMDesignDocument::Error::readOnly()),
              "The document is open read-only and can't be saved over.");
    EXPECT_EQ(userFacingMessage(QMDesignDocument::Error::writeFailed("No space left on device")),
              "The document could not be written: No space left on device.");
    EXPECT_EQ(userFacingMessage(QMDesignDocument::Error::corruptEntry("meta.json")),
              "The document's “meta.json” part is damaged.");
    EXPECT_EQ(QMDesignDocument::Error::tooLarge("design.json").caseText(), "tooLarge(\"design.json\")");
    EXPECT_EQ(QMDesignDocument::Warning::newerFormat(2).caseText(), "newerFormat(2)");
    EXPECT_EQ(QMDesignDocument::Warning::unsupportedReader("0.3.0").caseText(), "unsupportedReader(\"0.3.0\")");
    // Warnings are kept in a std::set and so need an order. The kind decides here, whatever number
    // the first one carries.
    EXPECT_LT(QMDesignDocument::Warning::newerFormat(9), QMDesignDocument::Warning::staleStitchCache());
}

TEST(QMDesignDocument, ImportArtworkRefusesReadOnlyBeforeOpeningTheFile)
{
    QMDesignDocument document(smallDesign());
    document.isReadOnly = true;
    EXPECT_THROW(document.importArtwork("/no/such/file.png"), QMDesignDocument::Error);

    ScratchFolder folder;
    writeBytes(folder / "pixel.png", PackageWriter::placeholderThumbnailPNG());
    document.isReadOnly = false;
    // Importing stores the file's bytes unchanged under the returned layer's asset path. The
    // caller adds the layer to the design, after which the artwork check finds its asset.
    ArtworkLayer layer = document.importArtwork(folder / "pixel.png");
    EXPECT_EQ(document.extraEntries.at(layer.assetPath), PackageWriter::placeholderThumbnailPNG());
    document.design.artwork.push_back(layer);
    EXPECT_NO_THROW(document.validateArtwork());
}

TEST(QMDesignDocument, StitchGenerationSeam)
{
    const Design design = smallDesign();
    // The real pipeline's result is the reference for the start and the end of this test.
    const auto pipeline = generateSequence(design, GenerationContext::defaultContext());
    EXPECT_EQ(QMDesignDocument::generateStitches(design), pipeline);
    {
        GenerationScope generation(fakeStitches);
        EXPECT_EQ(QMDesignDocument::generateStitches(design), fakeStitches(design));
    }
    {
        // A cancellation has to reach the caller as itself, not be turned into a missing result.
        GenerationScope generation([](const Design&) -> std::optional<StitchSequence> { throw CancellationError(); });
        EXPECT_THROW(QMDesignDocument::generateStitches(design), CancellationError);
    }
    // Both scopes have ended, one of them after an exception, so the default generator must be
    // back.
    EXPECT_EQ(QMDesignDocument::generateStitches(design), pipeline);
}

// Every part of the document but the design is carried over, whatever it holds.
TEST(QMDesignDocument, WithDesignKeepsEverythingElse)
{
    QMDesignDocument document(smallDesign(3));
    // Differs from the design's own name, so the comparison below would notice metadata being
    // rebuilt from the new design.
    document.meta.name = "Stored";
    document.cachedStitches = StitchSequence{{}, {StitchBlock(0, {Stitch::stitchTo(Point{1, 2})})}};
    document.thumbnailPNG = bytesOf("png");
    document.history = bytesOf("{}");
    document.extraEntries["extensions/x"] = bytesOf("x");
    document.foreignObjects.push_back({1, "spiral", R"({"kind":"spiral"})"});
    document.isReadOnly = true;
    document.warnings.insert(QMDesignDocument::Warning::staleStitchCache());
    document.originalDesignJSON.emplace(bytesOf(R"({"objects":[]})"));

    const Design other = smallDesign(1);
    QMDesignDocument copy = document.withDesign(other);
    EXPECT_EQ(copy.design, other);
    // With the original design put back, equality of the whole documents means that nothing else
    // was changed.
    copy.design = document.design;
    EXPECT_EQ(copy, document);
    // The stored design text is shared by copies, not copied with them.
    EXPECT_EQ(&copy.originalDesignJSON->bytes(), &document.originalDesignJSON->bytes());
}
