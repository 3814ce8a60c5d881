/*
 * Edits one palette entry at a time through four text fields that act as a draft. Loading a
 * selection copies the entry into the fields, and editedColor turns them back into an entry, or
 * into nothing while they are not acceptable. The edits pass through the palette operations, which
 * return either a failure text or nothing; after a success the selection is loaded again. The
 * editor's change signal does the same for palette changes made elsewhere, so unapplied text lasts
 * only until the palette changes.
 */
#include "App/Sheets/Production/ThreadPaletteModel.h"

#include <algorithm>
#include <cmath>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/PaletteOperations.h"
#include "App/Inspector/ThreadNames.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Formats/Color/ColorNaming.h"
#include "Engine/Model/PaletteEditing.h"

namespace qm {

namespace {

// The colour name an imported block was named after ("Block 3 · Signal Red").
std::string blockColorName(const ColorStop& color)
{
    // Without a name the text is derived from the RGB value, so recoloring an unnamed entry can
    // change the suffix of its blocks too.
    return color.name ? *color.name : ColorNaming::descriptiveName(color.rgb);
}

} // namespace

void ThreadPaletteModel::renameImportedBlocks(Design& design, std::int64_t index, const ColorStop& before,
                                              const ColorStop& after)
{
    // With the entry renamed from "Signal Red" to "Navy", "Block 3 · Signal Red" becomes "Block 3
    // · Navy".
    const std::string oldSuffix = " \u00B7 " + blockColorName(before);
    const std::string newSuffix = " \u00B7 " + blockColorName(after);
    if (oldSuffix == newSuffix)
        return;
    for (auto& object : design.objects) {
        const auto& name = object.base().name;
        // All four conditions must hold. A block whose name no longer has this form is left alone,
        // as are blocks of other palette entries.
        if (object.kind() != DesignObject::Kind::importedStitches || object.base().colorIndex != index ||
            !name.starts_with("Block ") || !name.ends_with(oldSuffix))
            continue;
        // The new name is a complete string of its own before modifyBase runs, because name refers
        // into the base that is about to be written.
        const auto renamed = name.substr(0, name.size() - oldSuffix.size()) + newSuffix;
        object.modifyBase([&](ObjectBase& base) { base.name = renamed; });
    }
}

ThreadPaletteModel::ThreadPaletteModel(DesignEditorModel* editor, QObject* parent) : QObject(parent), editor_(editor)
{
    if (editor_) {
        // The sheet starts on the color of the selected object, or on the first entry without one.
        // The loadSelection call at the end clamps this index and fills the fields.
        if (const auto object = editor_->selectedObject())
            selection_ = object->base().colorIndex;
        // Any change of the palette, by this sheet or another, reloads the fields.
        connect(editor_, &DesignEditorModel::changed, this,
                [this, palette = editor_->design().colors](EditorField field) mutable {
                    if (field != EditorField::design || !editor_)
                        return;
                    // The handler keeps its own copy of the palette to tell palette changes from
                    // other design changes. Moving an object, for example, leaves typed text in
                    // the fields, while a changed palette replaces it.
                    if (editor_->design().colors != palette) {
                        // Updated before loading, so the next signal is compared with the palette
                        // now shown.
                        palette = editor_->design().colors;
                        loadSelection();
                    } else {
                        emit changed(); // usage counts follow the objects
                    }
                });
    }
    loadSelection();
}

std::vector<ColorStop> ThreadPaletteModel::palette() const
{
    return editor_ ? editor_->design().colors : std::vector<ColorStop>{};
}

std::optional<ColorStop> ThreadPaletteModel::selectedColor() const
{
    if (!editor_)
        return std::nullopt;
    const auto& colors = editor_->design().colors;
    // An empty palette still has selection 0, so this check is what yields no color there.
    if (selection_ < 0 || selection_ >= static_cast<std::int64_t>(colors.size()))
        return std::nullopt;
    return colors[static_cast<std::size_t>(selection_)];
}

std::optional<ColorStop> ThreadPaletteModel::editedColor(const QString& hex, const QString& name, const QString& brand,
                                                         const QString& code)
{
    const auto rgb = RGB::fromHex(hex.toStdString());
    if (!rgb)
        return std::nullopt;
    const QString b = brand.trimmed();
    const QString c = code.trimmed();
    // Exactly one blank of the two is refused; both blank means an entry without a thread. Blanks
    // around the text are trimmed first, so a brand of spaces counts as empty. The name is not
    // trimmed.
    if (b.isEmpty() != c.isEmpty())
        return std::nullopt;
    ColorStop entry{*rgb};
    if (!name.isEmpty())
        entry.name = name.toStdString();
    if (!b.isEmpty())
        entry.thread = ThreadRef{b.toStdString(), c.toStdString()};
    return entry;
}

std::optional<ColorStop> ThreadPaletteModel::editedColor() const
{
    return editedColor(hex_, name_, brand_, code_);
}

std::int64_t ThreadPaletteModel::usageCount() const
{
    if (!editor_)
        return 0;
    const auto& objects = editor_->design().objects;
    // Counts objects, not stitches or blocks within them, and leaves the test of use to
    // PaletteEditing.
    return std::count_if(objects.begin(), objects.end(),
                         [this](const DesignObject& object) { return PaletteEditing::uses(selection_, object); });
}

QString ThreadPaletteModel::usageCaption() const
{
    const auto count = usageCount();
    if (count == 0)
        return QStringLiteral("Not used by any object, so it can be deleted.");
    return QStringLiteral("Used by ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" object") : QStringLiteral(" objects")) +
           QStringLiteral(". Only an unused color can be deleted; merge it into another color instead.");
}

QString ThreadPaletteModel::rowLabel(std::int64_t index) const
{
    const auto colors = palette();
    if (index < 0 || index >= static_cast<std::int64_t>(colors.size()))
        return {};
    // The entry's own name when it has one, else its display name: a row with a thread shows
    // the thread on a line of its own, so the label line does not repeat it.
    const auto& color = colors[static_cast<std::size_t>(index)];
    ColorStop named = color;
    if (named.name && !named.name->empty())
        named.thread.reset();
    return QString::number(index + 1) + QStringLiteral(". ") + QString::fromStdString(colorStopDisplayName(named, index));
}

std::vector<std::pair<std::int64_t, QString>> ThreadPaletteModel::mergeOptions() const
{
    // The -1 equals the reset value of mergeTarget_, so the picker starts on this row, and
    // canMerge refuses it.
    std::vector<std::pair<std::int64_t, QString>> options{{-1, QString::fromLatin1(chooseColor)}};
    const auto count = static_cast<std::int64_t>(palette().size());
    for (std::int64_t i = 0; i < count; ++i)
        if (i != selection_)
            options.emplace_back(i, rowLabel(i));
    return options;
}

bool ThreadPaletteModel::canMoveDown() const
{
    // In a palette of three, index 1 can move (2 < 3) and index 2 cannot. selectedColor also rules
    // out a negative index.
    return selection_ + 1 < static_cast<std::int64_t>(palette().size()) && selectedColor();
}

bool ThreadPaletteModel::canMatchBrandThread() const
{
    // Matching needs only a readable color, so a half-filled brand and code do not prevent it.
    return RGB::fromHex(hex_.toStdString()).has_value();
}

void ThreadPaletteModel::setField(QString& field, const QString& text)
{
    // Equal text sends no signal, so a view that writes a field back while handling changed() does
    // not start a loop.
    if (field == text)
        return;
    field = text;
    emit changed();
}

void ThreadPaletteModel::setHex(const QString& text) { setField(hex_, text); }
void ThreadPaletteModel::setName(const QString& text) { setField(name_, text); }
void ThreadPaletteModel::setBrand(const QString& text) { setField(brand_, text); }
void ThreadPaletteModel::setCode(const QString& text) { setField(code_, text); }

void ThreadPaletteModel::setMergeTarget(std::int64_t index)
{
    if (index == mergeTarget_)
        return;
    mergeTarget_ = index;
    emit changed();
}

void ThreadPaletteModel::pickColor(double red, double green, double blue)
{
    // Maps 0 to 1 onto 0 to 255: 0.5 gives 127.5 and rounds to 128, and 1.2 gives 306 and is
    // clamped to 255. The clamp must come before the cast, since converting an out-of-range double
    // to an integer is undefined.
    const auto byte = [](double value) {
        return static_cast<std::uint8_t>(std::clamp(std::round(value * 255), 0.0, 255.0));
    };
    // Clamping does not remove a NaN, so a component that is not finite ends the call before any
    // conversion.
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue))
        return;
    setHex(QString::fromStdString(RGB(byte(red), byte(green), byte(blue)).hex()));
}

void ThreadPaletteModel::loadSelection()
{
    const auto count = static_cast<std::int64_t>(palette().size());
    // Selection 5 in a palette of three becomes 2, and an empty palette gives 0 rather than -1.
    selection_ = std::min(std::max<std::int64_t>(selection_, 0), std::max<std::int64_t>(count - 1, 0));
    // Reset on each load, because after an edit the old index may stand for another entry.
    mergeTarget_ = -1;
    // With no entry to load, the fields keep their text, which can still be added as a new color.
    if (const auto color = selectedColor()) {
        hex_ = QString::fromStdString(color->rgb.hex());
        name_ = color->name ? QString::fromStdString(*color->name) : QString();
        brand_ = color->thread ? QString::fromStdString(color->thread->brand) : QString();
        code_ = color->thread ? QString::fromStdString(color->thread->code) : QString();
    }
    emit changed();
}

void ThreadPaletteModel::select(std::int64_t index)
{
    // Any index may be passed; loading clamps it.
    selection_ = index;
    loadSelection();
}

void ThreadPaletteModel::chooseChartEntry(const ColorStop& entry)
{
    // The fields are set directly, not through the setters, so listeners get one signal and never
    // see half of the entry. Missing parts clear their fields instead of keeping old text.
    hex_ = QString::fromStdString(entry.rgb.hex());
    name_ = entry.name ? QString::fromStdString(*entry.name) : QString();
    brand_ = entry.thread ? QString::fromStdString(entry.thread->brand) : QString();
    code_ = entry.thread ? QString::fromStdString(entry.thread->code) : QString();
    emit changed();
}

bool ThreadPaletteModel::runEdit(const std::string& label, const std::function<Design(const Design&)>& transform)
{
    if (!editor_)
        return false;
    // Assigned on success too, which removes the message of an earlier refusal. A refusal keeps
    // the typed text, since only a success reloads the fields.
    failure_ = paletteOperations::applyPaletteEdit(*editor_, label, transform);
    if (!failure_)
        loadSelection();
    else
        emit changed();
    return !failure_;
}

bool ThreadPaletteModel::applyColor()
{
    const auto edited = editedColor();
    if (!edited)
        return false;
    // The index is fixed before the edit, so replacing and renaming address the same entry even if
    // the selection changes meanwhile.
    const auto index = selection_;
    return runEdit("Edit Color", [&](const Design& design) {
        Design changed = PaletteEditing::replacing(index, *edited, design);
        // The old color must come from design, the state before the edit; changed already holds
        // the new one. Renaming inside the transform makes both changes one step.
        renameImportedBlocks(changed, index, design.colors[static_cast<std::size_t>(index)], *edited);
        return changed;
    });
}

bool ThreadPaletteModel::addColor()
{
    const auto edited = editedColor();
    if (!edited || !editor_)
        return false;
    // The size before appending is the index of the new entry: with three colors, the fourth gets
    // index 3.
    const auto count = static_cast<std::int64_t>(palette().size());
    failure_ = paletteOperations::appendPaletteColor(*editor_, *edited, "Add Color");
    if (failure_) {
        emit changed();
        return false;
    }
    selection_ = count;
    loadSelection();
    return true;
}

bool ThreadPaletteModel::move(std::int64_t step)
{
    const auto from = selection_;
    // Both positions are taken before the edit, because runEdit reloads the selection. No range
    // check is made here; canMoveUp and canMoveDown state when a step is possible.
    const auto to = selection_ + step;
    if (!runEdit("Reorder Palette", [&](const Design& design) { return PaletteEditing::moving(from, to, design); }))
        return false;
    // runEdit has loaded whatever now stands at the old position, so the selection follows the
    // moved entry and loads again.
    selection_ = to;
    loadSelection();
    return true;
}

bool ThreadPaletteModel::merge()
{
    // Copied first, because the reload after the edit sets mergeTarget_ back to -1.
    const auto source = selection_;
    const auto target = mergeTarget_;
    return runEdit("Merge Colors",
                   [&](const Design& design) { return PaletteEditing::merging(source, target, design); });
}

bool ThreadPaletteModel::deleteUnused()
{
    // The reload afterwards clamps the selection: deleting index 2 of three entries leaves index 1
    // selected.
    const auto index = selection_;
    return runEdit("Delete Color", [&](const Design& design) { return PaletteEditing::removingUnused(index, design); });
}

void ThreadPaletteModel::close()
{
    // Only the flag is lowered; text not yet applied is not committed.
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::palette, false);
}

} // namespace qm

#include "moc_ThreadPaletteModel.cpp"
