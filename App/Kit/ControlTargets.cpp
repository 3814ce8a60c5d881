/*
 * Keeps one opener per target in a static array indexed by the enum value, which provide() fills
 * or clears and the other functions read.
 */
#include "App/Kit/ControlTargets.h"

#include <array>

#include <QtGlobal>

namespace qm::ControlTargets {

namespace {
// The size must cover every ControlTarget value, because the indexing is unchecked.
std::array<Open, 2>& openers()
{
    static std::array<Open, 2> registered;
    return registered;
}
} // namespace

void provide(ControlTarget target, Open open)
{
    openers()[static_cast<std::size_t>(target)] = std::move(open);
}

bool available(ControlTarget target)
{
    return static_cast<bool>(openers()[static_cast<std::size_t>(target)]);
}

bool open(ControlTarget target, const std::string& topic)
{
    const auto& opener = openers()[static_cast<std::size_t>(target)];
    if (!opener) {
        qCritical("A control opened a target this build does not provide (%d).", static_cast<int>(target));
        return false;
    }
    opener(topic);
    return true;
}

} // namespace qm::ControlTargets
