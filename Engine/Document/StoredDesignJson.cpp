/*
 * Holds the original design text in a block shared between copies, together with its parsed
 * outline. The outline is either handed to the constructor or built on the first call for it, then
 * reused by every copy that shares the block.
 */
#include "Engine/Document/StoredDesignJson.h"

#include "Engine/Document/DesignJsonPreservation.h"

namespace qm {

StoredDesignJson::StoredDesignJson(Bytes bytes) : shared_(std::make_shared<Shared>())
{
    shared_->bytes = std::move(bytes);
}

StoredDesignJson::StoredDesignJson(Bytes bytes, Json outline) : StoredDesignJson(std::move(bytes))
{
    shared_->outline = std::move(outline);
}

// The view points into the shared bytes, so it must not outlive the last copy that holds them.
std::string_view StoredDesignJson::text() const
{
    return {reinterpret_cast<const char*>(shared_->bytes.data()), shared_->bytes.size()};
}

const Json& StoredDesignJson::outline() const
{
    // Held through the parse, so a second thread waits and then finds the finished outline. If
    // parsing throws, the outline stays unset and the next call tries again.
    const std::lock_guard lock(shared_->mutex);
    if (!shared_->outline) {
        Json parsed = DesignJsonPreservation::parse(text());
        dropImportedRecords(parsed);
        shared_->outline = std::move(parsed);
    }
    return *shared_->outline;
}

// Works in place and steps over anything of an unexpected shape, so a malformed tree is left as it
// is. The emptied array keeps its key.
void StoredDesignJson::dropImportedRecords(Json& design)
{
    if (!design.is_object())
        return;
    auto objects = design.find("objects");
    if (objects == design.end() || !objects->is_array())
        return;
    for (auto& object : *objects) {
        if (!object.is_object())
            continue;
        auto kind = object.find("kind");
        if (kind == object.end() || !kind->is_string() || *kind != "importedStitches")
            continue;
        auto payload = object.find("importedStitches");
        if (payload == object.end() || !payload->is_object())
            continue;
        auto block = payload->find("block");
        if (block == payload->end() || !block->is_object())
            continue;
        auto records = block->find("stitches");
        if (records != block->end() && records->is_array())
            *records = Json::array();
    }
}

bool StoredDesignJson::operator==(const StoredDesignJson& other) const
{
    // Copies sharing one block compare equal without a byte comparison. The outline plays no part.
    return shared_ == other.shared_ || shared_->bytes == other.shared_->bytes;
}

} // namespace qm
