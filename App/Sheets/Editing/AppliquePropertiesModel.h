#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Engine/Formats/Bytes.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/AppliqueObject.h"

namespace qm {

class DesignEditorModel;

// The appliqué properties sheet without a display: the appliqué it opened on (`original`), a
// draft of its name, thread and settings, its outline and holes as coordinate text, the cutter
// regions the text describes, Apply (one step "Object Properties") and the cutter files. Main
// thread only; nothing runs in the background.
class AppliquePropertiesModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Appliqué Properties";
    static constexpr std::string_view pointRefusal = "Use one finite x, y pair per line";
    static constexpr std::string_view ringRefusal = "An appliqué ring needs at least three points";

    // Which of the three notes closes the sheet.
    enum class CutterNote { section, stitchDerived, exportButtons };

    AppliquePropertiesModel(DesignEditorModel* editor, AppliqueObject original, QObject* parent = nullptr);

    // One ring as text: "x, y" per line, each number the shortest text that reads back as the
    // same double, whole values with ".0".
    static std::string ringText(const Polyline& ring);
    static std::string holesText(const std::vector<Polyline>& holes);
    // Readers of the texts; GenerationError::invalidParameter with the refusals above.
    static FPoint parsePoint(std::string_view line);
    static Polyline parseRing(std::string_view text);
    static std::vector<Polyline> parseHoles(std::string_view text);

    DesignEditorModel* editor() const;
    // The editor's selected object when it is an appliqué.
    static std::optional<AppliqueObject> selectedIn(const DesignEditorModel& editor);
    const AppliqueObject& original() const { return original_; }
    const AppliqueObject& draft() const { return draft_; }
    const std::string& outline() const { return outline_; }
    const std::string& holes() const { return holes_; }
    const std::optional<std::string>& error() const { return error_; }
    std::vector<std::pair<std::int64_t, std::string>> threadOptions() const;

    void editDraft(const std::function<void(AppliqueObject&)>& change);
    void setOutline(std::string text);
    void setHoles(std::string text);

    // The appliqué the sheet describes now; throws the first reading error.
    AppliqueObject candidate() const;
    // The fabric pieces a cutter file would hold; nothing when the candidate or the cut fails.
    std::optional<std::vector<PolygonGeometry::Region>> previewRegions() const;
    CutterNote cutterNote() const;
    bool canApply() const;

    // True when the sheet may close; else error() holds the sentence (or nothing).
    bool apply();
    // The cutter file of the candidate, or nothing with the reason in error().
    std::optional<Bytes> cutterFile(bool svg);
    // Writes the bytes atomically over `destination`; false with the reason in error().
    bool writeCutterFile(const Bytes& bytes, const std::filesystem::path& destination);
    static std::string suggestedName(bool svg) { return svg ? "Applique-Cut.svg" : "Applique-Cut.dxf"; }
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
    AppliqueObject original_;
    AppliqueObject draft_;
    std::string outline_;
    std::string holes_;
    std::optional<std::string> error_;
};

} // namespace qm
