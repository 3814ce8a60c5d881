#pragma once

#include <functional>
#include <string>

namespace qm {

// A control is enabled only when what it opens exists. Editor sheets are registered in the
// editor's sheet catalog (editorSheetAvailable); the other places a control can lead that a
// build may not have yet are registered here by the part of the program that provides them,
// and every control that leads to one asks first. Main thread only.
enum class ControlTarget {
    helpReference, // the help reference, opened on a topic ("export", "Library")
    artworkPanel,  // the design window's artwork panel (View › Artwork…)
};

namespace ControlTargets {

using Open = std::function<void(const std::string& topic)>;

// Registers how `target` is opened; nullptr withdraws it.
void provide(ControlTarget target, Open open);
bool available(ControlTarget target);
// Opens `target` on `topic`. A control that opens a target nobody provides is a programming
// error: it is reported on the error log, nothing opens, and false comes back.
bool open(ControlTarget target, const std::string& topic = {});

} // namespace ControlTargets

// The tooltip of a control offered disabled because what it opens is not in this build.
inline constexpr const char* unavailableControlTip = "Not available in this version.";

} // namespace qm
