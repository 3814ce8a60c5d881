/*
 * Generates stitches from a design, encodes them with the chosen codec and gathers everything the
 * user should see before saving. The prepare method does all of this in memory; write later puts
 * the finished bytes on disk, so what was reviewed is what is saved. Companion names come from
 * companionURL both when looking for existing files and when writing, which keeps the two in
 * agreement. The same preparation can be registered with DesignFileWriter, which then receives the
 * bytes and review notes instead of calling write.
 */
#include "Engine/Production/Export/MachineExport.h"

#include <algorithm>

#include "Engine/Document/DesignFileWriter.h"
#include "Engine/Formats/CodecError.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/BerninaINF.h"
#include "Engine/Formats/Codecs/BerninaIcon.h"
#include "Engine/Formats/FormatCodec.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Production/Checks/QualityLint.h"
#include "Engine/Production/Export/TemporaryFiles.h"
#include "Platform/Files/DirectoryHandle.h"

namespace qm {

std::optional<std::string> MachineExport::Error::errorDescription() const
{
    switch (case_) {
    case Case::unsupportedFormat:
        return "This format does not support export.";
    case Case::emptyDesign:
        return "The design has no visible stitches to export.";
    case Case::wrongExtension:
        return "The filename must use the selected machine format's extension.";
    case Case::companionsUnsupported:
        return "The Bernina USB set (.INF thread list and .BMP icon) is only written with Melco EXP.";
    case Case::companionsExist:
        return "Files with the companion files' names already exist beside the machine file. Choose Replace to "
               "overwrite them.";
    }
    return std::nullopt;
}

std::string MachineExport::Error::caseText() const
{
    switch (case_) {
    case Case::unsupportedFormat:
        return "unsupportedFormat";
    case Case::emptyDesign:
        return "emptyDesign";
    case Case::wrongExtension:
        return "wrongExtension";
    case Case::companionsUnsupported:
        return "companionsUnsupported";
    case Case::companionsExist:
        return "companionsExist";
    }
    return {};
}

bool MachineExport::requiresAcknowledgment() const
{
    return !report.losses.empty() || (hoop && !hoop->fits) || !qualityIssues.empty();
}

// Refusals that need only the format come first, before the stitches are generated. The same
// sequence then feeds the codec, the companions and the hoop check, so they all describe the same
// stitches.
MachineExport MachineExport::prepare(const Design& design, const std::string& formatID, const WriteOptions& options,
                                     const std::optional<Hoop>& hoop, bool berninaUSBSet, const CodecRegistry& registry)
{
    auto codec = registry.codecForFormatID(formatID);
    if (!codec || !codec->capabilities().write)
        throw Error(Error::Case::unsupportedFormat);
    if (berninaUSBSet && formatID != "exp")
        throw Error(Error::Case::companionsUnsupported);

    StitchSequence sequence = generateDetailedSequence(design, GenerationContext{}).sequence;
    Bounds sewn = sequence.sewnBounds();
    // Inverted bounds mean that nothing is sewn, so there is no file worth writing.
    if (sewn.maxX < sewn.minX || sewn.maxY < sewn.minY)
        throw Error(Error::Case::emptyDesign);

    WriteResult written = codec->write(sequence, options);
    std::vector<Companion> companions;
    if (berninaUSBSet) {
        auto entries = BerninaINF::entries(sequence);
        // The encoded file is read back because the thread list has to match its colour blocks one
        // for one: four entries against three decoded blocks stop the export.
        StitchSequence decoded = codec->read(written.data);
        if (decoded.blocks.size() != entries.size())
            throw CodecError::corrupt("EXP color changes do not match the Bernina thread list");
        companions.push_back({"inf", BerninaINF::encode(entries)});
        companions.push_back({"bmp", BerninaIcon::bmp(sequence)});
    }
    // Depends on the artwork and not on the format, so it applies with or without the Bernina set.
    if (auto notice = bundledArtworkNotice(design))
        companions.push_back({"assets-license.txt", Bytes(notice->begin(), notice->end())});

    std::optional<HoopCheck> check;
    // A hoop passed by the caller wins over the design's own; with neither, the check stays empty
    // and cannot ask for acknowledgement.
    if (const auto& chosen = hoop ? hoop : design.hoop)
        check = HoopCheck::check(sequence, *chosen);

    std::vector<QualityIssue> issues;
    try {
        issues = QualityLint::inspect(design);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        // A failed check must not read as "no problems": one finding the user acknowledges.
        Uuid owner = design.objects.empty() ? Uuid{} : design.objects.front().id();
        issues.push_back(QualityIssue{QualityIssue::Kind::analysisIncomplete, owner,
                                      "Quality analysis did not finish: " + userFacingMessage(error) +
                                          " This check is incomplete; review the design before sewing."});
    }

    // The bytes and the sequence are moved only here, after their last use above.
    MachineExport result{std::move(written.data), std::move(written.report), std::move(sequence), std::move(check),
                         std::move(issues), std::move(companions)};
    return result;
}

// Only the last extension is replaced: "Rose.v2.pes" with "inf" gives "Rose.v2.inf", and with
// "assets-license.txt" it gives "Rose.v2.assets-license.txt".
std::filesystem::path MachineExport::companionURL(const std::filesystem::path& machineFile, const Companion& companion)
{
    std::filesystem::path result = machineFile;
    result.replace_extension();
    result += "." + companion.pathExtension;
    return result;
}

std::vector<std::filesystem::path> MachineExport::existingCompanions(const std::filesystem::path& destination) const
{
    std::vector<std::filesystem::path> existing;
    for (const auto& companion : companions) {
        auto path = companionURL(destination, companion);
        std::error_code error;
        // The link itself is examined and not its target, so a dangling link also counts as an
        // existing file. The error code keeps a failed lookup from throwing.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            existing.push_back(path);
    }
    return existing;
}

namespace {

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

} // namespace

// The extension and companion checks run before the folder is opened, so a refusal leaves the disk
// as it was.
void MachineExport::write(const std::filesystem::path& destination, bool replaceCompanions) const
{
    std::string extension = destination.extension().string();
    if (!extension.empty())
        extension = lowercase(extension.substr(1));
    // Compared in lower case, so "Rose.PES" is accepted when the format lists "pes". A name
    // without an extension is refused.
    const auto& allowed = report.format.extensions;
    if (extension.empty() || std::find(allowed.begin(), allowed.end(), extension) == allowed.end())
        throw Error(Error::Case::wrongExtension);
    if (!replaceCompanions && !existingCompanions(destination).empty())
        throw Error(Error::Case::companionsExist);

    std::filesystem::path parent = destination.parent_path();
    if (parent.empty())
        parent = ".";
    // The folder was chosen in a save dialog, so a link to it is the user's own.
    DirectoryHandle folder = DirectoryHandle::open(parent, true);

    // Points at bytes owned by this export, and carries its own replace flag because companions
    // and the machine file follow different rules.
    struct Item {
        std::string name;
        const Bytes* data;
        bool replace;
    };
    std::vector<Item> items;
    for (const auto& companion : companions)
        items.push_back({companionURL(destination, companion).filename().string(), &companion.data,
                         replaceCompanions});
    // Added last because the moves follow the list's order: the new machine file appears only once
    // its companions are in place.
    items.push_back({destination.filename().string(), &data, true});

    TemporaryFileSet temporaries(folder, ".quillmarsh-");
    for (const auto& item : items)
        temporaries.write(item.name, *item.data);
    // The replace flag goes along with each move, so a companion that turns up after the earlier
    // check is not knowingly overwritten.
    for (const auto& item : items)
        temporaries.moveIntoPlace(item.name, item.replace);
    // Called only after the last move, since committing earlier would mark an incomplete set as
    // finished.
    temporaries.commit();
}

// Has to run before designs are saved in machine formats for this route to be used. The registered
// function captures nothing, so it does not depend on the lifetime of any export object.
void MachineExport::installAsDesignFileExport()
{
    DesignFileWriter::setMachineExport(
        [](const Design& design, const FormatCodec& codec, const CodecRegistry& registry) -> DesignFileWriter::Output {
            // Passing no hoop is what makes prepare use the one stored in the design.
            MachineExport prepared =
                prepare(design, codec.format().id, WriteOptions::defaults(), std::nullopt, false, registry);
            // Takes the format's first extension, so the codec must list at least one.
            DesignFileWriter::Output output{std::move(prepared.data), codec.format().extensions.front(), false, {}};
            output.requiresAcknowledgment = prepared.requiresAcknowledgment();
            // Notes are collected from the same three sources that requiresAcknowledgment tests,
            // so an output that needs acknowledgement has at least one note to show.
            for (const auto& loss : prepared.report.losses)
                output.reviewNotes.push_back(loss.message());
            if (prepared.hoop && !prepared.hoop->fits)
                output.reviewNotes.push_back(prepared.hoop->message());
            for (const auto& issue : prepared.qualityIssues)
                output.reviewNotes.push_back(issue.message);
            return output;
        });
}

} // namespace qm
