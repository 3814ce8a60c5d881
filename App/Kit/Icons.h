#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QIcon>

namespace qm {

// Icons by the symbol names the application uses ("info.circle", "photo"). Each symbol maps to a
// freedesktop icon-theme name, used when the desktop's theme has it, and to a bundled Lucide
// drawing (Resources/Icons, ISC licence) drawn in the text colour otherwise.
struct SymbolIcon {
    std::string symbol;    // "info.circle"
    std::string themeName; // "dialog-information"; empty when no theme icon fits
    std::string bundled;   // "info" for Resources/Icons/info.svg
    bool operator==(const SymbolIcon&) const = default;
};

const std::vector<SymbolIcon>& symbolIcons();
// The entry of a symbol, or nullptr for an unknown one.
const SymbolIcon* findSymbolIcon(std::string_view symbol);

// The icon of a symbol: the theme's when it has one, no colour is asked for and the palette is
// light; else the bundled drawing in `color` (an invalid colour: the application palette's text
// colour). Unknown symbols give a null icon.
QIcon symbolIcon(std::string_view symbol, QColor color = {});
// The bundled drawing alone, ignoring the theme (tests, fixed-look places).
QIcon bundledSymbolIcon(std::string_view symbol, QColor color = {});

} // namespace qm
