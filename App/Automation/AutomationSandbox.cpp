/*
 * Turns the paths and names a script gives into checked locations in one output folder. The
 * constructor checks the folder and keeps it in resolved form, and the two file lookups test a
 * name before joining it to that folder. They differ in what must be there: one needs an entry,
 * the other needs none. Nothing here creates or opens a file, and a refusal is thrown as
 * AutomationInvalid.
 */
#include "App/Automation/AutomationSandbox.h"

#include <system_error>
#include <vector>

#include "App/Automation/AutomationScript.h"
#include "Engine/Foundation/Text.h"

namespace qm {

const std::vector<std::string>& AutomationSandbox::refusedFolders()
{
    static const std::vector<std::string> folders{"Library/Mobile Documents", "Library/CloudStorage", "Desktop",
                                                  "Documents", "Downloads"};
    return folders;
}

std::filesystem::path AutomationSandbox::resolved(const std::filesystem::path& path)
{
    // The error-code overload reports a failed lookup without throwing; the path is then only
    // normalised as text.
    std::error_code error;
    auto out = std::filesystem::weakly_canonical(path, error);
    if (error)
        out = path.lexically_normal();
    // No trailing separator, so that comparisons are by components.
    auto text = out.string();
    // The size test keeps the root “/” itself, while “/tmp/out/” becomes “/tmp/out”.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

void AutomationSandbox::checkPath(const std::string& path, const std::filesystem::path& home)
{
    if (path.empty() || path.front() != '/')
        throw AutomationInvalid("Automation paths must be absolute.");
    // Both sides are resolved first, so a link that leads to a refused folder is compared by its
    // target.
    const auto target = resolved(path).string();
    const auto homeFolder = resolved(home).string();
    if (target == "/" || target == homeFolder)
        throw AutomationInvalid("Automation may not use the home folder or the volume root.");
    for (const auto& folder : refusedFolders()) {
        const auto full = homeFolder + "/" + folder;
        // The added “/” limits the match to whole components: with home “/home/u”,
        // “/home/u/Documents/run” is refused but “/home/u/Documents2” is not.
        if (target == full || target.rfind(full + "/", 0) == 0)
            throw AutomationInvalid("Automation may not use cloud-synced or privacy-protected folders (" + full + ").");
    }
}

void AutomationSandbox::checkPlainFileName(const std::string& name)
{
    // The empty test comes first because front() needs a character. Refusing a leading dot also
    // rules out “.” and “..”.
    const bool plain = !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
                       name.find(':') == std::string::npos && name.find('\0') == std::string::npos &&
                       graphemeCount(name) <= 120;
    if (!plain)
        throw AutomationInvalid("“" + name + "” is not a plain file name. Give a name, not a path.");
}

AutomationSandbox::AutomationSandbox(const std::string& directory, const std::filesystem::path& home)
{
    checkPath(directory, home);
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error))
        throw AutomationInvalid("The automation output folder does not exist. Create it first; Quillmarsh will not.");
    // newFile compares a parent path with this text, so it must have no trailing separator.
    directory_ = resolved(directory);
}

std::filesystem::path AutomationSandbox::existingFile(const std::string& name) const
{
    checkPlainFileName(name);
    const auto file = directory_ / name;
    std::error_code error;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // present.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        throw AutomationInvalid("“" + name + "” is not in the output folder.");
    return file;
}

std::filesystem::path AutomationSandbox::newFile(const std::string& name) const
{
    checkPlainFileName(name);
    const auto file = directory_ / name;
    if (file.parent_path().string() != directory_.string())
        throw AutomationInvalid("“" + name + "” leaves the output folder.");
    std::error_code error;
    // A dangling link counts as taken too, so a new file is never written through it to its
    // target.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        throw AutomationInvalid("“" + name + "” already exists in the output folder; automation does not overwrite files.");
    return file;
}

} // namespace qm
