#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Json.h"

namespace qm {

// The "design.json" text a document was read from, kept so that a save carries the keys this
// version does not know into the new file. It never changes once read: copies of a document
// share it instead of copying the text. The outline a save merges against (the parsed text
// with the records of imported blocks left out, since no merge takes anything from them) is
// made once, by the reader from the tree it parsed anyway, or else at the first save.
class StoredDesignJson {
public:
    explicit StoredDesignJson(Bytes bytes);
    // With the outline made already: the parsed text passed through dropImportedRecords.
    StoredDesignJson(Bytes bytes, Json outline);

    const Bytes& bytes() const { return shared_->bytes; }
    std::string_view text() const;

    // The parsed outline, parsed now when it was not given; throws the parser's error for text
    // that does not parse. Safe from any thread.
    const Json& outline() const;

    // Empties the "stitches" array of every imported object's block in a parsed design tree.
    static void dropImportedRecords(Json& design);

    // Equal texts.
    bool operator==(const StoredDesignJson& other) const;

private:
    struct Shared {
        Bytes bytes;
        std::mutex mutex;
        std::optional<Json> outline;
    };
    std::shared_ptr<Shared> shared_;
};

} // namespace qm
