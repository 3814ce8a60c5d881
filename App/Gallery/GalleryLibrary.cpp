/*
 * Finds the gallery side of a published object and derives record lists from the current designs
 * and selection. Adapters that are not the published object itself register through represent(),
 * and of() later searches that shared list.
 */
#include "App/Gallery/GalleryLibrary.h"

namespace qm {

namespace {

// The live adapters that represent a model; main thread only.
std::vector<QPointer<GalleryLibrary>>& representatives()
{
    static std::vector<QPointer<GalleryLibrary>> list;
    return list;
}

} // namespace

void GalleryLibrary::represent(QObject* model)
{
    represented_ = model;
    auto& list = representatives();
    // Entries of destroyed adapters are null by now and are removed here, so the list does not
    // keep growing.
    std::erase_if(list, [](const QPointer<GalleryLibrary>& entry) { return entry.isNull(); });
    list.emplace_back(this);
}

GalleryLibrary* GalleryLibrary::of(QObject* published)
{
    if (!published)
        return nullptr;
    if (auto* library = qobject_cast<GalleryLibrary*>(published))
        return library;
    for (const auto& entry : representatives())
        if (entry && entry->represented_ == published)
            return entry.data();
    // Only direct children are searched, so a gallery nested deeper is not picked up.
    return published->findChild<GalleryLibrary*>(QString(), Qt::FindDirectChildrenOnly);
}

// Selected identifiers that the current list does not contain yield no record.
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

#include "moc_GalleryLibrary.cpp"
