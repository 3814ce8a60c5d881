#pragma once

#include <optional>
#include <vector>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "App/Canvas/LetteringCanvasSessions.h"
#include "App/Editor/LetteringCanvasOperations.h"

namespace qm {

class DesignCanvasModel;

// The in-place field in which a lettering's text is typed on the canvas: frameless, anchored
// at the baseline origin, its text sized to the lettering on screen, growing from one to four
// visible lines with the text. Return or leaving the field finishes (one step "Text"),
// Shift+Return starts a new line, Escape reverts; Tab moves the focus on.
class CanvasTextEntry final : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int maxVisibleLines = 4;

    CanvasTextEntry(DesignCanvasModel* model, const Uuid& objectID, QWidget* parent);
    ~CanvasTextEntry() override;

    QString text() const { return toPlainText(); }
    TextEntrySession& session() { return *session_; }
    // Captures the lettering, shows its text (previewing it) and takes the focus.
    void start();
    // Places and sizes the field for the camera; hidden when the lettering has no origin.
    void place();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void done();

    DesignCanvasModel* model_;
    TextEntrySession* session_;
    // Set while the field shows the session's text, which is no typing.
    bool showingText_ = false;
};

// One baseline handle over the canvas: a white disc with a ring and the handle's orange
// glyph, 28 points across, centred on the handle's design position. Dragging it (after one
// point of movement) previews the reshaped lettering; releasing commits one step; leaving the
// canvas during a drag drops the preview.
class LetteringBaselineHandle final : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 28; // a 20-point symbol padded by 4 on every side

    LetteringBaselineHandle(DesignCanvasModel* model, LetteringBaselineEditing::Handle handle, QWidget* stack);
    ~LetteringBaselineHandle() override;

    LetteringBaselineEditing::Handle handle() const { return session_->handle(); }
    BaselineDragSession& session() { return *session_; }
    // Centres the handle on the view point.
    void place(QPointF centre);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A point of the canvas in view points to design millimetres.
    std::optional<FPoint> designPoint(QPointF view) const;

    DesignCanvasModel* model_;
    BaselineDragSession* session_;
    std::optional<QPointF> press_;
    bool moved_ = false;
};

// The baseline handles over the canvas: while the canvas shows the baseline layer, one handle
// view for each handle of the shown lettering (its live preview, else the selected lettering)
// that has a position, laid over the canvas stack and centred on its place for the camera. A
// handle's view stays while its handle applies, so a drag in progress lives through redraws; a
// view whose handle no longer applies leaves, dropping its drag.
class LetteringBaselineOverlay {
public:
    LetteringBaselineOverlay(DesignCanvasModel* model, QWidget* stack);

    // Brings the handle views up to the editor and the camera, and raises them.
    void refresh();
    const std::vector<LetteringBaselineHandle*>& handleViews() const { return handleViews_; }

private:
    DesignCanvasModel* model_;
    QWidget* stack_;
    std::vector<LetteringBaselineHandle*> handleViews_;
};

// The card in the middle of an empty design that says how to begin: one element for assistive
// technology (its title and its sentence), passing every click through to the canvas.
class EmptyCanvasPrompt final : public QLabel {
    Q_OBJECT
public:
    static constexpr const char* title = "Nothing here yet";
    static constexpr const char* body =
        "Pick Text and click the fabric to type, draw with Run or Fill, or drag artwork in.";

    explicit EmptyCanvasPrompt(QWidget* parent);
    // Centred in a canvas of the size given, at most 320 wide.
    void placeIn(QSize canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The lettering views over the canvas: the Text tool's placement (a click places "Text" and
// opens the entry), the baseline handles of the selected lettering, the in-place text entry,
// and the prompt of an empty design, which it paints itself. The layer lets every pointer event
// through; while the Text tool is chosen it takes the clicks from the canvas input widget.
class LetteringPlacementOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr double placementSlop = 4;

    LetteringPlacementOverlay(DesignCanvasModel* model, QWidget* input, QWidget* stack);
    ~LetteringPlacementOverlay() override;

    void refresh();
    const std::vector<LetteringBaselineHandle*>& handleViews() const { return baseline_.handleViews(); }
    CanvasTextEntry* entry() const { return entry_; }

    EmptyCanvasPrompt* prompt() const { return prompt_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshOnce();
    bool placing() const;
    void place(QPointF view);
    void syncEntry();

    DesignCanvasModel* model_;
    QWidget* input_;
    LetteringBaselineOverlay baseline_;
    QPointer<CanvasTextEntry> entry_;
    EmptyCanvasPrompt* prompt_;
    // The press of a placement click, in view points.
    std::optional<QPointF> placementPress_;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
};

} // namespace qm
