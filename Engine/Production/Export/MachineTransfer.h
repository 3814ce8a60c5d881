#pragma once

// Copies a reviewed machine export into a folder on a machine's USB stick or any folder the
// user picked, and proves that what landed there is byte for byte what was reviewed. The
// root is the user's; the sub-folder and file name are untrusted texts.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Production/Export/MachineExport.h"

namespace qm {

struct MachineTransfer {
    MachineTransfer() = delete;

    class TransferError : public qm::Error {
    public:
        enum class Case { invalidPath, destinationExists, unsafeDestination, verificationFailed, unsupportedName };
        // unsupportedName carries the name as the user gave it.
        explicit TransferError(Case errorCase, std::string name = {}) : case_(errorCase), name_(std::move(name)) {}
        Case errorCase() const { return case_; }
        const std::string& name() const { return name_; }
        bool operator==(const TransferError& other) const { return case_ == other.case_ && name_ == other.name_; }
        std::optional<std::string> errorDescription() const override;
        std::string caseText() const override;

    private:
        Case case_;
        std::string name_;
    };

    // An empty text or "a/b/c" of real names; "invalidPath" otherwise.
    static void validateRelativeFolder(const std::string& folder);

    // The machine file inside the root. Creates nothing; checks that the root is a real
    // folder and that nothing on the way is a link or a file.
    static std::filesystem::path destination(const std::filesystem::path& root, const std::string& folder,
                                             const std::string& filename);

    // Names of the files of the transfer that already exist: machine file first, then the
    // companions. Empty for an invalid destination.
    static std::vector<std::string> existingFiles(const MachineExport& exported, const std::filesystem::path& root,
                                                  const std::string& folder, const std::string& filename);

    // Writes the companions, then the machine file, through hidden temporary files moved
    // into place with folder handles opened without following links, flushes every file and
    // the folder, and reads every file back past the page cache. Returns the machine file.
    // The destination ends with the old set or the whole new set: a failure part-way, or a
    // read-back that differs, removes what was written and restores what it replaced. Names
    // a FAT drive cannot hold fail with unsupportedName before anything is written.
    static std::filesystem::path write(const MachineExport& exported, const std::filesystem::path& root,
                                       const std::string& folder, const std::string& filename, bool overwrite);
};

} // namespace qm
