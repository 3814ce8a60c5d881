/*
 * Maps symbol names to icons, taken from the desktop theme or drawn from SVG files in the Qt
 * resources. symbolIcon() tries the theme first when its conditions hold and otherwise falls back
 * to bundledSymbolIcon(), which colours, renders and caches the drawing. Both look the symbol up
 * in the same fixed table and return a null icon for an unknown name. The palette and the pixmaps
 * need a running QGuiApplication and its main thread.
 */
#include "App/Kit/Icons.h"

#include <map>

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

namespace qm {
namespace {

// An invalid colour means that the caller asked for none, so the palette's window text colour
// stands in.
QColor textColor(QColor color)
{
    if (color.isValid())
        return color;
    return QGuiApplication::palette().color(QPalette::WindowText);
}

// Renders one bundled SVG in the given colour. A file that cannot be opened or parsed gives a null
// icon.
QIcon drawBundled(const std::string& name, const QColor& color)
{
    QFile file(":/qm/icons/" + QString::fromStdString(name) + ".svg");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto svg = file.readAll();
    // The drawings stroke with currentColor: give them the colour of the text around them.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QIcon icon;
    // Several sizes are drawn from the vector source because QIcon scales pixmaps down but not up;
    // requests above 128 get the 128 pixel one.
    for (int side : {16, 22, 24, 32, 48, 64, 96, 128}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // Painting must end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

const std::vector<SymbolIcon>& symbolIcons()
{
    // Each row holds the symbol, its theme icon name and its bundled drawing. Symbols may share a
    // drawing, as "lock" and "lock.fill" do. A new row needs a matching SVG in the resources, or
    // its fallback is a null icon.
    static const std::vector<SymbolIcon> icons = {
        {"arrow.clockwise", "view-refresh", "rotate-cw"},
        {"arrow.counterclockwise", "", "rotate-ccw"},
        {"arrow.left.and.right.circle.fill", "", "arrow-left-right"},
        {"arrow.right", "go-next", "arrow-right"},
        {"arrow.triangle.2.circlepath", "view-refresh", "refresh-cw"},
        {"arrow.uturn.backward", "edit-undo", "undo-2"},
        {"arrow.uturn.forward", "edit-redo", "redo-2"},
        {"arrow.up.left.and.arrow.down.right", "view-fullscreen", "maximize-2"},
        {"character.magnify", "", "text-search"},
        {"checkmark.circle", "", "circle-check"},
        {"checkmark.circle.fill", "", "circle-check"},
        {"checkmark.seal", "", "badge-check"},
        {"chevron.left", "go-previous", "chevron-left"},
        {"circle.dashed", "", "circle-dashed"},
        {"circle.lefthalf.filled", "", "contrast"},
        {"cursorarrow.click", "", "mouse-pointer-click"},
        {"doc", "text-x-generic", "file"},
        {"doc.on.doc", "edit-copy", "copy"},
        {"exclamationmark.triangle", "dialog-warning", "triangle-alert"},
        {"externaldrive.badge.xmark", "drive-removable-media", "hard-drive"},
        {"eye", "", "eye"},
        {"eye.slash", "", "eye-off"},
        {"folder", "folder", "folder"},
        {"folder.badge.gearshape", "folder-saved-search", "folder-cog"},
        {"folder.badge.plus", "folder-new", "folder-plus"},
        {"folder.open", "folder-open", "folder-open"},
        {"gearshape", "preferences-system", "settings"},
        {"hand.raised", "", "hand"},
        {"info.circle", "dialog-information", "info"},
        {"lightbulb", "", "lightbulb"},
        {"line.3.horizontal.decrease.circle", "", "funnel"},
        {"line.3.horizontal.decrease.circle.fill", "", "funnel-filled"},
        {"lock", "", "lock"},
        {"lock.fill", "", "lock"},
        {"macwindow", "", "app-window"},
        {"magnifyingglass", "edit-find", "search"},
        {"paintpalette", "", "palette"},
        {"photo", "image-x-generic", "image"},
        {"plus", "list-add", "plus"},
        {"questionmark.circle", "help-browser", "circle-question-mark"},
        {"rectangle.stack", "", "rectangle-stack"},
        {"rotate.3d", "", "rotate-3d"},
        {"scribble.variable", "", "scribble"},
        {"sidebar.right", "", "panel-right"},
        {"sparkles", "", "sparkles"},
        {"square.and.arrow.down", "document-save", "download"},
        {"square.and.arrow.up", "", "external-link"},
        {"square.dashed", "", "square-dashed"},
        {"square.grid.2x2", "", "layout-grid"},
        {"square.grid.3x3", "", "grid-3x3"},
        {"star.fill", "", "star"},
        {"tag", "", "tag"},
        {"textformat", "", "type"},
        {"trash", "user-trash", "trash-2"},
        {"xmark", "window-close", "x"},
        {"xmark.circle", "", "circle-x"},
    };
    return icons;
}

// Exact, case-sensitive match. The pointer stays valid for the rest of the run because the table
// is static and const.
const SymbolIcon* findSymbolIcon(std::string_view symbol)
{
    for (const auto& icon : symbolIcons())
        if (icon.symbol == symbol)
            return &icon;
    return nullptr;
}

QIcon bundledSymbolIcon(std::string_view symbol, QColor color)
{
    const auto* entry = findSymbolIcon(symbol);
    if (!entry)
        return {};
    // Entries are never evicted, so the cache grows with each new pair of drawing and colour. A
    // null icon from a failed drawing is stored as well and not tried again.
    static std::map<std::pair<std::string, QRgb>, QIcon> cache;
    // Resolved before the key is built, so after a palette change a call without a colour gets a
    // newly drawn icon instead of the old one.
    const auto resolved = textColor(color);
    const auto key = std::make_pair(entry->bundled, resolved.rgba());
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.emplace(key, drawBundled(entry->bundled, resolved)).first;
    return found->second;
}

QIcon symbolIcon(std::string_view symbol, QColor color)
{
    const auto* entry = findSymbolIcon(symbol);
    if (!entry)
        return {};
    // A theme icon keeps the theme's own colours: it is used only where the caller asked for no
    // colour and the palette is light (the installed themes draw for light backgrounds), so icons
    // on dark windows and tinted icons are always visible.
    const bool darkPalette = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    // On a light palette, "doc.on.doc" without a colour tries the theme's "edit-copy"; with a
    // colour it goes straight to the bundled "copy".
    if (!color.isValid() && !darkPalette && !entry->themeName.empty()) {
        const auto name = QString::fromStdString(entry->themeName);
        // Checked first, so a name that the theme lacks falls through to the bundled drawing
        // instead of returning an empty icon.
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    // The colour is passed on unresolved, since bundledSymbolIcon() replaces an invalid one
    // itself.
    return bundledSymbolIcon(symbol, color);
}

} // namespace qm
