/*
 * Pins the wording of the export texts and the choice of volumes offered, mostly with fixed inputs
 * and expected values written out in full. The mount table is first parsed from text, with the
 * folder listing supplied by the test. The last test mounts a real tmpfs and watches it through
 * the monitor, so it alters the system's mounts while it runs and is skipped where mounting is
 * refused.
 */
#include <gtest/gtest.h>

#include "App/Export/ExportTexts.h"
#include "App/Export/MachineVolumes.h"

namespace qm {
namespace {

TEST(ExportTexts, BatchPreparationStatus)
{
    struct Case {
        std::int64_t designs, failed, warned;
        const char* expected;
    };
    // Each count above zero adds its own sentence, failures before warnings, and "No warnings."
    // appears only when both are zero. Thus 3, 1, 0 mentions the failure alone. Just 1 takes the
    // singular, and 1200 is written without a separator.
    const Case cases[] = {
        {1, 0, 0, "Ready to convert 1 design. No warnings."},
        {0, 0, 0, "Ready to convert 0 designs. No warnings."},
        {3, 1, 0, "Ready to convert 3 designs. 1 could not be prepared."},
        {3, 1, 2, "Ready to convert 3 designs. 1 could not be prepared. 2 with warnings."},
        {2, 0, 1, "Ready to convert 2 designs. 1 with warnings."},
        {1200, 0, 0, "Ready to convert 1200 designs. No warnings."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batchPreparationStatus(c.designs, c.failed, c.warned), c.expected);
}

TEST(ExportTexts, CompletionAndReportStatus)
{
    EXPECT_EQ(batchCompletionStatus(0, 3), "Conversion finished. 0 written, 3 not written.");
    EXPECT_EQ(batchCompletionStatus(1, 1), "Conversion finished. 1 written, 1 not written.");
    struct Case {
        std::int64_t warnings;
        bool hoop, review;
        const char* expected;
    };
    // An unchecked hoop adds its sentence whatever the number of warnings, and the request to
    // review comes last, only when review is set.
    const Case cases[] = {
        {0, true, false, "Compatibility report ready. No warnings."},
        {1, false, true,
         "Compatibility report ready. 1 warning. Hoop fit not checked. Review them and select the review checkbox to "
         "enable export."},
        {4, true, true,
         "Compatibility report ready. 4 warnings. Review them and select the review checkbox to enable export."},
        {0, false, false, "Compatibility report ready. No warnings. Hoop fit not checked."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compatibilityReportStatus(c.warnings, c.hoop, c.review), c.expected);
}

TEST(ExportTexts, NamesHoopsAndLists)
{
    EXPECT_EQ(replacingExtension("rose.qmdesign", "pes"), "rose.pes");
    EXPECT_EQ(replacingExtension("rose", "pes"), "rose.pes");
    // Only the last extension is replaced, and a name without one gains it.
    EXPECT_EQ(replacingExtension("my.rose.dst", "pes"), "my.rose.pes");
    EXPECT_EQ(offeredExportHoops()[1].name, "130 × 180 mm");
    // Choice 0 yields no hoop, so callers must test the result before they read its size.
    EXPECT_FALSE(offeredExportHoop(0));
    EXPECT_EQ(offeredExportHoop(3)->heightMM, 300);
    // The locale is passed in explicitly, so the grouping commas and the "and" do not depend on
    // the machine's settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(companionExtensionList({{"inf", {}}, {"bmp", {}}}, english), ".INF and .BMP");
    // Both numbers grouped, as the canvas writes its stitch count.
    EXPECT_EQ(stitchAndByteCounts(5662, 56789, english), "5,662 stitch records · 56,789 bytes");
    EXPECT_EQ(stitchAndByteCounts(12, 999, english), "12 stitch records · 999 bytes");
    const auto formats = writableMachineFormats();
    ASSERT_FALSE(formats.empty());
    for (const auto& format : formats)
        EXPECT_EQ(formatPickerLabel(format), format.name + " (." + format.extensions.front() + ")");
}

TEST(MachineVolumes, MountTableOffersWritableRemovableAndNetworkVolumes)
{
    // Each line gives device, mount point, type and options. A space inside a path is written as
    // the octal escape \040 and must come back as a space.
    const std::string table =
        "/dev/vda / ext4 rw,relatime 0 0\n"
        "/dev/sdb1 /media/ann/EMB\\040STICK vfat rw,nosuid,nodev 0 0\n"
        "/dev/sdc1 /run/media/ann/CARD vfat ro,nosuid 0 0\n"
        "/dev/sdd1 /mnt/usb exfat rw 0 0\n"
        "/dev/sde1 /mnt ext4 rw 0 0\n"
        "nas:/emb /home/ann/nas nfs4 rw,relatime 0 0\n"
        "//nas/share /srv/share cifs ro 0 0\n"
        "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid 0 0\n"
        "tmpfs /media/ram tmpfs rw 0 0\n"
        "broken line\n";
    const auto mounts = parseMountTable(table);
    // Ten lines give nine mounts, since the last one lacks the needed fields and is dropped.
    ASSERT_EQ(mounts.size(), 9u);
    EXPECT_EQ(mounts[1].mountPoint, "/media/ann/EMB STICK");
    // The callback replaces reading the gvfs folder from disk; the share it lists there is offered
    // in place of the mount itself.
    const auto volumes = offeredVolumes(mounts, [](const std::filesystem::path& folder) {
        return std::vector<std::filesystem::path>{folder / "smb-share:server=nas,share=emb"};
    });
    using K = DetectedVolume::Kind;
    // The order follows the table. The root, the two read-only mounts and /mnt itself are left
    // out, although /mnt/usb beneath it is offered.
    const std::vector<DetectedVolume> expected{
        {"/media/ann/EMB STICK", K::removable},
        {"/mnt/usb", K::removable},
        {"/home/ann/nas", K::network},
        {"/run/user/1000/gvfs/smb-share:server=nas,share=emb", K::network},
        {"/media/ram", K::removable},
    };
    EXPECT_EQ(volumes, expected);
    EXPECT_EQ(volumes[0].title(), "EMB STICK");
    EXPECT_EQ(volumes[2].title(), "nas (network)");
}

} // namespace
} // namespace qm

#include <sys/mount.h>
#include <unistd.h>

#include <QSignalSpy>

namespace qm {
namespace {

// A real mount under /mnt: offered while writable, gone when read-only, and the monitor hears
// each change. Needs the right to mount (root in the build container); skipped elsewhere.
TEST(MachineVolumes, MountsAreFollowedAndReadOnlyOnesLeftOut)
{
    // The process id in the name keeps test runs going on at the same time apart.
    const std::filesystem::path point = "/mnt/qm-export-test-" + std::to_string(::getpid());
    std::error_code error;
    std::filesystem::create_directories(point, error);
    if (error || ::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=16k") != 0) {
        // The folder may already exist when the mount is refused, so it is removed before
        // skipping. The error_code form reports a failure without throwing.
        std::filesystem::remove(point, error);
        GTEST_SKIP() << "no right to mount a test volume here";
    }
    // Created after the first mount, so the signal awaited below belongs to the remount.
    MachineVolumeMonitor monitor;
    QSignalSpy changed(&monitor, &MachineVolumeMonitor::changed);
    const auto offered = [&] {
        const auto volumes = mountedMachineVolumes();
        return std::find(volumes.begin(), volumes.end(), DetectedVolume{point, DetectedVolume::Kind::removable}) !=
               volumes.end();
    };
    EXPECT_TRUE(offered());
    ASSERT_EQ(::mount("tmpfs", point.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16k"), 0);
    // The wait runs the event loop until the signal arrives and returns false after ten seconds
    // without one.
    EXPECT_TRUE(changed.wait(10000));
    EXPECT_FALSE(offered());
    ::umount2(point.c_str(), MNT_DETACH);
    // The folder can be removed only after the volume has been detached from it.
    std::filesystem::remove(point, error);
}

} // namespace
} // namespace qm
