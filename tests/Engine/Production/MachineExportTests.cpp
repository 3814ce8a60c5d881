/*
 * Exercises a machine export from preparation to the files on disk. Preparing turns a design and a
 * format id into machine bytes, companion files, a hoop result and the findings that need
 * acknowledgement; writing then puts the set into a folder whole or not at all. Refusals are
 * compared by error case, and device trouble is simulated with injected faults. The last test
 * reaches the same export through the design file writer, whose export hook outlives a single call
 * and has to be cleared afterwards.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "Engine/Document/DesignFileWriter.h"
#include "Engine/Formats/CodecError.h"
#include "tests/Engine/Production/ExportTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;
using Case = MachineExport::Error::Case;

// Yields nullopt when the body finishes, so a refusal that fails to happen shows up as a mismatch
// with the expected case. Other exception types are not caught here and fail the test by
// themselves.
template <class F>
std::optional<Case> exportFailure(F&& body)
{
    try {
        body();
    } catch (const MachineExport::Error& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// With the defaults no companions are requested and no hoop is passed, which leaves the design's
// own hoop, if it has one, as the one to check.
MachineExport prepare(const Design& design, const std::string& format, bool bernina = false,
                      std::optional<Hoop> hoop = std::nullopt)
{
    return MachineExport::prepare(design, format, WriteOptions::defaults(), hoop, bernina, CodecRegistry::standard());
}

TEST(MachineExport, SentencesOfItsErrors)
{
    EXPECT_EQ(userFacingMessage(MachineExport::Error(Case::unsupportedFormat)), "This format does not support export.");
    EXPECT_EQ(userFacingMessage(MachineExport::Error(Case::emptyDesign)),
              "The design has no visible stitches to export.");
    EXPECT_EQ(userFacingMessage(MachineExport::Error(Case::wrongExtension)),
              "The filename must use the selected machine format's extension.");
    EXPECT_EQ(userFacingMessage(MachineExport::Error(Case::companionsUnsupported)),
              "The Bernina USB set (.INF thread list and .BMP icon) is only written with Melco EXP.");
}

TEST(MachineExport, RefusalsBeforeGeneration)
{
    // A satin that cannot generate shows that the refusal comes before any stitches.
    auto broken = makeSatin("Broken", 0, 10, 2);
    broken.rails.left.points.clear();
    Design design = makeDesign({broken});
    std::string readOnly;
    for (const auto& format : CodecRegistry::standard().formats()) {
        auto codec = CodecRegistry::standard().codecForFormatID(format.id);
        if (!codec->capabilities().write)
            readOnly = format.id;
    }
    EXPECT_EQ(exportFailure([&] { prepare(design, "nope"); }), Case::unsupportedFormat);
    // Format ids are matched by case: "DST" is refused although "dst" exports.
    EXPECT_EQ(exportFailure([&] { prepare(design, "DST"); }), Case::unsupportedFormat);
    // If every registered format can write, readOnly stays empty and there is nothing to test
    // here.
    if (!readOnly.empty()) {
        EXPECT_EQ(exportFailure([&] { prepare(design, readOnly); }), Case::unsupportedFormat);
    }
    // Two reasons to refuse apply at once, an empty design and companions requested for a format
    // other than EXP. The companion rule has to win.
    EXPECT_EQ(exportFailure([&] { prepare(makeDesign({}), "pes", true); }), Case::companionsUnsupported);
    EXPECT_EQ(exportFailure([&] { prepare(makeDesign({}), "dst"); }), Case::emptyDesign);
    Design hidden = sewableDesign();
    // The objects stay in the design and are only hidden, which must count as empty just as having
    // no objects does.
    for (auto& object : hidden.objects)
        object.modifyBase([](ObjectBase& base) { base.visible = false; });
    EXPECT_EQ(exportFailure([&] { prepare(hidden, "dst"); }), Case::emptyDesign);
}

TEST(MachineExport, CompanionsAndAcknowledgement)
{
    Design design = sewableDesign();
    auto plain = prepare(design, "exp");
    EXPECT_TRUE(plain.companions.empty());
    EXPECT_FALSE(plain.hoop);
    EXPECT_EQ(plain.format().id, "exp");
    // No hoop was checked, so losses and quality issues alone decide whether the user must
    // acknowledge.
    EXPECT_EQ(plain.requiresAcknowledgment(), !plain.report.losses.empty() || !plain.qualityIssues.empty());

    auto bernina = prepare(design, "exp", true);
    ASSERT_EQ(bernina.companions.size(), 2u);
    EXPECT_EQ(bernina.companions[0].pathExtension, "inf");
    EXPECT_EQ(bernina.companions[1].pathExtension, "bmp");

    // A note that names the motif artwork adds a third companion. It comes after the .inf and
    // .bmp, so their indexes 0 and 1 stay the same.
    design.metadata.notes = "Motif artwork: Lucide heart";
    auto licensed = prepare(design, "exp", true);
    ASSERT_EQ(licensed.companions.size(), 3u);
    EXPECT_EQ(licensed.companions[2].pathExtension, "assets-license.txt");
    std::string notice(licensed.companions[2].data.begin(), licensed.companions[2].data.end());
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the notice begins with this text.
    EXPECT_EQ(notice.rfind("Artwork adapted from Lucide. Retain this notice when redistributing design files "
                           "containing these motifs.\n\n",
                           0),
              0u);
}

TEST(MachineExport, HoopCheckPrefersTheArgument)
{
    Design design = sewableDesign();
    design.hoop = Hoop{"Big", 100, 100};
    auto own = prepare(design, "dst");
    ASSERT_TRUE(own.hoop);
    EXPECT_TRUE(own.hoop->fits);
    // The design still carries its 100 mm hoop, in which it fits. The 18 mm wide argument must
    // take its place, and the result then reports 2 mm of overshoot.
    auto small = prepare(design, "dst", false, Hoop{"Small", 18, 50});
    ASSERT_TRUE(small.hoop);
    EXPECT_EQ(small.hoop->hoop.name, "Small");
    EXPECT_FALSE(small.hoop->fits);
    EXPECT_NEAR(small.hoop->overshootMM.width, 2, 1e-9);
    EXPECT_TRUE(small.requiresAcknowledgment());
}

TEST(MachineExport, WriteChecksTheExtensionAndAsksBeforeReplacingCompanions)
{
    TemporaryFolder folder;
    auto exported = prepare(sewableDesign(), "exp", true);
    EXPECT_EQ(exportFailure([&] { exported.write(folder.path / "rose.txt"); }), Case::wrongExtension);
    EXPECT_EQ(exportFailure([&] { exported.write(folder.path / "rose"); }), Case::wrongExtension);
    // The extension is checked before anything is written, so both refusals leave the folder
    // untouched.
    EXPECT_TRUE(folderNames(folder.path).empty());

    // The extension is compared without regard to case. Companions take the stem as typed and
    // their own lower-case extension, giving ROSE.inf beside ROSE.EXP.
    exported.write(folder.path / "ROSE.EXP");
    EXPECT_EQ(folderNames(folder.path), (std::vector<std::string>{"ROSE.EXP", "ROSE.bmp", "ROSE.inf"}));
    EXPECT_EQ(readAll(folder.path / "ROSE.EXP"), exported.data);
    EXPECT_EQ(readAll(folder.path / "ROSE.inf"), exported.companions[0].data);

    // Writing again: the companions exist, so the user is asked first and nothing changes.
    writeAll(folder.path / "ROSE.inf", "mine");
    EXPECT_EQ(exportFailure([&] { exported.write(folder.path / "ROSE.EXP"); }), Case::companionsExist);
    EXPECT_EQ(readAll(folder.path / "ROSE.inf"), Bytes({'m', 'i', 'n', 'e'}));
    EXPECT_EQ(exported.existingCompanions(folder.path / "ROSE.EXP").size(), 2u);
    // The second argument is the user's consent to replace the companions.
    exported.write(folder.path / "ROSE.EXP", true);
    EXPECT_EQ(readAll(folder.path / "ROSE.inf"), exported.companions[0].data);
    EXPECT_EQ(folderNames(folder.path).size(), 3u);
    EXPECT_EQ(MachineExport::companionURL("/a/Rose.exp", exported.companions[0]), "/a/Rose.inf");
}

TEST(MachineExport, AFailedWriteLeavesNoPartialSet)
{
    TemporaryFolder folder;
    auto exported = prepare(sewableDesign(), "exp", true);
    writeAll(folder.path / "rose.exp", "old machine file");
    {
        // The device fills up while the icon is written.
        InstalledFaults installed;
        int writes = 0;
        // Returning 0 lets a write through, so just the second one fails with the disk-full code.
        installed.faults.writeError = [&](const std::string&) { return ++writes == 2 ? ENOSPC : 0; };
        EXPECT_THROW(exported.write(folder.path / "rose.exp"), FileSystemError);
    }
    // Neither a companion nor a temporary file may remain beside the old machine file.
    EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"rose.exp"});
    EXPECT_EQ(readAll(folder.path / "rose.exp"), Bytes({'o', 'l', 'd', ' ', 'm', 'a', 'c', 'h', 'i', 'n', 'e', ' ',
                                                         'f', 'i', 'l', 'e'}));
    {
        // A move into place fails after the companions were moved: they are taken back and
        // the old machine file stays.
        InstalledFaults installed;
        installed.faults.linksUnsupported = true;
        installed.faults.beforeRename = [&](const DirectoryHandle&, const std::string& to) {
            if (to == "rose.exp")
                throw FileSystemError("move into place", to, EIO);
        };
        EXPECT_THROW(exported.write(folder.path / "rose.exp"), FileSystemError);
    }
    EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"rose.exp"});
    EXPECT_EQ(readAll(folder.path / "rose.exp").size(), 16u);
}

TEST(MachineExport, DesignFileWriterSavesThroughTheExport)
{
    MachineExport::installAsDesignFileExport();
    Design design = sewableDesign();
    // A 5 mm hoop is too small for this design, which gives the output something to acknowledge
    // and to note for review.
    design.hoop = Hoop{"Tiny", 5, 5};
    auto output = DesignFileWriter::data(design, "/tmp/x.dst", CodecRegistry::standard());
    EXPECT_EQ(output.fileExtension, "dst");
    EXPECT_EQ(output.data, prepare(design, "dst").data);
    EXPECT_TRUE(output.requiresAcknowledgment);
    EXPECT_FALSE(output.reviewNotes.empty());
    // The export's own error type has to pass through the writer unchanged, or exportFailure would
    // not catch it.
    EXPECT_EQ(exportFailure([&] { DesignFileWriter::data(makeDesign({}), "/tmp/x.dst", CodecRegistry::standard()); }),
              Case::emptyDesign);
    // The installed hook would otherwise stay in place for tests that run later in the same
    // process.
    DesignFileWriter::setMachineExport(nullptr);
}

} // namespace
} // namespace qm
