#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Engine/Model/DesignObject.h"

namespace qm {

class DesignEditorModel;

// The fields the object properties sheet edits, filled from the selected object when the sheet
// opens; the sheet turns them back into an object when the user applies them. Point texts are
// "x, y" in millimetres, one point per line, polylines separated by an empty line.
struct ObjectPropertiesDraft {
    std::string name;
    std::int64_t colorIndex = 0;
    std::string leftText;
    std::string rightText;
    bool closed = false;
    double stitchLength = 2.5;
    std::int64_t passes = 1;
    std::optional<CustomMotif> customMotif;
    std::string motifID = "diamond";
    bool motifArea = false;
    double motifAngle = 0;
    double motifSize = 6.0;
    double motifSpacing = 1.0;
    bool mirrorAlternate = false;
    bool tieIn = false;
    bool tieOff = false;
    double tieLength = 1.0;
    double density = 0.4;
    bool blend = false;
    double blendStart = 1.0;
    double blendEnd = 0.0;
    bool gradient = false;
    double endDensity = 0.4;
    double compensation = 0.2;
    double compensationPercent = 0;
    double maxWidth = 10.0;
    std::string entryText;
    std::string exitText;
    std::string splitText;
    std::string splitPathsText;
    CornerStyle corner = CornerStyle::miter;
    std::set<UnderlayKind> underlayKinds;
    std::vector<UnderlayOverride> underlayOverrides;
    double underlaySpacing = 2.0;
    double underlayInset = 0.3;
    double angle = 45;
    double runCornerRadius = 1.0;
    double startCompensation = 0;
    double endCompensation = 0;
    bool continuousCoverage = false;
    bool crossStitch = false;
    double cellSize = 2.5;
    std::string patternID = "tatami-standard";
    double jitter = 0;
    std::string seedText = "0";
    std::optional<std::string> failure;

    // The draft of an object: every field its kind sets, the defaults for the rest.
    static ObjectPropertiesDraft of(const DesignObject& object);

    bool operator==(const ObjectPropertiesDraft&) const = default;
};

// The text forms of the draft (read back by the sheet's apply step). Numbers are the shortest
// text that reads back to the same double, always with a fraction ("2.0", "0.35").
namespace draftText {
std::string number(double value);
std::string point(const FPoint& point);
std::string pointList(const std::vector<FPoint>& points);
std::string polylineList(const std::vector<Polyline>& polylines);
std::string percentages(const std::vector<double>& fractions);
} // namespace draftText

// The machine profile sheet starts on the design's machine profile (none when it names none).
std::optional<std::string> initialMachineProfileSelection(const DesignEditorModel& editor);

} // namespace qm
