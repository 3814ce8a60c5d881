/*
 * Presents the library's selection to the info panel and sends the panel's edits back. Header,
 * rating, label and tags are worked out from the library on each call; only the new-tag text and
 * the notes are kept here. Notes go from notesEdited() into a queue that writeNextNotes() empties
 * one write at a time, and a failed write returns to the queue until the timer or the next
 * keystroke tries again. syncNotes() loads another draft when the first selected design changes.
 */
#include "App/Gallery/DesignInfoPanelModel.h"

#include <algorithm>
#include <set>

#include "App/Gallery/DesignCellText.h"
#include "App/Kit/Formatting.h"

namespace qm {

DesignInfoPanelModel::DesignInfoPanelModel(GalleryLibrary* library, QLocale locale, QObject* parent)
    : QObject(parent), library_(library), locale_(std::move(locale))
{
    if (library_) {
        // The notes are synced before changed() goes out, so a listener that reads the draft in
        // response already finds the new one.
        connect(library_, &GalleryLibrary::designsChanged, this, [this] {
            syncNotes();
            emit changed();
        });
        connect(library_, &GalleryLibrary::selectionChanged, this, [this] {
            syncNotes();
            emit changed();
        });
        connect(library_, &GalleryLibrary::tagsChanged, this, &DesignInfoPanelModel::changed);
    }
    // Single shot: each failed write arms one retry, and nothing repeats while the queue is idle.
    retry_.setSingleShot(true);
    retry_.setInterval(notesRetryInterval);
    connect(&retry_, &QTimer::timeout, this, &DesignInfoPanelModel::retryNotes);
    syncNotes();
}

std::vector<DesignID> DesignInfoPanelModel::selectedIDs() const
{
    if (!library_)
        return {};
    const auto& chosen = library_->selection().selected;
    return std::vector<DesignID>(chosen.begin(), chosen.end());
}

std::size_t DesignInfoPanelModel::selectedCount() const
{
    return library_ ? library_->selectedDesigns().size() : 0;
}

bool DesignInfoPanelModel::hasSelection() const
{
    return selectedCount() > 0;
}

DesignInfoPanelModel::Header DesignInfoPanelModel::header() const
{
    Header header;
    if (!library_)
        return header;
    const auto designs = library_->selectedDesigns();
    if (designs.size() == 1) {
        const auto& record = designs.front();
        header.title = QString::fromStdString(record.fileName);
        if (DesignCellText::isPreviewOnly(record))
            header.detail = DesignCellText::summary(record);
        else
            header.detail = QStringLiteral("%1 · %2 · %3 · %4")
                                .arg(QString::fromStdString(record.formatID).toUpper(),
                                     formatCount(record.stitchCount, QStringLiteral("stitch"), QStringLiteral("stitches"),
                                                 locale_),
                                     formatCount(record.colorCount, QStringLiteral("color"), QStringLiteral("colors"),
                                                 locale_),
                                     DesignCellText::sizeText(record.widthMM, record.heightMM));
        header.path = homeAbbreviatedPath(QString::fromStdString(record.path));
    } else if (designs.size() > 1) {
        // Several designs show only their number and the sum of their stitches; the path stays
        // empty. With nothing selected, the whole header is empty.
        std::int64_t stitches = 0;
        for (const auto& record : designs)
            stitches += record.stitchCount;
        header.title = QStringLiteral("%1 designs selected").arg(designs.size());
        header.detail = formatInteger(stitches, locale_) + QStringLiteral(" stitches in total");
    }
    return header;
}

std::optional<std::int64_t> DesignInfoPanelModel::commonRating() const
{
    if (!library_)
        return std::nullopt;
    // The set ends with exactly one member only when all ratings agree: 3 and 3 give 3, while 3
    // and 5 give no value. An empty selection leaves the set empty and also gives none.
    std::set<std::int64_t> ratings;
    for (const auto& record : library_->selectedDesigns())
        ratings.insert(record.rating);
    if (ratings.size() != 1)
        return std::nullopt;
    return *ratings.begin();
}

bool DesignInfoPanelModel::starIsFilled(int star) const
{
    // A common rating of 3 fills stars 1 to 3; mixed ratings fill none.
    auto common = commonRating();
    return common && star <= *common;
}

QString DesignInfoPanelModel::ratingAccessibilityValue() const
{
    auto common = commonRating();
    if (!common)
        return QStringLiteral("mixed");
    return QStringLiteral("%1 of 5").arg(*common);
}

void DesignInfoPanelModel::pressStar(int star)
{
    if (!library_)
        return;
    // Pressing the star that equals the common rating resets it to 0. With mixed ratings there is
    // no common value, so any star sets that rating on the whole selection.
    auto common = commonRating();
    library_->setRating(common && *common == star ? 0 : star, selectedIDs());
}

std::optional<ColorLabel> DesignInfoPanelModel::commonColorLabel() const
{
    if (!library_)
        return std::nullopt;
    // The set holds optionals so that "no label" counts as a value of its own: one labelled and
    // one unlabelled design make two members and give no common label.
    std::set<std::optional<std::string>> labels;
    for (const auto& record : library_->selectedDesigns())
        labels.insert(record.colorLabel);
    if (labels.size() != 1 || !*labels.begin())
        return std::nullopt;
    return ColorLabels::fromRawValue(**labels.begin());
}

bool DesignInfoPanelModel::labelsAreMixed() const
{
    if (!library_)
        return false;
    // commonColorLabel() returns nothing both for differing labels and for none at all; counting
    // the distinct values tells the two apart.
    std::set<std::optional<std::string>> labels;
    for (const auto& record : library_->selectedDesigns())
        labels.insert(record.colorLabel);
    return labels.size() > 1;
}

void DesignInfoPanelModel::pressSwatch(ColorLabel label)
{
    if (!library_)
        return;
    // A second press on the selected swatch passes no label instead of the same one, so a swatch
    // works as a toggle.
    const bool selected = swatchIsSelected(label);
    library_->setColorLabel(selected ? std::nullopt : std::optional<ColorLabel>(label), selectedIDs());
}

void DesignInfoPanelModel::pressNoLabel()
{
    if (library_)
        library_->clearColorLabel(selectedIDs());
}

QString DesignInfoPanelModel::tagsCaption() const
{
    const auto count = selectedCount();
    return count == 1 ? QStringLiteral("Tags") : QStringLiteral("Tags on all %1").arg(count);
}

std::vector<std::string> DesignInfoPanelModel::chips() const
{
    return library_ ? library_->selectionTags() : std::vector<std::string>{};
}

void DesignInfoPanelModel::removeTag(const std::string& name)
{
    if (library_)
        library_->removeTag(name, selectedIDs());
}

void DesignInfoPanelModel::setNewTag(const QString& text)
{
    // Equal text stops here without a signal, which ends the round trip when the field writes back
    // what it was just given.
    if (newTag_ == text)
        return;
    newTag_ = text;
    emit changed();
}

std::vector<std::string> DesignInfoPanelModel::tagSuggestions() const
{
    if (!library_)
        return {};
    const auto onAll = library_->selectionTags();
    const std::set<std::string> common(onAll.begin(), onAll.end());
    std::vector<std::string> result;
    // Keeps the order of tagCounts() and stops at eight. Tags already on all selected designs are
    // skipped; the rest must contain the typed text, ignoring case, and an empty text lets all of
    // them through.
    for (const auto& tag : library_->tagCounts()) {
        if (common.count(tag.name))
            continue;
        if (!newTag_.isEmpty() && !QString::fromStdString(tag.name).contains(newTag_, Qt::CaseInsensitive))
            continue;
        result.push_back(tag.name);
        if (result.size() == 8)
            break;
    }
    return result;
}

QString DesignInfoPanelModel::trimBlanks(const QString& text)
{
    // Strips spaces, tabs and Unicode space separators such as the no-break space, but not line
    // breaks, which QString::trimmed() would also remove. Text made only of blanks ends with begin
    // equal to end and gives an empty string.
    qsizetype begin = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool DesignInfoPanelModel::submitNewTag()
{
    // A blank name returns false and leaves the typed text alone. True means the name was
    // accepted, not that it was stored.
    const QString name = trimBlanks(newTag_);
    if (name.isEmpty())
        return false;
    // The field is emptied before the tag is added, so whatever reacts to the new tag already sees
    // an empty field; `name` is a separate copy.
    setNewTag(QString());
    if (library_)
        library_->addTag(name.toStdString());
    return true;
}

void DesignInfoPanelModel::chooseSuggestion(const std::string& name)
{
    // Goes through the field so that a suggestion is trimmed, added and cleared exactly like a
    // typed name. Text typed so far is replaced.
    setNewTag(QString::fromStdString(name));
    submitNewTag();
}

void DesignInfoPanelModel::syncNotes()
{
    // notesKey_ has two levels: the outer one is empty until the first sync, the inner one when
    // nothing is selected. The first call therefore always gets past the comparison below. Later
    // calls with the same key return early, so a designsChanged for the design on show does not
    // overwrite what is being typed.
    std::optional<DesignID> key;
    std::vector<DesignRecord> designs;
    if (library_) {
        designs = library_->selectedDesigns();
        if (!designs.empty())
            key = designs.front().id;
    }
    if (notesKey_ && *notesKey_ == key)
        return;
    notesKey_ = key;
    // Notes are shown for a single design only. The loop below runs through the whole queue, so
    // the newest waiting text wins.
    QString loaded = designs.size() == 1 ? QString::fromStdString(designs.front().notes) : QString();
    // A text not yet stored (waiting, or kept after a failed write) is what the user typed.
    for (const auto& waiting : pendingNotes_)
        if (designs.size() == 1 && waiting.record.id == key)
            loaded = QString::fromStdString(waiting.text);
    // The message belonged to the design shown before, so it is dropped with the change of key.
    if (notesFailure_) {
        notesFailure_.reset();
        emit notesFailureChanged();
    }
    if (loaded != notesDraft_) {
        notesDraft_ = loaded;
        emit notesDraftChanged();
    }
}

void DesignInfoPanelModel::notesEdited(const QString& text)
{
    // Setting the draft into the editor may come back here as an edit; equal text ends that loop
    // before anything is queued.
    if (text == notesDraft_)
        return;
    notesDraft_ = text;
    emit notesDraftChanged();
    if (!library_)
        return;
    const auto designs = library_->selectedDesigns();
    if (designs.empty())
        return;
    // A text equal to the stored one is still queued while a write or a retry is pending. If "a"
    // is stored, "ab" is being written and the user goes back to "a", skipping it would leave "ab"
    // in the store.
    const std::string value = text.toStdString();
    // A text still waiting replaces an older one of the same design: only the newest is
    // written after the write under way.
    if (!pendingNotes_.empty() && pendingNotes_.back().record.id == designs.front().id)
        pendingNotes_.back().text = value;
    else if (value != designs.front().notes || writing_ || retry_.isActive())
        pendingNotes_.push_back({designs.front(), value});
    // The keystroke takes the place of the waiting retry: writeNextNotes() tries at once, unless a
    // write is still under way.
    retry_.stop();
    writeNextNotes();
}

void DesignInfoPanelModel::writeNextNotes()
{
    if (writing_ || pendingNotes_.empty() || !library_)
        return;
    // Taken off the queue before the write starts, so an edit made meanwhile becomes a new entry
    // and is not merged into the text already on its way.
    NotesWrite next = std::move(pendingNotes_.front());
    pendingNotes_.pop_front();
    // Set before the call, so that a callback arriving before setNotes() returns clears the flag
    // and it does not stay stuck. The callback holds a guarded pointer because the panel may be
    // gone by then.
    writing_ = true;
    QPointer<DesignInfoPanelModel> self(this);
    library_->setNotes(next.text, next.record, [self, next](std::optional<std::string> failure) {
        if (!self)
            return;
        // Cleared first, otherwise the writeNextNotes() call at the end would return at its guard
        // and the queue would stall.
        self->writing_ = false;
        const QString name = QString::fromStdString(next.record.fileName);
        const std::optional<DesignID> id = next.record.id;
        std::optional<QString> shown;
        if (failure) {
            shown = QStringLiteral("The notes of “%1” could not be saved: %2")
                        .arg(name, QString::fromStdString(*failure));
            // The text is kept for another try unless a newer one of the same design waits.
            const bool superseded = std::any_of(self->pendingNotes_.begin(), self->pendingNotes_.end(),
                                                [&](const NotesWrite& w) { return w.record.id == id; });
            // Put back at the front, so the failed text is tried before the entries queued after
            // it. A superseded text is dropped, as the newer one holds what the user wants kept.
            if (!superseded)
                self->pendingNotes_.push_front(next);
            // Started even when the failed text was dropped, because the newer one is still
            // waiting in the queue.
            self->retry_.start();
        }
        // Only the design on show reports; a failure stays until a later write succeeds.
        const bool current = self->notesKey_ && *self->notesKey_ == id;
        // After a success `shown` is empty, so this same step removes an earlier message. The
        // signal goes out only when the message really changes.
        if (current && self->notesFailure_ != shown) {
            self->notesFailure_ = shown;
            emit self->notesFailureChanged();
        }
        // After a failure the next write waits for the retry (or the next keystroke).
        if (!failure)
            self->writeNextNotes();
    });
}

void DesignInfoPanelModel::retryNotes()
{
    // The timer has already stopped when it calls this itself; on a direct call, stopping it
    // prevents a second attempt from following.
    retry_.stop();
    writeNextNotes();
}

} // namespace qm

#include "moc_DesignInfoPanelModel.cpp"
