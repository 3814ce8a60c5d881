#pragma once

// Production operations of the editor: storing the costing settings in the design as an
// order template, and the native documents of a batch of personalised copies.

#include <cstdint>
#include <vector>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Model/ProductionSettings.h"

namespace qm {

class DesignEditorModel;

namespace productionOperations {

inline constexpr const char* saveSettingsLabel = "Save Order Settings";

// The edit that stores `settings` in the design's metadata, or the validation sentence.
EditOutcome productionSettingsEdit(const Design& design, const ProductionSettings& settings);

// Stores the settings as one step "Save Order Settings". False without any change when the
// document is read-only or has moved on from `expectedRevision`; false with the validation
// sentence in lastError when the settings are out of range. True when the design now holds
// exactly these settings. Only the metadata changes, so the stitches are not generated again.
bool saveProductionSettings(DesignEditorModel& editor, const ProductionSettings& settings,
                            std::uint64_t expectedRevision);

// One document per design, made from `base`: the design in place of the base's, and nothing
// that belongs to the base's own design: no undo history, stitch cache, thumbnail or original
// design text. Copies are always editable.
std::vector<QMDesignDocument> personalizedDocuments(const QMDesignDocument& base, std::vector<Design> designs);

} // namespace productionOperations

} // namespace qm
