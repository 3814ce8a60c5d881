/*
 * Offers one block's records as list rows and turns toolbar presses on the selected record into
 * editor edits. The block and its object id are held here and replaced through setBlock, while the
 * selected index stays in the editor, where isEnabled and press read it afresh. rowCount limits
 * the rows and data keeps to that limit, but the count texts cover the whole block. choose goes
 * the other way: it writes the index to the editor and then moves the playback.
 */
#include "App/Editor/SequenceOperations.h"
#include "App/Sequence/StitchListModel.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Formatting.h"
#include "App/Playback/PlaybackModel.h"

namespace qm {

namespace {

// The pointers refer to string literals, so a returned copy stays valid without owning anything.
struct KindLook {
    const char* name;
    const char* symbol;
    bool accent;
};

KindLook lookOf(Stitch::Kind kind)
{
    switch (kind) {
    case Stitch::Kind::stitch:
        return {"stitch", "minus", false};
    case Stitch::Kind::jump:
        return {"jump", "arrow.up.right", true};
    case Stitch::Kind::trim:
        return {"trim", "scissors", true};
    case Stitch::Kind::stop:
        return {"stop", "pause.circle", true};
    case Stitch::Kind::colorChange:
        return {"colorChange", "paintpalette", true};
    case Stitch::Kind::end:
        return {"end", "stop.circle", true};
    }
    // Reached only by a value outside the enumeration, which then looks like a plain stitch.
    return {"stitch", "minus", false};
}


} // namespace

StitchListModel::ButtonInfo StitchListModel::buttonInfo(Button button)
{
    switch (button) {
    case Button::trim:
        return {"Trim", "Insert a trim before the selected record", "Insert Trim"};
    case Button::stop:
        return {"Stop", "Insert a stop before the selected record", "Insert Stop"};
    case Button::jump:
        return {"Jump", "Toggle stitch ↔ jump", "Toggle Jump"};
    case Button::split:
        return {"Split", "Split the block before the selected record", "Split Block"};
    case Button::remove:
        // Has no visible title or tooltip, only the label for assistive tools.
        return {"", "", "Remove Record"};
    }
    return {"", "", ""};
}

StitchListModel::StitchListModel(DesignEditorModel* editor, PlaybackModel* playback, QObject* parent)
    : QAbstractListModel(parent), editor_(editor), playback_(playback)
{
}

void StitchListModel::setBlock(std::optional<StitchBlock> block, std::optional<Uuid> objectID)
{
    // Both parts count: two objects can hold equal blocks, and choose needs the right object id to
    // find the playback start.
    if (block_ == block && objectID_ == objectID)
        return;
    beginResetModel();
    block_ = std::move(block);
    objectID_ = std::move(objectID);
    endResetModel();
}

void StitchListModel::setShowAll(bool value)
{
    if (showAll_ == value)
        return;
    // The row count depends on showAll_, so the value may change only between the begin and end of
    // the reset. The signal follows the reset, so its receivers already see the new rows.
    beginResetModel();
    showAll_ = value;
    endResetModel();
    emit showAllChanged();
}

std::int64_t StitchListModel::recordCount() const
{
    return block_ ? static_cast<std::int64_t>(block_->stitches().size()) : 0;
}

int StitchListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a record, and records have no children.
    if (parent.isValid())
        return 0;
    const auto n = recordCount();
    // With the limit of 2000, 1999 records give 1999 rows and 2001 give 2000, or 2001 once
    // showAll_ is set.
    return static_cast<int>(showAll_ || n < rowLimit ? n : rowLimit);
}

QVariant StitchListModel::data(const QModelIndex& index, int role) const
{
    // Checked against rowCount rather than the block's size, so records beyond the limit give no
    // data until all are shown.
    if (!block_ || !index.isValid() || index.row() >= rowCount())
        return {};
    const auto& record = block_->stitches()[static_cast<std::size_t>(index.row())];
    const auto look = lookOf(record.kind);
    switch (role) {
    case Qt::DisplayRole:
    case KindNameRole:
        return QString::fromLatin1(look.name);
    case IndexTextRole:
        return QString::number(index.row());
    case KindSymbolRole:
        return QString::fromLatin1(look.symbol);
    case AccentRole:
        return look.accent;
    case PositionTextRole:
        // Coordinates are shown as tenths: x 10 and y 25 become "1.0, 2.5". Kinds that do not move
        // the needle get an empty text.
        return movesNeedle(record.kind)
                   ? QString::asprintf("%.1f, %.1f", record.point.x / 10.0, record.point.y / 10.0)
                   : QString();
    case Qt::AccessibleTextRole:
        return rowAccessibilityLabel(index.row());
    default:
        return {};
    }
}

QString StitchListModel::countText() const
{
    return formatInteger(recordCount(), locale_) + QStringLiteral(" records");
}

QString StitchListModel::showAllTitle() const
{
    // Exactly 2000 records still fit, so the offer begins at 2001.
    if (showAll_ || recordCount() <= rowLimit)
        return {};
    return QStringLiteral("Show all ") + formatInteger(recordCount(), locale_) + QStringLiteral(" records");
}

QString StitchListModel::accessibilityValue() const
{
    // The numbers are inserted without group separators, so 12345 stays "12345", unlike in
    // countText.
    return QStringLiteral("%1 records, %2 trims, %3 jumps")
        .arg(recordCount())
        .arg(block_ ? block_->trimCount() : 0)
        .arg(block_ ? block_->jumpCount() : 0);
}

QString StitchListModel::rowAccessibilityLabel(std::int64_t index) const
{
    // The bound is the whole block, so a record past the row limit has a label too. The spoken
    // index starts at 0, as in IndexTextRole.
    if (!block_ || index < 0 || index >= recordCount())
        return {};
    return QStringLiteral("Record %1 ").arg(index) +
           QString::fromLatin1(lookOf(block_->stitches()[static_cast<std::size_t>(index)].kind).name);
}

bool StitchListModel::isEnabled(Button button) const
{
    if (!editor_ || !editor_->selectedStitchIndex())
        return false;
    const auto i = *editor_->selectedStitchIndex();
    switch (button) {
    case Button::trim:
    case Button::stop:
    case Button::remove:
        return true;
    case Button::jump:
        // recordCount is 0 without a block, so the range test fails before block_ is dereferenced.
        return i >= 0 && i < recordCount() && movesNeedle(block_->stitches()[static_cast<std::size_t>(i)].kind);
    case Button::split:
        // Splitting happens before the selected record, and before record 0 there is nothing to
        // form a first part.
        return i > 0;
    }
    return false;
}

void StitchListModel::press(Button button)
{
    // isEnabled also establishes that the editor and a selected index exist, which the
    // dereferences below rely on.
    if (!isEnabled(button))
        return;
    const auto i = *editor_->selectedStitchIndex();
    switch (button) {
    case Button::trim:
        return sequenceOperations::insertControlRecord(*editor_, editor_->revision(), Stitch::Kind::trim, i,
                                                       "Insert Trim");
    case Button::stop:
        return sequenceOperations::insertControlRecord(*editor_, editor_->revision(), Stitch::Kind::stop, i,
                                                       "Insert Stop");
    case Button::jump:
        return sequenceOperations::toggleStitchJump(*editor_, editor_->revision(), i);
    case Button::split:
        return sequenceOperations::splitSelectedBlock(*editor_, editor_->revision(), i);
    case Button::remove:
        return sequenceOperations::removeStitchRecord(*editor_, editor_->revision(), i);
    }
}

void StitchListModel::choose(std::optional<std::int64_t> index)
{
    if (!editor_)
        return;
    // Stored before the checks below, so the selection changes even when there is no playback to
    // move.
    editor_->setSelectedStitchIndex(index);
    if (!index || !block_ || !objectID_ || !playback_)
        return;
    const auto start = editor_->playbackStart(*objectID_);
    std::int64_t stitchesBefore = 0;
    const auto& records = block_->stitches();
    // Only stitches count, and the chosen record itself does not. For stitch, jump, stitch, trim
    // and index 3 the sum is 2, so the playback goes to start + 2. The second bound stops the walk
    // at the block's end if the index lies beyond it.
    for (std::int64_t k = 0; k < *index && k < static_cast<std::int64_t>(records.size()); ++k)
        stitchesBefore += records[static_cast<std::size_t>(k)].kind == Stitch::Kind::stitch ? 1 : 0;
    playback_->seek(start + stitchesBefore);
}

} // namespace qm

#include "moc_StitchListModel.cpp"
