/*
 * Maps a help topic to its title and its short summary. Both functions return views of string
 * literals, which live as long as the program, so a caller may keep the result without copying it.
 */
#include "App/Inspector/HelpTopic.h"

namespace qm {

std::string_view helpTopicTitle(HelpTopic topic)
{
    switch (topic) {
    case HelpTopic::spacing: return "Row spacing and stitch length";
    case HelpTopic::underlay: return "Underlay and inset";
    case HelpTopic::compensation: return "Pull and endpoint compensation";
    case HelpTopic::lettering: return "Lettering, baselines and small text";
    case HelpTopic::applique: return "Appliqué and cutter eligibility";
    }
    // Reached only by a value that matches no case; the caller then gets an empty view. As the
    // switch has no default label, compilers can warn when a new topic lacks a title.
    return {};
}

std::string_view helpTopicSummary(HelpTopic topic)
{
    switch (topic) {
    case HelpTopic::spacing:
        return "Smaller row spacing adds more rows. Stitch length controls distances along the sewn path.";
    case HelpTopic::underlay:
        return "Underlay is foundation stitching beneath the visible cover. Inset moves it away from the boundary.";
    case HelpTopic::compensation:
        return "Compensation adjusts generated cover geometry to counter expected fabric pull. Source geometry stays "
               "editable.";
    case HelpTopic::lettering:
        return "Lettering places supplied embroidery glyphs along a straight, arc or circle baseline.";
    case HelpTopic::applique:
        return "Appliqué places fabric using placement, tackdown and cover stitches generated from a source shape.";
    }
    return {};
}

} // namespace qm
