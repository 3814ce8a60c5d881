/*
 * Scans a window's routes in the order they were added, picking one to present and clearing the
 * flags that have nothing behind them.
 */
#include "App/Kit/SheetRouting.h"

namespace qm {

std::optional<std::size_t> SheetRouting::next()
{
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        const auto& route = routes_[i];
        if (!route.isRaised())
            continue;
        if (route.hasContent && !route.hasContent()) {
            if (route.clear)
                route.clear();
            continue;
        }
        // The scan goes on after a choice, so empty routes further down are cleared too.
        if (!chosen)
            chosen = i;
    }
    return chosen;
}

bool SheetRouting::isRaised(std::size_t index) const
{
    return index < routes_.size() && routes_[index].isRaised();
}

} // namespace qm
