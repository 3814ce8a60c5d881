#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// One sheet a model can ask for: the model raises a flag (a Boolean, an optional item, a
// pending file) and the window's router presents the sheet made for it; when the sheet
// closes, the router clears the flag.
struct SheetRoute {
    std::string id;                   // the sheet's object name ("previewOnlySheet")
    std::function<bool()> isRaised;   // the model's flag is set
    std::function<bool()> hasContent; // what the sheet would show exists; empty: always
    std::function<void()> clear;      // sets the model's flag back
};

// The display-free half of a window's sheet router: which raised flag gets its sheet. A flag
// raised with nothing to show (no object, no pending file) is cleared at once and never
// presented. One sheet at a time: the first raised route, in the order the routes were added.
class SheetRouting {
public:
    void add(SheetRoute route) { routes_.push_back(std::move(route)); }
    const std::vector<SheetRoute>& routes() const { return routes_; }

    // Clears every raised route that has nothing to show and returns the index of the first
    // raised route that has, or nothing.
    std::optional<std::size_t> next();
    // True while the route at `index` is raised.
    bool isRaised(std::size_t index) const;

private:
    std::vector<SheetRoute> routes_;
};

} // namespace qm
