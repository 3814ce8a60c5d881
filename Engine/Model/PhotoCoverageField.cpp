/*
 * Stores a tone grid as JSON and restores it, with size, pitch, values and placement under
 * separate keys.
 */
#include "Engine/Model/PhotoCoverageField.h"

namespace qm {

Json PhotoCoverageField::toJson() const
{
    return JsonWriter()
        .set("width", width)
        .set("height", height)
        .set("pitchMM", pitchMM)
        .set("values", values)
        .set("transform", transform)
        .take();
}

PhotoCoverageField PhotoCoverageField::fromJson(const Json& json)
{
    JsonReader r(json);
    PhotoCoverageField field;
    field.width = r.required<std::int64_t>("width");
    field.height = r.required<std::int64_t>("height");
    field.pitchMM = r.required<double>("pitchMM");
    // The grid size is not derived from this list, so width times height must be kept in step with
    // it: 3 by 2 needs six values.
    field.values = r.required<std::vector<double>>("values");
    field.transform = r.required<AffineTransformMM>("transform");
    return field;
}

} // namespace qm
