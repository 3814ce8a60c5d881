/*
 * Converts embroidery files between machine formats, one at a time or as every pairing of items
 * and targets. convert resolves the target codec, detects and runs the source codec, fills in
 * missing colours, and encodes, turning codec exceptions into its own Error with the reason as
 * text. convertAll calls it for each pair, adds the optional hoop check, and records success or
 * failure in both the outcome and the running summary, so one bad file does not stop the batch.
 * Summary::text then renders those totals for the user.
 */
#include "Engine/Formats/BatchConverter.h"

#include <algorithm>

#include "Engine/Formats/FormatText.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

std::string_view caseName(BatchConverter::Error::Case c)
{
    switch (c) {
    case BatchConverter::Error::Case::unrecognizedInput: return "unrecognizedInput";
    case BatchConverter::Error::Case::targetNotWritable: return "targetNotWritable";
    case BatchConverter::Error::Case::decodeFailed: return "decodeFailed";
    case BatchConverter::Error::Case::encodeFailed: return "encodeFailed";
    }
    return "";
}

// The text form of any error: the case text of our own errors, the description of others.
std::string textForm(const std::exception& error)
{
    if (auto* own = dynamic_cast<const qm::Error*>(&error))
        return own->caseText();
    return error.what();
}

} // namespace

// The constructor is private, so these factories settle what each kind carries: the reason stays
// empty for the first two, and caseText leaves it out for them.
BatchConverter::Error BatchConverter::Error::unrecognizedInput(std::string itemName)
{
    return Error(Case::unrecognizedInput, std::move(itemName));
}

BatchConverter::Error BatchConverter::Error::targetNotWritable(std::string target)
{
    return Error(Case::targetNotWritable, std::move(target));
}

BatchConverter::Error BatchConverter::Error::decodeFailed(std::string itemName, std::string reason)
{
    return Error(Case::decodeFailed, std::move(itemName), std::move(reason));
}

BatchConverter::Error BatchConverter::Error::encodeFailed(std::string itemName, std::string reason)
{
    return Error(Case::encodeFailed, std::move(itemName), std::move(reason));
}

std::string BatchConverter::Error::caseText() const
{
    std::string payload = formats::quoted(subject_);
    if (case_ == Case::decodeFailed || case_ == Case::encodeFailed)
        payload += ", " + formats::quoted(reason_);
    return caseWithPayload(std::string(caseName(case_)), payload);
}

const std::vector<RGB>& BatchConverter::placeholderColors()
{
    // Built once, on the first call, and shared afterwards. Each entry must be valid hex, because
    // the result of fromHex is dereferenced unchecked.
    static const std::vector<RGB> colors = [] {
        std::vector<RGB> list;
        for (const char* hex : {"1E3A8A", "DC2626", "16A34A", "F59E0B", "7C3AED", "0891B2", "DB2777", "65A30D",
                                "EA580C", "475569", "0D9488", "B91C1C", "4F46E5", "CA8A04", "9333EA", "0F766E"})
            list.push_back(*RGB::fromHex(hex));
        return list;
    }();
    return colors;
}

// Content outranks the name, so a file with a misleading extension is still read by the codec that
// recognises its bytes. The result is null when neither way finds a codec.
CodecRegistry::CodecPtr BatchConverter::detect(ByteView data, std::string_view name) const
{
    if (auto codec = registry.sniff(data))
        return codec;
    return registry.codecForExtension(CodecRegistry::pathExtension(name));
}

BatchConverter::Conversion BatchConverter::convert(ByteView data, std::string_view sourceName,
                                                   std::string_view target) const
{
    // The target is settled before the input is looked at, so an unwritable target is reported
    // even when the input is unrecognisable too.
    auto targetCodec = registry.codecForFormatID(target);
    if (!targetCodec)
        targetCodec = registry.codecForExtension(target);
    if (!targetCodec || !targetCodec->capabilities().write)
        throw Error::targetNotWritable(std::string(target));

    auto sourceCodec = detect(data, sourceName);
    if (!sourceCodec)
        throw Error::unrecognizedInput(std::string(sourceName));

    StitchSequence sequence;
    try {
        sequence = sourceCodec->read(data);
    } catch (const std::exception& e) {
        throw Error::decodeFailed(std::string(sourceName), textForm(e));
    }

    CompatibilityReport own(targetCodec->format());
    // Colours already present stay, and only the tail is filled: with 2 colours for 4 blocks, p
    // runs over 2 and 3, adding the third and fourth placeholders as "Color 3" and "Color 4", and
    // added ends at 2. The palette repeats after 16, so p = 16 takes the first colour again.
    if (sequence.colors.size() < sequence.blocks.size() && targetCodec->capabilities().storesColorTable) {
        const auto& placeholders = placeholderColors();
        std::int64_t added = 0;
        while (sequence.colors.size() < sequence.blocks.size()) {
            const std::size_t p = sequence.colors.size();
            ColorStop stop;
            stop.rgb = placeholders[p % placeholders.size()];
            stop.name = "Color " + formatInteger(static_cast<std::int64_t>(p + 1));
            sequence.colors.push_back(std::move(stop));
            ++added;
        }
        own.add(CompatibilityReport::LossKind::defaultColorsAssigned, added);
    }

    WriteResult written;
    try {
        written = targetCodec->write(sequence, options);
    } catch (const std::exception& e) {
        throw Error::encodeFailed(std::string(sourceName), textForm(e));
    }
    // The writer produces the report, so the converter's own losses can join it only after
    // encoding.
    for (const auto& loss : own.losses)
        written.report.add(loss.kind, loss.count, loss.detail);

    Conversion conversion;
    conversion.data = std::move(written.data);
    conversion.report = std::move(written.report);
    conversion.sourceFormat = sourceCodec->format();
    conversion.sequence = std::move(sequence);
    return conversion;
}

BatchConverter::BatchResult BatchConverter::convertAll(const std::vector<Item>& items,
                                                       const std::vector<std::string>& targets,
                                                       const std::optional<Hoop>& hoop) const
{
    BatchResult result;
    Summary& summary = result.summary;
    for (const auto& item : items) {
        for (const auto& target : targets) {
            Outcome outcome;
            outcome.item = item;
            outcome.targetFormatID = target;

            // A target that is no format identifier serves as the extension itself; an identifier
            // gives way to its codec's first listed extension, if there is one.
            std::string extension = target;
            if (auto codec = registry.codecForFormatID(target); codec && !codec->format().extensions.empty())
                extension = codec->format().extensions.front();
            std::string_view base = item.name;
            // The extra 1 removes the dot: "rose.dst" loses 3 + 1 characters and leaves "rose".
            if (std::string_view current = CodecRegistry::pathExtension(item.name); !current.empty())
                base.remove_suffix(current.size() + 1);
            outcome.outputName = std::string(base) + "." + extension;

            std::optional<Error> failure;
            try {
                Conversion conversion = convert(item.data, item.name, target);
                if (hoop) {
                    outcome.hoop = HoopCheck::check(conversion.sequence, *hoop);
                    // A design too large for the hoop is counted here but still succeeds and keeps
                    // its data.
                    if (!outcome.hoop->fits)
                        ++summary.hoopViolations;
                }
                ++summary.itemsSucceeded;
                // Adds one per entry in the report, whatever that entry's own count.
                for (const auto& loss : conversion.report.losses)
                    ++summary.lossCounts[loss.kind];
                outcome.data = std::move(conversion.data);
                outcome.report = std::move(conversion.report);
            } catch (const Error& e) {
                // Must come before the general handler, which would replace the specific kind with
                // decodeFailed. That handler takes what convert does not wrap, such as an
                // exception from the hoop check.
                failure = e;
            } catch (const std::exception& e) {
                failure = Error::decodeFailed(item.name, textForm(e));
            }
            if (failure) {
                ++summary.itemsFailed;
                // The summary copies the error before the next line moves it into the outcome.
                summary.failures.emplace_back(item.name, *failure);
                outcome.error = std::move(failure);
            }
            result.outcomes.push_back(std::move(outcome));
        }
    }
    return result;
}

std::string BatchConverter::Summary::text() const
{
    std::string text = formatInteger(itemsSucceeded) + " of " + formatInteger(itemsSucceeded + itemsFailed) +
                       " conversions succeeded.";
    if (hoopViolations >= 1)
        text += " " + formatInteger(hoopViolations) + " exceed the selected hoop.";
    // Copied out of the map so that the lines can be ordered by raw value instead of by the map's
    // key order.
    std::vector<std::pair<CompatibilityReport::LossKind, std::int64_t>> losses(lossCounts.begin(), lossCounts.end());
    std::sort(losses.begin(), losses.end(), [](const auto& a, const auto& b) {
        return CompatibilityReport::rawValue(a.first) < CompatibilityReport::rawValue(b.first);
    });
    // The message is built for a count of 1 without detail, so it describes only the kind of loss;
    // n, in front of it, carries the number of files.
    for (const auto& [kind, n] : losses)
        text += "\n\u2022 " + formatInteger(n) + " file" + (n == 1 ? "" : "s") + ": " +
                CompatibilityReport::Loss{kind, 1, std::nullopt}.message();
    for (const auto& [name, error] : failures)
        text += "\n\u2717 " + name + ": " + error.caseText();
    return text;
}

} // namespace qm
