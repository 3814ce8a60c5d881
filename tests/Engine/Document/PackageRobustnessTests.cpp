// Reading packages while they are saved over, and the memory bound of design.json.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Engine/Document/DesignJsonPreservation.h"
#include "tests/Engine/Document/PackageTestSupport.h"

using namespace qm;
using namespace qm::test;

// The size comes from the open file, and reading goes on to its end: a file whose size
// the directory does not know (as here) or that was replaced meanwhile is read whole.
TEST(PackageReader, ReadFileReadsToTheEndOfTheOpenFile)
{
    const Bytes status = PackageReader::readFile("/proc/self/status");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(textOf(status).rfind("Name:", 0), 0u);
}

TEST(PackageReader, OpeningWhileSavingSeesOneWholeDocument)
{
    GenerationScope generation(noStitches);
    ScratchFolder folder;
    const auto file = folder / "busy.qmdesign";
    const Design first = smallDesign(3);
    const Design second = smallDesign(40);
    PackageWriter::write(QMDesignDocument(first), file);

    std::atomic<bool> done{false};
    std::thread saver([&] {
        for (int i = 0; !done; ++i)
            PackageWriter::write(QMDesignDocument(i % 2 == 0 ? second : first), file);
    });
    int failures = 0;
    for (int i = 0; i < 400; ++i) {
        try {
            const auto document = PackageReader::read(file);
            const auto count = document.design.objects.size();
            EXPECT_TRUE(count == 3 || count == 40) << count;
        } catch (const std::exception& e) {
            ++failures;
            ADD_FAILURE() << "open " << i << ": " << e.what();
        }
    }
    done = true;
    saver.join();
    EXPECT_EQ(failures, 0);
}

TEST(DesignJsonPreservation, DesignJsonBeyondTheDecodingBudgetIsRefused)
{
    // A valid design whose one run holds 5 million points: about 95 MB of text that would
    // take over a gigabyte as a JSON tree.
    const std::string small = designJsonText(smallDesign(1));
    const auto key = small.find("\"points\"");
    ASSERT_NE(key, std::string::npos);
    const auto open = small.find('[', key) + 1;
    std::string big = small.substr(0, open);
    const std::string point = "{\"x\":1.5,\"y\":2.5},";
    big.reserve(small.size() + 5'000'000 * point.size());
    for (int i = 0; i < 5'000'000; ++i)
        big += point;
    big += small.substr(open);

    EXPECT_GT(DesignJsonPreservation::decodingCost(big), DesignJsonPreservation::maxDecodingBytes);
    try {
        DesignJsonPreservation::decodeDesignJSON(big);
        ADD_FAILURE() << "decoded";
    } catch (const QMDesignDocument::Error& error) {
        EXPECT_EQ(error, QMDesignDocument::Error::corruptEntry("design.json"));
    }

    // An ordinary design is far below the budget, and the estimate is of the tree's order.
    EXPECT_LT(DesignJsonPreservation::decodingCost(small), 100'000u);
    EXPECT_GT(DesignJsonPreservation::decodingCost(small), small.size());
    EXPECT_EQ(DesignJsonPreservation::decodeDesignJSON(small).design, smallDesign(1));
}

// White space between tokens is kept by the parser while it skips it: a long run (a small
// package inflating to hundreds of megabytes of spaces) is refused before parsing. White space
// inside strings, and the indentation of pretty-printed text, are not runs of that kind.
TEST(DesignJsonPreservation, LongRunsOfWhiteSpaceAreRefusedBeforeParsing)
{
    const std::string text = designJsonText(smallDesign(1));
    const auto padded = [&](std::size_t spaces, char space) {
        std::string out = text;
        out.insert(out.size() - 1, std::string(spaces, space));
        return out;
    };
    const std::size_t limit = DesignJsonPreservation::maxWhiteSpaceRun;
    EXPECT_EQ(DesignJsonPreservation::decodeDesignJSON(padded(limit / 2, ' ')).design, smallDesign(1));
    for (const char space : {' ', '\n', '\t'}) {
        try {
            DesignJsonPreservation::decodeDesignJSON(padded(limit + 1, space));
            ADD_FAILURE() << "decoded";
        } catch (const QMDesignDocument::Error& error) {
            EXPECT_EQ(error, QMDesignDocument::Error::corruptEntry("design.json"));
        }
    }
    EXPECT_EQ(DesignJsonPreservation::longestWhiteSpaceRun("{\"name\":\"" + std::string(100'000, ' ') + "\"}"), 0u);
    EXPECT_EQ(DesignJsonPreservation::longestWhiteSpaceRun("{\"a\\\"\":  [1,\n   2]}"), 4u);
    const std::string pretty = dumpJsonPretty(parseJson(text));
    EXPECT_LT(DesignJsonPreservation::longestWhiteSpaceRun(pretty), 64u);
    EXPECT_EQ(DesignJsonPreservation::decodeDesignJSON(pretty).design, smallDesign(1));
}
