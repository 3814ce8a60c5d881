#pragma once

#include <utility>

namespace qm {

// The setter rule of every observable model field: assigning an equal value changes nothing
// and notifies nobody. Returns true when the field changed, so the caller emits its signal:
//     if (assignIfChanged(name_, name)) emit nameChanged();
template <typename T, typename U>
bool assignIfChanged(T& field, U&& value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace qm
