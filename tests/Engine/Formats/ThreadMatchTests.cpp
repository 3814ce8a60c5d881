/*
 * Checks the search for the chart thread nearest to a colour by CIEDE2000 difference, through both
 * the one-call nearest() and the reusable Prepared form. The chart is validated as a whole, so one
 * entry without a usable brand and code fails the call even when another matches exactly. Expected
 * distances are computed directly with CIEDE2000, and a last randomised but repeatable test holds
 * the prepared search to a plain scan.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Engine/Formats/Color/CIEDE2000.h"
#include "Engine/Formats/Color/ThreadMatcher.h"

using namespace qm;

namespace {

ColorStop thread(RGB rgb, std::string brand = "Madeira", std::string code = "1000",
                 std::optional<std::string> name = std::nullopt)
{
    return ColorStop{rgb, std::move(name), ThreadRef{std::move(brand), std::move(code)}};
}

} // namespace

TEST(ThreadMatcher, NearestByCIEDE2000)
{
    const std::vector<ColorStop> chart = {thread({0, 0, 0}, "B", "black"), thread({250, 10, 10}, "B", "red"),
                                          thread({10, 10, 250}, "B", "blue"), thread({255, 255, 255}, "B", "white")};
    struct Case {
        RGB color;
        std::int64_t index;
    };
    const Case cases[] = {{{255, 0, 0}, 1}, {{0, 0, 255}, 2}, {{240, 240, 240}, 3}, {{20, 20, 20}, 0}, {{250, 10, 10}, 1}};
    for (const auto& c : cases) {
        auto match = ThreadMatcher::nearest(c.color, chart);
        EXPECT_EQ(match.index, c.index) << c.color.hex();
        EXPECT_EQ(match.colorStop, chart[std::size_t(c.index)]);
        // Compared without tolerance, so the matcher must arrive at the very same double as this
        // direct calculation.
        EXPECT_EQ(match.deltaE, CIEDE2000::distance(LabColor(c.color), LabColor(chart[std::size_t(c.index)].rgb)));
    }
    EXPECT_EQ(ThreadMatcher::nearest({250, 10, 10}, chart).deltaE, 0.0);
}

TEST(ThreadMatcher, NearestIsPerceptualNotRGB)
{
    // By squared RGB distance the dark blue is nearer to the target; by CIEDE2000 the black is.
    // A pure RGB search would return index 1 here.
    const RGB target{0, 0, 60};
    const std::vector<ColorStop> chart = {thread({0, 0, 0}, "B", "a"), thread({0, 40, 120}, "B", "b")};
    auto squared = [](RGB x, RGB y) {
        // The 8-bit channels are promoted to int, so differences can go negative without wrapping.
        // For this target, black comes to 60 * 60 = 3600 and the second entry to 40 * 40 + 60 * 60
        // = 5200.
        int dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b;
        return dr * dr + dg * dg + db * db;
    };
    const double d0 = CIEDE2000::distance(LabColor(target), LabColor(chart[0].rgb));
    const double d1 = CIEDE2000::distance(LabColor(target), LabColor(chart[1].rgb));
    // The case proves something only while the two measures rank the entries differently; with
    // 3600 against 5200, CIEDE2000 has to prefer index 1 for this to hold.
    ASSERT_NE(squared(target, chart[0].rgb) < squared(target, chart[1].rgb), d0 < d1);
    EXPECT_EQ(ThreadMatcher::nearest(target, chart).index, d0 < d1 ? 0 : 1);
}

TEST(ThreadMatcher, TiesKeepTheEarlierEntry)
{
    // A different colour comes first, so the expected index 1 can't result from simply returning
    // the start of the chart.
    const std::vector<ColorStop> chart = {thread({9, 9, 9}, "B", "far"), thread({100, 50, 50}, "B", "first"),
                                          thread({100, 50, 50}, "B", "second")};
    auto match = ThreadMatcher::nearest({100, 50, 50}, chart);
    EXPECT_EQ(match.index, 1);
    EXPECT_EQ(match.colorStop.thread->code, "first");
}

TEST(ThreadMatcher, ValidationFailuresTable)
{
    struct Case {
        const char* label;
        std::vector<ColorStop> chart;
        ThreadMatcher::ValidationError expected;
    };
    const ColorStop good = thread({1, 2, 3});
    const ColorStop exact = thread({10, 20, 30});
    // In the blank code row index 4 is bad too, so the first bad entry wins. The no-break,
    // ideographic and line separator characters take several bytes each in UTF-8, so blankness has
    // to be judged by character, not by byte.
    const Case cases[] = {
        {"empty", {}, ThreadMatcher::ValidationError::emptyChart()},
        {"no thread", {good, ColorStop{{1, 1, 1}, "x", std::nullopt}}, ThreadMatcher::ValidationError::invalidThread(1)},
        {"blank code", {good, good, good, thread({4, 4, 4}, "Brand", "  "), ColorStop{}},
         ThreadMatcher::ValidationError::invalidThread(3)},
        {"empty brand", {thread({4, 4, 4}, "", "1")}, ThreadMatcher::ValidationError::invalidThread(0)},
        {"line breaks and tabs", {good, thread({4, 4, 4}, "\n\t\r", "1")}, ThreadMatcher::ValidationError::invalidThread(1)},
        {"no-break and ideographic spaces", {thread({4, 4, 4}, "B", "\u00A0\u3000\u2028")},
         ThreadMatcher::ValidationError::invalidThread(0)},
        // An exact match before the bad entry does not save the call.
        {"bad after exact match", {exact, thread({4, 4, 4}, "B", "")}, ThreadMatcher::ValidationError::invalidThread(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            ThreadMatcher::nearest({10, 20, 30}, c.chart);
            ADD_FAILURE() << "no error";
        } catch (const ThreadMatcher::ValidationError& e) {
            EXPECT_EQ(e, c.expected);
            EXPECT_EQ(e.errorDescription(), std::nullopt);
        }
    }
}

TEST(ThreadMatcher, BrandAndCodeWithTextAroundBlanksAreValid)
{
    // White space around the text is allowed as long as something else remains.
    const std::vector<ColorStop> chart = {thread({1, 2, 3}, " Madeira ", "\t1000\n")};
    EXPECT_EQ(ThreadMatcher::nearest({1, 2, 3}, chart).index, 0);
}

TEST(ThreadMatcher, ErrorCaseTexts)
{
    EXPECT_EQ(ThreadMatcher::ValidationError::invalidThread(3).caseText(), "invalidThread(3)");
    EXPECT_EQ(ThreadMatcher::ValidationError::emptyChart().caseText(), "emptyChart");
    EXPECT_NE(ThreadMatcher::ValidationError::invalidThread(3), ThreadMatcher::ValidationError::invalidThread(4));
}

TEST(ThreadMatcher, MatchEqualityAndHashing)
{
    ThreadMatcher::Match a{2, thread({1, 2, 3}), 0.5};
    ThreadMatcher::Match b = a;
    EXPECT_EQ(a, b);
    b.deltaE = 0.25;
    EXPECT_NE(a, b);
    std::unordered_set<ThreadMatcher::Match> set{a, a, b};
    EXPECT_EQ(set.size(), 2u);
}

// The search that stops early by lightness finds what a full scan in chart order finds, ties
// and exact colours included, on charts of clustered, repeated and spread colours.
TEST(ThreadMatcher, PreparedSearchEqualsAFullScan)
{
    // A fixed seed repeats the same charts and probes on each run. The unsigned state wraps at 32
    // bits, and the top byte is taken because the low bits of such a generator repeat after short
    // periods.
    std::uint32_t state = 7;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    // The spread sets how many values a channel can take: 256 allows each one, 16 gives multiples
    // of 16 up to 240, and 2 gives just 0 and 128. The last leaves at most 8 colours for 2000
    // entries, so ties are certain.
    for (const int spread : {256, 16, 2}) {
        std::vector<ColorStop> chart;
        for (int i = 0; i < 2000; ++i)
            chart.push_back(thread({std::uint8_t(next() % spread * (256 / spread)), std::uint8_t(next() % spread * (256 / spread)),
                                    std::uint8_t(next() % spread * (256 / spread))},
                                   "Brand", std::to_string(i)));
        const ThreadMatcher::Prepared prepared(chart);
        for (int t = 0; t < 300; ++t) {
            const RGB target{next(), next(), next()};
            // Every third probe, from t = 0, is a chart colour, so the best distance is zero.
            // Drawing target beforehand advances the generator equally in both cases.
            const RGB probe = t % 3 == 0 ? chart[static_cast<std::size_t>(t)].rgb : target;
            std::size_t best = 0;
            double bestDistance = CIEDE2000::distance(LabColor(probe), LabColor(chart[0].rgb));
            for (std::size_t i = 1; i < chart.size(); ++i) {
                const double d = CIEDE2000::distance(LabColor(probe), LabColor(chart[i].rgb));
                // Strictly less, so an equal later entry doesn't displace the earlier one; the
                // prepared search must give the same index whatever order it visits entries in.
                if (d < bestDistance) {
                    best = i;
                    bestDistance = d;
                }
            }
            const auto match = prepared.nearest(probe);
            ASSERT_EQ(match.index, static_cast<std::int64_t>(best)) << spread << " " << t;
            ASSERT_EQ(match.deltaE, bestDistance);
        }
    }
}
