#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "App/Inspector/NumberRow.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

// The rows of the object inspector are data: each kind's rows are a table built from the
// inspector's draft, and one view turns any table into widgets. Every function here reads or
// writes a draft only; a setter leaves a draft of another kind unchanged.

// A numeric row: a NumberRow whose value is read from and written into the draft.
struct ValueRow {
    NumberRowSpec spec;
    // What the row shows when the draft is not of the row's kind.
    double fallback = 0;
    std::function<std::optional<double>(const DesignObject&)> read;
    std::function<void(DesignObject&, double)> write;

    double value(const DesignObject& draft) const { return read(draft).value_or(fallback); }
};

// One entry of a picker; `symbol` names an icon for icon-only segments.
struct Choice {
    std::string title;
    std::string key;
    std::string symbol;
    bool operator==(const Choice&) const = default;
};

// A titled picker whose choice is written into the draft and committed at once.
struct ChoiceRow {
    std::string title;
    // The picker's accessible name when it differs from the title.
    std::string pickerName;
    std::vector<Choice> choices;
    std::string selected;
    // The undo label of a choice.
    std::string undoLabel;
    bool enabled = true;
    // Drawn as icon segments rather than a drop-down.
    bool segmented = false;
    // The draft after choosing `key`, or none when the choice does nothing.
    std::function<std::optional<DesignObject>(const DesignObject&, const std::string&)> choose;
};

// A checkbox committed at once under its label.
struct Flag {
    std::string label;
    std::string tooltip;
    std::function<bool(const DesignObject&)> read;
    std::function<void(DesignObject&, bool)> write;
};

// One or more checkboxes side by side.
struct FlagRow {
    std::vector<Flag> flags;
};

using UnderlayRead = std::function<Underlay(const DesignObject&)>;
using UnderlayWrite = std::function<void(DesignObject&, const Underlay&)>;

// The underlay header and its kind buttons (the spacing and inset rows follow as value rows).
struct UnderlayButtons {
    struct Button {
        UnderlayKind kind = UnderlayKind::centerRun;
        std::string title;
        bool on = false;
    };
    std::vector<Button> buttons;
    UnderlayRead read;
    UnderlayWrite write;
};

// A caption line in the secondary colour.
struct NoteRow {
    std::string text;
};

// What a button row asks of the inspector.
enum class InspectorCommand { convertToOrdinaryFill };

struct ButtonRow {
    std::string title;
    InspectorCommand command = InspectorCommand::convertToOrdinaryFill;
};

// The lettering text field (typed as one live preview, committed as "Text").
struct LetteringTextRow {};

// The lettering font menu.
struct FontRow {
    // The menu's title: the embedded font's name, else the font id, "Font" without lettering.
    std::string title;
    // "Browse Characters…" needs an embedded font.
    bool canBrowseCharacters = false;
};

using InspectorRow =
    std::variant<ValueRow, ChoiceRow, FlagRow, UnderlayButtons, NoteRow, ButtonRow, LetteringTextRow, FontRow>;

// The kind summary under the header.
std::string kindSummary(const DesignObject& object);

// The display names of underlay kinds and corner styles.
std::string underlayKindName(UnderlayKind kind);
std::string cornerStyleName(CornerStyle style);

// The labelled picker rows shared by several kinds.
ChoiceRow cornerRow(const DesignObject& draft, std::function<CornerStyle(const DesignObject&)> read,
                    std::function<void(DesignObject&, CornerStyle)> write);
// The underlay header and buttons for the offered kinds, then the spacing and inset rows when
// the draft's underlay has a kind.
void appendUnderlaySection(std::vector<InspectorRow>& rows, const DesignObject& draft,
                           const std::vector<UnderlayKind>& kinds, UnderlayRead read, UnderlayWrite write);
// The underlay after toggling one kind: spacing, inset and overrides as read.
Underlay toggledUnderlay(const Underlay& underlay, UnderlayKind kind);

// The corner and underlay read and write functions of each kind.
CornerStyle readRunCorner(const DesignObject& object);
void writeRunCorner(DesignObject& object, CornerStyle style);
CornerStyle readSatinCorner(const DesignObject& object);
void writeSatinCorner(DesignObject& object, CornerStyle style);
Underlay readSatinUnderlay(const DesignObject& object);
void writeSatinUnderlay(DesignObject& object, const Underlay& underlay);
Underlay readFillUnderlay(const DesignObject& object);
void writeFillUnderlay(DesignObject& object, const Underlay& underlay);

// Each kind's rows, from the draft.
std::vector<InspectorRow> runRows(const DesignObject& draft);
std::vector<InspectorRow> satinRows(const DesignObject& draft);
std::vector<InspectorRow> fillRows(const DesignObject& draft);
std::vector<InspectorRow> motifRows(const DesignObject& draft);
std::vector<InspectorRow> appliqueRows(const DesignObject& draft);
std::vector<InspectorRow> footprintRows(const DesignObject& draft, bool knockdown);
std::vector<InspectorRow> letteringRows(const DesignObject& draft, bool multiline);
// The rows of the draft's kind; none for imported stitches.
std::vector<InspectorRow> kindRows(const DesignObject& draft);

// The draft changes that several rows and the inspector share.
// Cross-stitch on: 2.5 mm cells, no compensation, no underlay kinds (2.0 mm, 0.3 mm), no
// jitter. Off: only the cell size is cleared.
void setCrossStitch(DesignObject& object, bool on);
// The pattern id; the contour pattern also drops jitter and the compensation percentage.
void setFillPattern(DesignObject& object, const std::string& patternID);
// The baseline for a picker choice (0 straight, 1 arc, 2 circle), keeping the radius but never
// below the cap height, four cap heights for a line that had none.
Baseline baselineForChoice(const LetteringObject* lettering, int choice);
// The lowest radius the radius slider offers: the cap height, at least 3 mm, and never above
// the slider's 400 mm end.
double lowestBaselineRadius(const LetteringObject* lettering);

// The reserved motif choice standing for the motif embedded in the object.
inline constexpr const char* embeddedMotifKey = "embedded-custom";

} // namespace qm
