#pragma once

// The monogram vocabulary: how initials are arranged, the frames around them, the garments
// with their preset heights, and the fixed catalogue of styles the monogram gallery offers.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"

namespace qm::Monogram {

enum class Arrangement { traditional, block, stacked, single, couple };
enum class Frame { none, circle, doubleCircle, oval, diamond, square, scallop };
enum class Use { towel, baby, cap };

// Every case in declaration order.
const std::vector<Arrangement>& allArrangements();
const std::vector<Frame>& allFrames();
const std::vector<Use>& allUses();

// What the user reads: "Traditional", "Circle", "Towel (80 mm)", ...
std::string_view name(Arrangement arrangement);
std::string_view summary(Arrangement arrangement);
std::string_view name(Frame frame);
std::string_view name(Use use);
// The finished height preset of the garment in millimetres.
double heightMM(Use use);

struct Style {
    Arrangement arrangement = Arrangement::traditional;
    Frame frame = Frame::none;
    bool applique = false;

    bool operator==(const Style&) const = default;

    // "traditional-none", "couple-square-applique", ...
    std::string id() const;
    // "Traditional · no frame", "Couple · square appliqué", ...
    std::string name() const;
};

// The initials as typed; an arrangement reads only the ones it places.
struct Initials {
    std::optional<std::string> first;
    std::optional<std::string> middle;
    std::optional<std::string> last;
    std::optional<std::string> partnerFirst;

    bool operator==(const Initials&) const = default;
};

// The 55 styles: per arrangement in case order, the seven embroidered frames in case order,
// then appliqué circle, oval, diamond and square. Built once and shared.
const std::vector<Style>& catalogue();

} // namespace qm::Monogram

namespace qm {

template <>
struct EnumTexts<Monogram::Arrangement> {
    static constexpr std::pair<Monogram::Arrangement, std::string_view> entries[] = {
        {Monogram::Arrangement::traditional, "traditional"},
        {Monogram::Arrangement::block, "block"},
        {Monogram::Arrangement::stacked, "stacked"},
        {Monogram::Arrangement::single, "single"},
        {Monogram::Arrangement::couple, "couple"}};
};

template <>
struct EnumTexts<Monogram::Frame> {
    static constexpr std::pair<Monogram::Frame, std::string_view> entries[] = {
        {Monogram::Frame::none, "none"},       {Monogram::Frame::circle, "circle"},
        {Monogram::Frame::doubleCircle, "doubleCircle"}, {Monogram::Frame::oval, "oval"},
        {Monogram::Frame::diamond, "diamond"}, {Monogram::Frame::square, "square"},
        {Monogram::Frame::scallop, "scallop"}};
};

template <>
struct EnumTexts<Monogram::Use> {
    static constexpr std::pair<Monogram::Use, std::string_view> entries[] = {
        {Monogram::Use::towel, "towel"}, {Monogram::Use::baby, "baby"}, {Monogram::Use::cap, "cap"}};
};

} // namespace qm
