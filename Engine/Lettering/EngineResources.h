#pragma once

// The engine's own data folder (fonts, icons, licences, card images), found once per process.
//
// Search order: the folder named by the environment variable QUILLMARSH_RESOURCE_DIR; then
// "QuillmarshEngine_QuillmarshEngine.bundle" in the host program's resources
// (<program dir>/../share/quillmarsh), beside the engine code (the program's own folder on
// this platform, as the engine is linked statically: <program dir>/Resources), and in the
// program's own folder (<program dir>).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"

namespace qm {

inline constexpr const char* kEngineBundleName = "QuillmarshEngine_QuillmarshEngine.bundle";

// The resource folder could not be found. The program keeps running; only what needs the
// resources fails.
class EngineResourceError : public Error {
public:
    enum class Case { bundleNotFound, unreadableFile };
    explicit EngineResourceError(Case errorCase = Case::bundleNotFound, std::string path = {})
        : case_(errorCase), path_(std::move(path))
    {
    }
    Case errorCase() const { return case_; }
    // The file of unreadableFile.
    const std::string& path() const { return path_; }
    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    Case case_;
    std::string path_;
};

// The whole file; EngineResourceError(unreadableFile) when it cannot be read.
std::string readResourceFile(const std::filesystem::path& file);

// The resource directory, the same on every call; nothing when no candidate exists (the
// lookup is not repeated).
const std::optional<std::filesystem::path>& engineResourceDirectory();

// The resource directory, or EngineResourceError.
std::filesystem::path requireEngineResourceDirectory();

// The candidates in search order for a program in `programDirectory`, with the override
// variable's value when set. Exposed for tests.
std::vector<std::filesystem::path> engineResourceCandidates(const std::filesystem::path& programDirectory,
                                                            const char* overrideValue);
// The first candidate that is an existing folder.
std::optional<std::filesystem::path> findEngineResources(const std::vector<std::filesystem::path>& candidates);

} // namespace qm
