/*
 * Builds the wording used around exporting: status sentences, hoop and format choices, companion
 * lists and output names. The status functions that vary collect whole sentences and let joined
 * put the spaces between them. Their numbers are plain digits from count, while
 * stitchAndByteCounts and the list functions follow the QLocale they are given.
 */
#include "App/Export/ExportTexts.h"

#include <QStringList>

#include "App/Kit/Formatting.h"
#include "Engine/Formats/CodecRegistry.h"

namespace qm {

namespace {

std::string joined(const std::vector<std::string>& sentences)
{
    std::string out;
    for (const auto& sentence : sentences) {
        if (!out.empty())
            out += ' ';
        out += sentence;
    }
    return out;
}

std::string count(std::int64_t value) { return std::to_string(value); }

} // namespace

// "No warnings." needs both other counts at zero: 3, 0, 0 ends with it, while 3, 1, 0 gives "Ready
// to convert 3 designs. 1 could not be prepared."
std::string batchPreparationStatus(std::int64_t designs, std::int64_t failed, std::int64_t withWarnings)
{
    std::vector<std::string> sentences{"Ready to convert " + count(designs) + (designs == 1 ? " design." : " designs.")};
    if (failed >= 1)
        sentences.push_back(count(failed) + " could not be prepared.");
    if (withWarnings >= 1)
        sentences.push_back(count(withWarnings) + " with warnings.");
    else if (failed == 0)
        sentences.push_back("No warnings.");
    return joined(sentences);
}

std::string batchCompletionStatus(std::int64_t written, std::int64_t notWritten)
{
    return "Conversion finished. " + count(written) + " written, " + count(notWritten) + " not written.";
}

std::string compatibilityReportStatus(std::int64_t warnings, bool hoopChecked, bool needsReview)
{
    std::vector<std::string> sentences{"Compatibility report ready."};
    sentences.push_back(warnings == 0 ? std::string("No warnings.")
                                      : count(warnings) + (warnings == 1 ? " warning." : " warnings."));
    if (!hoopChecked)
        sentences.push_back("Hoop fit not checked.");
    if (needsReview)
        sentences.push_back("Review them and select the review checkbox to enable export.");
    return joined(sentences);
}

// Built once on the first call, so the reference stays valid afterwards. The order matters,
// because offeredExportHoop picks by position.
const std::array<Hoop, 3>& offeredExportHoops()
{
    static const std::array<Hoop, 3> hoops{Hoop("100 × 100 mm", 100, 100), Hoop("130 × 180 mm", 130, 180),
                                           Hoop("200 × 300 mm", 200, 300)};
    return hoops;
}

// Choices count from 1: 2 gives the 130 × 180 hoop, and 0 or 4 gives none. The upper bound must
// match the array's size.
std::optional<Hoop> offeredExportHoop(int choice)
{
    if (choice < 1 || choice > 3)
        return std::nullopt;
    return offeredExportHoops()[static_cast<std::size_t>(choice - 1)];
}

std::string formatPickerLabel(const MachineFormat& format)
{
    // The id stands in when a format lists no extensions, since front() must not be called on an
    // empty vector.
    return format.name + " (." + (format.extensions.empty() ? format.id : format.extensions.front()) + ")";
}

std::vector<MachineFormat> writableMachineFormats() { return CodecRegistry::standard().writableFormats(); }

std::string localeAndList(const std::vector<std::string>& items, const QLocale& locale)
{
    QStringList list;
    for (const auto& item : items)
        list << QString::fromStdString(item);
    // Qt supplies the separators and the joining word for the locale; in English two items read "A
    // and B".
    return locale.createSeparatedList(list).toStdString();
}

std::string companionExtensionList(const std::vector<MachineExport::Companion>& companions, const QLocale& locale)
{
    std::vector<std::string> names;
    for (const auto& companion : companions)
        names.push_back("." + QString::fromStdString(companion.pathExtension).toUpper().toStdString());
    return localeAndList(names, locale);
}

// "rose.v2.pes" with "dst" becomes "rose.v2.dst". A leading dot does not start an extension, so
// ".rose" becomes ".rose.dst". Pass a bare file name, because a dot in a folder part would count
// too, and an extension without its dot.
std::string replacingExtension(const std::string& fileName, const std::string& extension)
{
    const auto dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    return stem + "." + extension;
}

std::string stitchAndByteCounts(std::int64_t stitches, std::int64_t bytes, const QLocale& locale)
{
    return qm::formatInteger(stitches, locale).toStdString() + " stitch records · " + qm::formatInteger(bytes, locale).toStdString() + " bytes";
}

} // namespace qm
