#include "App/Gallery/GalleryLibrary.h"

namespace qm {

std::vector<DesignRecord> GalleryLibrary::selectedDesigns() const
{
    std::vector<DesignRecord> result;
    const auto& chosen = selection().selected;
    for (const auto& record : designs())
        if (record.id && chosen.count(*record.id))
            result.push_back(record);
    return result;
}

std::vector<DesignID> GalleryLibrary::orderedIDs() const
{
    std::vector<DesignID> result;
    result.reserve(designs().size());
    for (const auto& record : designs())
        if (record.id)
            result.push_back(*record.id);
    return result;
}

} // namespace qm
