/*
 * Exercises the copying of a prepared export to a machine drive, where a set of files must arrive
 * complete or leave the folder as it was. The path rules come first, then the checks for links,
 * unsupported names and existing files, and after them the writing, reading back and moving into
 * place. One Bernina export of three files is built once and shared by the tests. Each test works
 * in its own temporary folder, and injected faults stand in for full, altering or limited devices.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "Engine/Foundation/Error.h"
#include "Engine/Production/Export/MachineTransfer.h"
#include "tests/Engine/Production/ExportTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;
using Case = MachineTransfer::TransferError::Case;
namespace fs = std::filesystem;

// Catches the transfer's own errors only. A MachineExport::Error or FileSystemError passes through
// and fails the test, which is why tests expecting those use EXPECT_THROW or their own try block.
template <class F>
std::optional<Case> transferFailure(F&& body)
{
    try {
        body();
    } catch (const MachineTransfer::TransferError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// Built on first use and then shared by reference, so the design is generated once for all tests.
// Its companions are the .inf at index 0 and the .bmp at index 1, which makes three files with the
// machine file.
const MachineExport& berninaExport()
{
    static const MachineExport exported = MachineExport::prepare(sewableDesign(), "exp", WriteOptions::defaults(),
                                                                 std::nullopt, true, CodecRegistry::standard());
    return exported;
}

TEST(MachineTransfer, PathRules)
{
    TemporaryFolder root;
    // A name must be a single path component: separators of either kind, the dot names and the
    // empty name are refused. The empty folder passed beside it is valid and means the root
    // itself.
    for (const char* name : {"a/b.pes", "..", ".", "", "a\\b.exp"})
        EXPECT_EQ(transferFailure([&] { MachineTransfer::destination(root.path, "", name); }), Case::invalidPath)
            << name;
    // Every component between slashes must be a real name. A leading slash, a trailing slash and a
    // double slash each leave an empty component, and both dot forms are refused even where the
    // path would stay below the root.
    for (const char* folder : {"/Designs", "Designs/", "Designs//Roses", "Designs/./Roses", "Designs/../Roses"})
        EXPECT_EQ(transferFailure([&] { MachineTransfer::validateRelativeFolder(folder); }), Case::invalidPath)
            << folder;
    EXPECT_EQ(transferFailure([&] { MachineTransfer::destination("relative/root", "", "a.exp"); }), Case::invalidPath);
    EXPECT_EQ(MachineTransfer::destination(root.path, "", "a.exp"), root.path / "a.exp");
    EXPECT_EQ(MachineTransfer::destination(root.path, "Designs/Roses", "a.exp"), root.path / "Designs/Roses/a.exp");
    // Working out a destination must not create its folders; that is left to the write.
    EXPECT_FALSE(fs::exists(root.path / "Designs"));
    // A missing root is reported as unsafe and not created, in contrast to missing folders below
    // the root, which a write does create.
    EXPECT_EQ(transferFailure([&] { MachineTransfer::destination(root.path / "missing", "", "a.exp"); }),
              Case::unsafeDestination);
}

TEST(MachineTransfer, SymbolicLinksAnywhereOnThePathAreRefused)
{
    TemporaryFolder root;
    // The links cover each position on a path: the root, a folder below it, the machine file and a
    // companion. All of them point to places inside the temporary root, so the refusal is for
    // being a link and not for leading outside.
    fs::create_directories(root.path / "real/sub");
    fs::create_directory_symlink(root.path / "real", root.path / "linkroot");
    fs::create_directory_symlink(root.path / "real/sub", root.path / "real/linksub");
    writeAll(root.path / "real/target.exp", "x");
    fs::create_symlink(root.path / "real/target.exp", root.path / "real/sub/rose.exp");
    fs::create_symlink(root.path / "real/target.exp", root.path / "real/sub/tulip.inf");
    // Consent to overwrite is not consent to follow a link, so the refusals must hold with both
    // values.
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        EXPECT_EQ(transferFailure([&] {
                      MachineTransfer::write(berninaExport(), root.path / "linkroot", "", "a.exp", overwrite);
                  }),
                  Case::unsafeDestination);
        EXPECT_EQ(transferFailure([&] {
                      MachineTransfer::write(berninaExport(), root.path / "real", "linksub", "a.exp", overwrite);
                  }),
                  Case::unsafeDestination);
        EXPECT_EQ(transferFailure([&] {
                      MachineTransfer::write(berninaExport(), root.path / "real", "sub", "rose.exp", overwrite);
                  }),
                  Case::unsafeDestination);
        // A companion that is a link: without overwrite it is an existing file first.
        EXPECT_EQ(transferFailure([&] {
                      MachineTransfer::write(berninaExport(), root.path / "real", "sub", "tulip.exp", overwrite);
                  }),
                  overwrite ? Case::unsafeDestination : Case::destinationExists);
    }
    // The links to this file were never written through: its single byte is unchanged after both
    // rounds.
    EXPECT_EQ(readAll(root.path / "real/target.exp"), Bytes{'x'});
    // A file where a folder should be.
    EXPECT_EQ(transferFailure([&] { MachineTransfer::destination(root.path / "real", "target.exp", "a.exp"); }),
              Case::unsafeDestination);
}

TEST(MachineTransfer, WritesCreatesFoldersAndVerifiesPastTheCache)
{
    TemporaryFolder root;
    // No fault is set here; the object is installed for its counters of syncs and cache drops.
    InstalledFaults installed;
    auto written = MachineTransfer::write(berninaExport(), root.path, "Designs/Roses", "rose.exp", false);
    fs::path folder = root.path / "Designs/Roses";
    EXPECT_EQ(written, folder / "rose.exp");
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"rose.bmp", "rose.exp", "rose.inf"}));
    EXPECT_EQ(readAll(folder / "rose.exp"), berninaExport().data);
    EXPECT_EQ(readAll(folder / "rose.bmp"), berninaExport().companions[1].data);
    // Every file flushed, the folder flushed, and every read-back dropped the cache first.
    EXPECT_GE(installed.faults.fileSyncs, 3);
    EXPECT_GE(installed.faults.folderSyncs, 1);
    // Three files make exactly three read-backs. The sync counts above are lower bounds, because
    // additional flushes do no harm.
    EXPECT_EQ(installed.faults.cacheDrops, 3);
}

TEST(MachineTransfer, NeverReplacesUnaskedAndReplacesWhenAsked)
{
    TemporaryFolder root;
    writeAll(root.path / "rose.inf", "old");
    // Just the companion exists, and the list names it without the missing machine file. That one
    // file is enough to stop the whole write below.
    EXPECT_EQ(MachineTransfer::existingFiles(berninaExport(), root.path, "", "rose.exp"),
              std::vector<std::string>{"rose.inf"});
    EXPECT_EQ(transferFailure([&] { MachineTransfer::write(berninaExport(), root.path, "", "rose.exp", false); }),
              Case::destinationExists);
    // The refused write must not leave the two files that had no conflict.
    EXPECT_EQ(folderNames(root.path), std::vector<std::string>{"rose.inf"});
    MachineTransfer::write(berninaExport(), root.path, "", "rose.exp", true);
    EXPECT_EQ(readAll(root.path / "rose.inf"), berninaExport().companions[0].data);
    EXPECT_EQ(folderNames(root.path).size(), 3u);
    // An invalid folder gives an empty list here and does not throw.
    EXPECT_TRUE(MachineTransfer::existingFiles(berninaExport(), root.path, "..", "rose.exp").empty());
}

TEST(MachineTransfer, WrongExtensionAfterThePathChecks)
{
    TemporaryFolder root;
    // A wrong extension is the export's error and not a TransferError. The next check breaks both
    // rules at once and must report the path.
    EXPECT_THROW(MachineTransfer::write(berninaExport(), root.path, "", "rose.txt", false), MachineExport::Error);
    EXPECT_EQ(transferFailure([&] { MachineTransfer::write(berninaExport(), root.path, "", "a/rose.txt", false); }),
              Case::invalidPath);
}

// Runs each fault with and without an old set in the folder. With one, all three files must come
// back with their old contents; without one, the folder must end empty. Overwriting is allowed in
// each case, so the write gets past the check for existing files and fails later.
TEST(MachineTransfer, AFailurePartWayLeavesTheOldSetOrTheWholeNewSet)
{
    const std::vector<std::string> names{"rose.bmp", "rose.exp", "rose.inf"};
    struct Case_ {
        const char* name;
        bool oldSet;
        std::function<void(FileFaults&)> install;
    };
    const std::vector<Case_> cases = {
        {"drive full at the machine file",
         true,
         [](FileFaults& f) {
             // The counter lives inside the lambda, so each case starts from zero. The third write
             // fails after two have succeeded, and those two must be undone as well.
             f.writeError = [count = 0](const std::string&) mutable { return ++count == 3 ? ENOSPC : 0; };
         }},
        {"drive full at the machine file, nothing there before",
         false,
         [](FileFaults& f) {
             f.writeError = [count = 0](const std::string&) mutable { return ++count == 3 ? ENOSPC : 0; };
         }},
        {"companion fails verification",
         true,
         [](FileFaults& f) {
             // Changes one bit of what is read back. The size stays the same, so only a comparison
             // of the contents can notice it.
             f.alterRead = [](const std::string& name, Bytes& data) {
                 if (name == "rose.bmp")
                     data[data.size() / 2] ^= 1;
             };
         }},
        {"companion fails verification, nothing there before",
         false,
         [](FileFaults& f) {
             f.alterRead = [](const std::string& name, Bytes& data) {
                 if (name == "rose.inf")
                     data[0] ^= 1;
             };
         }},
        {"links unsupported, machine file fails verification",
         true,
         [](FileFaults& f) {
             // Without links the old set has to be preserved in some other way, and the last check
             // must still find it complete.
             f.linksUnsupported = true;
             f.alterRead = [](const std::string& name, Bytes& data) {
                 if (name == "rose.exp")
                     data[0] ^= 1;
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder root;
        if (c.oldSet)
            for (const auto& name : names)
                writeAll(root.path / name, "old " + name);
        {
            InstalledFaults installed;
            c.install(installed.faults);
            // The faults raise different error types, so only the fact of a failure is checked
            // here; what matters is the state of the folder below.
            EXPECT_ANY_THROW(MachineTransfer::write(berninaExport(), root.path, "", "rose.exp", true));
        }
        // The installed faults have gone out of scope by now, so the checks look at the folder
        // without them.
        if (c.oldSet) {
            EXPECT_EQ(folderNames(root.path), names);
            for (const auto& name : names) {
                const std::string old = "old " + name;
                EXPECT_EQ(readAll(root.path / name), Bytes(old.begin(), old.end())) << name;
            }
        } else {
            EXPECT_TRUE(folderNames(root.path).empty());
        }
    }
}

TEST(MachineTransfer, AFullDriveIsToldWithTheFileNotItsTemporary)
{
    TemporaryFolder root;
    InstalledFaults installed;
    // Every write fails, whichever of the three files comes first.
    installed.faults.writeError = [](const std::string&) { return ENOSPC; };
    try {
        MachineTransfer::write(berninaExport(), root.path, "", "rose.exp", false);
        ADD_FAILURE() << "written on a full drive";
    } catch (const FileSystemError& error) {
        const std::string told = userFacingMessage(error);
        // The user knows the file by its final name, so neither the prefix nor the ending of the
        // temporary name may appear in the message.
        EXPECT_EQ(told.find(".quillmarsh-"), std::string::npos) << told;
        EXPECT_EQ(told.find(".tmp"), std::string::npos) << told;
        // Only the stem is compared, which leaves open which file of the set failed first.
        EXPECT_EQ(told.rfind("Couldn't write “rose.", 0), 0u) << told;
        EXPECT_NE(told.find(std::strerror(ENOSPC)), std::string::npos) << told;
    }
}

TEST(MachineTransfer, NamesADriveCannotHoldAreRefusedFirst)
{
    TemporaryFolder root;
    // Besides the reserved characters, the list has a control character and names ending in a dot
    // or a space. In "rose.exp." the extension is wrong too, yet the name must be what is
    // reported.
    for (const char* name : {"ro:se.exp", "rose*.exp", "rose?.exp", "ro\"se.exp", "ro<se.exp", "ro>se.exp",
                             "ro|se.exp", "rose.exp.", "rose.exp ", "ro\x01se.exp"}) {
        try {
            MachineTransfer::write(berninaExport(), root.path, "", name, false);
            ADD_FAILURE() << name;
        } catch (const MachineTransfer::TransferError& error) {
            EXPECT_EQ(error, MachineTransfer::TransferError(Case::unsupportedName, name));
            const std::string sentence = error.errorDescription().value_or("");
            EXPECT_NE(sentence.find(name), std::string::npos) << sentence;
            EXPECT_EQ(sentence.find(".quillmarsh-"), std::string::npos) << sentence;
        }
    }
    // Folder components follow the same naming rule as the file name, and the refused folder must
    // not have been created either.
    EXPECT_EQ(transferFailure([&] { MachineTransfer::write(berninaExport(), root.path, "Roses.", "rose.exp", false); }),
              Case::unsupportedName);
    EXPECT_TRUE(folderNames(root.path).empty());
    EXPECT_EQ(MachineTransfer::TransferError(Case::unsupportedName, "a:b.exp").errorDescription(),
              "The name \u201ca:b.exp\u201d cannot be stored on a machine drive. Leave out : * ? \" < > | \\ and do "
              "not end it with a dot or a space.");
}

// Faults of real devices, injected where a loop-mounted FAT image is not available.
TEST(MachineTransfer, DeviceFaults)
{
    // The trailing underscore keeps the local type apart from the alias Case, which its own
    // expected field uses.
    struct Case_ {
        const char* name;
        std::function<void(FileFaults&)> install;
        // An empty value with throwsFileError false means that the transfer must succeed despite
        // the fault.
        std::optional<Case> expected;
        bool throwsFileError;
    };
    const std::vector<Case_> cases = {
        {"no exclusive rename, no links (FAT)",
         [](FileFaults& f) {
             f.noReplaceUnsupported = true;
             f.linksUnsupported = true;
         },
         std::nullopt, false},
        {"no exclusive rename, links", [](FileFaults& f) { f.noReplaceUnsupported = true; }, std::nullopt, false},
        {"a file appears before the move",
         [](FileFaults& f) {
             // Puts a foreign file in place after the check for existing files but before the
             // final move. The transfer must then give up and keep those four bytes, since
             // overwriting was not allowed.
             f.beforeRename = [](const DirectoryHandle& folder, const std::string& to) {
                 if (to == "rose.exp")
                     folder.writeNewFile(to, Bytes{'r', 'a', 'c', 'e'});
             };
         },
         Case::destinationExists, false},
        {"content altered by the device",
         [](FileFaults& f) {
             f.alterRead = [](const std::string& name, Bytes& data) {
                 if (name == "rose.bmp")
                     data[data.size() / 2] ^= 1;
             };
         },
         Case::verificationFailed, false},
        {"device full", [](FileFaults& f) { f.writeError = [](const std::string&) { return ENOSPC; }; },
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder root;
        InstalledFaults installed;
        c.install(installed.faults);
        bool fileError = false;
        std::optional<Case> result;
        // The two error families are recorded separately, so a case that fails with the wrong kind
        // of error is caught as well.
        try {
            MachineTransfer::write(berninaExport(), root.path, "", "rose.exp", false);
        } catch (const MachineTransfer::TransferError& error) {
            result = error.errorCase();
        } catch (const FileSystemError&) {
            fileError = true;
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(fileError, c.throwsFileError);
        // Temporary files must be gone after success and failure alike.
        for (const auto& name : folderNames(root.path))
            EXPECT_EQ(name.rfind(".quillmarsh-", 0), std::string::npos) << name;
        if (!c.expected && !c.throwsFileError) {
            EXPECT_EQ(readAll(root.path / "rose.exp"), berninaExport().data);
        }
        if (c.expected == Case::destinationExists) {
            EXPECT_EQ(readAll(root.path / "rose.exp"), (Bytes{'r', 'a', 'c', 'e'}));
        }
    }
}

} // namespace
} // namespace qm
