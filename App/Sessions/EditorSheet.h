#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qm {

// The editor's sheets; each is presented by the editor screen while its flag is true.
enum class EditorSheet {
    exportMachineFile,
    sewTime,
    production,
    stitchOut,
    palette,
    threadEstimation,
    recovery,
    sequenceOptimization,
    transform,
    resize,
    hoopSplit,
    satinBlend,
    curveJoin,
    polygonEditing,
    pathConversion,
    svgImport,
    decisionTrail,
    assistedTrace,
    rasterPreparation,
    lettering,
    monogram,
    footprint,
    objectProperties,
    fabricSettings,
    machineProfile,
};
inline constexpr std::size_t editorSheetCount = 25;
// Every sheet, in declaration order.
const std::array<EditorSheet, editorSheetCount>& allEditorSheets();
// The flag's name: "showExport", "showSewTime", ...
std::string_view sheetFlagName(EditorSheet sheet);

} // namespace qm
