#pragma once

#include <utility>

#include "Engine/Foundation/Json.h"
#include "Engine/Model/ObjectBase.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// Machine stitches kept as stitch records (read from a machine file).
struct ImportedStitchObject {
    ObjectBase base;
    StitchBlock block;

    ImportedStitchObject() = default;
    ImportedStitchObject(ObjectBase base, StitchBlock block) : base(std::move(base)), block(std::move(block)) {}

    bool operator==(const ImportedStitchObject&) const = default;

    Json toJson() const;
    static ImportedStitchObject fromJson(const Json& json);
};

} // namespace qm
