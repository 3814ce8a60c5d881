#pragma once

// A set of files written beside each other as one: each is first written to a hidden
// temporary file in the folder and flushed, then all are moved into place. Until commit,
// destruction undoes everything: temporaries are removed, files moved into place are
// removed again and files they replaced are restored.

#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Platform/Files/DirectoryHandle.h"

namespace qm {

class TemporaryFileSet {
public:
    // `prefix` starts every temporary name (".quillmarsh-", ".quillmarsh-batch-").
    TemporaryFileSet(const DirectoryHandle& folder, std::string prefix);
    ~TemporaryFileSet();
    TemporaryFileSet(const TemporaryFileSet&) = delete;
    TemporaryFileSet& operator=(const TemporaryFileSet&) = delete;

    // Writes the data for the final name `name` to a new temporary file and flushes it.
    void write(const std::string& name, ByteView data);
    // Moves the temporary of `name` into place. Without `replace` an existing file fails
    // with FileSystemError EEXIST; with it the old file is kept aside until commit.
    void moveIntoPlace(const std::string& name, bool replace);
    // Keeps what was moved, drops what was kept aside and flushes the folder.
    void commit();

private:
    struct Entry {
        std::string name;
        std::string temporary;
        std::string backup;
        bool moved = false;
    };
    Entry& entry(const std::string& name);
    std::string freshName(const char* suffix) const;

    const DirectoryHandle& folder_;
    std::string prefix_;
    std::vector<Entry> entries_;
    bool committed_ = false;
};

} // namespace qm
