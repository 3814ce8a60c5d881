/*
 * Runs a script step by step as a chain of timer callbacks. start checks the output folder, the
 * open designs and the script, then runStep hands a step to perform, whose verb reports through
 * done to stepEnded, and that queues the next step or endRun. Each verb must report exactly once:
 * a second report would queue a second chain, and a missing one would stall the run. repeat, poll
 * and animate let a verb wait without blocking the event loop; all of them schedule through after.
 */
#include "App/Automation/AutomationRunner.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <QDir>
#include <QPointer>

#include "App/Canvas/CanvasWorkspace.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Library/LibraryModel.h"

namespace qm {

namespace {

constexpr double pollInterval = 0.05;
// About 60 frames a second.
constexpr double frameInterval = 0.016;
// Script files are small; a bound keeps a wrong path from reading a huge file.
constexpr std::uintmax_t scriptSizeLimit = 4 * 1024 * 1024;

// A variable that is set but empty counts as not set.
std::optional<std::string> nonEmpty(const Environment& environment, const char* name)
{
    const auto found = environment.find(name);
    if (found == environment.end() || found->second.empty())
        return std::nullopt;
    return found->second;
}

Bytes readScript(const std::string& path)
{
    std::error_code error;
    // The size is asked before the file is read, and a missing file already fails here. A script
    // of exactly 4 MB still passes.
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        throw std::filesystem::filesystem_error("The script could not be opened", path, error);
    if (size > scriptSizeLimit)
        throw AutomationInvalid("The script is larger than 4 MB.");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error("The script could not be opened", path,
                                                std::make_error_code(std::errc::permission_denied));
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// The log starts without a folder, so a failure can be logged before the output folder is known.
// Times count from this construction, not from start.
AutomationRunner::AutomationRunner(LibraryModel& library, AutomationDesk& desk, Environment environment,
                                   std::shared_ptr<Clock> clock, Hooks hooks, QObject* parent)
    : QObject(parent), library_(library), desk_(desk), environment_(std::move(environment)), clock_(std::move(clock)),
      hooks_(std::move(hooks)), log_(std::make_unique<AutomationLog>(std::nullopt)), began_(clock_->wallNow())
{
}

AutomationRunner::~AutomationRunner() = default;

double AutomationRunner::elapsed() const
{
    return std::chrono::duration<double>(clock_->wallNow() - began_).count();
}

void AutomationRunner::logEntry(std::optional<std::size_t> index, const std::string& verb, const std::string& status,
                                std::optional<std::string> detail)
{
    AutomationLogEntry entry;
    entry.t = AutomationLogEntry::roundedSeconds(elapsed());
    entry.verb = verb;
    entry.status = status;
    // Steps are counted from 0 in the code and from 1 in the log. Entries without an index, such
    // as "begin" and "end", have no step number.
    if (index)
        entry.step = static_cast<std::int64_t>(*index + 1);
    entry.detail = std::move(detail);
    log_->append(entry);
    emit logged(entry);
}

// The order matters: the output folder comes first so that later failures reach the log file, and
// the open designs are checked before the script is even read. Each failure ends in failLoad, and
// no step runs.
void AutomationRunner::start()
{
    const auto home = nonEmpty(environment_, "HOME").value_or(QDir::homePath().toStdString());
    try {
        if (const auto output = nonEmpty(environment_, "QUILLMARSH_AUTOMATION_OUTPUT")) {
            sandbox_.emplace(*output, home);
            // The new log starts empty, which loses nothing as long as start has logged nothing
            // before this line.
            log_ = std::make_unique<AutomationLog>(sandbox_->directory());
        }
    } catch (const std::exception& error) {
        failLoad(error, false);
        return;
    }
    // A run closes its designs without asking: it never starts where work it did not make
    // could be lost, and leaves that work open for its owner.
    for (const auto& session : library_.documents().sessions())
        if (session.editor && (session.editor->hasUnsavedChanges() || session.editor->isRecovered())) {
            failLoad(AutomationInvalid("Automation does not run in a profile with unsaved designs or recovery "
                                       "copies. Give it a profile of its own."),
                     false);
            return;
        }
    try {
        const auto scriptPath = nonEmpty(environment_, "QUILLMARSH_AUTOMATION_SCRIPT").value_or(std::string());
        // The path is checked before the file is opened, so a refused path is never read.
        AutomationSandbox::checkPath(scriptPath, home);
        const auto bytes = readScript(scriptPath);
        script_ = AutomationScript::decode(bytes);
    } catch (const std::exception& error) {
        failLoad(error, false);
        return;
    }
    try {
        // The script is told whether there is an output folder, which is known only now that the
        // sandbox has been set up.
        script_.validate(sandbox_.has_value());
    } catch (const std::exception& error) {
        // A script that was meant to end by quitting still ends the program: the person who
        // started it is not waiting at the window.
        failLoad(error, script_.endsWithQuit());
        return;
    }
    logEntry(std::nullopt, "begin", "ok", desk_.windowDescription());
    // The first step goes through the clock like all later ones, instead of running inside start.
    after(0, [this] { runStep(0); });
}

void AutomationRunner::failLoad(const std::exception& error, bool quit)
{
    logEntry(std::nullopt, "load", "failed", describeAutomationError(error));
    // Set before the signal, so a listener that asks already sees the run as finished.
    finished_ = true;
    emit finished();
    if (quit) {
        // Reached only when validate has failed, thus after start has found no unsaved or
        // recovered design that closing could lose. The exit code 1 tells a failed start from a
        // finished run, which quits with 0.
        closeEverything();
        quitRequested_ = true;
        desk_.quitApplication(1);
    }
}

void AutomationRunner::runStep(std::size_t index)
{
    if (index >= script_.steps.size()) {
        endRun();
        return;
    }
    // A verb's report may arrive late (a background job that ends after the run): only a
    // living runner hears it.
    QPointer<AutomationRunner> self(this);
    perform(script_.steps[index], [self, index](std::optional<std::string> detail, std::exception_ptr failure) {
        if (self)
            self->stepEnded(index, std::move(detail), failure);
    });
}

void AutomationRunner::stepEnded(std::size_t index, std::optional<std::string> detail, std::exception_ptr failure)
{
    const auto& step = script_.steps[index];
    const std::string verb(AutomationScript::verbText(step.verb));
    bool goOn = true;
    if (failure) {
        // An exception pointer cannot be read directly; it has to be thrown again to get at its
        // message.
        std::string sentence;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            sentence = describeAutomationError(error);
        } catch (...) {
            sentence = "An unexpected error occurred.";
        }
        logEntry(index, verb, "failed", sentence);
        // Continuing after a failure is the script's choice, but a requested quit overrides it.
        goOn = script_.onFailure == AutomationScript::OnFailure::continueRun && !quitRequested_;
    } else {
        // A verb without a report of its own is logged with the step's label, or else its name.
        if (!detail)
            detail = step.label ? step.label : step.name;
        logEntry(index, verb, "ok", std::move(detail));
        goOn = !quitRequested_;
    }
    // Queued and not called directly, because many verbs report before they return. Direct calls
    // would nest every step inside the one before and deepen the stack with the length of the
    // script.
    if (goOn)
        after(0, [this, index] { runStep(index + 1); });
    else
        after(0, [this] { endRun(); });
}

void AutomationRunner::endRun()
{
    logEntry(std::nullopt, "end", "ok", quitRequested_ ? std::optional<std::string>("quit") : std::nullopt);
    // A quit was already requested while the steps ran, so only the signal and the exit remain.
    if (quitRequested_) {
        finished_ = true;
        emit finished();
        desk_.quitApplication(0);
        return;
    }
    if (script_.endsWithQuit()) {
        // Open sheets go first, and the designs are closed only in the callback, when the sheets
        // are done. The signal comes before the quit, so listeners still hear it.
        dismissSheets([this] {
            closeEverything();
            quitRequested_ = true;
            finished_ = true;
            emit finished();
            desk_.quitApplication(0);
        });
        return;
    }
    finished_ = true;
    emit finished();
}

// Discards changes without a question. This relies on start having refused to run beside unsaved
// work, so what is lost here comes from the run.
void AutomationRunner::closeEverything()
{
    library_.closeAllSessions(false, [](const DocumentSessionStore::Session&) {
        return DocumentSessionStore::CloseDecision::discard();
    });
}

// ---- Timers ----------------------------------------------------------------------------------

void AutomationRunner::after(double seconds, std::function<void()> fn)
{
    // after is usually called from the callback of the very timer it replaces. Destroying that
    // timer here could destroy the function that is still running, so the last four are kept and
    // older ones dropped.
    if (timer_)
        retired_.push_back(std::move(timer_));
    if (retired_.size() > 4)
        retired_.erase(retired_.begin());
    const auto delay = std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
    timer_ = clock_->schedule(delay, false, std::move(fn));
}

void AutomationRunner::repeat(std::shared_ptr<Repeat> loop)
{
    // The first round runs at once, not after an interval, so a loop that is already done ends
    // without waiting.
    if (loop->step()) {
        // Moved out of the loop first, so the end callback and what it holds are released once it
        // has run.
        auto end = std::move(loop->onEnd);
        end();
        return;
    }
    after(loop->interval, [this, loop] { repeat(loop); });
}

void AutomationRunner::poll(double timeoutSeconds, std::function<bool()> condition, std::function<void(bool)> done)
{
    // The condition is tested before the deadline, so success in the last round still counts, and
    // a timeout of 0 gives exactly one test. A wait of 5 seconds makes at most about 100 tests.
    const auto deadline = clock_->wallNow() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                  std::chrono::duration<double>(timeoutSeconds));
    auto outcome = std::make_shared<bool>(false);
    auto loop = std::make_shared<Repeat>();
    loop->interval = pollInterval;
    loop->step = [this, deadline, condition = std::move(condition), outcome] {
        if (condition()) {
            *outcome = true;
            return true;
        }
        return clock_->wallNow() >= deadline;
    };
    loop->onEnd = [done = std::move(done), outcome] { done(*outcome); };
    repeat(std::move(loop));
}

void AutomationRunner::animate(double seconds, std::function<void(double)> frame, std::function<void()> done)
{
    const auto start = clock_->wallNow();
    auto loop = std::make_shared<Repeat>();
    loop->interval = frameInterval;
    loop->step = [this, start, seconds, frame = std::move(frame)] {
        const double spent = std::chrono::duration<double>(clock_->wallNow() - start).count();
        // Progress follows the time and not the number of frames, so slow drawing skips frames but
        // does not lengthen the animation: 0.75 of 1.5 seconds is 0.5. The cap makes the last
        // frame exactly 1, and a length of 0 shows that frame only.
        const double progress = seconds > 0 ? std::min(spent / seconds, 1.0) : 1.0;
        frame(progress);
        return progress >= 1;
    };
    loop->onEnd = std::move(done);
    repeat(std::move(loop));
}

// ---- Shared operations -----------------------------------------------------------------------

DesignEditorModel* AutomationRunner::activeEditor() const
{
    // While the library is on screen no editor counts as active, even if a session is open behind
    // it.
    if (library_.showingLibrary())
        return nullptr;
    const auto session = library_.documents().activeSession();
    return session ? session->editor.get() : nullptr;
}

DesignEditorModel& AutomationRunner::requireEditor() const
{
    auto* editor = activeEditor();
    if (!editor)
        throw AutomationFailure("No design is open.");
    return *editor;
}

const DesignRecord& AutomationRunner::libraryRecord(const std::string& name) const
{
    const auto folded = QString::fromStdString(name);
    for (const auto& record : library_.designs())
        if (QString::fromStdString(record.fileName).compare(folded, Qt::CaseInsensitive) == 0)
            return record;
    throw AutomationFailure("“" + name + "” is not in the library list on screen.");
}

// Calls next with the canvas once it appears, within 5 seconds; from then on next is responsible
// for reporting done. The waiting itself reports through done only when it fails.
void AutomationRunner::waitForCanvas(std::function<void(CanvasWorkspace&)> next, const Done& done)
{
    auto* found = activeEditor();
    if (!found) {
        done(std::nullopt, std::make_exception_ptr(AutomationFailure("No design is open.")));
        return;
    }
    QPointer<DesignEditorModel> editor(found);
    poll(
        5, [editor] { return editor && qobject_cast<CanvasWorkspace*>(editor->workspace()); },
        [editor, next = std::move(next), done](bool ready) {
            // Looked up again, since poll hands over only a yes or no, and the editor may be gone
            // when the wait times out.
            auto* workspace = editor ? qobject_cast<CanvasWorkspace*>(editor->workspace()) : nullptr;
            if (!ready || !workspace) {
                done(std::nullopt, std::make_exception_ptr(AutomationFailure("The canvas did not appear.")));
                return;
            }
            // This runs from a timer, outside the try block of perform, so a throw from next has
            // to be caught here to become the step's failure.
            try {
                next(*workspace);
            } catch (...) {
                done(std::nullopt, std::current_exception());
            }
        });
}

// Gives nothing without a name, with a slash in the name or without a library root; the verbs turn
// that into their own sentence. Whether the file exists is not checked here.
std::optional<std::filesystem::path> AutomationRunner::libraryRootFile(const std::optional<std::string>& name) const
{
    if (!name || name->find('/') != std::string::npos)
        return std::nullopt;
    const auto root = nonEmpty(environment_, "QUILLMARSH_LIBRARY_ROOT");
    if (!root)
        return std::nullopt;
    return std::filesystem::path(*root) / *name;
}

void AutomationRunner::perform(const AutomationScript::Step& step, Done done)
{
    // Every verb belongs to exactly one group; a verb that throws before it hands its outcome
    // on fails with that error.
    try {
        // The groups are asked in turn and the first that returns true ends the search, so done is
        // not handed to a second group.
        if (performLibraryVerb(step, done) || performCanvasVerb(step, done) || performSheetVerb(step, done) ||
            performDocumentVerb(step, done) || performContentVerb(step, done) || performObjectVerb(step, done))
            return;
        throw AutomationFailure("This version cannot run “" + std::string(AutomationScript::verbText(step.verb)) +
                                "”.");
    } catch (...) {
        done(std::nullopt, std::current_exception());
    }
}

} // namespace qm

#include "moc_AutomationRunner.cpp"
