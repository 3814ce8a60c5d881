/*
 * Holds an editable copy of one appliqué, with its outline and holes kept as coordinate text
 * beside the draft. The constructor turns the rings into text, the setters replace that text
 * unread, and candidate() parses it back into rings on top of the draft. Preview, Apply and the
 * cutter files all start from candidate(), so they share one set of reading errors, thrown as
 * exceptions and turned into an empty result or error() text. Changes are announced through
 * changed(), and the design itself is touched in apply() alone.
 */
#include "App/Sheets/Editing/AppliquePropertiesModel.h"

#include <charconv>
#include <cmath>

#include <QSaveFile>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditingOperations.h"
#include "App/Editor/EditorSupport.h"
#include "App/Inspector/ThreadNames.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Sheets/Objects/ObjectPropertiesText.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Production/Export/AppliqueCutterExport.h"

namespace qm {

namespace {

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// which 64 bytes hold easily. Text with no '.', no exponent 'e' and no letter of "inf" or "nan" is
// a plain whole number and gets ".0": 12 becomes "12.0", while 1e+30 stays as it is.
std::string appliqueNumberText(double value)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    if (text.find_first_of(".eni") == std::string::npos)
        text += ".0";
    return text;
}

// Returns a view into the caller's text, empty when the piece is nothing but spaces and tabs.
std::string_view appliqueTrimmed(std::string_view piece)
{
    const auto first = piece.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = piece.find_last_not_of(" \t");
    return piece.substr(first, last - first + 1);
}

// The lines of a text, cut at every line break (CR LF is one), the empty ones dropped.
std::vector<std::string_view> appliqueLinesOf(std::string_view text)
{
    // These views point into `text`, so they must not outlive it. A line of spaces is not empty
    // and is kept, which makes parsePoint refuse it.
    std::vector<std::string_view> lines;
    std::size_t start = 0, i = 0;
    // Ends the line that began at `start` and steps over the break. In "1,2\r\n3,4" the break is
    // met at i = 3, "1,2" is stored, and a break length of 2 puts start at 5.
    const auto cut = [&](std::size_t breakLength) {
        if (i > start)
            lines.push_back(text.substr(start, i - start));
        i += breakLength;
        start = i;
    };
    while (i < text.size()) {
        // Plain char may be signed, and then a byte such as 0xC2 would compare as negative and
        // never match the UTF-8 breaks below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\v' || c == '\f') {
            cut(1);
        } else if (c == '\r') {
            cut(i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            cut(2); // U+0085
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            cut(3); // U+2028, U+2029
        } else {
            ++i;
        }
    }
    // The last line has no break after it, so it is stored here.
    cut(0);
    return lines;
}

} // namespace

// The parameter is copied into original_ before it is moved into draft_, an order set by the
// member declarations. The texts are built from original_ because the parameter has been moved
// from by then.
AppliquePropertiesModel::AppliquePropertiesModel(DesignEditorModel* editor, AppliqueObject original, QObject* parent)
    : QObject(parent), editor_(editor), original_(original), draft_(std::move(original)),
      outline_(ringText(original_.outline)), holes_(holesText(original_.holes))
{
}

// The QPointer turns null once the editor is destroyed, so callers must expect nullptr.
DesignEditorModel* AppliquePropertiesModel::editor() const
{
    return editor_;
}

std::optional<AppliqueObject> AppliquePropertiesModel::selectedIn(const DesignEditorModel& editor)
{
    const auto object = editor.selectedObject();
    const auto* applique = object ? object->as<AppliqueObject>() : nullptr;
    return applique ? std::optional<AppliqueObject>(*applique) : std::nullopt;
}

std::string AppliquePropertiesModel::ringText(const Polyline& ring)
{
    std::string text;
    for (const auto& point : ring.points) {
        if (!text.empty())
            text += '\n';
        text += appliqueNumberText(point.x) + ", " + appliqueNumberText(point.y);
    }
    return text;
}

// The blank line between rings is the separator parseHoles() splits at, so the two must change
// together.
std::string AppliquePropertiesModel::holesText(const std::vector<Polyline>& holes)
{
    std::string text;
    for (const auto& hole : holes) {
        if (!text.empty())
            text += "\n\n";
        text += ringText(hole);
    }
    return text;
}

// Splits at commas and drops empty pieces, then needs exactly two finite numbers. "1.5, 2" gives
// (1.5, 2), while "1, 2, 3" and "1" throw the point refusal.
FPoint AppliquePropertiesModel::parsePoint(std::string_view line)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto comma = line.find(',', start);
        const auto end = comma == std::string_view::npos ? line.size() : comma;
        if (end > start)
            pieces.push_back(line.substr(start, end - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (pieces.size() == 2) {
        const auto x = propertiesText::number(appliqueTrimmed(pieces[0]));
        const auto y = propertiesText::number(appliqueTrimmed(pieces[1]));
        if (x && y && std::isfinite(*x) && std::isfinite(*y))
            return FPoint{*x, *y};
    }
    throw GenerationError::invalidParameter(std::string(pointRefusal));
}

// The ring is marked closed, so the first point need not be repeated at the end. One bad line
// throws before the point count is looked at.
Polyline AppliquePropertiesModel::parseRing(std::string_view text)
{
    std::vector<FPoint> points;
    for (const auto line : appliqueLinesOf(text))
        points.push_back(parsePoint(line));
    if (points.size() < 3)
        throw GenerationError::invalidParameter(std::string(ringRefusal));
    return Polyline{std::move(points), true};
}

// A piece without visible characters is skipped, so blank text means no holes. With three line
// breaks between rings the second piece starts with a line break, which appliqueLinesOf() drops.
std::vector<Polyline> AppliquePropertiesModel::parseHoles(std::string_view text)
{
    std::vector<Polyline> rings;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto gap = text.find("\n\n", start);
        const auto end = gap == std::string_view::npos ? text.size() : gap;
        const auto piece = text.substr(start, end - start);
        if (piece.find_first_not_of(" \t\n\v\f\r") != std::string_view::npos)
            rings.push_back(parseRing(piece));
        if (gap == std::string_view::npos)
            break;
        start = gap + 2;
    }
    return rings;
}

// Each option pairs a position in the design's colour list with its display name; the list is
// empty when the editor is gone.
std::vector<std::pair<std::int64_t, std::string>> AppliquePropertiesModel::threadOptions() const
{
    std::vector<std::pair<std::int64_t, std::string>> options;
    if (!editor_)
        return options;
    const auto& colors = editor_->design().colors;
    for (std::size_t i = 0; i < colors.size(); ++i)
        options.emplace_back(std::int64_t(i), colorStopDisplayName(colors[i], std::int64_t(i)));
    return options;
}

// Ring changes made to the draft here have no effect on the result, because candidate() overwrites
// both rings from the texts.
void AppliquePropertiesModel::editDraft(const std::function<void(AppliqueObject&)>& change)
{
    change(draft_);
    emit changed();
}

void AppliquePropertiesModel::setOutline(std::string text)
{
    outline_ = std::move(text);
    emit changed();
}

void AppliquePropertiesModel::setHoles(std::string text)
{
    holes_ = std::move(text);
    emit changed();
}

// The outline is read before the holes, so when both are wrong the outline's error is the one
// thrown.
AppliqueObject AppliquePropertiesModel::candidate() const
{
    AppliqueObject object = draft_;
    object.outline = parseRing(outline_);
    object.holes = parseHoles(holes_);
    return object;
}

// Half-typed text is normal while editing, so a failure gives no preview and leaves error_ alone.
std::optional<std::vector<PolygonGeometry::Region>> AppliquePropertiesModel::previewRegions() const
{
    try {
        return AppliqueCutterExport::regions(candidate());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The order matters: an object with a sewing clip gets the section note even when it was also
// imported or recovered from stitches.
AppliquePropertiesModel::CutterNote AppliquePropertiesModel::cutterNote() const
{
    if (draft_.base.sewingClip)
        return CutterNote::section;
    if (draft_.base.provenance == Provenance::imported || draft_.base.provenance == Provenance::recoveredFromStitches)
        return CutterNote::stitchDerived;
    return CutterNote::exportButtons;
}

// Asks about the editor and the original's lock without reading the texts; bad coordinates come to
// light in apply().
bool AppliquePropertiesModel::canApply() const
{
    return editor_ && !editor_->isReadOnly() && !original_.base.locked;
}

bool AppliquePropertiesModel::apply()
{
    if (!editor_)
        return false;
    using namespace editingOperations;
    bool done = false;
    try {
        // Parsing and building the change both happen inside the try, so a refusal by either ends
        // up in error_ and leaves `done` false.
        const auto edited = candidate();
        done = perform(*editor_, editor_->revision(), objectPropertiesLabel,
                       applyAppliqueChange(editor_->design(), edited, original_), appliqueChanged, std::nullopt);
        // Success clears an earlier error; a refused step takes over the editor's own sentence.
        error_ = done ? std::nullopt : editor_->lastError();
    } catch (const std::exception& failure) {
        error_ = editor::describe(failure);
    }
    emit changed();
    return done;
}

// Works from the current texts and draft, so edits that were not applied are in the file. Success
// neither clears error_ nor emits changed().
std::optional<Bytes> AppliquePropertiesModel::cutterFile(bool svg)
{
    try {
        const auto object = candidate();
        return svg ? AppliqueCutterExport::svg(object) : AppliqueCutterExport::dxf(object);
    } catch (const std::exception& failure) {
        error_ = editor::describe(failure);
        emit changed();
        return std::nullopt;
    }
}

bool AppliquePropertiesModel::writeCutterFile(const Bytes& bytes, const std::filesystem::path& destination)
{
    // QSaveFile writes to a temporary file and replaces the destination in commit(). If opening or
    // writing fails, the && chain stops before commit() and an existing file keeps its content.
    QSaveFile out(QString::fromStdString(destination.string()));
    const bool written = out.open(QIODevice::WriteOnly) &&
                         out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
                             qint64(bytes.size()) &&
                         out.commit();
    if (!written) {
        error_ = "Could not write the cutter file: " + out.errorString().toStdString();
        emit changed();
    }
    return written;
}

// Marks the sheet as not showing in the editor's screen model; the draft is neither applied nor
// reset.
void AppliquePropertiesModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::objectProperties, false);
}

} // namespace qm

#include "moc_AppliquePropertiesModel.cpp"
