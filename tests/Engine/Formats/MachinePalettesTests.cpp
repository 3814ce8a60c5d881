#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Engine/Formats/Color/MachinePalettes.h"

using namespace qm;

namespace {

ColorStop stop(RGB rgb, std::optional<std::string> name, std::optional<ThreadRef> thread)
{
    return ColorStop{rgb, std::move(name), std::move(thread)};
}

// Every table: row count, rows in ascending index order starting at the first index.
template <class Entry>
void expectDenseTable(const std::vector<Entry>& rows, std::size_t count, std::int64_t first)
{
    ASSERT_EQ(rows.size(), count);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].index, first + std::int64_t(i));
}

} // namespace

TEST(MachinePalettes, TablesHaveTheirRowsInIndexOrder)
{
    expectDenseTable(BrotherPECPalette::entries(), 64, 1);
    expectDenseTable(HusqvarnaHUSPalette::entries(), 29, 0);
    expectDenseTable(HusqvarnaSHVPalette::entries(), 43, 0);
    expectDenseTable(JanomeJEFPalette::entries(), 78, 1);
    expectDenseTable(JanomeSEWPalette::entries(), 79, 0);
}

TEST(MachinePalettes, SpotRowsMatchTheMakersTables)
{
    EXPECT_EQ(BrotherPECPalette::entries()[0], (BrotherPECPalette::Entry{1, "007", "Prussian Blue", {0x1A, 0x0A, 0x94}}));
    EXPECT_EQ(BrotherPECPalette::entries()[63], (BrotherPECPalette::Entry{64, "000", "Applique", {0xFF, 0xC8, 0xC8}}));
    EXPECT_EQ(HusqvarnaHUSPalette::entries()[28], (IndexedPaletteEntry{28, "029", "Light Brown", {0xB5, 0xA5, 0x84}}));
    EXPECT_EQ(HusqvarnaSHVPalette::entries()[42], (IndexedPaletteEntry{42, "42", "Dark Pink", {0xFF, 0x66, 0x7A}}));
    EXPECT_EQ(JanomeJEFPalette::entries()[77], (JanomeJEFPalette::Entry{78, "224", "Bamboo", {0xE3, 0xAC, 0x81}}));
    EXPECT_EQ(JanomeSEWPalette::entries()[73], (IndexedPaletteEntry{73, "73", "Ocean Blue", {0xFF, 0xE5, 0x05}}));
}

TEST(MachinePalettes, BrotherEntryLookup)
{
    EXPECT_FALSE(BrotherPECPalette::entry(0));
    EXPECT_FALSE(BrotherPECPalette::entry(65));
    EXPECT_FALSE(BrotherPECPalette::entry(-1));
    ASSERT_TRUE(BrotherPECPalette::entry(64));
    EXPECT_EQ(BrotherPECPalette::entry(64)->name, "Applique");
    EXPECT_EQ(BrotherPECPalette::entry(20)->name, "Black");
}

TEST(MachinePalettes, BrotherColorStopOmitsThreadForCode000)
{
    EXPECT_EQ(BrotherPECPalette::entry(2)->colorStop(), stop({0x0F, 0x75, 0xFF}, "Blue", std::nullopt));
    EXPECT_EQ(BrotherPECPalette::entry(1)->colorStop(),
              stop({0x1A, 0x0A, 0x94}, "Prussian Blue", ThreadRef{"Brother", "007"}));
}

TEST(MachinePalettes, NearestIndexSearches)
{
    struct Case {
        const char* what;
        std::int64_t got;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"Brother appliqué pink goes to Linen", BrotherPECPalette::nearestIndex({0xFF, 0xC8, 0xC8}), 42},
        {"Brother appliqué material goes to Orange", BrotherPECPalette::nearestIndex({0xFF, 0xC8, 0x64}), 12},
        {"Brother black", BrotherPECPalette::nearestIndex({0, 0, 0}), 20},
        {"Brother white", BrotherPECPalette::nearestIndex({255, 255, 255}), 29},
        {"Brother grey", BrotherPECPalette::nearestIndex({0x80, 0x80, 0x80}), 19},
        {"JEF black", JanomeJEFPalette::nearestIndex({0, 0, 0}), 1},
        {"JEF black excluding 1", JanomeJEFPalette::nearestIndex({0, 0, 0}, 1), 46},
        {"JEF exact row", JanomeJEFPalette::nearestIndex({0xE3, 0xAC, 0x81}), 78},
        {"SEW black skips Unknown", JanomeSEWPalette::nearestIndex({0, 0, 0}), 1},
        {"SEW black excluding 1", JanomeSEWPalette::nearestIndex({0, 0, 0}, 1), 30},
        {"SEW white", JanomeSEWPalette::nearestIndex({255, 255, 255}), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(MachinePalettes, HusqvarnaColorStops)
{
    EXPECT_EQ(HusqvarnaSHVPalette::colorStop(13), stop({0, 0, 0}, "Black", ThreadRef{"Husqvarna Viking", "13"}));
    EXPECT_EQ(HusqvarnaSHVPalette::colorStop(43), stop({0, 0, 0}, "Unknown 43", std::nullopt));
    EXPECT_EQ(HusqvarnaHUSPalette::colorStop(29), stop({0, 0, 0}, "Unknown 29", std::nullopt));
    EXPECT_EQ(HusqvarnaHUSPalette::colorStop(-1), stop({0, 0, 0}, "Unknown -1", std::nullopt));
    EXPECT_EQ(HusqvarnaHUSPalette::colorStop(3), stop({0xFF, 0, 0}, "Red", ThreadRef{"Husqvarna Viking", "014"}));
    EXPECT_FALSE(HusqvarnaHUSPalette::entry(29));
    EXPECT_FALSE(HusqvarnaSHVPalette::entry(-1));
    EXPECT_EQ(HusqvarnaSHVPalette::entry(42)->name, "Dark Pink");
}

TEST(MachinePalettes, JanomeColorStops)
{
    EXPECT_EQ(JanomeJEFPalette::entry(1)->colorStop(), stop({0, 0, 0}, "Black", ThreadRef{"Janome", "002"}));
    EXPECT_FALSE(JanomeJEFPalette::entry(0));
    EXPECT_FALSE(JanomeJEFPalette::entry(79));

    EXPECT_EQ(JanomeSEWPalette::colorStop(0), stop({0, 0, 0}, "Unknown", std::nullopt));
    EXPECT_EQ(JanomeSEWPalette::colorStop(-1), stop({0xE3, 0xBE, 0x81}, "Bamboo", ThreadRef{"Janome", "78"}));
    EXPECT_EQ(JanomeSEWPalette::colorStop(79), JanomeSEWPalette::colorStop(0));
    EXPECT_EQ(JanomeSEWPalette::colorStop(80), JanomeSEWPalette::colorStop(1));
    EXPECT_EQ(JanomeSEWPalette::entry(78)->name, "Bamboo");
    EXPECT_FALSE(JanomeSEWPalette::entry(79));
}

TEST(MachinePalettes, PfaffColorStopsUseTheLowFourBits)
{
    EXPECT_EQ(PfaffPCMPalette::colorStop(0), stop({0, 0, 0}, "PCM Color 1", std::nullopt));
    EXPECT_EQ(PfaffPCMPalette::colorStop(15), stop({255, 255, 255}, "PCM Color 16", std::nullopt));
    EXPECT_EQ(PfaffPCMPalette::colorStop(16), stop({0, 0, 0}, "PCM Color 17", std::nullopt));
    EXPECT_EQ(PfaffPCMPalette::colorStop(-1), stop({255, 255, 255}, "PCM Color 0", std::nullopt));
    EXPECT_EQ(PfaffPCMPalette::colorStop(3).rgb, (RGB{0x00, 0x80, 0x80}));
}

TEST(MachinePalettes, EntriesHashByValue)
{
    std::unordered_set<IndexedPaletteEntry> seen(HusqvarnaSHVPalette::entries().begin(),
                                                 HusqvarnaSHVPalette::entries().end());
    EXPECT_EQ(seen.size(), 43u);
    EXPECT_EQ(std::hash<BrotherPECPalette::Entry>()(*BrotherPECPalette::entry(5)),
              std::hash<BrotherPECPalette::Entry>()(BrotherPECPalette::entries()[4]));
}

TEST(MachinePalettes, FirstUseFromManyThreadsSeesOneTable)
{
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &JanomeSEWPalette::entries(); });
    for (auto& t : threads)
        t.join();
    for (const void* p : seen)
        EXPECT_EQ(p, seen.front());
}
