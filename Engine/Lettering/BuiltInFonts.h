#pragma once

// The fonts that need no file: Quillmarsh Sans in a satin and a run version, drawn from the
// Sans centre-line strokes, and Technical Digits (run).

#include <vector>

#include "Engine/Model/EmbroideryFont.h"

namespace qm {

// The licence of the fonts drawn by Quillmarsh itself.
extern const char* const kQuillmarshFontLicense;

namespace BuiltInFonts {

// "quillmarsh-sans-satin-1": the strokes outlined 3.2 font units wide, united and cut into
// satin columns by the outline conversion (stroke by stroke where the united outline would
// need a fill); dots are small satins. Built once.
const EmbroideryFont& satinSans();
// "quillmarsh-sans-run-1": every stroke a double run. Built once.
const EmbroideryFont& runSans();
// satinSans, runSans, Technical Digits, then the asset catalog's fonts (none when they
// failed to load). Never fails.
std::vector<EmbroideryFont> all();

// Builds one Sans font from the stroke table.
EmbroideryFont makeSans(bool satin);

} // namespace BuiltInFonts

namespace TechnicalDigits {
// "quillmarsh-technical-digits-run-1": the digits, "-" and "−" as double runs with equal
// advances. Built once.
const EmbroideryFont& font();
} // namespace TechnicalDigits

} // namespace qm
