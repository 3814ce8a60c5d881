/*
 * Exercises the pricing of production orders and the making of personalized copies. Money is held
 * in whole cents, and decimal inputs are first turned into integers of a billionth, so the tests
 * concentrate on rounding, limits and repeatable results. Prices are checked by hand-worked sums
 * and against a table of precomputed cases. The personalization test replaces the lettering layout
 * and generator with simple ones, so that the width of each name is known when it is compared with
 * the hoop.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Production/Checks/LetteringComponents.h"
#include "Engine/Production/Sewing/ProductionOrder.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;

// Returns the message of a GenerationError, or an empty string when the body finishes. Comparing
// with "" therefore asserts success, while an exception of another type escapes and fails the
// test.
std::string failure(const std::function<void()>& body)
{
    try {
        body();
    } catch (const GenerationError& error) {
        return error.message();
    }
    return {};
}

// Shared by the tests of the order settings: whichever limit is broken, the same sentence comes
// back. The speed profile has a sentence of its own.
const std::string kSettingsSentence =
    "Use a three-letter currency code, 1–10,000 items, nonnegative costs and times, and a margin from 0 to 95 percent.";

TEST(Money, TextAndRounding)
{
    EXPECT_EQ((Money{8500}).text(), "85.00");
    EXPECT_EQ((Money{1063}).text(), "10.63");
    // The whole part is zero here, so the sign has to be written separately or it would be lost.
    EXPECT_EQ((Money{-5}).text(), "-0.05");
    EXPECT_EQ((Money{0}).text(), "0.00");
    // Halves go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3, while 2.4 becomes
    // 2.
    EXPECT_EQ(divideRounded(25, 10), 3);
    EXPECT_EQ(divideRounded(-25, 10), -3);
    EXPECT_EQ(divideRounded(24, 10), 2);
    EXPECT_EQ(toNanoUnits(2.5), Int128(2500000000));
    // 0.1 has no exact binary form, yet the result must be exactly 100,000,000, the value of its
    // shortest decimal text.
    EXPECT_EQ(toNanoUnits(0.1), Int128(100000000));
    // A tenth of a billionth is below half a unit and rounds to nothing.
    EXPECT_EQ(toNanoUnits(1e-10), Int128(0));
    EXPECT_EQ(toNanoUnits(1e9), Int128(1000000000) * 1000000000);
}

TEST(Money, ExponentFormsAndLeftoverDigits)
{
    // Shortest texts in exponent form ("5e+05", "2.5e-07"), each read right after a long
    // number so that a reader running past the written characters would see its digits.
    struct Case {
        double value;
        Int128 nano;
    };
    // The results need 128 bits: 3e17 gives 3e26, far beyond a 64-bit integer, so the products
    // start from an Int128. At the other end 5e-10 is exactly half a unit and rounds up to 1,
    // while 4e-10 drops to 0.
    const Case cases[] = {
        {5e5, Int128(500000) * 1000000000},
        {1e6, Int128(1000000) * 1000000000},
        {3e17, Int128(300000000) * 1000000000 * 1000000000},
        {2.5e-7, Int128(250)},
        {1.5e-5, Int128(15000)},
        {5e-10, Int128(1)},
        {4e-10, Int128(0)},
        {-7e5, -Int128(700000) * 1000000000},
    };
    for (const auto& c : cases) {
        (void)toNanoUnits(123456789.12345679);
        EXPECT_TRUE(toNanoUnits(c.value) == c.nano) << c.value;
    }
}

TEST(ProductionOrder, LargeUnitPricesAreCostedAndRepeatable)
{
    ProductionSettings settings;
    settings.currency = "IDR";
    settings.quantity = 25;
    settings.materialsPerItem = 15000;
    settings.machineHourlyRate = 500000;
    settings.laborHourlyRate = 200000;
    settings.setupMinutes = 10;
    settings.handlingMinutesPerItem = 2;
    const ProductionEstimate first = ProductionOrder::price(3600, settings);
    (void)toNanoUnits(987654321.98765432);
    const ProductionEstimate second = ProductionOrder::price(3600, settings);
    // One hour per item for 25 items makes 25 hours at 500,000, which is 12,500,000 units; the
    // last factor turns units into cents.
    EXPECT_EQ(first.machine.cents, 500000LL * 25 * 100);
    // (10 + 2 × 25) minutes at 200,000 an hour.
    EXPECT_EQ(first.labor.cents, 200000LL * 60 / 60 * 100);
    EXPECT_EQ(first.materials.cents, 15000LL * 25 * 100);
    EXPECT_EQ(first.machine, second.machine);
    EXPECT_EQ(first.labor, second.labor);
    EXPECT_EQ(first.suggestedTotal, second.suggestedTotal);

    // Very small rates still count.
    settings.machineHourlyRate = 3.6e-3;
    // 0.0036 an hour over 100 hours is 0.36 per item, and 25 items make 9.00, or 900 cents.
    // Rounding the rate to cents first would give zero.
    EXPECT_EQ(ProductionOrder::price(3600 * 100, settings).machine.cents, 900); // 100 h × 0.0036 × 25
}

TEST(ProductionOrder, SettingsValidation)
{
    ProductionSettings defaults;
    EXPECT_EQ(failure([&] { ProductionOrder::validate(defaults); }), "");
    EXPECT_EQ(defaults.speed, SewSpeedProfile::standard());
    struct Case {
        const char* name;
        std::function<void(ProductionSettings&)> change;
        bool passes;
    };
    // Both sides of the limits are tried, and the limits themselves pass. Negative zero passes
    // because it is not less than zero. NaN makes every ordered comparison false, so a plain test
    // for negative values would let it through. The accented code is three bytes long in UTF-8, so
    // counting bytes alone would accept it.
    const Case cases[] = {
        {"lower case", [](ProductionSettings& s) { s.currency = "usd"; }, false},
        {"two letters", [](ProductionSettings& s) { s.currency = "US"; }, false},
        {"four letters", [](ProductionSettings& s) { s.currency = "USDX"; }, false},
        {"accented", [](ProductionSettings& s) { s.currency = "\u00c9U"; }, false},
        {"quantity 0", [](ProductionSettings& s) { s.quantity = 0; }, false},
        {"quantity 10001", [](ProductionSettings& s) { s.quantity = 10001; }, false},
        {"quantity 10000", [](ProductionSettings& s) { s.quantity = 10000; }, true},
        {"rate 1e6", [](ProductionSettings& s) { s.machineHourlyRate = 1000000; }, true},
        {"rate above", [](ProductionSettings& s) { s.machineHourlyRate = 1000000.01; }, false},
        {"negative zero", [](ProductionSettings& s) { s.setupMinutes = -0.0; }, true},
        {"NaN", [](ProductionSettings& s) { s.handlingMinutesPerItem = std::nan(""); }, false},
        {"margin 95", [](ProductionSettings& s) { s.marginPercent = 95; }, true},
        {"margin 95.5", [](ProductionSettings& s) { s.marginPercent = 95.5; }, false},
    };
    for (const auto& c : cases) {
        ProductionSettings settings;
        c.change(settings);
        EXPECT_EQ(failure([&] { ProductionOrder::validate(settings); }), c.passes ? "" : kSettingsSentence) << c.name;
    }
    ProductionSettings badSpeed;
    badSpeed.speed.efficiency = 2;
    EXPECT_EQ(failure([&] { ProductionOrder::validate(badSpeed); }),
              "Enter a name, positive speeds, efficiency between 0 and 1, and nonnegative pause times.");
    Json json = ProductionSettings().toJson();
    // A stored order without its speed profile must be refused and not filled in with the standard
    // one.
    json.erase("speed");
    EXPECT_ANY_THROW(ProductionSettings::fromJson(json));
}

// With 10 items, materials are 10 × 2.50 = 25.00. The machine runs 10 × 600 s = 100 minutes, which
// at 30 an hour is 50.00. Labor is 15 + 10 × 1.5 = 30 minutes at 20 an hour, or 10.00. The cost of
// 85.00 divided by 0.80 is 106.25, or 10.625 per item, which rounds to 10.63. The total is ten
// times the rounded price, 106.30, so that it agrees with the price per item.
TEST(ProductionOrder, WorkedExample)
{
    ProductionSettings settings;
    settings.quantity = 10;
    settings.materialsPerItem = 2.5;
    settings.machineHourlyRate = 30;
    settings.laborHourlyRate = 20;
    settings.setupMinutes = 15;
    settings.handlingMinutesPerItem = 1.5;
    settings.marginPercent = 20;
    // 4,500 stitches at 600 × 0.75 per minute: 600 s.
    StitchBlock stitches(0);
    for (int i = 0; i < 4500; ++i)
        stitches.append(Stitch::stitchTo(Point{0, 0}));
    StitchSequence sequence;
    sequence.blocks = {stitches};
    auto estimate = ProductionOrder::estimate(sequence, settings);
    EXPECT_EQ(estimate.materials.text(), "25.00");
    EXPECT_EQ(estimate.machine.text(), "50.00");
    EXPECT_EQ(estimate.labor.text(), "10.00");
    EXPECT_EQ(estimate.cost.text(), "85.00");
    EXPECT_EQ(estimate.suggestedPerItem.text(), "10.63");
    EXPECT_EQ(estimate.suggestedTotal.text(), "106.30");
    EXPECT_EQ(estimate.sewSecondsPerItem, 600);

    // One billion seconds is the largest accepted sewing time; half a second more is refused.
    EXPECT_NO_THROW(ProductionOrder::price(1000000000.0, settings));
    EXPECT_EQ(failure([&] { ProductionOrder::price(1000000000.5, settings); }),
              "This sewing-time estimate is too large for a production order.");
}

// Python's decimal (38 digits, halves away from zero) is the oracle: tests/data/production.
TEST(ProductionOrder, PricesMatchTheDecimalOracle)
{
    std::ifstream in(std::string(QM_TEST_DATA_DIR) + "/production/money_cases.txt");
    ASSERT_TRUE(in);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ProductionSettings s;
        double seconds = 0;
        std::string arrow;
        // Each line holds seven settings and the seconds, a separator that is read and ignored,
        // and then six amounts in cents in the same order as the array actual below.
        fields >> s.quantity >> s.materialsPerItem >> s.machineHourlyRate >> s.laborHourlyRate >> s.setupMinutes >>
            s.handlingMinutesPerItem >> s.marginPercent >> seconds >> arrow;
        std::int64_t expected[6];
        for (auto& value : expected)
            fields >> value;
        auto estimate = ProductionOrder::price(seconds, s);
        std::int64_t actual[6] = {estimate.materials.cents, estimate.machine.cents,        estimate.labor.cents,
                                  estimate.cost.cents,      estimate.suggestedPerItem.cents, estimate.suggestedTotal.cents};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(actual[i], expected[i]) << line << " field " << i;
        ++count;
    }
    // Guards against a truncated or empty table, with which the loop would pass without checking
    // anything.
    EXPECT_GT(count, 300);
}

struct NameLayout {
    // Each character becomes a 4 mm wide run, so the text width follows the name.
    NameLayout()
    {
        setLetteringLayout([](const LetteringObject& lettering, bool) {
            std::vector<DesignObject> parts;
            double x = 0;
            for (char c : lettering.text) {
                if (c != ' ')
                    parts.emplace_back(makeRun("g", {{x, 0}, {x + 3, 5}}, lettering.base.colorIndex));
                // Spaces draw nothing but still advance. A name of n characters without spaces at
                // its ends is therefore 4 × (n − 1) + 3 mm wide: 11 mm for "Ann", 35 mm for
                // "Alexandra".
                x += 4;
            }
            return parts;
        });
        setLetteringGenerator([](const LetteringObject& lettering, const GenerationContext& context) {
            StitchBlock block(lettering.base.colorIndex);
            // Generates each part by itself and joins the records into one block in the color of
            // the lettering.
            for (const auto& part : letteringComponents(lettering, false)) {
                StitchBlock stitches = generateStitches(part, context);
                for (const auto& record : stitches.stitches())
                    block.append(record);
            }
            return block;
        });
    }
    ~NameLayout()
    {
        setLetteringLayout({});
        setLetteringGenerator({});
    }
};

TEST(ProductionOrder, PersonalizedCopies)
{
    NameLayout layout;
    LetteringObject lettering;
    lettering.base = makeBase("Name");
    lettering.text = "Template";
    Design design = makeDesign({lettering});
    design.name = "Cap";
    // The copies follow the order of the names. A name is used as typed, so the spaces around "Cy"
    // survive in the design name.
    auto copies = ProductionOrder::personalize(design, lettering.base.id, {"Ann", "Bo", " Cy "});
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].name, "Cap \u2014 Ann");
    EXPECT_EQ(copies[2].name, "Cap \u2014  Cy ");
    EXPECT_EQ(copies[1].objects[0].as<LetteringObject>()->text, "Bo");
    // Object ids are kept from the template, while each copy gets a design id of its own.
    EXPECT_EQ(copies[1].objects[0].id(), lettering.base.id);
    EXPECT_NE(copies[0].id, design.id);
    EXPECT_NE(copies[0].id, copies[1].id);

    const std::string selection = "Select unlocked lettering and enter 1–100 names, one per line.";
    // No names, 101 names, an object that is not lettering and a locked one all lead to the same
    // sentence.
    EXPECT_EQ(failure([&] { ProductionOrder::personalize(design, lettering.base.id, {}); }), selection);
    EXPECT_EQ(failure([&] {
                  ProductionOrder::personalize(design, lettering.base.id, std::vector<std::string>(101, "A"));
              }),
              selection);
    auto run = makeRun("R", {{0, 0}, {1, 0}});
    EXPECT_EQ(failure([&] { ProductionOrder::personalize(makeDesign({run}), run.base.id, {"A"}); }), selection);
    Design locked = design;
    locked.objects[0].modifyBase([](ObjectBase& base) { base.locked = true; });
    EXPECT_EQ(failure([&] { ProductionOrder::personalize(locked, lettering.base.id, {"A"}); }), selection);

    // Names are numbered from 1 in messages. A name of spaces alone counts as empty, although
    // spaces around other characters are accepted.
    EXPECT_EQ(failure([&] { ProductionOrder::personalize(design, lettering.base.id, {"Ann", "   "}); }),
              "Name 2 must contain 1–128 characters on one line.");
    EXPECT_EQ(failure([&] { ProductionOrder::personalize(design, lettering.base.id, {"A\nB"}); }),
              "Name 1 must contain 1–128 characters on one line.");
    EXPECT_EQ(failure([&] { ProductionOrder::personalize(design, lettering.base.id, {std::string(128, 'x')}); }), "");
    EXPECT_EQ(failure([&] { ProductionOrder::personalize(design, lettering.base.id, {std::string(129, 'x')}); }),
              "Name 1 must contain 1–128 characters on one line.");

    Design hooped = design;
    // "Ann" at 11 mm fits the 20 mm hoop and "Alexandra" at 35 mm does not, so the message must
    // point to the second name. One misfit refuses the whole batch.
    hooped.hoop = Hoop{"Small", 20, 10};
    EXPECT_EQ(failure([&] { ProductionOrder::personalize(hooped, lettering.base.id, {"Ann", "Alexandra"}); }),
              "Name 2 (\u2018Alexandra\u2019) exceeds the selected hoop. Adjust the template before creating the "
              "batch.");
}

} // namespace
} // namespace qm
