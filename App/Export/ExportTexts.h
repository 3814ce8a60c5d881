#pragma once

// The one-line status sentences of export and batch conversion, the hoops offered for the
// fit check, and the small labels the export, send and batch sheets share. Pure functions;
// any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QLocale>

#include "Engine/Formats/MachineFormat.h"
#include "Engine/Model/Hoop.h"
#include "Engine/Production/Export/MachineExport.h"

namespace qm {

// "Ready to convert 3 designs. 1 could not be prepared. 2 with warnings."
std::string batchPreparationStatus(std::int64_t designs, std::int64_t failed, std::int64_t withWarnings);
// "Conversion finished. 2 written, 1 not written."
std::string batchCompletionStatus(std::int64_t written, std::int64_t notWritten);
// "Compatibility report ready. 1 warning. Hoop fit not checked. Review them and ..."
std::string compatibilityReportStatus(std::int64_t warnings, bool hoopChecked, bool needsReview);

// The hoops offered to check against: 100 × 100, 130 × 180 and 200 × 300 mm. Choice k (1-3)
// is entry k - 1; choice 0 is the design's own hoop.
const std::array<Hoop, 3>& offeredExportHoops();
// The offered hoop of a choice, nothing for 0 (or any other value).
std::optional<Hoop> offeredExportHoop(int choice);

// A format picker entry: "Brother PES (.pes)".
std::string formatPickerLabel(const MachineFormat& format);
// The writable formats of the standard registry, in registry order.
std::vector<MachineFormat> writableMachineFormats();

// ".INF and .BMP": the companions' extensions upper-cased with a dot, as a list of the
// locale ("and" in English).
std::string companionExtensionList(const std::vector<MachineExport::Companion>& companions,
                                   const QLocale& locale = QLocale());
// Names as a list of the locale: "a", "a and b", "a, b and c".
std::string localeAndList(const std::vector<std::string>& items, const QLocale& locale = QLocale());

// The name with its last extension replaced: ("rose.qmdesign", "pes") -> "rose.pes"; a name
// without an extension gets the new one appended.
std::string replacingExtension(const std::string& fileName, const std::string& extension);

// "1,234 stitch records · 5,678 bytes"
std::string stitchAndByteCounts(std::int64_t stitches, std::int64_t bytes, const QLocale& locale = QLocale());

} // namespace qm
