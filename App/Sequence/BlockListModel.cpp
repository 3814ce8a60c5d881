/*
 * Presents the design's objects as list rows and passes row actions on to the sequence operations.
 * The free functions build a row's text from an object and its palette entry, and data() calls
 * them per role after looking up the entry with colorOf. The model keeps no copy of the design:
 * each read goes to the editor, and a design change resets the whole list. Row actions first turn
 * the row into an object id with objectAt, then pass that id with the editor's current revision.
 */
#include "App/Editor/SequenceOperations.h"
#include "App/Sequence/BlockListModel.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Formatting.h"

namespace qm {

// A thread wins even when the entry also has a name. A name of blanks, tabs or newlines counts as
// missing, but one that is used is returned untrimmed. The index is zero-based, so index 2 without
// thread or name gives "Color 3".
std::string paletteLabel(const ColorStop& color, std::int64_t index)
{
    if (color.thread)
        return color.thread->brand + " " + color.thread->code;
    if (color.name && color.name->find_first_not_of(" \t\n") != std::string::npos)
        return *color.name;
    return "Color " + std::to_string(index + 1);
}

std::optional<std::string> blockColorLabel(const std::optional<ColorStop>& color, std::int64_t colorIndex)
{
    if (!color)
        return std::nullopt;
    auto label = paletteLabel(*color, colorIndex);
    // The fallback is recognised by its text, so an entry really named "Color 3" at index 2 is
    // suppressed as well, while the same name at index 4 is kept.
    if (label == "Color " + std::to_string(colorIndex + 1))
        return std::nullopt;
    return label;
}

QString blockDetailLine(const DesignObject& object, const std::optional<ColorStop>& color, const QLocale& locale)
{
    const auto label = blockColorLabel(color, object.base().colorIndex);
    QString line = label ? QString::fromStdString(*label) : QString();
    if (const auto* imported = object.as<ImportedStitchObject>()) {
        // The separator is added only after a label, so a row without one starts directly with the
        // stitch count.
        if (!line.isEmpty())
            line += QStringLiteral(" · ");
        // Only the stitch count is formatted with the locale; jumps and trims are plain digits.
        line += formatInteger(imported->block.stitchCount(), locale) + QStringLiteral(" stitches · ") +
                QString::number(imported->block.jumpCount()) + QStringLiteral(" jumps · ") +
                QString::number(imported->block.trimCount()) + QStringLiteral(" trims");
    }
    return line;
}

QString blockSwatchTooltip(const std::optional<ColorStop>& color)
{
    if (!color)
        return {};
    return QString::fromStdString(color->rgb.hex());
}

QString blockAccessibilityLabel(std::int64_t index, const std::string& name)
{
    // The name is appended after arg() has run, so a name containing "%1" stays as it is.
    return QStringLiteral("Block %1: ").arg(index + 1) + QString::fromStdString(name);
}

QString blockListAccessibilityValue(const Design& design)
{
    return formatCount(static_cast<std::int64_t>(design.objects.size()), "block", "blocks") + ", " +
           formatCount(static_cast<std::int64_t>(design.colorChangeCount()), "color change", "color changes");
}

// Without an editor nothing is connected and the list stays empty. A reset makes views drop their
// selection and persistent indexes, so callers find a row again by object id through rowOf.
BlockListModel::BlockListModel(DesignEditorModel* editor, QObject* parent)
    : QAbstractListModel(parent), editor_(editor)
{
    if (editor_)
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            if (field == EditorField::design) {
                beginResetModel();
                endResetModel();
            }
        });
}

int BlockListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list must report no children for a valid parent, or views would treat rows as a tree.
    if (parent.isValid() || !editor_)
        return 0;
    return static_cast<int>(editor_->design().objects.size());
}

// Dereferences the editor unchecked, so callers test it first, as data() does. A negative index or
// one at or past the palette's end gives no colour.
std::optional<ColorStop> BlockListModel::colorOf(const DesignObject& object) const
{
    const auto index = object.base().colorIndex;
    const auto& colors = editor_->design().colors;
    if (index < 0 || index >= static_cast<std::int64_t>(colors.size()))
        return std::nullopt;
    return colors[static_cast<std::size_t>(index)];
}

QVariant BlockListModel::data(const QModelIndex& index, int role) const
{
    if (!editor_ || !index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = index.row();
    const auto& object = editor_->design().objects[static_cast<std::size_t>(row)];
    const auto color = colorOf(object);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(object.base().name);
    case Qt::AccessibleTextRole:
        return blockAccessibilityLabel(row, object.base().name);
    case ObjectIDRole:
        return QString::fromStdString(object.id().string());
    case DetailRole:
        return blockDetailLine(object, color, locale_);
    case SwatchColorRole:
        return color ? QColor(color->rgb.r, color->rgb.g, color->rgb.b) : QColor(Qt::gray);
    case SwatchTooltipRole:
        return blockSwatchTooltip(color);
    case VisibleRole:
        return object.base().visible;
    case CanMoveUpRole:
        // With three rows, row 0 cannot move up and row 2 cannot move down; a single row can do
        // neither.
        return row > 0;
    case CanMoveDownRole:
        return row < rowCount() - 1;
    default:
        return {};
    }
}

int BlockListModel::rowOf(const Uuid& id) const
{
    if (!editor_)
        return -1;
    const auto index = editor_->design().indexOf(id);
    return index ? static_cast<int>(*index) : -1;
}

// Hands out the id by value, so it stays valid while the edit that uses it changes the object
// list.
std::optional<Uuid> BlockListModel::objectAt(int row) const
{
    if (!editor_ || row < 0 || row >= rowCount())
        return std::nullopt;
    return editor_->design().objects[static_cast<std::size_t>(row)].id();
}

void BlockListModel::setVisible(int row, bool visible)
{
    if (const auto id = objectAt(row))
        sequenceOperations::setObjectVisibility(*editor_, editor_->revision(), *id, visible);
}

void BlockListModel::moveUp(int row)
{
    if (const auto id = objectAt(row))
        sequenceOperations::moveObject(*editor_, editor_->revision(), *id, -1);
}

void BlockListModel::moveDown(int row)
{
    if (const auto id = objectAt(row))
        sequenceOperations::moveObject(*editor_, editor_->revision(), *id, 1);
}

void BlockListModel::mergeWithNext(int row)
{
    if (const auto id = objectAt(row)) {
        // The merge works on the selection, not on an id, so the row's object has to be selected
        // first. The revision is read after that.
        editor_->setSelectedObjectID(*id);
        sequenceOperations::mergeSelectedWithNext(*editor_, editor_->revision());
    }
}

} // namespace qm

#include "moc_BlockListModel.cpp"
