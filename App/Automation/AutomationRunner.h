#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "App/Automation/AutomationKey.h"
#include "App/Automation/AutomationLog.h"
#include "App/Automation/AutomationSandbox.h"
#include "App/Automation/AutomationScript.h"
#include "App/Kit/AppEnvironment.h"
#include "App/Kit/Clock.h"

namespace qm {

class CanvasWorkspace;
class ClockTimer;
class DesignEditorModel;
class LibraryModel;
struct DesignRecord;

// What the runner needs of the windows, menus and keyboard: the widget side of a run, kept
// behind this interface so that the runner itself needs no display (tests give a fake).
class AutomationDesk {
public:
    virtual ~AutomationDesk() = default;
    // "window <n> frame x,y,w,h" of the main window (top-left origin), or nothing without one.
    virtual std::optional<std::string> windowDescription() const = 0;
    virtual void activate() = 0;
    // Moves the main window (x, y from the screen's top-left); false without a main window.
    virtual bool setWindowFrame(double x, double y, double width, double height) = 0;
    virtual bool hasVisibleWindow(const std::string& titlePrefix) const = 0;
    virtual bool mainWindowHasSheet() const = 0;
    virtual void closeAboutPanel() = 0;
    virtual void showAbout() = 0;
    // Stores the pane and opens the settings window; false when there is no settings command.
    virtual bool showSettings(const std::string& pane) = 0;
    // Delivers a key-down and key-up pair to the window that receives typing; false without one.
    virtual bool sendKey(const AutomationKey& key) = 0;
    // After keys: where the focus is, and what the application reports about the key.
    struct KeyReport {
        std::string focus;
        bool active = false;
        bool keyWindowReceived = false;
        // "no menu", or the matching menu items ("Title enabled=true; …").
        std::string menus;
    };
    virtual KeyReport keyReport(const AutomationKey& key) const = 0;
    // Asks the application to quit through its normal path, ending with this exit status.
    virtual void quitApplication(int status) = 0;
    // Presses the enabled button of the main window's object inspector (for an imported block,
    // the records shown in its place) whose accessible name is `name`: the sentence of why it could not, or whether the button opens a sheet.
    struct InspectorPress {
        std::optional<std::string> failure;
        bool opensSheet = false;
    };
    virtual InspectorPress pressInspectorButton(const std::string& name) = 0;
    // The title of the sheet over the main window, or nothing without one.
    virtual std::optional<std::string> sheetTitle() const = 0;
};

// One automation run: reads, checks and carries out a script against the application's
// library model, one step after another on the main thread. Waits and animations are steps
// of a state machine driven by the clock's timers, so the interface keeps running between
// them; nothing blocks and no event loop is nested. Every event goes to the log.
class AutomationRunner : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Built-in showcase and guided project; absent when this build has none.
        std::function<void()> openShowcase;
        std::function<void()> startGuidedProject;
        // The library-level sheets ("help", "shortcuts", "diagnostics"), when this build has them.
        std::function<bool(const std::string& name)> showLibrarySheet;
        // Hides whichever of those sheets are shown.
        std::function<void()> dismissLibrarySheets;
    };

    AutomationRunner(LibraryModel& library, AutomationDesk& desk, Environment environment,
                     std::shared_ptr<Clock> clock = systemClock(), Hooks hooks = {}, QObject* parent = nullptr);
    ~AutomationRunner() override;

    // Starts the run the environment names (the caller has checked that one is wanted): the
    // output folder, a profile that has nothing unsaved, the script's path, its bytes,
    // decoding and validation, then the steps. A start-up failure is logged as "load" and the
    // application stays open, except when a script that ends with `quit` fails validation:
    // then its designs are closed without saving and the application ends with exit status 1.
    void start();

    const AutomationLog& log() const { return *log_; }
    bool isFinished() const { return finished_; }
    bool quitRequested() const { return quitRequested_; }

    // ---- shared operations of the verbs
    DesignEditorModel* activeEditor() const;
    DesignEditorModel& requireEditor() const;
    const DesignRecord& libraryRecord(const std::string& name) const;

    // The 4 library and 24 editor sheet names showSheet accepts.
    static const std::vector<std::string>& librarySheetNames();
    static const std::vector<std::string>& editorSheetNames();
    static void clearEditorSheets(DesignEditorModel& editor);

signals:
    // After each entry reached the log.
    void logged(const qm::AutomationLogEntry& entry);
    void finished();

private:
    using Done = std::function<void(std::optional<std::string> detail, std::exception_ptr failure)>;

    void logEntry(std::optional<std::size_t> index, const std::string& verb, const std::string& status,
                  std::optional<std::string> detail);
    // Logs the start-up's failure; `quit` closes every design and ends the application with
    // exit status 1.
    void failLoad(const std::exception& error, bool quit);
    void runStep(std::size_t index);
    void stepEnded(std::size_t index, std::optional<std::string> detail, std::exception_ptr failure);
    void endRun();
    void closeEverything();

    void perform(const AutomationScript::Step& step, Done done);
    // Verb groups.
    bool performLibraryVerb(const AutomationScript::Step& step, const Done& done);
    bool performCanvasVerb(const AutomationScript::Step& step, const Done& done);
    bool performSheetVerb(const AutomationScript::Step& step, const Done& done);
    bool performDocumentVerb(const AutomationScript::Step& step, const Done& done);
    bool performContentVerb(const AutomationScript::Step& step, const Done& done);
    bool performObjectVerb(const AutomationScript::Step& step, const Done& done);

    // Polls `condition` every 0.05 s until it holds (true) or the deadline passes (false); the
    // condition is tested before the deadline.
    void poll(double timeoutSeconds, std::function<bool()> condition, std::function<void(bool)> done);
    // Calls `frame` with the progress 0…1 of the wall time since now, every 16 ms, ending on 1.
    void animate(double seconds, std::function<void(double progress)> frame, std::function<void()> done);
    void after(double seconds, std::function<void()> fn);
    struct Repeat {
        std::function<bool()> step;
        std::function<void()> onEnd;
        double interval = 0;
    };
    // Runs the loop's step now and then every interval until it answers true, then its end.
    void repeat(std::shared_ptr<Repeat> loop);
    void waitForCanvas(std::function<void(CanvasWorkspace&)> next, const Done& done);
    // Waits for the canvas, does the work and finishes the step without a detail.
    void onCanvas(const Done& done, std::function<void(CanvasWorkspace&)> work);
    void dismissSheets(std::function<void()> done);
    double elapsed() const;
    std::optional<std::filesystem::path> libraryRootFile(const std::optional<std::string>& name) const;

    LibraryModel& library_;
    AutomationDesk& desk_;
    Environment environment_;
    std::shared_ptr<Clock> clock_;
    Hooks hooks_;
    std::optional<AutomationSandbox> sandbox_;
    std::unique_ptr<AutomationLog> log_;
    std::chrono::system_clock::time_point began_;
    AutomationScript script_;
    bool quitRequested_ = false;
    bool finished_ = false;
    // The one pending wait or frame of the running step.
    std::unique_ptr<ClockTimer> timer_;
    // Timers that fired lately, kept a while: the newest may be calling back now.
    std::vector<std::unique_ptr<ClockTimer>> retired_;
};

} // namespace qm
