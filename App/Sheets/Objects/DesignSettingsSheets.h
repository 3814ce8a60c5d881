#pragma once

// The fabric settings and machine profile sheets without a display: the choice, the texts
// that follow it, and Apply through the editor's own operation (one undo step "Fabric Preset"
// or "Machine Profile"). Both act on the design of the moment Apply is pressed and close
// whatever the edit path did; a failure stays in the editor's error line. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Export/MachineProfile.h"

namespace qm {

class DesignEditorModel;

class FabricSettingsModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Fabric Settings";
    static constexpr const char* applyNote =
        "Apply updates unlocked run, satin and fill objects, and sets defaults for new objects. Imported stitches "
        "keep their existing density.";
    static constexpr const char* caution =
        "These are starting recommendations. Verify thread, needle, stabilizer and results on a test stitch-out.";

    explicit FabricSettingsModel(DesignEditorModel* editor, QObject* parent = nullptr);

    const std::string& selectedID() const { return selectedID_; }
    void select(std::string id);
    // The preset on display: the one the table gives for the selection.
    const FabricPreset& preset() const { return FabricPreset::named(selectedID_); }
    // "Starting row spacing: 0.40 mm · Pull compensation: 0.20 mm".
    std::string spacingLine() const;
    void apply();
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
    std::string selectedID_;
};

class MachineProfileModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Machine Profile";
    static constexpr const char* noProfileText =
        "No machine profile selected. Hoop choices and thread charts remain available without one.";
    static constexpr const char* disclaimer =
        "This identifies the machine family for reference. It is a documented-hoop and typical-speed starting point, "
        "not a detection of your physical machine or a manufacturer specification; it changes no stitch geometry.";

    explicit MachineProfileModel(DesignEditorModel* editor, QObject* parent = nullptr);

    const std::optional<std::string>& selectedID() const { return selectedID_; }
    void select(std::optional<std::string> id);
    // The profile on display; none for "None" and for an id the table does not hold.
    std::optional<MachineProfile> profile() const { return MachineProfile::named(selectedID_); }
    std::optional<MachineProfile> suggestion() const;
    // "Suggested from this document's format: <name>", while the suggestion is not chosen.
    std::optional<std::string> suggestionText() const;
    void useSuggested();
    // The displayed profile's hoop line and details line.
    std::optional<std::string> hoopLine() const;
    std::optional<std::string> detailLine() const;
    void apply();
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
    std::optional<std::string> selectedID_;
};

} // namespace qm
