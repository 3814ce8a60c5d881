#include "Engine/Production/Export/TemporaryFiles.h"

#include <cerrno>

#include "Engine/Foundation/Uuid.h"

namespace qm {

TemporaryFileSet::TemporaryFileSet(const DirectoryHandle& folder, std::string prefix)
    : folder_(folder), prefix_(std::move(prefix))
{
}

TemporaryFileSet::~TemporaryFileSet()
{
    if (committed_)
        return;
    // Undo in reverse: take back what was moved, restore what it replaced.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->moved) {
            folder_.removeFile(it->name);
            if (!it->backup.empty()) {
                try {
                    folder_.renameReplace(it->backup, it->name);
                } catch (...) {
                }
            }
        } else {
            folder_.removeFile(it->temporary);
            if (!it->backup.empty()) {
                if (folder_.itemType(it->name) == ItemType::missing) {
                    try {
                        folder_.renameReplace(it->backup, it->name);
                    } catch (...) {
                    }
                } else {
                    folder_.removeFile(it->backup);
                }
            }
        }
    }
    try {
        folder_.sync();
    } catch (...) {
    }
}

std::string TemporaryFileSet::freshName(const char* suffix) const
{
    return prefix_ + Uuid::random().string() + suffix;
}

TemporaryFileSet::Entry& TemporaryFileSet::entry(const std::string& name)
{
    for (auto& e : entries_)
        if (e.name == name)
            return e;
    throw FileSystemError("move into place", name, ENOENT);
}

void TemporaryFileSet::write(const std::string& name, ByteView data)
{
    Entry e{name, freshName(".tmp"), {}, false};
    entries_.push_back(e);
    try {
        folder_.writeNewFile(e.temporary, data);
    } catch (const FileSystemError& failure) {
        // Whatever part of it was created goes with the rest of the set. The user is told the
        // file they asked for, not the hidden temporary ("Couldn't write “rose.pes”: No space
        // left on device.").
        throw FileSystemError("write", name, failure.code());
    }
}

void TemporaryFileSet::moveIntoPlace(const std::string& name, bool replace)
{
    Entry& e = entry(name);
    if (replace) {
        if (folder_.itemType(name) == ItemType::regularFile) {
            std::string backup = freshName(".bak");
            // Keep the old file under a second name; where links exist the name never
            // goes missing, the new file replaces the old one in one step.
            if (folder_.link(name, backup)) {
                e.backup = backup;
                folder_.renameReplace(e.temporary, name);
                e.moved = true;
                return;
            }
            folder_.renameNoReplace(name, backup);
            e.backup = backup;
        }
        folder_.renameNoReplace(e.temporary, name);
    } else {
        folder_.renameNoReplace(e.temporary, name);
    }
    e.moved = true;
}

void TemporaryFileSet::commit()
{
    folder_.sync();
    committed_ = true;
    for (const auto& e : entries_)
        if (!e.backup.empty())
            folder_.removeFile(e.backup);
    folder_.sync();
}

} // namespace qm
