#pragma once

// The display-free state of the lettering views over the canvas: the drag of one baseline
// handle, the text typed in place, and the pacing of their live previews to one per frame.

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "App/Canvas/CanvasViewModel.h"
#include "Engine/Editing/LetteringBaselineEditing.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/LetteringObject.h"

namespace qm {

class DesignEditorModel;

// Runs the newest of a stream of updates at most once per frame: an update when none ran in
// the last frame runs at once, later ones wait for the frame's end and only the newest of them
// runs. Main thread only.
class FrameCoalescer final : public QObject {
    Q_OBJECT
public:
    static constexpr int frameMilliseconds = 16;

    explicit FrameCoalescer(QObject* parent = nullptr);
    void post(std::function<void()> update);
    // Runs the waiting update now.
    void flush();
    // Drops the waiting update.
    void cancel();
    bool isWaiting() const { return static_cast<bool>(pending_); }

private:
    void frameEnded();

    QTimer frame_;
    std::function<void()> pending_;
};

// One drag of a baseline handle: the lettering as it was when the drag began and the design
// point where it began; every move previews the whole movement from there, and the release
// commits the preview as one step under the handle's label.
class BaselineDragSession final : public QObject {
    Q_OBJECT
public:
    BaselineDragSession(DesignEditorModel* editor, LetteringBaselineEditing::Handle handle,
                        QObject* parent = nullptr);

    LetteringBaselineEditing::Handle handle() const { return handle_; }
    bool isDragging() const { return original_.has_value(); }
    // A move of the pointer (design points; none off the tilted plane). The first move takes
    // the selected lettering and the start point; a start that cannot be mapped makes the
    // whole drag do nothing.
    void moved(std::optional<FPoint> start, std::optional<FPoint> current);
    // Commits the preview under the handle's label.
    void ended();
    // The handle went away during the drag: the preview is dropped.
    void dropped();

private:
    QPointer<DesignEditorModel> editor_;
    LetteringBaselineEditing::Handle handle_;
    std::optional<LetteringObject> original_;
    std::optional<FPoint> start_;
    bool captured_ = false;
    FrameCoalescer coalescer_;
};

// The text typed into a lettering on the canvas: the lettering as it was when the entry opened,
// the field's text, a live preview per change (paced per frame), and the finish (one step
// "Text", or nothing for blank text) or revert.
class TextEntrySession final : public QObject {
    Q_OBJECT
public:
    TextEntrySession(DesignEditorModel* editor, const Uuid& objectID, QObject* parent = nullptr);

    // The lettering shown for the entry's object: the live preview, else the selected object.
    static std::optional<LetteringObject> shownLettering(const DesignEditorModel& editor, const Uuid& objectID);
    // Where the field goes and how large its text is: the baseline origin in view points and
    // the font size for the canvas's zoom; none when the lettering or its origin is missing.
    struct Placement {
        Float2 anchor;
        double fontSize = 11;
        bool operator==(const Placement&) const = default;
    };
    static std::optional<Placement> placement(const DesignEditorModel& editor, const CanvasViewModel& canvas,
                                              const Uuid& objectID);

    const Uuid& objectID() const { return objectID_; }
    const std::string& text() const { return text_; }
    const std::optional<LetteringObject>& original() const { return original_; }
    bool isFinished() const { return finished_; }

    // Captures the lettering and its text; the field starts empty when the text is the text a
    // placement gives. Previews at once when the field's text is not empty.
    void open();
    void setText(const std::string& text);
    // Return or loss of focus: commits a text that is not blank as one step "Text".
    void finish();
    // Escape: drops the preview.
    void revert();
    // Runs the waiting preview now.
    void flush() { coalescer_.flush(); }

private:
    void preview();

    QPointer<DesignEditorModel> editor_;
    Uuid objectID_;
    std::optional<LetteringObject> original_;
    std::string text_;
    bool finished_ = false;
    FrameCoalescer coalescer_;
};

} // namespace qm
