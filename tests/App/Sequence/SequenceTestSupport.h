#pragma once

#include "tests/App/Editor/EditorTestSupport.h"

namespace qm::test {

// Two colours interleaved far apart: the sewing-order suggestion groups them.
inline Design interleaved()
{
    return design({run(1, 0, 0, 0), run(2, 40, 0, 1), run(3, 0, 40, 0), run(4, 40, 40, 1)});
}

// One object more than sewing-order suggestions accept.
inline Design tooManyObjects()
{
    Design many = design({});
    for (std::uint64_t i = 0; i < 1001; ++i)
        many.objects.push_back(run(i + 1));
    return many;
}

} // namespace qm::test
