#pragma once

// Flat C interface over the polygon clipping library: boolean operations, offsets and
// strokes of integer rings in 0.001 mm. No failure escapes: every call returns a result
// handle whose status says what happened, and the handle is released with
// qm_polygon_free on every path. The bridge keeps no state between calls.
//
// Ring set arguments: `points` holds every point of every ring one after another as
// x, y pairs; `sizes` holds the point count of each ring; `count` is the number of rings.
// A ring is closed implicitly (its first point is not repeated at the end).
//
// Result rings are listed depth-first (a ring, then every ring nested in it, then its next
// sibling); each ring's parent is the index of the ring directly containing it, or -1.
// Even depth is an outer boundary, odd depth a hole.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PolygonResult PolygonResult;

// Status codes of a result.
enum {
    QM_POLYGON_OK = 0,
    QM_POLYGON_INVALID_INPUT = 1,
    QM_POLYGON_FAILED = 2,
    QM_POLYGON_OUTPUT_BUDGET = 3
};

// operation: 0 union, 1 intersection, 2 difference (subject minus clip), 3 xor, 4 offset.
// join: 0 miter, 1 round, 2 square. fill_rule: 0 even-odd, 1 non-zero.
// distance: offset distance in 0.001 mm (checked for every operation, used by offset only).
// Returns null only when the result record itself cannot be allocated.
PolygonResult* qm_polygon_execute(const int64_t* subject_points, const int32_t* subject_sizes, int32_t subject_count,
                                  const int64_t* clip_points, const int32_t* clip_sizes, int32_t clip_count,
                                  int32_t operation, int32_t join, double distance, int32_t fill_rule);

// The outline of one path drawn with half width `distance` (0.001 mm). cap: 0 butt,
// 1 round, 2 square (open paths only); closed: 0 or 1.
PolygonResult* qm_polygon_stroke(const int64_t* points, int32_t point_count, int32_t join, int32_t cap,
                                 int32_t closed, double distance);

int32_t qm_polygon_error(const PolygonResult* result);
int32_t qm_polygon_count(const PolygonResult* result);
uint64_t qm_polygon_ring_size(const PolygonResult* result, int32_t index);
// x, y pairs of the ring, valid until the result is freed.
const int64_t* qm_polygon_ring_points(const PolygonResult* result, int32_t index);
int32_t qm_polygon_parent(const PolygonResult* result, int32_t index);
void qm_polygon_free(PolygonResult* result);

#ifdef __cplusplus
}
#endif
