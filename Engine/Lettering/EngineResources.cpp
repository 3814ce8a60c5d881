/*
 * Locates the engine's data folder and reads resource files whole. The program's own directory and
 * the environment override become a list of candidates, the first existing folder wins, and
 * engineResourceDirectory keeps that answer for the life of the process.
 * requireEngineResourceDirectory turns a missing folder into an exception, while readResourceFile
 * takes a complete path and does no lookup itself.
 */
#include "Engine/Lettering/EngineResources.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qm {
namespace {

std::filesystem::path programDirectory()
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable /proc link the working directory stands in, so the candidates then depend
    // on where the program was started.
    if (error)
        return std::filesystem::current_path(error);
    return executable.parent_path();
}

} // namespace

std::optional<std::string> EngineResourceError::errorDescription() const
{
    if (case_ == Case::unreadableFile)
        return "The resource file " + path_ + " could not be read. Reinstall Quillmarsh to restore it.";
    return std::string("unable to find bundle named QuillmarshEngine_QuillmarshEngine");
}

std::string EngineResourceError::caseText() const
{
    return case_ == Case::unreadableFile ? "unreadableFile(" + path_ + ")" : "bundleNotFound";
}

std::string readResourceFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EngineResourceError(EngineResourceError::Case::unreadableFile, file.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw EngineResourceError(EngineResourceError::Case::unreadableFile, file.string());
    return bytes;
}

std::vector<std::filesystem::path> engineResourceCandidates(const std::filesystem::path& programDirectory,
                                                            const char* overrideValue)
{
    std::vector<std::filesystem::path> out;
    // An unset or empty override adds nothing. A set one is used as the folder itself, without the
    // bundle name, and the other candidates still follow, so a wrong path falls through to them.
    if (overrideValue && *overrideValue)
        out.emplace_back(overrideValue);
    out.push_back(programDirectory / ".." / "share" / "quillmarsh" / kEngineBundleName);
    out.push_back(programDirectory / "Resources" / kEngineBundleName);
    out.push_back(programDirectory / kEngineBundleName);
    return out;
}

std::optional<std::filesystem::path> findEngineResources(const std::vector<std::filesystem::path>& candidates)
{
    for (const auto& candidate : candidates) {
        // The error code keeps a candidate that cannot be examined from throwing; it is passed
        // over like a missing one.
        std::error_code error;
        if (std::filesystem::is_directory(candidate, error))
            return std::filesystem::weakly_canonical(candidate, error);
    }
    return std::nullopt;
}

const std::optional<std::filesystem::path>& engineResourceDirectory()
{
    // Initialised by the first call, even when several threads arrive together. Changing the
    // variable or creating the folder afterwards has no effect.
    static const std::optional<std::filesystem::path> directory =
        findEngineResources(engineResourceCandidates(programDirectory(), std::getenv("QUILLMARSH_RESOURCE_DIR")));
    return directory;
}

std::filesystem::path requireEngineResourceDirectory()
{
    const auto& directory = engineResourceDirectory();
    if (!directory)
        throw EngineResourceError();
    return *directory;
}

} // namespace qm
