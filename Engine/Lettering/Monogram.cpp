#include "Engine/Lettering/Monogram.h"

#include <cstddef>

namespace qm::Monogram {

namespace {

constexpr std::string_view kArrangementNames[] = {"Traditional", "Block", "Stacked", "Single initial", "Couple"};
constexpr std::string_view kArrangementSummaries[] = {
    "First, LAST, middle — the surname initial larger in the centre.",
    "First, middle, last in order, all the same size.",
    "Large surname initial with first and middle stacked beside it.",
    "The surname initial alone.",
    "Both first initials either side of the larger shared surname initial.",
};
constexpr std::string_view kFrameNames[] = {"No frame", "Circle", "Double circle",   "Oval",
                                            "Diamond",  "Square", "Scalloped circle"};
constexpr std::string_view kUseNames[] = {"Towel (80 mm)", "Baby clothing (50 mm)", "Cap front (45 mm)"};
constexpr double kUseHeights[] = {80.0, 50.0, 45.0};

std::string lowerASCII(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

} // namespace

const std::vector<Arrangement>& allArrangements()
{
    static const std::vector<Arrangement> cases = {Arrangement::traditional, Arrangement::block, Arrangement::stacked,
                                                   Arrangement::single, Arrangement::couple};
    return cases;
}

const std::vector<Frame>& allFrames()
{
    static const std::vector<Frame> cases = {Frame::none,    Frame::circle, Frame::doubleCircle, Frame::oval,
                                             Frame::diamond, Frame::square, Frame::scallop};
    return cases;
}

const std::vector<Use>& allUses()
{
    static const std::vector<Use> cases = {Use::towel, Use::baby, Use::cap};
    return cases;
}

std::string_view name(Arrangement arrangement)
{
    return kArrangementNames[std::size_t(arrangement)];
}

std::string_view summary(Arrangement arrangement)
{
    return kArrangementSummaries[std::size_t(arrangement)];
}

std::string_view name(Frame frame)
{
    return kFrameNames[std::size_t(frame)];
}

std::string_view name(Use use)
{
    return kUseNames[std::size_t(use)];
}

double heightMM(Use use)
{
    return kUseHeights[std::size_t(use)];
}

std::string Style::id() const
{
    std::string out = std::string(enumText(arrangement)) + "-" + std::string(enumText(frame));
    if (applique)
        out += "-applique";
    return out;
}

std::string Style::name() const
{
    std::string out = std::string(Monogram::name(arrangement)) + " · " + lowerASCII(Monogram::name(frame));
    if (applique)
        out += " appliqué";
    return out;
}

const std::vector<Style>& catalogue()
{
    static const std::vector<Style> styles = [] {
        std::vector<Style> out;
        for (auto arrangement : allArrangements()) {
            for (auto frame : allFrames())
                out.push_back({arrangement, frame, false});
            for (auto frame : {Frame::circle, Frame::oval, Frame::diamond, Frame::square})
                out.push_back({arrangement, frame, true});
        }
        return out;
    }();
    return styles;
}

} // namespace qm::Monogram
