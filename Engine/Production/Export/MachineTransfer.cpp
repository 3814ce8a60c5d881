/*
 * Copies a machine export and its companion files into a folder below a chosen root, as one set.
 * Names are checked as text first, then the folder is walked one component at a time through
 * directory handles, so each step is opened relative to the one before. Writing goes through a
 * TemporaryFileSet: all temporaries are written, then moved, flushed and read back, and only then
 * committed. An exception before the commit lets the set's destructor undo the moves. The
 * destination and existingFiles calls look without creating anything, and write repeats their
 * checks itself because the folder can change in between.
 */
#include "Engine/Production/Export/MachineTransfer.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "Engine/Production/Export/TemporaryFiles.h"
#include "Platform/Files/DirectoryHandle.h"

namespace qm {

namespace {

using Case = MachineTransfer::TransferError::Case;

[[noreturn]] void refuse(Case c)
{
    throw MachineTransfer::TransferError(c);
}

// Accepts exactly one path component. The backslash is refused too because it separates folders on
// Windows, and a NUL because it would cut the name short in a C call.
bool validFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Empty pieces are kept on purpose: "a//b" gives "a", "", "b" and "a/" gives "a", "", which
// validateRelativeFolder then refuses. An empty folder gives no parts and stands for the root
// itself.
std::vector<std::string> components(const std::string& folder)
{
    std::vector<std::string> parts;
    if (folder.empty())
        return parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = folder.find('/', start);
        parts.push_back(folder.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// Changes only ASCII A to Z, so the result does not depend on the locale and bytes of UTF-8
// letters stay as they are.
std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

std::string companionName(const std::string& filename, const MachineExport::Companion& companion)
{
    return MachineExport::companionURL(filename, companion).filename().string();
}

// The root opened as a handle: it must exist, be a directory, and not itself be a link.
DirectoryHandle openRoot(const std::filesystem::path& root)
{
    std::filesystem::path standard = root.lexically_normal();
    std::error_code error;
    // The overload with an error code returns false on failure instead of throwing, so a missing
    // or unreadable root ends in the same refusal as a plain file.
    if (!std::filesystem::is_directory(standard, error))
        refuse(Case::unsafeDestination);
    try {
        return DirectoryHandle::open(standard, false);
    } catch (const FileSystemError&) {
        refuse(Case::unsafeDestination);
    }
}

// A missing entry passes, since walk either stops there or creates it; anything else that is not a
// directory is refused.
void requireFolderOrMissing(const DirectoryHandle& parent, const std::string& name)
{
    auto type = parent.itemType(name);
    if (type != ItemType::missing && type != ItemType::directory)
        refuse(Case::unsafeDestination);
}

void requireFileOrMissing(const DirectoryHandle& parent, const std::string& name)
{
    auto type = parent.itemType(name);
    if (type != ItemType::missing && type != ItemType::regularFile)
        refuse(Case::unsafeDestination);
}

// Walks the folder components from the root without following links. Stops at the first
// missing component (returns nothing) unless `create` is set.
std::optional<DirectoryHandle> walk(const std::filesystem::path& root, const std::vector<std::string>& parts,
                                    bool create)
{
    DirectoryHandle current = openRoot(root);
    for (const auto& part : parts) {
        requireFolderOrMissing(current, part);
        if (current.itemType(part) == ItemType::missing && !create)
            return std::nullopt;
        try {
            current = current.openSubdirectory(part, create);
        } catch (const FileSystemError& error) {
            // The type was checked just before, but the entry can be swapped for a link or a file
            // before it is opened. Those two codes report that case; other failures, such as
            // missing permission, go on to the caller unchanged.
            if (error.code() == ELOOP || error.code() == ENOTDIR)
                refuse(Case::unsafeDestination);
            throw;
        }
    }
    return current;
}

// Looks at the texts alone, so bad names are refused before the file system is touched.
void checkNames(const std::filesystem::path& root, const std::string& folder, const std::string& filename)
{
    if (root.empty() || !root.is_absolute() || !validFileName(filename))
        refuse(Case::invalidPath);
    MachineTransfer::validateRelativeFolder(folder);
}

// A name the FAT file systems of machine drives can hold: none of : * ? " < > | \ or a
// control character, and no dot or space at the end.
bool portableName(const std::string& name)
{
    // Read as unsigned, so the bytes of UTF-8 letters, 0x80 and above, do not turn negative and
    // count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || std::string_view(":*?\"<>|\\").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return !name.empty() && name.back() != '.' && name.back() != ' ';
}

} // namespace

std::optional<std::string> MachineTransfer::TransferError::errorDescription() const
{
    switch (case_) {
    case Case::invalidPath:
        return "Use a filename without slashes and a relative folder path without dot components.";
    case Case::destinationExists:
        return "A file already exists at this destination. Choose another name or explicitly replace it.";
    case Case::unsafeDestination:
        return "The destination must be a writable directory without symbolic links in its folder path.";
    case Case::verificationFailed:
        return "The written file did not match the reviewed export. Do not use it on the machine.";
    case Case::unsupportedName:
        return "The name \u201c" + name_ +
               "\u201d cannot be stored on a machine drive. Leave out : * ? \" < > | \\ and do not end it with a "
               "dot or a space.";
    }
    return std::nullopt;
}

std::string MachineTransfer::TransferError::caseText() const
{
    switch (case_) {
    case Case::invalidPath:
        return "invalidPath";
    case Case::destinationExists:
        return "destinationExists";
    case Case::unsafeDestination:
        return "unsafeDestination";
    case Case::verificationFailed:
        return "verificationFailed";
    case Case::unsupportedName:
        return "unsupportedName(\"" + name_ + "\")";
    }
    return {};
}

void MachineTransfer::validateRelativeFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    if (folder.front() == '/')
        refuse(Case::invalidPath);
    for (const auto& part : components(folder))
        if (!validFileName(part))
            refuse(Case::invalidPath);
}

std::filesystem::path MachineTransfer::destination(const std::filesystem::path& root, const std::string& folder,
                                                   const std::string& filename)
{
    checkNames(root, folder, filename);
    auto parts = components(folder);
    // Nothing is created here. If a folder on the way is missing there can be no file to collide
    // with, so the type check on the file name is skipped.
    std::optional<DirectoryHandle> last = walk(root, parts, false);
    if (last)
        requireFileOrMissing(*last, filename);
    std::filesystem::path result = root.lexically_normal();
    for (const auto& part : parts)
        result /= part;
    return result / filename;
}

std::vector<std::string> MachineTransfer::existingFiles(const MachineExport& exported,
                                                        const std::filesystem::path& root, const std::string& folder,
                                                        const std::string& filename)
{
    std::vector<std::string> names;
    // Any failure gives an empty list, the same answer as when no file is in the way. An empty
    // result is therefore no permission to write; write makes its own checks.
    try {
        destination(root, folder, filename);
        std::optional<DirectoryHandle> last = walk(root, components(folder), false);
        if (!last)
            return names;
        std::vector<std::string> candidates{filename};
        for (const auto& companion : exported.companions)
            candidates.push_back(companionName(filename, companion));
        for (const auto& name : candidates)
            if (last->itemType(name) != ItemType::missing)
                names.push_back(name);
    } catch (const std::exception&) {
        names.clear();
    }
    return names;
}

std::filesystem::path MachineTransfer::write(const MachineExport& exported, const std::filesystem::path& root,
                                             const std::string& folder, const std::string& filename, bool overwrite)
{
    // Runs first, so an invalid path or an unsuitable destination is reported ahead of an
    // unsupported name or a wrong extension.
    std::filesystem::path machineFile = destination(root, folder, filename);
    // Refused before anything is written, by the name the user gave.
    if (!portableName(filename))
        throw TransferError(Case::unsupportedName, filename);
    for (const auto& part : components(folder))
        if (!portableName(part))
            throw TransferError(Case::unsupportedName, part);
    // The path's extension includes its dot, which is dropped before the lookup: "Rose.PES" gives
    // ".PES" and then "pes".
    std::string extension = machineFile.extension().string();
    if (!extension.empty())
        extension = lowercase(extension.substr(1));
    const auto& allowed = exported.report.format.extensions;
    if (extension.empty() || std::find(allowed.begin(), allowed.end(), extension) == allowed.end())
        throw MachineExport::Error(MachineExport::Error::Case::wrongExtension);

    // Borrows the bytes from `exported`, which must stay alive and unchanged until the read-back
    // is done.
    struct Item {
        std::string name;
        const Bytes* data;
    };
    std::vector<Item> companions;
    for (const auto& companion : exported.companions)
        companions.push_back({companionName(filename, companion), &companion.data});
    // Companion names are derived from the file name, so the error carries the name the user typed
    // and can change.
    for (const auto& item : companions)
        if (!portableName(item.name))
            throw TransferError(Case::unsupportedName, filename);

    auto parts = components(folder);
    // Checked before the walk that creates folders, so a refused transfer leaves no new folders
    // behind. A file that appears later is still caught by the move without replace.
    if (!overwrite) {
        if (auto existing = walk(root, parts, false)) {
            if (existing->itemType(filename) != ItemType::missing)
                refuse(Case::destinationExists);
            for (const auto& item : companions)
                if (existing->itemType(item.name) != ItemType::missing)
                    refuse(Case::destinationExists);
        }
    }

    // From here on every name is resolved against this one handle, never by path again.
    DirectoryHandle target = std::move(*walk(root, parts, true));
    // Asked again on the handle that will be written through, because the earlier answers came
    // from handles opened separately.
    requireFileOrMissing(target, filename);
    for (const auto& item : companions) {
        if (!validFileName(item.name))
            refuse(Case::invalidPath);
        requireFileOrMissing(target, item.name);
    }

    // The whole set lands or none of it: every file is written to a hidden temporary first
    // (a full or pulled drive fails here, before any name changes), then all are moved into
    // place; until the end, a failure takes back what was moved and restores what it replaced.
    std::vector<Item> items = companions;
    // The machine file goes last, so its companions are in place before it appears. The read-back
    // below also counts on finding it at the back.
    items.push_back({filename, &exported.data});
    // Keeps a reference to `target`, so it must be declared after it: locals are destroyed in
    // reverse, and the undo still needs the open folder.
    TemporaryFileSet temporaries(target, ".quillmarsh-");
    for (const auto& item : items)
        temporaries.write(item.name, *item.data);
    for (const auto& item : items) {
        if (overwrite) {
            requireFileOrMissing(target, item.name);
            temporaries.moveIntoPlace(item.name, true);
            continue;
        }
        try {
            temporaries.moveIntoPlace(item.name, false);
        } catch (const FileSystemError&) {
            // Tells a name taken since the check from other move failures. Only the first becomes
            // destinationExists; the rest keep their own error.
            if (target.itemType(item.name) != ItemType::missing)
                refuse(Case::destinationExists);
            throw;
        }
    }
    // Flush the folder so the names are on the device; the files were flushed as written.
    target.sync();

    // A mismatch throws while the set is uncommitted, so the destructor takes the new files away
    // and puts the replaced ones back.
    auto verify = [&](const Item& item) {
        Bytes back = target.readFile(item.name, true);
        if (back != *item.data)
            refuse(Case::verificationFailed);
    };
    verify(items.back());
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
        verify(items[i]);
    // Must stay after the last read-back, because it deletes the backups and nothing can be
    // restored afterwards.
    temporaries.commit();
    return machineFile;
}

} // namespace qm
