#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Formats/Bytes.h"

namespace qm {

// A script that decoded but breaks a rule, or names a path or folder that may not be used.
// Compared by its sentence.
class AutomationInvalid : public std::runtime_error {
public:
    explicit AutomationInvalid(const std::string& description) : std::runtime_error(description) {}
    std::string description() const { return what(); }
    bool operator==(const AutomationInvalid& other) const { return description() == other.description(); }
};

// A step that could not do its work, with the sentence the log records.
class AutomationFailure : public std::runtime_error {
public:
    explicit AutomationFailure(const std::string& description) : std::runtime_error(description) {}
    std::string description() const { return what(); }
};

// A document that is not a script: where in the document (keys and array positions, top
// first) and what the reader found there.
class AutomationDecodeError : public std::runtime_error {
public:
    struct PathElement {
        std::string key;
        std::optional<std::size_t> index;
        bool operator==(const PathElement&) const = default;
    };
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    AutomationDecodeError(Kind kind, std::vector<PathElement> path, std::string description)
        : std::runtime_error(description), kind_(kind), path_(std::move(path)), description_(std::move(description))
    {
    }
    Kind kind() const { return kind_; }
    const std::vector<PathElement>& path() const { return path_; }
    const std::string& description() const { return description_; }

private:
    Kind kind_;
    std::vector<PathElement> path_;
    std::string description_;
};

// An automation script: the steps the running application carries out one after another,
// and what happens after a failed step.
struct AutomationScript {
    enum class Verb {
        wait, mark, activate, setWindowFrame, quit, waitForLibrary, showLibrary, rescanLibrary, search,
        sortLibrary, selectDesign, openDesign, openOutput, newDesign, closeDesign, setBackground, setOverlay,
        setTilt, zoomToFit, setZoom, seek, scrub, play, pause, setSpeed, showSheet, dismissSheets, showAbout,
        showSettings, startGuidedProject, guidedImportSample, guidedApplyImport, guidedConfirm, guidedAdvance,
        save, showExport, exportFile, placeText, editText, digitizeRaster, createRasterFills, openShowcase,
        importVectors, moveDesignToWindow, moveDesignToWorkspace, pressKey, createPhotoStitch, importArtwork,
        adjustArtwork, selectObject, animateSelection, animateArtwork, applyFix, setSequenceOption,
        useRunAsSatinSplit, pressInspectorButton,
    };
    static constexpr std::size_t verbCount = 56;
    // Every verb, in declaration order.
    static const std::array<Verb, verbCount>& allVerbs();
    // The verb's text in a script and in the log ("export" for exportFile).
    static std::string_view verbText(Verb verb);
    static std::optional<Verb> verb(std::string_view text);

    enum class OnFailure { stop, continueRun };

    struct Step {
        Verb verb = Verb::wait;
        std::optional<std::string> name;
        std::optional<std::string> label;
        std::optional<double> seconds;
        std::optional<double> value;
        std::optional<double> from;
        std::optional<double> to;
        std::optional<bool> on;
        std::optional<std::string> format;
        std::optional<std::string> hoop;
        std::optional<bool> acknowledgeWarnings;
        std::optional<std::vector<double>> frame;
        bool operator==(const Step&) const = default;
    };

    std::vector<Step> steps;
    std::optional<OnFailure> onFailure;

    bool operator==(const AutomationScript&) const = default;

    // Decodes a UTF-8 JSON document; throws AutomationDecodeError at the first violation.
    static AutomationScript decode(ByteView bytes);
    // True when the last step quits.
    bool endsWithQuit() const;
    // Checks the arguments of every step before the run; throws AutomationInvalid ("Step <n>:
    // …") at the first broken rule.
    void validate(bool hasOutputFolder) const;
};

// The one sentence the log and the user see for any failure of reading, checking or running
// a script.
std::string describeAutomationError(const std::exception& error);

} // namespace qm
