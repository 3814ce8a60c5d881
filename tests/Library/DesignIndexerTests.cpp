/*
 * Checks how one file on disk becomes the facts the library stores about it: format, content hash,
 * size, stitch and colour counts and measurements. The tests write small files into a temporary
 * folder, pass them to the indexer with the standard codec registry, and compare the result or the
 * type of error. Together they fix the order of decisions: the file is read within a size limit, a
 * known extension picks the reader, and content is consulted when the extension is unknown or
 * absent. The limited read is also tested by itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Library/DesignIndexer.h"
#include "Platform/Files/BoundedFileRead.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Gives an outside tool's answer to compare with. Standard error is not captured, and a command
// that cannot be started yields an empty string, which then fails the comparison.
std::string shellOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        // fgets hands over at most 255 characters at a time; appending joins a longer line
        // together again.
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// Turns an expected exception into a value that can be compared. Nothing comes back when indexing
// succeeds, and an exception of another type passes through and fails the test, so the template
// argument states which layer must report the problem.
template <class E>
std::optional<E> indexError(const std::filesystem::path& file, const CodecRegistry& registry)
{
    try {
        DesignIndexer::index(file, registry);
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(DesignIndexer, MachineFileFactsAndHashEqualSha256sum)
{
    const auto registry = CodecRegistry::standard();
    const auto sample = ownDesign("showcase.dst");
    const auto indexed = DesignIndexer::index(sample, registry);
    // SHA-256 has 256 bits, which is 64 hexadecimal digits; sha256sum prints them first and the
    // file name after them.
    EXPECT_EQ(indexed.contentHash, shellOutput("sha256sum '" + sample.string() + "'").substr(0, 64));
    EXPECT_EQ(indexed.formatID, "dst");
    EXPECT_EQ(indexed.fileSize, static_cast<std::int64_t>(std::filesystem::file_size(sample)));
    EXPECT_GT(indexed.stitchCount, 0);
    EXPECT_GT(indexed.colorCount, 0);
    EXPECT_GT(indexed.widthMM, 0);
    EXPECT_GT(indexed.heightMM, 0);
    // Fixes lower case digits, since hashes are compared as text and the same hash in capitals
    // would count as different.
    EXPECT_EQ(indexed.contentHash.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(DesignIndexer, ExtensionDecidesBeforeContent)
{
    const auto registry = CodecRegistry::standard();
    TempFolder folder;
    // The same bytes are stored under three names, so differing results can come from the name
    // alone.
    const std::string dst = designBytes("dst", 4);
    writeBytes(folder / "copy.unknownext", dst);
    writeBytes(folder / "noext", dst);
    writeBytes(folder / "wrong.pes", dst);
    writeBytes(folder / "empty.zzz", "");
    writeBytes(folder / "README", "plain words");

    EXPECT_EQ(DesignIndexer::index(folder / "copy.unknownext", registry).formatID, "dst");
    // Equal hashes show that the name does not enter the hash, which is what lets copies be
    // recognised.
    EXPECT_EQ(DesignIndexer::index(folder / "noext", registry).contentHash,
              DesignIndexer::index(folder / "copy.unknownext", registry).contentHash);
    // The extension pes is known, so its reader is chosen and fails, although the content would
    // have been recognised as dst under an unknown name.
    auto wrong = indexError<DesignIndexer::Error>(folder / "wrong.pes", registry);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->errorCase(), DesignIndexer::Error::Case::decodeFailed);
    EXPECT_EQ(indexError<DesignIndexer::Error>(folder / "empty.zzz", registry), DesignIndexer::Error::unsupported("zzz"));
    EXPECT_EQ(indexError<DesignIndexer::Error>(folder / "README", registry), DesignIndexer::Error::unsupported(""));
    // A file that does not exist is reported by the reading step, before its format is of
    // interest.
    EXPECT_TRUE(indexError<FileReadError>(folder / "gone.dst", registry));
}

TEST(DesignIndexer, NativeDocumentsWithAndWithoutStitchCache)
{
    const auto registry = CodecRegistry::standard();
    TempFolder folder;
    const std::string dst = designBytes("dst", 5);
    const auto sequence = registry.codecForExtension("dst")->read(
        ByteView(reinterpret_cast<const std::uint8_t*>(dst.data()), dst.size()));
    Design design;
    design.name = "Shamrock";
    // The hook is static and so shared by all documents. The first write gets a sequence to store,
    // the second gets none, and the hook is cleared before indexing, because the first lambda
    // refers to a local variable and must not outlive this test.
    QMDesignDocument::setStitchGeneration([&](const Design&) { return std::optional<StitchSequence>(sequence); });
    QMDesignDocument(design).write(folder / "cached.QMDESIGN");
    QMDesignDocument::setStitchGeneration([](const Design&) { return std::optional<StitchSequence>(); });
    QMDesignDocument(design).write(folder / "plain.qmdesign");
    QMDesignDocument::setStitchGeneration(nullptr);

    const auto cached = DesignIndexer::index(folder / "cached.QMDESIGN", registry);
    EXPECT_EQ(cached.formatID, "qmdesign");
    EXPECT_EQ(cached.stitchCount, sequence.totalStitchCount());
    EXPECT_EQ(cached.colorCount, sequence.usedColorCount());
    const auto bounds = sequence.sewnBounds();
    // Bounds are in tenths of a millimetre: 0 to 250 would give 25.0. The comparison of doubles is
    // exact, so the indexer has to do the same arithmetic.
    EXPECT_EQ(cached.widthMM, (bounds.maxX - bounds.minX) / 10.0);

    const auto plain = DesignIndexer::index(folder / "plain.qmdesign", registry);
    EXPECT_EQ(plain.formatID, "qmdesign");
    // A native document without stored stitches is still a valid design and gets zeros, whereas a
    // machine file without stitches is an error.
    EXPECT_EQ(plain.stitchCount, 0);
    EXPECT_EQ(plain.widthMM, 0);
    EXPECT_EQ(plain.heightMM, 0);

    writeBytes(folder / "broken.qmdesign", "not a zip");
    // The document's own error type reaches the caller here and is not wrapped in the indexer's
    // decodeFailed.
    EXPECT_TRUE(indexError<QMDesignDocument::Error>(folder / "broken.qmdesign", registry));
}

TEST(DesignIndexer, AMachineFileWithoutStitchesIsAFailureNotADesign)
{
    const auto registry = CodecRegistry::standard();
    TempFolder folder;
    // The bytes depend on the index alone, so each run writes the same file.
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    noise[0x100] = '\xFF'; // the first record after the header is an end mark
    writeBytes(folder / "noise.u01", noise);
    // The codec's own output for an empty sequence gives a well-formed file, so the failure is
    // about missing stitches and not about damage.
    const auto blank = registry.codecForExtension("dst")->write(StitchSequence()).data;
    writeBytes(folder / "blank.dst", std::string(blank.begin(), blank.end()));

    for (const char* name : {"noise.u01", "blank.dst"}) {
        SCOPED_TRACE(name);
        const auto error = indexError<DesignIndexer::Error>(folder / name, registry);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), DesignIndexer::Error::Case::noStitches);
    }
}

TEST(DesignIndexer, PreviewOnlyFilesAreReadAsCompoundFiles)
{
    const auto registry = CodecRegistry::standard();
    TempFolder folder;
    writeBytes(folder / "vendor.EMB", "not a compound file at all");
    auto error = indexError<DesignIndexer::Error>(folder / "vendor.EMB", registry);
    ASSERT_TRUE(error);
    // The failure is decodeFailed and not unsupported: the extension is known, in capitals too,
    // and it is the content that does not fit.
    EXPECT_EQ(error->errorCase(), DesignIndexer::Error::Case::decodeFailed);
}

TEST(DesignIndexer, SupportedExtensions)
{
    const auto extensions = DesignIndexer::supportedExtensions(CodecRegistry::standard());
    // The list joins machine formats, native documents and preview-only files such as emb.
    for (const char* ext : {"dst", "pes", "jef", "exp", "qmdesign", "art", "emb", "jan"})
        EXPECT_TRUE(extensions.contains(ext)) << ext;
    EXPECT_FALSE(extensions.contains("png"));
}

TEST(BoundedFileRead, ChecksTheLimitBeforeReadingAndRefusesFolders)
{
    TempFolder folder;
    writeBytes(folder / "ten.bin", std::string(10, 'x'));
    // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9.
    EXPECT_EQ(readFileBounded(folder / "ten.bin", 10).size(), 10u);
    try {
        readFileBounded(folder / "ten.bin", 9);
        // Reached when nothing was thrown. FAIL records the failure and returns, so the handler
        // below does not see it.
        FAIL();
    } catch (const FileReadError& error) {
        EXPECT_EQ(error.errorCase(), FileReadError::Case::tooLarge);
    }
    try {
        readFileBounded(folder.path, 100);
        FAIL();
    } catch (const FileReadError& error) {
        EXPECT_EQ(error.errorCase(), FileReadError::Case::notRegularFile);
    }
    // A sparse file of 300 MiB is refused by its size alone.
    {
        // The inner scope closes the stream, so the full size is on disk before indexing. Seeking
        // to 314572800 and writing one byte makes a file of 314572801 bytes that takes almost no
        // space where sparse files are supported.
        std::ofstream big(folder / "big.dst", std::ios::binary);
        big.seekp(300 * 1024 * 1024);
        big.put('x');
    }
    EXPECT_THROW(DesignIndexer::index(folder / "big.dst", CodecRegistry::standard()), FileReadError);
}
