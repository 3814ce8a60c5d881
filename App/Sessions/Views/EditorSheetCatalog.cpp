/*
 * Maps each sheet flag to its maker; a later registration replaces an earlier one, and an empty
 * maker reads as none.
 */
#include "App/Sessions/Views/EditorSheetCatalog.h"

#include <map>

#include "App/Sessions/EditorSheet.h"

namespace qm::EditorSheetCatalog {

namespace {
std::map<EditorSheet, Make>& makers()
{
    // Built on first use, so static initialisers elsewhere may register.
    static std::map<EditorSheet, Make> registered;
    return registered;
}
} // namespace

void add(EditorSheet flag, Make make)
{
    makers()[flag] = std::move(make);
}

const Make* find(EditorSheet flag)
{
    const auto it = makers().find(flag);
    return it == makers().end() || !it->second ? nullptr : &it->second;
}

bool has(EditorSheet flag)
{
    return find(flag) != nullptr;
}

} // namespace qm::EditorSheetCatalog
