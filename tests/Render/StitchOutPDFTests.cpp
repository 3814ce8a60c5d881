/*
 * Checks the printable worksheet from its parts to the finished document: page breaks, row
 * positions, texts, the fitting of long names, and a whole PDF read back with command-line tools.
 * sheetWith() supplies the filled sheet for these tests. The later tests build a sheet from a
 * report instead, first from small records with the members the conversion reads, then from the
 * real report type. Tests of number formats change the process-wide default locale and set it to C
 * when done.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/DesignMetadata.h"
#include "Engine/Model/Hoop.h"
#include "Render/Worksheet/StitchOutPDF.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Sewing/StitchOutReport.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

// Gives a sheet with one outline of 100 × 50.5 mm and `usages` threads. Threads at even positions
// have a brand and code and odd ones only a colour, so both forms of label occur. Lengths start at
// 2.5 m and rise by 1 m per thread.
StitchOutSheet sheetWith(int usages)
{
    StitchOutSheet s;
    s.designName = "Rose garden";
    s.fabricName = "Cotton woven";
    s.profileName = "Home machine";
    s.sequence.colors = {{RGB(200, 30, 30)}};
    s.sequence.blocks.push_back(test::polylineBlock(0, {{0, 0}, {1000, 0}, {1000, 505}, {0, 505}}));
    s.sewnBounds = Bounds{0, 0, 1000, 505};
    s.stitchCount = 12345;
    s.totalSeconds = 3599;
    s.threadMultiplier = 1.15;
    s.tailMeters = 0.3;
    for (int i = 0; i < usages; ++i) {
        StitchOutSheet::ThreadUsage u;
        // The red value stays within a byte up to i = 25; the largest sheet here has 19 threads
        // and reaches 180.
        u.color = ColorStop{RGB(static_cast<std::uint8_t>(10 * i), 100, 200)};
        if (i % 2 == 0)
            u.color.thread = ThreadRef{"Madeira", std::to_string(1000 + i)};
        u.estimatedMeters = 2.5 + i;
        s.threads.push_back(u);
    }
    return s;
}

// Runs a shell command and returns what it prints, or an empty string if it cannot be started. The
// exit status is not passed on, so callers judge by the text and add 2>&1 to see error messages as
// well.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(StitchOutPDF, PagesAndRows)
{
    // The first page holds 5 rows and each further page 13, so 5 + 13 = 18 rows still fit on two
    // pages and the 19th opens a third.
    for (auto [rows, pages] : std::vector<std::pair<int, int>>{{0, 1}, {5, 1}, {6, 2}, {18, 2}, {19, 3}})
        EXPECT_EQ(StitchOutPDF::pageCount(rows), pages) << rows;
    // Rows are 44 points apart and y counts up from the bottom of the page. The index restarts on
    // each page: the last row is 337 − 4 · 44 = 161 on the first page and 665 − 12 · 44 = 137 on
    // later ones.
    EXPECT_EQ(StitchOutPDF::rowBaseline(true, 0), 337);
    EXPECT_EQ(StitchOutPDF::rowBaseline(true, 1), 293);
    EXPECT_EQ(StitchOutPDF::rowBaseline(true, 4), 161);
    EXPECT_EQ(StitchOutPDF::rowBaseline(false, 0), 665);
    EXPECT_EQ(StitchOutPDF::rowBaseline(false, 1), 621);
    EXPECT_EQ(StitchOutPDF::rowBaseline(false, 4), 489);
    EXPECT_EQ(StitchOutPDF::rowBaseline(false, 12), 137);
}

TEST(StitchOutPDF, Texts)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    StitchOutSheet s = sheetWith(2);
    // Time is rounded to whole minutes: 3599 s is 59.98 min and prints as 60, and the 29 s further
    // down print as 0.
    EXPECT_EQ(StitchOutPDF::summaryText(s), "12,345 stitches • 2 thread colors • 100.0 × 50.5 mm\n"
                                            "Hoop: not set • Fabric: Cotton woven\n"
                                            "Estimated time: 60 min using Home machine");
    // Empty bounds have no size to print, so a phrase takes its place.
    s.sewnBounds = Bounds::empty;
    s.totalSeconds = 29;
    s.hoopName = "Large 200 × 200";
    EXPECT_EQ(StitchOutPDF::summaryText(s), "12,345 stitches • 2 thread colors • No sewn bounds\n"
                                            "Hoop: Large 200 × 200 • Fabric: Cotton woven\n"
                                            "Estimated time: 0 min using Home machine");
    QLocale::setDefault(QLocale::c());
    // Thread but no name: "Color n"; no thread: "Brand/code not recorded".
    EXPECT_EQ(StitchOutPDF::rowLabel(s.threads[0], 1), "1. Color 1\nMadeira · 1000 · #0064C8");
    const std::string second = StitchOutPDF::rowLabel(s.threads[1], 2);
    EXPECT_NE(second.find("\nBrand/code not recorded · #0A64C8"), std::string::npos);
    EXPECT_EQ(second.find("Color 2"), std::string::npos) << "named from the colour vocabulary";
    // The multiplier and the tail length are both printed with two decimals, so 0.3 becomes 0.30.
    EXPECT_EQ(StitchOutPDF::planningNote(s),
              "Planning estimate: 1.15× sewn path length + 0.30 m per color block/trim. Bobbin excluded. Calibrate "
              "with test sew-outs; allow extra thread. Stored brand codes are not verified chart matches.");
}

TEST(StitchOutPDF, OneThreadAndAHoopTheDesignDoesNotFit)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    StitchOutSheet s = sheetWith(1);
    // A count of one needs the singular for both stitches and colors.
    s.stitchCount = 1;
    s.hoopName = "Small 50 × 50";
    // The warning is printed as given, on a line of its own between the hoop and the time.
    s.hoopWarning = "Design (100.0 × 50.5 mm) exceeds Small 50 × 50 (50 × 50 mm) by 50.0 × 0.5 mm";
    EXPECT_EQ(StitchOutPDF::summaryText(s), "1 stitch • 1 thread color • 100.0 × 50.5 mm\n"
                                            "Hoop: Small 50 × 50 • Fabric: Cotton woven\n"
                                            "Does not fit the hoop: Design (100.0 × 50.5 mm) exceeds Small 50 × 50 "
                                            "(50 × 50 mm) by 50.0 × 0.5 mm\n"
                                            "Estimated time: 60 min using Home machine");
    QLocale::setDefault(QLocale::c());
}

TEST(StitchOutPDF, LongNamesAreSetSmallerNeverCut)
{
    test::guiApp();
    // The result is the font size and the text to set; a short name keeps the full size of 20.
    EXPECT_EQ(StitchOutPDF::fittedName("Rose garden"), (std::pair<double, std::string>{20, "Rose garden"}));
    const std::string two = "Spring meadow with poppies, cornflowers and a wren on the garden gate";
    const auto smaller = StitchOutPDF::fittedName(two);
    // The size shrinks before any text is lost: this name still fits whole at 12 or above.
    EXPECT_LT(smaller.first, 20);
    EXPECT_GE(smaller.first, 12);
    EXPECT_EQ(smaller.second, two);
    std::string endless;
    for (int i = 0; i < 40; ++i)
        endless += "Embroidered wildflower border number " + std::to_string(i) + " ";
    const auto cut = StitchOutPDF::fittedName(endless);
    // Only when 12, the smallest size, is not enough is the name shortened and closed with an
    // ellipsis.
    EXPECT_EQ(cut.first, 12);
    EXPECT_TRUE(cut.second.ends_with("…"));
    // What precedes the ellipsis must be the unchanged start of the name; rfind limited to
    // position 0 can match nowhere else. The ellipsis takes several bytes in UTF-8, so its length
    // is measured, not assumed to be 1.
    EXPECT_EQ(endless.rfind(cut.second.substr(0, cut.second.size() - std::string("…").size()), 0), 0u);
    EXPECT_GT(cut.second.size(), 60u) << "two lines of text are kept";
}

TEST(StitchOutPDF, DocumentCheckedByPoppler)
{
    test::guiApp();
    // The random part keeps test runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("qm-sheet-" + Uuid::random().string());
    std::filesystem::create_directories(dir);
    const auto pdf = dir / "sheet.pdf";
    // 19 threads are the fewest that need a third page.
    StitchOutSheet sheet = sheetWith(19);
    sheet.designName = "Rose garden with a very long name that goes on past the first line of the heading, as "
                       "names taken from file names sometimes do, ending here";
    // White and cream thread among the rest: the preview shows them on the white page.
    sheet.sequence.colors = {{RGB(255, 255, 255)}, {RGB(250, 246, 232)}, {RGB(200, 30, 30)}};
    // Adds three outlines, 4 mm high, below the first one, each in its own color. The first block
    // stays and also uses color 0, which is now white.
    for (int k = 0; k < 3; ++k)
        sheet.sequence.blocks.push_back(
            test::polylineBlock(k, {{0, 600 + 100 * k}, {1000, 600 + 100 * k}, {1000, 640 + 100 * k}, {0, 640 + 100 * k}}));
    const Bytes bytes = StitchOutPDF::make(sheet);
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before pdfinfo opens it.
    std::ofstream(pdf, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    const std::string info = run("pdfinfo '" + pdf.string() + "' 2>&1");
    // The test is skipped when no page count is printed. GTEST_SKIP leaves the function at once,
    // so the folder has to be removed before it.
    if (info.find("Pages:") == std::string::npos) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "pdfinfo is not available: " << info;
    }
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    // The dash sends the text to standard output, where run() can collect it.
    const std::string text = run("pdftotext -layout '" + pdf.string() + "' - 2>&1");
    // The first and last threads give the lengths to look for: 2.5 + 0 and 2.5 + 18 = 20.5 m.
    // Finding "ending here" shows that the long name was kept to its end.
    for (const char* expected : {"Rose garden", "ending here", "Thread shopping list", "Thread shopping list · continued",
                                 "Scaled preview — not actual size.", "Quillmarsh • 2 / 3", "Quillmarsh • 3 / 3",
                                 "2.50 m", "20.50 m", "Brand/code not recorded", "Madeira · 1000", "19. ",
                                 "Est. meters"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Copied before the temporary folder is deleted.
    if (!test::renderDir().empty())
        std::filesystem::copy_file(pdf, std::filesystem::path(test::renderDir()) / "worksheet.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// The report records as the production services specify them, reduced to what the sheet reads.
struct FakeDesign {
    std::string name;
    std::optional<Hoop> hoop;
    DesignMetadata metadata;
};
// The sheet's total time is the sum of the five durations.
struct FakeEstimate {
    std::int64_t stitchCount = 0;
    double needleSeconds = 0, travelSeconds = 0, trimSeconds = 0, colorChangeSeconds = 0, stopSeconds = 0;
};
struct FakeUsage {
    ColorStop color;
    double estimatedMeters = 0;
};
struct FakeReport {
    FakeDesign design;
    Bounds sewnBounds;
    StitchSequence sequence;
    FakeEstimate estimate;
    std::string profileName;
    std::vector<FakeUsage> threads;
    double threadMultiplier = 1;
    double tailMeters = 0;
};
// Passed to fromReport as the template argument that looks up fabric names. The name contains the
// id, so a test can see that the design's id arrived; without an id it is the default.
struct FakePresets {
    struct Preset {
        std::string name;
    };
    static Preset named(const std::optional<std::string>& id) { return {id ? "Preset " + *id : "Default woven"}; }
};

TEST(StitchOutPDF, SheetFromReport)
{
    FakeReport r;
    r.design.name = "Tulip";
    r.design.metadata.fabricPresetID = "denim";
    r.sewnBounds = Bounds{0, 0, 10, 10};
    // 321 stitches, then the durations: 10 + 20 + 5 + 4 + 1 = 40 seconds.
    r.estimate = {321, 10, 20, 5, 4, 1};
    r.profileName = "Fast";
    r.threads = {{ColorStop{RGB(1, 2, 3)}, 4.5}};
    r.threadMultiplier = 1.2;
    r.tailMeters = 0.25;
    StitchOutSheet s = StitchOutSheet::fromReport<FakePresets>(r);
    EXPECT_EQ(s.designName, "Tulip");
    EXPECT_FALSE(s.hoopName);
    EXPECT_EQ(s.fabricName, "Preset denim");
    EXPECT_EQ(s.stitchCount, 321);
    EXPECT_EQ(s.totalSeconds, 40);
    ASSERT_EQ(s.threads.size(), 1u);
    EXPECT_EQ(s.threads[0].estimatedMeters, 4.5);
    EXPECT_EQ(s.tailMeters, 0.25);
    // Without a hoop there is nothing to exceed, so no warning is made.
    EXPECT_FALSE(s.hoopWarning);

    // 30 × 10 mm of stitches in a 20 × 20 mm hoop: the sheet says it does not fit.
    r.sequence.colors = {{RGB(1, 2, 3)}};
    // `sewnBounds` still says 1 × 1 mm, which would fit; the warning thus shows that the fit is
    // judged from the stitches.
    r.sequence.blocks.push_back(test::polylineBlock(0, {{0, 0}, {300, 0}, {300, 100}}));
    r.design.hoop = Hoop("Tiny", 20, 20);
    s = StitchOutSheet::fromReport<FakePresets>(r);
    EXPECT_EQ(s.hoopName, "Tiny");
    ASSERT_TRUE(s.hoopWarning);
    EXPECT_NE(s.hoopWarning->find("exceeds Tiny"), std::string::npos) << *s.hoopWarning;
    r.design.hoop = Hoop("Roomy", 40, 40);
    // 30 × 10 mm fits into 40 × 40 mm, so the warning goes away with the larger hoop.
    EXPECT_FALSE(StitchOutSheet::fromReport<FakePresets>(r).hoopWarning);
}

// Runs the conversion on the real report type with its default preset lookup. The design has a
// name and nothing else, so the fabric falls back to the preset for no id, and the hoop and thread
// list stay empty.
TEST(StitchOutPDF, SheetFromTheProductionReport)
{
    Design design;
    design.name = "Tulip";
    const StitchOutReport report(design, 1.5, 0.25, SewSpeedProfile::standard());
    const StitchOutSheet s = StitchOutSheet::fromReport(report);
    EXPECT_EQ(s.designName, "Tulip");
    EXPECT_FALSE(s.hoopName);
    EXPECT_EQ(s.fabricName, FabricPreset::named(std::nullopt).name);
    EXPECT_EQ(s.profileName, report.profileName());
    EXPECT_EQ(s.threadMultiplier, 1.5);
    EXPECT_EQ(s.tailMeters, 0.25);
    EXPECT_TRUE(s.threads.empty());
}

} // namespace
} // namespace qm
