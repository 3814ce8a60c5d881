/*
 * Builds the record of what an export changed and turns it into text, JSON and hash values. Losses
 * enter through add, which folds repeated calls for one kind into a single entry, so summary
 * prints one bullet per kind in the order the kinds first appeared. Each bullet comes from
 * Loss::message, which picks its wording by kind. An empty loss list means a lossless export, and
 * summary then returns a different sentence.
 */
#include "Engine/Formats/CompatibilityReport.h"

#include "Engine/Formats/FormatHash.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

// The text around a count, in order: leadIn, the number, noun, the plural ending when needed, then
// tail. Spaces belong to the pieces themselves, as nothing adds them when they are joined.
struct Wording {
    const char* leadIn;
    const char* noun;
    const char* plural;
    const char* tail;
};

} // namespace

std::string CompatibilityReport::Loss::message() const
{
    std::string sentence;
    // Only a count of exactly 1 drops the plural ending. For trimsBecameJumps, 1 gives "1 trim
    // converted to jumps", 3 gives "3 trims converted to jumps", and 0 also takes the plural.
    auto counted = [&](const Wording& w) {
        sentence = std::string(w.leadIn) + formatInteger(count) + w.noun + (count == 1 ? "" : w.plural) + w.tail;
    };
    // There is no default branch, so a new kind without a case here would leave the sentence
    // empty. Kinds with a fixed sentence ignore the count.
    switch (kind) {
    case LossKind::colorsExceedLimit: counted({"", " color", "s", " over the format's limit"}); break;
    case LossKind::colorTableNotStored:
        sentence = "Thread colors are not saved in this format; the machine will show its own defaults";
        break;
    case LossKind::trimsDropped: counted({"", " trim command", "s", " dropped (format has no trim)"}); break;
    case LossKind::trimsBecameJumps: counted({"", " trim", "s", " converted to jumps"}); break;
    case LossKind::stopsDropped: counted({"", " stop command", "s", " dropped"}); break;
    case LossKind::longStitchesSplit:
        counted({"", " stitch", "es", " longer than the format allows were split"});
        break;
    case LossKind::designExceedsMaxSize: sentence = "Design is larger than the format's maximum size"; break;
    case LossKind::stitchesTruncated: counted({"", " stitch", "es", " beyond the format's limit were removed"}); break;
    case LossKind::precisionRounded: counted({"", " coordinate", "s", " rounded to the format's precision"}); break;
    case LossKind::jumpsImplyTrim:
        counted({"", " long jump", "s", " will make the machine trim (3+ consecutive jumps)"});
        break;
    case LossKind::colorsMerged:
        counted({"", " consecutive color", "s",
                 " map to the same machine palette entry and will sew as one color with a stop"});
        break;
    case LossKind::defaultColorsAssigned:
        counted({"Source had no thread colors; ", " distinct placeholder color", "s",
                 " assigned so color changes are preserved"});
        break;
    }
    if (detail)
        sentence += " (" + *detail + ")";
    return sentence;
}

Json CompatibilityReport::Loss::toJson() const
{
    return JsonWriter().set("kind", kind).set("count", count).setOptional("detail", detail).take();
}

CompatibilityReport::Loss CompatibilityReport::Loss::fromJson(const Json& json)
{
    JsonReader reader(json);
    Loss loss;
    loss.kind = reader.required<LossKind>("kind");
    loss.count = reader.required<std::int64_t>("count");
    loss.detail = reader.optional<std::string>("detail");
    return loss;
}

void CompatibilityReport::add(LossKind kind, std::int64_t count, std::optional<std::string> detail)
{
    // The scan keeps one entry per kind, which loss relies on because it stops at the first match.
    // Code that pushes into the public vector directly bypasses this merging.
    for (auto& entry : losses) {
        if (entry.kind != kind)
            continue;
        // Counts are small; saturate rather than wrap should a caller ever pass huge values.
        std::int64_t sum;
        // A sum can overflow only when both operands have the same sign, so the sign of count
        // tells which end was passed: INT64_MAX plus 1 stays at INT64_MAX.
        if (__builtin_add_overflow(entry.count, count, &sum))
            sum = count > 0 ? INT64_MAX : INT64_MIN;
        entry.count = sum;
        // The newest detail replaces the earlier one, they are not joined; a call without a detail
        // leaves the stored text alone.
        if (detail)
            entry.detail = std::move(detail);
        return;
    }
    losses.push_back(Loss{kind, count, std::move(detail)});
}

// Returns a copy, so changing the result does not alter the report.
std::optional<CompatibilityReport::Loss> CompatibilityReport::loss(LossKind kind) const
{
    for (const auto& entry : losses)
        if (entry.kind == kind)
            return entry;
    return std::nullopt;
}

std::string CompatibilityReport::summary() const
{
    if (losses.empty())
        return "Exports to " + format.name + " without changes.";
    std::string text = "Exporting to " + format.name + " will change the design:\n";
    for (std::size_t i = 0; i < losses.size(); ++i) {
        // The break goes before every bullet but the first, so the text ends without a line feed.
        if (i > 0)
            text += "\n";
        text += "\u2022 " + losses[i].message();
    }
    return text;
}

Json CompatibilityReport::toJson() const
{
    return JsonWriter().set("format", format).set("losses", losses).set("stitchesWritten", stitchesWritten).take();
}

CompatibilityReport CompatibilityReport::fromJson(const Json& json)
{
    JsonReader reader(json);
    CompatibilityReport report;
    report.format = reader.required<MachineFormat>("format");
    // Entries are taken as decoded, without passing through add, so repeated kinds in the JSON are
    // not merged.
    report.losses = reader.required<std::vector<Loss>>("losses");
    report.stitchesWritten = reader.required<std::int64_t>("stitchesWritten");
    return report;
}

// The size is fixed by hand. A new kind needs a larger size and an entry here, plus a case in
// message and a pair in EnumTexts; a size raised without an entry would fill the gap with
// colorsExceedLimit, the zero value.
const std::array<CompatibilityReport::LossKind, 12>& CompatibilityReport::allLossKinds()
{
    static const std::array<LossKind, 12> kinds = {
        LossKind::colorsExceedLimit, LossKind::colorTableNotStored, LossKind::trimsDropped,
        LossKind::trimsBecameJumps,  LossKind::stopsDropped,        LossKind::longStitchesSplit,
        LossKind::designExceedsMaxSize, LossKind::stitchesTruncated, LossKind::precisionRounded,
        LossKind::jumpsImplyTrim,    LossKind::colorsMerged,        LossKind::defaultColorsAssigned,
    };
    return kinds;
}

std::string_view CompatibilityReport::rawValue(LossKind kind)
{
    return enumText(kind);
}

std::optional<CompatibilityReport::LossKind> CompatibilityReport::lossKindFromRawValue(std::string_view text)
{
    return enumFromText<LossKind>(text);
}

} // namespace qm

std::size_t std::hash<qm::CompatibilityReport::Loss>::operator()(const qm::CompatibilityReport::Loss& loss) const noexcept
{
    qm::formats::Hasher h;
    h.add(static_cast<int>(loss.kind)).add(loss.count).add(loss.detail);
    return h.value;
}

std::size_t std::hash<qm::CompatibilityReport>::operator()(const qm::CompatibilityReport& report) const noexcept
{
    qm::formats::Hasher h;
    // Losses are hashed in list order, matching equality, which also treats the same losses in
    // another order as a different report.
    h.addHashed(report.format).add(static_cast<std::int64_t>(report.losses.size()));
    for (const auto& loss : report.losses)
        h.addHashed(loss);
    h.add(report.stitchesWritten);
    return h.value;
}
