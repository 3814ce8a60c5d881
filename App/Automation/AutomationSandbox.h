#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qm {

// The one folder an automation run may write into, and the rules for every path and file
// name a script uses: absolute paths only, never the volume root, the home folder or a
// cloud-synced or privacy-protected folder below it, plain file names only, nothing
// overwritten. Failures are AutomationInvalid with the sentence the log records.
class AutomationSandbox {
public:
    // The folders below the home folder that are refused, in the order they are tested.
    static const std::vector<std::string>& refusedFolders();

    // Standardised, with every symbolic link of its existing part resolved.
    static std::filesystem::path resolved(const std::filesystem::path& path);
    static void checkPath(const std::string& path, const std::filesystem::path& home);
    static void checkPlainFileName(const std::string& name);

    // The output folder, which must exist already (it is never created).
    AutomationSandbox(const std::string& directory, const std::filesystem::path& home);

    const std::filesystem::path& directory() const { return directory_; }
    // A file that is already in the folder.
    std::filesystem::path existingFile(const std::string& name) const;
    // A new file in the folder; refused when anything is there already.
    std::filesystem::path newFile(const std::string& name) const;

    bool operator==(const AutomationSandbox&) const = default;

private:
    std::filesystem::path directory_;
};

} // namespace qm
