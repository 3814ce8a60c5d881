#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "App/Inspector/InspectorRows.h"
#include "App/Sessions/EditorSheet.h"
#include "Engine/Geometry/ParallelOffset.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/EmbroideryFont.h"

namespace qm {

class Clock;
class ClockTimer;
class DesignEditorModel;

// One entry of the thread menu.
struct ThreadItem {
    std::int64_t index = 0;
    std::string title;
    RGB rgb;
    bool operator==(const ThreadItem&) const = default;
};

// What the thread menu's button shows for the object's colour.
struct ThreadLabel {
    // False when the colour index lies outside the palette.
    bool valid = false;
    std::string title;
    RGB rgb;
    std::string tooltip;
    std::string accessibleValue;
    bool operator==(const ThreadLabel&) const = default;
};

// The display-free object inspector: the selected object, the draft its rows show and edit,
// and the single edit path that turns every row change into one undo step of the editor.
// Numeric rows write the draft as they change; a slider drag or a lettering typing run shows
// live previews (at most one per frame; the last value always reaches the canvas) and records
// one step when it ends. Main thread only.
class ObjectInspector final : public QObject {
    Q_OBJECT
public:
    // `clock` paces live previews (the system clock when none); `frame` is the shortest time
    // between two previews.
    ObjectInspector(DesignEditorModel* editor, DesignObject object, std::shared_ptr<Clock> clock = nullptr,
                    std::chrono::nanoseconds frame = std::chrono::nanoseconds(16'666'667), QObject* parent = nullptr);
    ~ObjectInspector() override;

    DesignEditorModel* editor() const;
    const DesignObject& object() const { return object_; }
    const DesignObject& draft() const { return draft_; }
    bool isDragging() const { return dragging_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const std::string& nameDraft() const { return nameDraft_; }
    bool showFontConversion() const { return showFontConversion_; }
    bool showCharacters() const { return showCharacters_; }

    // The host passes the object again whenever it changes; the draft follows unless a drag
    // or typing run is in progress.
    void setObject(DesignObject object);

    // ---- Frame -------------------------------------------------------------------------------
    bool isReadOnly() const;
    bool isLocked() const { return object_.base().locked; }
    // The rows, the name field and the thread menu take input.
    bool isEditable() const { return !isReadOnly() && !isLocked(); }
    std::string summary() const { return kindSummary(object_); }
    std::optional<std::string> hoopSectionNotice() const;
    std::optional<std::string> stateNotice() const;
    // The rows of the draft's kind (none for imported stitches).
    std::vector<InspectorRow> rows() const;
    ThreadLabel threadLabel() const;
    std::vector<ThreadItem> threadItems() const;

    // ---- The edit path -------------------------------------------------------------------------
    // Applies an edited object as one step labelled `label`; on refusal shows the editor's error
    // and puts the draft back to the object.
    bool commit(const DesignObject& object, const std::string& label);
    // A value row's value.
    double value(const ValueRow& row) const { return row.value(draft_); }
    // Writes a value into the draft; while dragging, previews it.
    void setValue(const ValueRow& row, double value);
    // A typed number: written only when it differs from what the field shows.
    void typeValue(const ValueRow& row, double typed);
    // A slider position's value (snapped to the step) written as setValue does.
    void slideValue(const ValueRow& row, double raw);
    // Slider press (true) and release (false): the release records the preview as one step.
    void dragChanged(bool dragging, const std::string& label);
    // Return in a field, or the field losing focus.
    void commitDraft(const std::string& label) { commit(draft_, label); }
    bool flag(const Flag& row) const { return row.read(draft_); }
    void setFlag(const Flag& row, bool on);
    void choose(const ChoiceRow& row, const std::string& key);
    void toggleUnderlayKind(const UnderlayButtons& row, UnderlayKind kind);
    void run(InspectorCommand command);

    // ---- Header --------------------------------------------------------------------------------
    void setNameDraft(std::string text);
    // Return in the name field: trims spaces and tabs and commits "Rename".
    void rename();
    void chooseThread(std::int64_t index);
    void openPalette();

    // ---- Fill ----------------------------------------------------------------------------------
    void convertToOrdinaryFill();

    // ---- Lettering -----------------------------------------------------------------------------
    std::string letteringText() const;
    // A keystroke: the draft's text, overrides dropped, previewed live.
    void setLetteringText(std::string text);
    // Ends a typing run as one step "Text".
    void commitText();
    // The text field's focus: losing it during a typing run commits the run.
    void setTextFocused(bool focused);
    void useFont(const EmbroideryFont& font);
    void openFontConversion();
    void openCharacters();
    void setShowFontConversion(bool shown);
    void setShowCharacters(bool shown);
    // The character sheet's text binding: each change is one step "Text".
    void setTextFromCharacters(std::string text);

    // ---- Actions -------------------------------------------------------------------------------
    static bool readTrimBefore(const DesignObject& object);
    static void writeTrimBefore(DesignObject& object, bool on);
    void setTrimBefore(bool on);
    void raiseEditorFlag(EditorSheet sheet);
    void toggleLock();
    void convertToApplique();
    void addParallelRun(ParallelOffset::Side side, double distanceMM);

    // Ends a drag or typing run without recording it and drops its live preview (the host
    // calls it before replacing the inspector).
    void dropLiveEdit();

signals:
    // Any state of the inspector changed (object, draft, failure, name, sheet flags).
    void changed();

private:
    void setDraft(DesignObject draft);
    void setFailure(std::optional<std::string> failure);
    // Live previews at most once a frame; the newest waits for the next frame.
    void requestPreview();
    void flushPreview();
    void dropPendingPreview();
    // Ends a live-preview run as one step and takes the editor's object back.
    void finishLiveEdit(const std::string& label);

    QPointer<DesignEditorModel> editor_;
    DesignObject object_;
    DesignObject draft_;
    bool dragging_ = false;
    std::optional<std::string> failure_;
    std::string nameDraft_;
    bool showFontConversion_ = false;
    bool showCharacters_ = false;
    bool textFocused_ = false;

    std::shared_ptr<Clock> clock_;
    std::chrono::nanoseconds frame_;
    std::optional<std::chrono::steady_clock::time_point> lastPreview_;
    bool previewPending_ = false;
    std::unique_ptr<ClockTimer> previewTimer_;
};

} // namespace qm
