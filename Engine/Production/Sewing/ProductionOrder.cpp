/*
 * Prices a production order and builds batches of designs that differ in the text of one
 * lettering. estimate() checks the settings, takes the seconds per item from SewTimeEstimator and
 * hands them to price(), which turns the doubles into integers of 1e-9, multiplies in 128 bits and
 * rounds each amount to cents. personalize() stands apart from the pricing: it copies the template
 * once per name, generates the stitches of each copy as a test, and either returns the whole batch
 * or throws at the first name that fails. The functions share no state.
 */
#include "Engine/Production/Sewing/ProductionOrder.h"

#include <cmath>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Production/Sewing/SewTimeEstimator.h"

namespace qm {

namespace {

// Keeps the largest product in price() inside Int128: 1e18 nano-seconds × 1e15 nano-rate × 10,000
// items is 1e37, against a limit of about 1.7e38.
constexpr double kMaxSewSeconds = 1000000000.0;
constexpr std::size_t kMaxRecords = 2000000;
const Int128 kNano = 1000000000;

[[noreturn]] void invalid(std::string sentence)
{
    throw GenerationError::invalidParameter(std::move(sentence));
}

// An empty text counts as blank; the test covers ASCII white space and no other Unicode spaces.
bool blank(const std::string& text)
{
    for (unsigned char c : text)
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'))
            return false;
    return true;
}

} // namespace

void ProductionOrder::validate(const ProductionSettings& settings)
{
    // The upper bound is part of the overflow budget of price(), and isfinite turns away NaN and
    // infinity.
    auto amount = [](double v) { return std::isfinite(v) && v >= 0 && v <= 1000000; };
    bool currency = settings.currency.size() == 3;
    for (char c : settings.currency)
        currency = currency && c >= 'A' && c <= 'Z';
    // The 95 percent cap matters to price(): it keeps 100e9 − margin at 5e9 or more, so that
    // divisor stays positive.
    if (!currency || settings.quantity < 1 || settings.quantity > 10000 || !amount(settings.materialsPerItem) ||
        !amount(settings.machineHourlyRate) || !amount(settings.laborHourlyRate) || !amount(settings.setupMinutes) ||
        !amount(settings.handlingMinutesPerItem) || !std::isfinite(settings.marginPercent) ||
        settings.marginPercent < 0 || settings.marginPercent > 95)
        invalid("Use a three-letter currency code, 1–10,000 items, nonnegative costs and times, and a margin from 0 "
                "to 95 percent.");
    SewTimeEstimator::validate(settings.speed);
}

ProductionEstimate ProductionOrder::estimate(const StitchSequence& sequence, const ProductionSettings& settings)
{
    // price() tests the seconds and nothing else, so the settings have to pass here first; a
    // caller that goes straight to price() must validate them itself.
    validate(settings);
    return price(SewTimeEstimator::estimate(sequence, settings.speed).totalSeconds(), settings);
}

ProductionEstimate ProductionOrder::price(double seconds, const ProductionSettings& settings)
{
    // Written as a negated comparison so that NaN is refused as well.
    if (!(seconds <= kMaxSewSeconds))
        invalid("This sewing-time estimate is too large for a production order.");

    // Every input in units of 1e-9; the results are exact fractions rounded once to cents.
    const Int128 q = settings.quantity;
    const Int128 t = toNanoUnits(seconds);
    const Int128 materials = toNanoUnits(settings.materialsPerItem);
    const Int128 machineRate = toNanoUnits(settings.machineHourlyRate);
    const Int128 laborRate = toNanoUnits(settings.laborHourlyRate);
    const Int128 setup = toNanoUnits(settings.setupMinutes);
    const Int128 handling = toNanoUnits(settings.handlingMinutesPerItem);
    const Int128 margin = toNanoUnits(settings.marginPercent);

    // Example for the machine amount: 90 s at 40.00 an hour for 10 items is 90e9 × 40e9 × 10 =
    // 3.6e22, and divided by 3.6e19 that gives 1000 cents.
    ProductionEstimate result;
    // materials × Q, in cents: (m / 1e9) × Q × 100.
    result.materials.cents = static_cast<std::int64_t>(divideRounded(materials * q, kNano / 100));
    // T ÷ 3600 × rate × Q.
    result.machine.cents =
        static_cast<std::int64_t>(divideRounded(t * machineRate * q, Int128(3600) * kNano * (kNano / 100)));
    // (setup + handling × Q) ÷ 60 × rate.
    result.labor.cents =
        static_cast<std::int64_t>(divideRounded((setup + handling * q) * laborRate, Int128(60) * kNano * (kNano / 100)));
    // Adds the amounts already rounded to cents, so the three parts shown always sum exactly to
    // the cost.
    result.cost.cents = result.materials.cents + result.machine.cents + result.labor.cents;
    // cost ÷ (1 − margin ÷ 100) ÷ Q = cost × 100e9 ÷ ((100e9 − margin) × Q).
    result.suggestedPerItem.cents = static_cast<std::int64_t>(
        divideRounded(Int128(result.cost.cents) * 100 * kNano, (100 * kNano - margin) * q));
    // Multiplied from the rounded item price, so price × quantity matches the total to the cent.
    // At the input limits the cost is about 2.9e17 cents and a 95 percent margin makes it 20 times
    // as much, about 5.9e18, which still fits 64 bits.
    result.suggestedTotal.cents = result.suggestedPerItem.cents * settings.quantity;
    result.sewSecondsPerItem = seconds;
    return result;
}

std::vector<Design> ProductionOrder::personalize(const Design& design, const Uuid& letteringID,
                                                 const std::vector<std::string>& names)
{
    const std::string selection = "Select unlocked lettering and enter 1–100 names, one per line.";
    if (names.empty() || names.size() > 100)
        invalid(selection);
    auto index = design.indexOf(letteringID);
    if (!index)
        invalid(selection);
    const auto* template_ = design.objects[*index].as<LetteringObject>();
    if (!template_ || template_->base.locked)
        invalid(selection);
    // The copies take over the template's parameters unchanged and replace just the text, so
    // choices tied to single characters are refused.
    if (template_->parameters.letterOverrides)
        invalid("This lettering has per-character stitch choices. Save a template copy and clear those choices "
                "before personalizing different names.");

    std::vector<Design> copies;
    std::size_t records = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        checkCancellation();
        const std::string& name = names[i];
        const std::string k = formatInteger(static_cast<std::int64_t>(i + 1));
        if (blank(name) || name.find('\n') != std::string::npos || name.find('\r') != std::string::npos ||
            graphemeCount(name) > 128)
            invalid("Name " + k + " must contain 1–128 characters on one line.");
        Design copy = design;
        // The design gets a new identity while its objects keep theirs, which is why letteringID
        // can be looked up again in the copy.
        copy.id = Uuid::random();
        copy.name = design.name + " \u2014 " + name;
        LetteringObject lettering = *template_;
        lettering.text = name;
        auto position = copy.indexOf(letteringID);
        if (!position)
            throw Design::Error::unknownObject(letteringID);
        copy.objects[*position] = DesignObject(std::move(lettering));

        StitchSequence sequence;
        try {
            // The stitches serve the checks below and are then dropped; the caller receives
            // designs, not sequences.
            sequence = generateDetailedSequence(copy, GenerationContext{}).sequence;
        } catch (const CancellationError&) {
            // Listed first so that a cancellation leaves unchanged and is not reworded as a
            // failure of this name.
            throw;
        } catch (const std::exception& error) {
            // The error's own sentence, not its case name and payload.
            invalid("Name " + k + " (\u2018" + name + "\u2019): " + userFacingMessage(error));
        }
        for (const auto& block : sequence.blocks)
            records += block.stitches().size();
        // The count runs over the whole batch and is tested after each name, so an oversized batch
        // stops early.
        if (records > kMaxRecords)
            invalid("The batch exceeds two million stitch records. Use fewer names per batch.");
        Bounds sewn = sequence.sewnBounds();
        // Inverted bounds skip the test. It compares extents, not position: 1000 units are 100 mm.
        // The cast to double comes before the subtraction so that the difference cannot overflow
        // an integer.
        if (copy.hoop && sewn.maxX >= sewn.minX && sewn.maxY >= sewn.minY) {
            if (copy.hoop->widthMM < (static_cast<double>(sewn.maxX) - sewn.minX) / 10 ||
                copy.hoop->heightMM < (static_cast<double>(sewn.maxY) - sewn.minY) / 10)
                invalid("Name " + k + " (\u2018" + name +
                        "\u2019) exceeds the selected hoop. Adjust the template before creating the batch.");
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

} // namespace qm
