/*
 * Checks batch export from source names and data through to files on disk, then the table of
 * machine profiles. outputNames settles the names for a whole batch, prepare turns machine file
 * bytes or a Design into data with its companions and hoop result, and writeNew puts a prepared
 * result on disk. The profile tests look machines up by id and check the format, hoop and machine
 * picked for given sizes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

#include "Engine/Formats/FormatCodec.h"
#include "Engine/Production/Export/BatchExport.h"
#include "Engine/Production/Export/MachineProfile.h"
#include "tests/Engine/Production/ExportTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;

TEST(BatchExport, DistinctOutputNames)
{
    // The old extension is dropped before names are compared, and case is ignored: "rose.exp" is
    // the third "rose", so it gets (3) but keeps its own small r.
    EXPECT_EQ(BatchExport::outputNames({"Rose.pes", "Rose.dst", "rose.exp"}, "jef"),
              (std::vector<std::string>{"Rose.jef", "Rose (2).jef", "rose (3).jef"}));
    // Numbering applies even where a source already has the target extension, and a name without
    // one gains it.
    EXPECT_EQ(BatchExport::outputNames({"Rose.pes", "rose.pes", "Rose"}, "pes"),
              (std::vector<std::string>{"Rose.pes", "rose (2).pes", "Rose (3).pes"}));
    // A colon becomes a dash, a folder part is dropped, and a name with nothing usable left (“..”)
    // falls back to "Design".
    EXPECT_EQ(BatchExport::outputNames({"a:b.pes", "..", "dir/Tulip.dst"}, "dst"),
              (std::vector<std::string>{"a-b.dst", "Design.dst", "Tulip.dst"}));
    // Composed and decomposed é are the same name.
    EXPECT_EQ(BatchExport::outputNames({"Caf\u00e9.pes", "Cafe\u0301.pes"}, "dst"),
              (std::vector<std::string>{"Caf\u00e9.dst", "Cafe\u0301 (2).dst"}));
}

TEST(BatchExport, PrepareFromMachineFilesAndDesigns)
{
    auto dst = MachineExport::prepare(sewableDesign(), "dst", WriteOptions::defaults(), std::nullopt, false,
                                      CodecRegistry::standard());
    auto converted = BatchExport::prepare(dst.data, "rose.dst", "jef", WriteOptions::defaults(), std::nullopt);
    EXPECT_TRUE(converted.qualityIssues.empty());
    EXPECT_TRUE(converted.companions.empty());
    EXPECT_FALSE(converted.hoop);
    // The same bytes with a hoop given: the hoop result is filled only when the caller passes one.
    auto withHoop = BatchExport::prepare(dst.data, "rose.dst", "jef", WriteOptions::defaults(), Hoop{"H", 100, 100});
    ASSERT_TRUE(withHoop.hoop);
    EXPECT_TRUE(withHoop.hoop->fits);

    Design licensed = sewableDesign();
    licensed.metadata.notes = "Motif artwork: Lucide star";
    auto design = BatchExport::prepare(licensed, "pes", WriteOptions::defaults(), std::nullopt);
    ASSERT_EQ(design.companions.size(), 1u);

    // A machine file with no sewn stitches: only jumps.
    StitchSequence jumps;
    jumps.colors = {ColorStop{}};
    jumps.blocks = {block(0, {{J, 0, 0}, {J, 100, 0}})};
    auto codec = CodecRegistry::standard().codecForFormatID("dst");
    // Written outside EXPECT_THROW, so an exception from the codec would fail the test: the
    // refusal has to come from prepare.
    auto bytes = codec->write(jumps, WriteOptions::defaults()).data;
    EXPECT_THROW(BatchExport::prepare(bytes, "a.dst", "jef", WriteOptions::defaults(), std::nullopt),
                 MachineExport::Error);
}

TEST(BatchExport, WriteNewNeverReplaces)
{
    TemporaryFolder folder;
    Design licensed = sewableDesign();
    licensed.metadata.notes = "Motif artwork: Lucide star";
    auto prepared = BatchExport::prepare(licensed, "pes", WriteOptions::defaults(), std::nullopt);
    // A path whose extension is not the prepared format's is refused, and the folder listing below
    // shows that no rose.txt was left.
    EXPECT_THROW(prepared.writeNew(folder.path / "rose.txt"), MachineExport::Error);

    writeAll(folder.path / "rose.pes", "mine");
    try {
        prepared.writeNew(folder.path / "rose.pes");
        // Reached only if writeNew did not throw. The try block stands in for EXPECT_THROW because
        // the error code is checked too.
        ADD_FAILURE();
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), EEXIST);
    }
    // The one name left also shows that the refused write put no licence companion beside the
    // existing file.
    EXPECT_EQ(folderNames(folder.path), std::vector<std::string>{"rose.pes"});
    EXPECT_EQ(readAll(folder.path / "rose.pes"), (Bytes{'m', 'i', 'n', 'e'}));

    // The licence companion exists: the machine file written before it is removed again.
    writeAll(folder.path / "tulip.assets-license.txt", "old");
    EXPECT_THROW(prepared.writeNew(folder.path / "tulip.pes"), FileSystemError);
    EXPECT_EQ(folderNames(folder.path), (std::vector<std::string>{"rose.pes", "tulip.assets-license.txt"}));

    prepared.writeNew(folder.path / "lily.pes");
    EXPECT_EQ(readAll(folder.path / "lily.pes"), prepared.data);
    // The two files from before, plus lily.pes and its licence companion.
    EXPECT_EQ(folderNames(folder.path).size(), 4u);
}

TEST(MachineProfile, Table)
{
    const auto& all = MachineProfile::all();
    // Must stop the test on a mismatch: the loop indexes ids by the table's size, and a seventh
    // profile would read past its end.
    ASSERT_EQ(all.size(), 6u);
    const char* ids[] = {"brother-pe-se", "brother-pr", "babylock", "janome-500e", "husqvarna-viking", "bernina"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, ids[i]);
        EXPECT_EQ(all[i].threadWeightDefault, 40);
    }
    EXPECT_EQ(all[1].hoops.size(), 3u);
    EXPECT_TRUE(all[1].supportsCapFrame);
    EXPECT_EQ(all[1].speedProfileID, "generic-multi");
    EXPECT_EQ(all[4].formatIDs, (std::vector<std::string>{"vp3", "hus", "vip", "shv"}));
    // Lookup goes by id and minds case: "Bernina" is the display name, so it finds nothing.
    EXPECT_EQ(MachineProfile::named(std::string("bernina"))->name, "Bernina");
    EXPECT_FALSE(MachineProfile::named(std::string("Bernina")));
    EXPECT_FALSE(MachineProfile::named(std::nullopt));
}

TEST(MachineProfile, RecommendationsAndSuggestions)
{
    EXPECT_EQ(MachineProfile::named(std::string("brother-pe-se"))->recommendedExportFormatID(), "pes");
    EXPECT_EQ(MachineProfile::named(std::string("janome-500e"))->recommendedExportFormatID(), "jef");
    EXPECT_EQ(MachineProfile::named(std::string("bernina"))->recommendedExportFormatID(), "exp");
    EXPECT_EQ(MachineProfile::named(std::string("husqvarna-viking"))->recommendedExportFormatID(), "vp3");

    auto pr = *MachineProfile::named(std::string("brother-pr"));
    // Either orientation may fit: 120 × 90 is too wide for 100 × 100 but goes into 130 × 180 when
    // turned.
    EXPECT_EQ(pr.recommendedExportHoop(120, 90)->name, "130 × 180 mm");
    EXPECT_EQ(pr.recommendedExportHoop(90, 120)->name, "130 × 180 mm");
    EXPECT_EQ(pr.recommendedExportHoop(100, 100)->name, "100 × 100 mm");
    // Larger than all three hoops, it still gets the largest rather than none.
    EXPECT_EQ(pr.recommendedExportHoop(250, 350)->name, "200 × 300 mm");
    // Zero is a valid size and gets the smallest hoop; negative, infinite and NaN sizes get none.
    EXPECT_EQ(pr.recommendedExportHoop(0, 0)->name, "100 × 100 mm");
    EXPECT_FALSE(pr.recommendedExportHoop(-1, 10));
    EXPECT_FALSE(pr.recommendedExportHoop(std::numeric_limits<double>::infinity(), 10));
    EXPECT_FALSE(pr.recommendedExportHoop(std::numeric_limits<double>::quiet_NaN(), 10));

    EXPECT_EQ(MachineProfile::suggested("pes", std::nullopt)->id, "brother-pe-se");
    EXPECT_EQ(MachineProfile::suggested("pes", std::make_pair(200.0, 300.0))->id, "brother-pr");
    // The limit is inclusive: exactly 130 × 180 stays with the machine suggested when no size is
    // given, while 200 × 300 moves on to "brother-pr".
    EXPECT_EQ(MachineProfile::suggested("pes", std::make_pair(130.0, 180.0))->id, "brother-pe-se");
    EXPECT_FALSE(MachineProfile::suggested("dst", std::nullopt));
}

} // namespace
} // namespace qm
