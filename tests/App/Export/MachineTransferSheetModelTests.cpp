/*
 * Follows the transfer sheet from a prepared export to verified files on a drive and to the
 * sentence the user reads. Each model is built from an export, a profile, callbacks and the
 * fixture's settings, then restores the remembered destination. Choosing a root, folder and
 * filename settles the target, after which checkDestination asks about existing files, copies the
 * set and reports success, or a failure with a note on what the drive now holds. Sheets in one
 * test share settings, so one finds what another stored. Small mounted volumes, file faults and a
 * replaced transfer make the copy fail at chosen points.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QSignalSpy>

#include "App/Export/MachineTransferSheetModel.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Production/Export/MachineTransfer.h"
#include "Library/LibraryFileRef.h"
#include "Platform/Files/DirectoryHandle.h"
#include "tests/App/Export/ExportTestSupport.h"

namespace qm {
namespace {

// Prepares an export without going through the export sheet. The length of the run also controls
// the size of the file: 20 gives a small one, while 90000 is used below to get more than 64 KiB.
MachineExport preparedExport(const std::string& formatID = "pes", bool bernina = false, double length = 20)
{
    return MachineExport::prepare(test::runDesign(length), formatID, WriteOptions::defaults(), std::nullopt, bernina,
                                  CodecRegistry::standard());
}

// The models reach mounted and successes through callbacks into this object. A test can therefore
// change the mounted list while a sheet exists, and the next refreshVolumes sees it.
struct TransferSheet : testing::Test {
    test::ExportFixture fixture;
    std::vector<DetectedVolume> mounted;
    int successes = 0;

    std::unique_ptr<MachineTransferSheetModel> sheet(MachineExport exported = preparedExport(),
                                                     std::optional<std::string> profile = std::nullopt)
    {
        MachineTransferSheetModel::Inputs inputs{std::move(exported), "rose.qmdesign", std::move(profile),
                                                 [this] { ++successes; }, [this] { return mounted; }};
        auto model = std::make_unique<MachineTransferSheetModel>(
            std::move(inputs), MachineDestinationPreferences(*fixture.settings), fixture.services());
        // Reads the stored destination, which is how a second sheet in the same test picks up what
        // the first one saved.
        model->restoreDestination();
        return model;
    }
    std::filesystem::path makeFolder(const std::string& name)
    {
        const auto path = fixture.path(name);
        std::filesystem::create_directories(path);
        return path;
    }
};

TEST_F(TransferSheet, StartsFromTheDesignNameAndNoDestination)
{
    // A mounted stick is offered in the list but not selected: the root stays empty, and writing
    // stays locked, until the user chooses.
    mounted = {{"/media/ann/STICK", DetectedVolume::Kind::removable}};
    auto model = sheet();
    // The design's extension is swapped for that of the export format, so rose.qmdesign becomes
    // rose.pes.
    EXPECT_EQ(model->filename(), "rose.pes");
    EXPECT_EQ(model->rootText(), "No destination selected");
    EXPECT_EQ(model->profileLine(), "Destination for: Unassigned machine");
    EXPECT_EQ(model->volumes(), mounted);
    EXPECT_FALSE(model->canWrite());
    EXPECT_FALSE(model->canForget());
    EXPECT_FALSE(model->destinationLine());
    EXPECT_NE(model->summary().find(" bytes · " + model->exported().format().name +
                                    ". The file will be read back and compared with the reviewed export."),
              std::string::npos);
}

TEST_F(TransferSheet, WritesVerifiesAndRemembersTheDestination)
{
    const auto stick = makeFolder("STICK");
    auto model = sheet();
    fixture.dialogs->answerFolder(stick);
    // The argument is the folder in which the panel opens, and nullopt names none. What counts as
    // the destination is the panel's answer.
    model->chooseDestination(std::nullopt);
    EXPECT_EQ(std::get<FolderPanelRequest>(fixture.dialogs->requests().back()).title,
              "Choose Machine Volume or Folder");
    // The stick is still empty at this point, so the transfer has to create both folder levels
    // itself.
    model->setFolder("EMB/Embf5");
    EXPECT_EQ(model->destinationLine(), "Destination: " + abbreviatedPath(stick / "EMB/Embf5/rose.pes"));
    // Attached only now, so that the single announcement counted below is the one for the finished
    // transfer.
    QSignalSpy announced(model.get(), &MachineTransferSheetModel::announced);
    model->checkDestination();
    EXPECT_EQ(model->success(), "Verified rose.pes in STICK.");
    EXPECT_EQ(test::fileBytes(stick / "EMB/Embf5/rose.pes"), model->exported().data);
    EXPECT_EQ(successes, 1);
    // A verified write locks the button for this target. Another filename is a new target and
    // unlocks it again.
    EXPECT_FALSE(model->canWrite());
    ASSERT_EQ(announced.size(), 1);
    model->setFilename("rose2.pes");
    EXPECT_TRUE(model->canWrite());

    // A second sheet for the same (unassigned) machine starts at the remembered place.
    auto again = sheet();
    EXPECT_EQ(again->root(), stick);
    EXPECT_EQ(again->folder(), "EMB/Embf5");
    // Another profile has its own destination.
    auto other = sheet(preparedExport(), std::string("brother-pe-family"));
    EXPECT_FALSE(other->root());
}

TEST_F(TransferSheet, ExistingFilesAreListedAndReplacedOnlyOnConfirmation)
{
    const auto stick = makeFolder("STICK");
    auto model = sheet(preparedExport("exp", true));
    fixture.dialogs->answerFolder(stick);
    model->chooseDestination(std::nullopt);
    EXPECT_NE(model->summary().find(" with .INF and .BMP companions of the same name."), std::string::npos);
    // The single byte 9 makes it easy to see afterwards whether the file was left alone or
    // replaced.
    test::writeBytes(stick / "rose.exp", {9});
    fixture.dialogs->answerAlert("Cancel");
    model->checkDestination();
    EXPECT_EQ(fixture.dialogs->alerts().back().title, "Replace existing machine file?");
    EXPECT_EQ(fixture.dialogs->alerts().back().message, "rose.exp already exists in the selected machine folder.");
    EXPECT_EQ(test::fileBytes(stick / "rose.exp"), (std::vector<std::uint8_t>{9}));
    // With a second file in the way the alert changes to the plural. One confirmation then covers
    // the whole set.
    test::writeBytes(stick / "rose.bmp", {9});
    fixture.dialogs->answerAlert("Replace");
    model->checkDestination();
    EXPECT_EQ(fixture.dialogs->alerts().back().title, "Replace existing machine files?");
    EXPECT_NE(fixture.dialogs->alerts().back().message.find("already exist in"), std::string::npos);
    EXPECT_EQ(test::fileBytes(stick / "rose.exp"), model->exported().data);
    EXPECT_TRUE(model->success());
}

TEST_F(TransferSheet, ADriveWithTooLittleRoomIsToldBeforeWriting)
{
    const auto stick = makeFolder("STICK");
    const auto exported = preparedExport("exp", true);
    // The room needed is the machine file plus its companions, as they are sent as one set.
    std::int64_t needed = static_cast<std::int64_t>(exported.data.size());
    for (const auto& companion : exported.companions)
        needed += static_cast<std::int64_t>(companion.data.size());
    // One byte short is the tightest case that must still be refused. The callback captures free
    // by reference, so the same model sees the new values set further down.
    std::optional<std::int64_t> free = needed - 1;
    MachineTransferSheetModel::Inputs inputs{exported, "rose.qmdesign", std::nullopt, [this] { ++successes; },
                                             [this] { return mounted; },
                                             [&free](const std::filesystem::path&) { return free; }};
    MachineTransferSheetModel model(std::move(inputs), MachineDestinationPreferences(*fixture.settings),
                                    fixture.services());
    model.restoreDestination();
    fixture.dialogs->answerFolder(stick);
    model.chooseDestination(std::nullopt);
    model.checkDestination();
    EXPECT_EQ(model.failure(), MachineTransferSheetModel::notEnoughSpace(needed - 1, needed));
    EXPECT_EQ(model.failureNote(), std::string(MachineTransferSheetModel::keptEarlierFiles));
    // The shortage is noticed before the first copy, so not even a temporary file may be on the
    // stick.
    EXPECT_TRUE(std::filesystem::is_empty(stick));
    EXPECT_EQ(successes, 0);
    // Exactly enough room, or a drive that cannot tell: the set is written.
    for (const auto room : {std::optional<std::int64_t>(needed), std::optional<std::int64_t>()}) {
        free = room;
        // Empties the stick between the passes, as the second one would otherwise find the first
        // one's files and ask whether to replace them.
        std::filesystem::remove_all(stick);
        std::filesystem::create_directories(stick);
        model.checkDestination();
        EXPECT_FALSE(model.failure());
        EXPECT_EQ(test::fileBytes(stick / "rose.exp"), exported.data);
    }
    EXPECT_EQ(successes, 2);
    EXPECT_EQ(MachineTransferSheetModel::notEnoughSpace(1000, 40000).rfind("The drive has only ", 0), 0u);
}

TEST_F(TransferSheet, RefusedNamesAndFoldersShowTheirSentences)
{
    const auto stick = makeFolder("STICK");
    auto model = sheet();
    fixture.dialogs->answerFolder(stick);
    model->chooseDestination(std::nullopt);
    const std::string invalid = "Use a filename without slashes and a relative folder path without dot components.";
    for (const char* folder : {"EMB/../x", "/EMB", "EMB//x", "EMB\\x"}) {
        // A bad folder is reported as soon as it is set, without waiting for checkDestination, and
        // there is no destination line while it stands.
        model->setFolder(folder);
        EXPECT_EQ(model->failure(), invalid) << folder;
        EXPECT_FALSE(model->destinationLine());
    }
    // The refused folders never reached the settings, which still hold the empty folder from
    // choosing the root.
    EXPECT_EQ(MachineDestinationPreferences(*fixture.settings).destination(std::nullopt).folder, "");
    model->setFolder("EMB");
    EXPECT_FALSE(model->failure());
    model->setFilename("rose.dst");
    model->checkDestination();
    EXPECT_EQ(model->failure(), "The filename must use the selected machine format's extension.");
    EXPECT_FALSE(std::filesystem::exists(stick / "EMB" / "rose.dst"));
}

TEST_F(TransferSheet, VanishedVolumeFallsBackToNoDestination)
{
    const auto stick = makeFolder("STICK");
    mounted = {{stick, DetectedVolume::Kind::removable}};
    auto model = sheet();
    fixture.dialogs->answerFolder(stick);
    model->chooseDestination(stick);
    EXPECT_EQ(std::get<FolderPanelRequest>(fixture.dialogs->requests().back()).directory, stick);
    model->checkDestination();
    ASSERT_TRUE(model->success());
    // The folder and its entry in the mounted list both disappear, as when a stick is pulled out.
    // The refresh then has to drop the root and also the success line, which spoke of a drive that
    // is gone.
    std::filesystem::remove_all(stick);
    mounted.clear();
    model->refreshVolumes();
    EXPECT_FALSE(model->root());
    EXPECT_FALSE(model->success());
    EXPECT_EQ(model->rootText(), "No destination selected");
    EXPECT_TRUE(model->canForget()); // the remembered destination stays
    auto reopened = sheet();
    EXPECT_FALSE(reopened->root());
    // Forgetting works without a root, since the stored bookmark alone is enough to allow it.
    reopened->forgetDestination();
    EXPECT_FALSE(reopened->canForget());
    EXPECT_TRUE(MachineDestinationPreferences(*fixture.settings).destination(std::nullopt).bookmark.empty());
}

// A small file system of its own that can fill up and turn read-only. Needs the right to
// mount (root in the build container); skipped elsewhere.
struct SmallVolume {
    std::filesystem::path path;
    // Stays false when the mount is refused. Tests then skip, and the destructor does not try to
    // unmount.
    bool mounted = false;
    SmallVolume(const std::filesystem::path& where, const char* options) : path(where)
    {
        std::filesystem::create_directories(path);
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
    }
    bool remount(unsigned long flags, const char* options)
    {
        // MS_REMOUNT changes the options of the mounted volume in place, so the files on it stay.
        return ::mount("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | flags, options) == 0;
    }
    ~SmallVolume()
    {
        // MNT_DETACH takes the volume out of the tree even while something on it is still open,
        // where a plain unmount would fail as busy.
        if (mounted)
            ::umount2(path.c_str(), MNT_DETACH);
    }
};

TEST_F(TransferSheet, FullVolumeKeepsTheEarlierSet)
{
    SmallVolume volume(fixture.path("SMALL"), "size=64k");
    if (!volume.mounted)
        GTEST_SKIP() << "no right to mount a test volume here";
    auto small = sheet(preparedExport("exp", true, 20));
    fixture.dialogs->answerFolder(volume.path);
    small->chooseDestination(std::nullopt);
    small->checkDestination();
    ASSERT_TRUE(small->success()) << small->failure().value_or("");
    // Read before the second attempt, so that there is something to compare the surviving files
    // with.
    const auto earlier = test::fileBytes(volume.path / "rose.exp");
    const auto earlierINF = test::fileBytes(volume.path / "rose.inf");

    // A much larger design cannot fit: the earlier set stays whole and the user is told so.
    auto large = sheet(preparedExport("exp", true, 90000));
    // Makes sure of the premise: the machine file alone is larger than the 64 × 1024 = 65536 bytes
    // of the whole volume, so the copy must fail.
    ASSERT_GT(large->exported().data.size(), 64u * 1024u);
    // No folder is chosen here, because this sheet restored the destination the first one stored.
    // The same filename puts the earlier set at risk.
    large->setFilename("rose.exp");
    fixture.dialogs->answerAlert("Replace");
    large->checkDestination();
    ASSERT_TRUE(large->failure());
    EXPECT_EQ(large->failureNote(), std::string(MachineTransferSheetModel::keptEarlierFiles));
    EXPECT_EQ(test::fileBytes(volume.path / "rose.exp"), earlier);
    EXPECT_EQ(test::fileBytes(volume.path / "rose.inf"), earlierINF);
    // New files carry this prefix until they are moved to their final names, and a failed transfer
    // has to remove them again.
    for (const auto& entry : std::filesystem::directory_iterator(volume.path))
        EXPECT_EQ(entry.path().filename().string().rfind(".quillmarsh-", 0), std::string::npos) << entry.path();

    // Read-only: refused with the system's sentence, nothing changes.
    ASSERT_TRUE(volume.remount(MS_RDONLY, "size=64k"));
    auto blocked = sheet(preparedExport("pes"));
    // A new name, so there is nothing to replace and no alert to answer. What stops this transfer
    // is the read-only volume.
    blocked->setFilename("other.pes");
    blocked->checkDestination();
    EXPECT_TRUE(blocked->failure());
    EXPECT_FALSE(std::filesystem::exists(volume.path / "other.pes"));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// The file system under the test accepts a colon in a name, so the refusal has to come from the
// sheet's own rule for machine drives and not from a failed write.
TEST_F(TransferSheet, NamesAMachineDriveCannotHoldAreRefusedBeforeWriting)
{
    const auto stick = makeFolder("STICK");
    auto model = sheet();
    fixture.dialogs->answerFolder(stick);
    model->chooseDestination(std::nullopt);
    model->setFilename("ro:se.pes");
    model->checkDestination();
    EXPECT_EQ(model->failure(), "The name \u201cro:se.pes\u201d cannot be stored on a machine drive. Leave out : * ? "
                                "\" < > | \\ and do not end it with a dot or a space.");
    EXPECT_TRUE(std::filesystem::is_empty(stick));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// The stick comes back as a new file system at the same place: the remembered folder is used
// and its bookmark renewed and stored again.
TEST_F(TransferSheet, StaleBookmarkIsRenewedWhenTheSheetIsShown)
{
    const auto stick = makeFolder("STICK");
    auto first = sheet();
    fixture.dialogs->answerFolder(stick);
    first->chooseDestination(std::nullopt);
    // Kept to show that the later bookmark really differs although the path is the same.
    const auto oldBookmark = first->bookmark();
    std::filesystem::remove_all(stick);
    makeFolder("OTHER"); // keeps the old inode number from coming straight back
    makeFolder("STICK");
    auto again = sheet();
    EXPECT_EQ(again->root(), stick);
    EXPECT_NE(again->bookmark(), oldBookmark);
    // The renewed bookmark is stored while the sheet restores its destination, without any action
    // by the user, so the next sheet starts from one that is up to date.
    EXPECT_EQ(MachineDestinationPreferences(*fixture.settings).destination(std::nullopt).bookmark, again->bookmark());
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Installs file faults for one scope.
struct InstalledFaults {
    FileFaults faults;
    // The registered pointer leads to this object's own member, so the object must live as long as
    // the faults are wanted. Its destructor takes the pointer back, or later file work would use a
    // dead object.
    InstalledFaults() { setFileFaults(&faults); }
    ~InstalledFaults() { setFileFaults(nullptr); }
};

// Looks through an open handle and not a path, since the path may no longer lead to the drive. A
// folder that cannot be listed counts as a failure, so it never passes for an empty one.
bool holdsNoTemporaries(const DirectoryHandle& folder)
{
    // closedir also closes the descriptor it works on. The stream gets a duplicate, so that the
    // handle stays open for the reads that follow.
    const auto fd = ::dup(folder.descriptor());
    auto* dir = ::fdopendir(fd);
    if (!dir)
        return false;
    bool clean = true;
    while (auto* entry = ::readdir(dir))
        if (std::string(entry->d_name).rfind(".quillmarsh-", 0) == 0)
            clean = false;
    ::closedir(dir);
    return clean;
}

// A drive that goes away or turns read-only part-way through a copy: what the drive holds
// afterwards is read through a folder handle opened before (the drive as it will be when it
// comes back), and the note under the failure says which set that is.
TEST_F(TransferSheet, DriveFailingPartWayIsToldAsItEnds)
{
    struct Case {
        const char* name;
        bool earlierSet;     // the drive holds an earlier send of the same names
        bool removeDrive;    // the drive is unmounted while the machine file is copied
        const char* note;
    };
    const Case cases[] = {
        {"removed while copying, earlier set", true, true, MachineTransferSheetModel::keptEarlierFiles},
        {"removed while copying, empty drive", false, true, MachineTransferSheetModel::keptEarlierFiles},
        {"read-only while moving into place", false, false, MachineTransferSheetModel::holdsUnknownFiles},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own volume, as the one before may have been unmounted or made
        // read-only. The size of 1m leaves enough room that only the installed fault can stop the
        // copy.
        SmallVolume volume(fixture.path("VOL" + std::to_string(index++)), "size=1m");
        if (!volume.mounted)
            GTEST_SKIP() << "no right to mount a test volume here";
        // Opened before anything fails. After the detach this handle still reaches the volume,
        // while the path shows only the bare folder underneath.
        const auto drive = DirectoryHandle::open(volume.path);
        std::vector<std::uint8_t> earlier;
        if (c.earlierSet) {
            auto first = sheet(preparedExport("exp", true, 20));
            fixture.dialogs->answerFolder(volume.path);
            first->chooseDestination(std::nullopt);
            first->checkDestination();
            ASSERT_TRUE(first->success()) << first->failure().value_or("");
            earlier = test::fileBytes(volume.path / "rose.exp");
        }
        // A length of 40 instead of 20 gives other bytes than the earlier set, so an unwanted
        // replacement would show.
        auto model = sheet(preparedExport("exp", true, 40));
        fixture.dialogs->answerFolder(volume.path);
        model->chooseDestination(std::nullopt);
        model->setFilename("rose.exp");
        // Installed only after the earlier set has been sent, so that this send succeeds. Being
        // declared after the volume, it is also destroyed first, and the faults are gone before
        // the unmount.
        InstalledFaults installed;
        if (c.removeDrive) {
            // The companions' copies are on the drive; the machine file's, written third, is not.
            installed.faults.writeError = [&, count = 0](const std::string&) mutable {
                // The first two calls return 0 and go through. The third detaches the drive and
                // returns EIO, and later calls return 0 again because the count has passed 3.
                if (++count != 3 || !volume.mounted)
                    return 0;
                ::umount2(volume.path.c_str(), MNT_DETACH);
                // Tells the destructor that the volume is already gone, so that it does not
                // unmount the path a second time.
                volume.mounted = false;
                return EIO;
            };
        } else {
            // Waits until the machine file itself is about to get its final name. From then on the
            // drive takes no changes, neither the move nor any tidying up, so the note can only
            // say that its contents are unknown.
            installed.faults.beforeRename = [&](const DirectoryHandle&, const std::string& to) {
                if (to == "rose.exp")
                    volume.remount(MS_RDONLY, "size=1m");
            };
        }
        // Serves the case with an earlier set, whose files have the same names.
        fixture.dialogs->answerAlert("Replace");
        model->checkDestination();
        ASSERT_TRUE(model->failure());
        EXPECT_EQ(model->failureNote(), std::string(c.note));
        // The contents are checked only where the note makes a promise about them: no temporaries,
        // and either the earlier file unchanged or no machine file at all.
        if (c.note == MachineTransferSheetModel::keptEarlierFiles) {
            EXPECT_TRUE(holdsNoTemporaries(drive));
            if (c.earlierSet)
                EXPECT_EQ(drive.readFile("rose.exp"), earlier);
            else
                EXPECT_EQ(drive.itemType("rose.exp"), ItemType::missing);
        }
    }
}

// Every file landed but the transfer still failed (a flush at the very end): the user is told
// the destination holds the whole new set.
TEST_F(TransferSheet, FailureAfterTheWholeSetLandedSaysSo)
{
    const auto stick = makeFolder("STICK");
    auto model = sheet(preparedExport("exp", true));
    fixture.dialogs->answerFolder(stick);
    model->chooseDestination(std::nullopt);
    // Runs the real transfer first and throws afterwards, so all the files are in place when the
    // error arrives. The note must therefore reflect what the destination holds and not merely
    // that the transfer threw.
    model->setTransfer([](const MachineExport& exported, const std::filesystem::path& root, const std::string& folder,
                          const std::string& filename, bool overwrite) -> std::filesystem::path {
        MachineTransfer::write(exported, root, folder, filename, overwrite);
        throw FileSystemError("flush", folder, EIO);
    });
    model->checkDestination();
    ASSERT_TRUE(model->failure());
    EXPECT_EQ(model->failureNote(), std::string(MachineTransferSheetModel::holdsNewFiles));
    EXPECT_EQ(test::fileBytes(stick / "rose.exp"), model->exported().data);
}

} // namespace
} // namespace qm
