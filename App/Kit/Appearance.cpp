/*
 * Maps an appearance choice between its stored text, its title, a colour scheme and a QPalette.
 * One table holds the texts and titles, so the lookups in both directions and the list of cases
 * agree. AppearanceSetting reads the text from the settings store, lets the environment override
 * it and passes on the store's change signal. Its scheme() runs resolved() through colorScheme(),
 * and paletteFor() turns such a scheme into a palette.
 */
#include "App/Kit/Appearance.h"

#include "App/Kit/SettingsStore.h"

namespace qm {

namespace {

// The views point at string literals, so they stay valid for the whole run and can be returned
// without copying.
struct AppearanceRow {
    Appearance appearance;
    std::string_view raw;
    std::string_view title;
};

// The cases in order, with their stored text and their title in the picker.
constexpr AppearanceRow appearanceRows[] = {
    {Appearance::system, "system", "Match System"},
    {Appearance::dark, "dark", "Dark"},
    {Appearance::light, "light", "Light"},
};

// A value outside the table falls back to the first row, so `system` has to stay first.
const AppearanceRow& rowOf(Appearance appearance)
{
    for (const auto& row : appearanceRows)
        if (row.appearance == appearance)
            return row;
    return appearanceRows[0];
}

} // namespace

const std::vector<Appearance>& allAppearances()
{
    // Built from the table on the first call and kept until the program ends, so callers may hold
    // on to the reference.
    static const std::vector<Appearance> all = [] {
        std::vector<Appearance> cases;
        for (const auto& row : appearanceRows)
            cases.push_back(row.appearance);
        return cases;
    }();
    return all;
}

std::string_view appearanceRawValue(Appearance appearance)
{
    return rowOf(appearance).raw;
}

std::string_view appearanceTitle(Appearance appearance)
{
    return rowOf(appearance).title;
}

std::optional<Appearance> appearanceFromRawValue(std::string_view raw)
{
    for (const auto& row : appearanceRows)
        if (row.raw == raw)
            return row.appearance;
    return std::nullopt;
}

std::optional<ColorScheme> colorScheme(Appearance appearance)
{
    switch (appearance) {
    case Appearance::dark:
        return ColorScheme::dark;
    case Appearance::light:
        return ColorScheme::light;
    // `system` leaves the switch and yields no scheme, which paletteFor() answers with the system
    // palette.
    case Appearance::system:
        break;
    }
    return std::nullopt;
}

Appearance resolvedAppearance(std::string_view stored, const Environment& environment)
{
    // An override that is not an exact raw value is ignored rather than read as `system`: "Dark"
    // with "light" stored gives light. The override "system" is valid, though, and hides a stored
    // "dark".
    if (auto it = environment.find("QUILLMARSH_APPEARANCE"); it != environment.end())
        if (auto overridden = appearanceFromRawValue(it->second))
            return *overridden;
    // These literals repeat raw texts from appearanceRows and must change together with them.
    if (stored == "dark")
        return Appearance::dark;
    if (stored == "light")
        return Appearance::light;
    return Appearance::system;
}

QColor neutralCanvasBackgroundDark()
{
    return QColor::fromRgbF(0.2f, 0.2f, 0.21f, 1.0f);
}

QColor neutralCanvasBackgroundLight()
{
    return QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f);
}

QColor overlayContrastDark()
{
    return QColor::fromRgbF(0.98f, 0.98f, 0.98f, 1.0f);
}

QColor overlayContrastLight()
{
    return QColor::fromRgbF(0.05f, 0.05f, 0.05f, 1.0f);
}

QColor canvasNeutralColor(ColorScheme scheme)
{
    QColor color = scheme == ColorScheme::dark ? overlayContrastDark() : overlayContrastLight();
    // Changes a local copy, so the overlay contrast colours themselves stay opaque.
    color.setAlphaF(0.75f);
    return color;
}

namespace {

// The palette functions fill this with designated initializers, which must follow the declaration
// order. A field left out would become an invalid QColor without an error.
struct PaletteColors {
    QColor window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText, link,
        toolTipBase, toolTipText, placeholder, disabledText, mid, dark, light, shadow;
};

QPalette makePalette(const PaletteColors& c)
{
    QPalette p;
    // setColor without a group sets the active, inactive and disabled groups alike, so the
    // disabled colours have to be set after these calls or they would be overwritten.
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.windowText);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.buttonText);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightedText);
    p.setColor(QPalette::Link, c.link);
    p.setColor(QPalette::ToolTipBase, c.toolTipBase);
    p.setColor(QPalette::ToolTipText, c.toolTipText);
    p.setColor(QPalette::PlaceholderText, c.placeholder);
    p.setColor(QPalette::Light, c.light);
    // Midlight has no field of its own and shares the light colour.
    p.setColor(QPalette::Midlight, c.light);
    p.setColor(QPalette::Mid, c.mid);
    p.setColor(QPalette::Dark, c.dark);
    p.setColor(QPalette::Shadow, c.shadow);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.disabledText);
    // A selection in a disabled widget is drawn in the grey `mid` tone instead of the accent
    // colour.
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.mid);
    return p;
}

} // namespace

QPalette darkPalette()
{
    return makePalette({.window = QColor(0x2b, 0x2b, 0x2e),
                        .windowText = QColor(0xec, 0xec, 0xee),
                        .base = QColor(0x1f, 0x1f, 0x22),
                        .alternateBase = QColor(0x29, 0x29, 0x2d),
                        .text = QColor(0xec, 0xec, 0xee),
                        .button = QColor(0x3a, 0x3a, 0x3e),
                        .buttonText = QColor(0xec, 0xec, 0xee),
                        .highlight = QColor(0x3d, 0x7b, 0xd9),
                        .highlightedText = Qt::white,
                        .link = QColor(0x6c, 0xa8, 0xff),
                        .toolTipBase = QColor(0x3a, 0x3a, 0x3e),
                        .toolTipText = QColor(0xec, 0xec, 0xee),
                        .placeholder = QColor(0x8e, 0x8e, 0x93),
                        .disabledText = QColor(0x76, 0x76, 0x7a),
                        .mid = QColor(0x48, 0x48, 0x4c),
                        .dark = QColor(0x18, 0x18, 0x1a),
                        .light = QColor(0x4a, 0x4a, 0x4f),
                        .shadow = QColor(0x0c, 0x0c, 0x0d)});
}

QPalette lightPalette()
{
    return makePalette({.window = QColor(0xef, 0xef, 0xf1),
                        .windowText = QColor(0x1d, 0x1d, 0x1f),
                        .base = Qt::white,
                        .alternateBase = QColor(0xf5, 0xf5, 0xf7),
                        .text = QColor(0x1d, 0x1d, 0x1f),
                        .button = QColor(0xfa, 0xfa, 0xfb),
                        .buttonText = QColor(0x1d, 0x1d, 0x1f),
                        .highlight = QColor(0x2f, 0x6f, 0xd0),
                        .highlightedText = Qt::white,
                        .link = QColor(0x1f, 0x5f, 0xc0),
                        .toolTipBase = QColor(0xff, 0xff, 0xe8),
                        .toolTipText = QColor(0x1d, 0x1d, 0x1f),
                        .placeholder = QColor(0x8e, 0x8e, 0x93),
                        .disabledText = QColor(0xa0, 0xa0, 0xa5),
                        .mid = QColor(0xc4, 0xc4, 0xc8),
                        .dark = QColor(0x9a, 0x9a, 0x9e),
                        .light = Qt::white,
                        .shadow = QColor(0x60, 0x60, 0x64)});
}

QPalette paletteFor(std::optional<ColorScheme> scheme, const QPalette& systemPalette)
{
    // No scheme means following the system, so the caller's palette is returned untouched; it must
    // be the one saved before any of our own palettes was applied.
    if (!scheme)
        return systemPalette;
    return *scheme == ColorScheme::dark ? darkPalette() : lightPalette();
}

// Keeps a reference to the store, which must outlive this object, but its own copy of the
// environment, so the override stays fixed for the object's life.
AppearanceSetting::AppearanceSetting(SettingsStore& settings, Environment environment, QObject* parent)
    : QObject(parent), settings_(settings), environment_(std::move(environment))
{
    // Other keys are filtered out. The signal reports a change of the stored text, not of the
    // result: with a valid override in the environment it fires while resolved() stays the same.
    // Having `this` as context ends the connection when this object is destroyed.
    connect(&settings_, &SettingsStore::changed, this, [this](const QString& changedKey) {
        if (changedKey == key)
            emit changed();
    });
}

std::string AppearanceSetting::stored() const
{
    // Returned as found, without checking; resolved() is where unknown text becomes `system`.
    return settings_.value(key, QStringLiteral("system")).toString().toStdString();
}

void AppearanceSetting::setStored(Appearance appearance)
{
    // The length is passed explicitly because a string_view does not promise a terminating null.
    // `changed` is not emitted here; it follows from the store's own signal.
    settings_.setValue(key, QString::fromUtf8(appearanceRawValue(appearance).data(),
                                              static_cast<qsizetype>(appearanceRawValue(appearance).size())));
}

// Worked out afresh on each call, so there is no cached value to go stale when the setting
// changes.
Appearance AppearanceSetting::resolved() const
{
    return resolvedAppearance(stored(), environment_);
}

} // namespace qm

#include "moc_Appearance.cpp"
