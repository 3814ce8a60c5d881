#pragma once

#include <functional>
#include <string>

#include <QDialog>

namespace qm {

struct EmbroideryFont;

// The two font sheets that the lettering editors (the Lettering and Monogram sheets, the
// inspector's lettering rows) present over themselves, made by the fonts area. While one is
// unset the controls that open it stay disabled. `conversion` gets the callback that puts the
// converted font to use; `characters` gets the font, read-write access to the text, and
// whether each character added applies at once (else into a draft).
struct LetteringFontSheets {
    std::function<QDialog*(std::function<void(const EmbroideryFont&)> use, QWidget* parent)> conversion;
    std::function<QDialog*(const EmbroideryFont& font, std::function<std::string()> readText,
                           std::function<void(std::string)> writeText, bool appliesImmediately, QWidget* parent)>
        characters;
};
LetteringFontSheets& letteringFontSheets();

} // namespace qm
