/*
 * Holds the single shared set of font sheet factories, created on first use.
 */
#include "App/Inspector/Views/LetteringFontSheets.h"

namespace qm {

LetteringFontSheets& letteringFontSheets()
{
    static LetteringFontSheets sheets;
    return sheets;
}

} // namespace qm
