#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QObject>
#include <QPalette>

#include "App/Kit/AppEnvironment.h"

namespace qm {

class SettingsStore;

// The appearance the user picked in the settings window; the windows follow the system's
// palette unless one is picked. Stored under "appearance" as the raw value.
enum class Appearance { system, dark, light };

const std::vector<Appearance>& allAppearances();
std::string_view appearanceRawValue(Appearance appearance);
// "Match System", "Dark", "Light".
std::string_view appearanceTitle(Appearance appearance);
// Exactly "system", "dark" or "light" (case-sensitive).
std::optional<Appearance> appearanceFromRawValue(std::string_view raw);

// The colour scheme a window asks for; none follows the system.
enum class ColorScheme { dark, light };
std::optional<ColorScheme> colorScheme(Appearance appearance);

// QUILLMARSH_APPEARANCE, when it holds a raw value, wins over the stored text; otherwise the
// stored text, anything unknown reading as `system`.
Appearance resolvedAppearance(std::string_view stored, const Environment& environment);

// The neutral colours that keep the canvas readable in either scheme.
QColor neutralCanvasBackgroundDark();
QColor neutralCanvasBackgroundLight();
QColor overlayContrastDark();
QColor overlayContrastLight();
// The overlay contrast colour of the scheme at 75 % opacity.
QColor canvasNeutralColor(ColorScheme scheme);

// Our own palettes (the toolkit has no colour-scheme request on this platform).
QPalette darkPalette();
QPalette lightPalette();
// The palette of a scheme; none gives `systemPalette`, the palette the style offered at start.
QPalette paletteFor(std::optional<ColorScheme> scheme, const QPalette& systemPalette);

// The stored appearance with its environment override, observed by every window.
class AppearanceSetting : public QObject {
    Q_OBJECT
public:
    static constexpr const char* key = "appearance";

    AppearanceSetting(SettingsStore& settings, Environment environment, QObject* parent = nullptr);

    // The stored text ("system" when absent), as the settings tab shows it.
    std::string stored() const;
    void setStored(Appearance appearance);
    // What the windows use.
    Appearance resolved() const;
    std::optional<ColorScheme> scheme() const { return colorScheme(resolved()); }

signals:
    void changed();

private:
    SettingsStore& settings_;
    Environment environment_;
};

} // namespace qm
