#pragma once

#include <string>
#include <utility>

#include "Engine/Foundation/Json.h"

namespace qm {

// The hoop a design is laid out for: its name and usable size. Values are not checked.
struct Hoop {
    std::string name;
    double widthMM = 0;
    double heightMM = 0;

    Hoop() = default;
    Hoop(std::string name, double widthMM, double heightMM) : name(std::move(name)), widthMM(widthMM), heightMM(heightMM)
    {
    }

    bool operator==(const Hoop&) const = default;

    Json toJson() const;
    static Hoop fromJson(const Json& json);
};

} // namespace qm
