#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "App/Gallery/GalleryLibrary.h"

namespace qm {

// The design info panel beside the gallery: the facts of one selected design or the totals
// of several, and their rating, colour label, tags and (for one design) notes. Every edit
// applies to the selected ids through the library; the panel keeps only the tag field, the
// notes draft and the state of its notes writes.
class DesignInfoPanelModel : public QObject {
    Q_OBJECT
public:
    struct Header {
        QString title;  // file name, or "%lld designs selected"
        QString detail; // "DST · 12,345 stitches · 5 colors · 100×80mm", or "3,510 stitches in total"
        QString path;   // the one design's path with the home folder as "~"; empty for several
        bool operator==(const Header&) const = default;
    };

    explicit DesignInfoPanelModel(GalleryLibrary* library, QLocale locale = QLocale(), QObject* parent = nullptr);

    bool hasSelection() const;
    Header header() const;

    // The one rating of every selected design, or nothing when they differ ("mixed").
    std::optional<std::int64_t> commonRating() const;
    bool ratingIsMixed() const { return hasSelection() && !commonRating(); }
    bool starIsFilled(int star) const;
    // "mixed" or "3 of 5".
    QString ratingAccessibilityValue() const;
    // Pressing the common rating clears it; any other star sets it.
    void pressStar(int star);

    // The label every selected design carries (nothing for none, mixed, or an unknown text).
    std::optional<ColorLabel> commonColorLabel() const;
    bool labelsAreMixed() const;
    bool swatchIsSelected(ColorLabel label) const { return commonColorLabel() == label; }
    void pressSwatch(ColorLabel label);
    void pressNoLabel();

    // "Tags" for one design, "Tags on all %lld" for several.
    QString tagsCaption() const;
    std::vector<std::string> chips() const;
    void removeTag(const std::string& name);
    const QString& newTag() const { return newTag_; }
    void setNewTag(const QString& text);
    // The eight most used tags not on every selected design, narrowed by the tag field.
    std::vector<std::string> tagSuggestions() const;
    // Adds the trimmed field text as a tag; false (field kept) when it holds only blanks.
    bool submitNewTag();
    void chooseSuggestion(const std::string& name);

    // Notes, shown while exactly one design is selected.
    bool showsNotes() const { return selectedCount() == 1; }
    const QString& notesDraft() const { return notesDraft_; }
    // Reloads the draft when the first selected design changed; writes nothing.
    void syncNotes();
    // The user changed the text: written at once, one write after another in typing order,
    // the newest text last.
    void notesEdited(const QString& text);
    // Why the last notes write failed; cleared by the next successful one. A failed text is
    // kept and written again every notesRetryInterval (and with the next keystroke), so what
    // was typed while the disk was full is stored once it can be.
    const std::optional<QString>& notesFailure() const { return notesFailure_; }
    bool isWritingNotes() const { return writing_; }
    bool hasNotesRetry() const { return retry_.isActive(); }
    static constexpr int notesRetryInterval = 3000; // milliseconds
    // Writes the kept texts now (what the retry timer does).
    void retryNotes();

    // Blanks (spaces and tabs) trimmed from both ends.
    static QString trimBlanks(const QString& text);

signals:
    void changed();
    void notesDraftChanged();
    void notesFailureChanged();

private:
    std::vector<DesignID> selectedIDs() const;
    std::size_t selectedCount() const;
    void writeNextNotes();

    QPointer<GalleryLibrary> library_;
    QLocale locale_;
    QString newTag_;
    QString notesDraft_;
    std::optional<std::optional<DesignID>> notesKey_;
    struct NotesWrite {
        DesignRecord record;
        std::string text;
    };
    std::deque<NotesWrite> pendingNotes_;
    bool writing_ = false;
    std::optional<QString> notesFailure_;
    QTimer retry_;
};

} // namespace qm
