// The runner's library, window, canvas, sheet, save and export verbs.

#include <algorithm>
#include <cmath>

#include "App/Automation/AutomationAnimation.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Automation/AutomationRunner.h"
#include "App/Canvas/CanvasWorkspace.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/VectorImportOperations.h"
#include "App/Sessions/EditorCommands.h"
#include "App/Help/GuidedProject.h"
#include "App/Library/LibraryModel.h"

namespace qm {

namespace {

using Verb = AutomationScript::Verb;

// Each perform function takes one step, switches on its verb and returns false for a verb outside
// its group. A true return means the step was taken, not that it has finished: the outcome reaches
// done, at once or from a later callback, as an optional detail text or an error. Problems found
// while a step is being started are thrown as AutomationFailure, while the end of a poll or an
// opening hands its error to done. Canvas verbs go through waitForCanvas, so their work may run
// after the call has returned. The export verbs share a request kept in the editor's screen model,
// so showExport must come before exportFile.
std::exception_ptr failure(const std::string& sentence)
{
    // Wrapped without being thrown, because done takes its error as an exception_ptr and callbacks
    // have no caller to throw to.
    return std::make_exception_ptr(AutomationFailure(sentence));
}

std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    // The separator goes in only once out holds text, so "a" and "b" give "a, b", and an empty
    // list gives an empty text.
    for (const auto& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// The number is read at the moment of the call, so waitForLibrary and rescanLibrary call this from
// their completion callbacks and not when the step starts.
std::string designCount(const LibraryModel& library)
{
    return std::to_string(library.designs().size()) + " designs";
}

// Round half away from zero, within 0...count.
std::int64_t stitchAt(double fraction, std::int64_t count)
{
    // NaN and both infinities count as 1, the end of the design. They must not reach the cast
    // below, since converting such a value to an integer is undefined.
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 1.0;
    // Half of 101 stitches is 50.5 and gives 51; half of 100 gives 50. A fraction of 1 gives count
    // itself, not count - 1, and a count of 0 gives 0. The count must not be negative, because
    // clamp needs its lower bound at or below its upper one.
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::round(clamped * static_cast<double>(count))), 0, count);
}

// Ties the sheet names a script may use to the sheets themselves. The row order is also the order
// in which showSheet lists the names in its error. svgImport has no row, so showSheet cannot open
// it, although guidedApplyImport closes it.
const std::array<std::pair<const char*, EditorSheet>, 24>& editorSheets()
{
    // The length is part of the type, so a new row needs the number raised in both places. A
    // number larger than the rows would leave null names at the end, which editorSheetNames cannot
    // turn into strings.
    static const std::array<std::pair<const char*, EditorSheet>, 24> sheets{{
        {"export", EditorSheet::exportMachineFile},
        {"transform", EditorSheet::transform},
        {"resize", EditorSheet::resize},
        {"hoopSplit", EditorSheet::hoopSplit},
        {"machineProfile", EditorSheet::machineProfile},
        {"footprint", EditorSheet::footprint},
        {"lettering", EditorSheet::lettering},
        {"monogram", EditorSheet::monogram},
        {"objectProperties", EditorSheet::objectProperties},
        {"decisionTrail", EditorSheet::decisionTrail},
        {"sewTime", EditorSheet::sewTime},
        {"production", EditorSheet::production},
        {"stitchOut", EditorSheet::stitchOut},
        {"palette", EditorSheet::palette},
        {"threadEstimation", EditorSheet::threadEstimation},
        {"recovery", EditorSheet::recovery},
        {"sequenceOptimization", EditorSheet::sequenceOptimization},
        {"fabricSettings", EditorSheet::fabricSettings},
        {"curveJoin", EditorSheet::curveJoin},
        {"satinBlend", EditorSheet::satinBlend},
        {"pathConversion", EditorSheet::pathConversion},
        {"polygonEditing", EditorSheet::polygonEditing},
        {"rasterPreparation", EditorSheet::rasterPreparation},
        {"assistedTrace", EditorSheet::assistedTrace},
    }};
    return sheets;
}

} // namespace

// showSheet searches this list before the editor's, so a name in both would open the library
// sheet. Of these names, "duplicates" is shown by the library model and the others go through a
// hook.
const std::vector<std::string>& AutomationRunner::librarySheetNames()
{
    static const std::vector<std::string> names{"help", "shortcuts", "duplicates", "diagnostics"};
    return names;
}

const std::vector<std::string>& AutomationRunner::editorSheetNames()
{
    // Built once, on first use, from the table that showSheet searches, so the names offered in an
    // error cannot drift from the names accepted.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, sheet] : editorSheets())
            out.emplace_back(name);
        return out;
    }();
    return names;
}

// Takes its sheets from allEditorSheets and not from the script's name table, which leaves
// svgImport out.
void AutomationRunner::clearEditorSheets(DesignEditorModel& editor)
{
    auto& screen = EditorScreenModel::of(editor);
    for (const auto sheet : allEditorSheets())
        screen.setShowing(sheet, false);
    // The waiting data goes along with the sheets. Afterwards guidedApplyImport finds no import to
    // apply, and exportFile asks for a new showExport.
    screen.setPendingRaster(std::nullopt);
    screen.setPendingSVG(std::nullopt);
    screen.setScriptedExport(std::nullopt);
}

// Clears the library's sheets, the about panel and the active editor's sheets, then waits for the
// window to follow. The state changes at once but the sheet on screen may take longer, which is
// why done is a callback.
void AutomationRunner::dismissSheets(std::function<void()> done)
{
    library_.setShowDuplicatesSheet(false);
    if (hooks_.dismissLibrarySheets)
        hooks_.dismissLibrarySheets();
    desk_.closeAboutPanel();
    // There may be no active session, or one without an editor; then there are no editor sheets to
    // clear.
    if (const auto session = library_.documents().activeSession(); session && session->editor)
        clearEditorSheets(*session->editor);
    // The poll's verdict is ignored: done runs when the window has no sheet or when three seconds
    // are up, so a sheet that stays open does not fail the step.
    poll(3, [this] { return !desk_.mainWindowHasSheet(); }, [done = std::move(done)](bool) { done(); });
}

bool AutomationRunner::performLibraryVerb(const AutomationScript::Step& step, const Done& done)
{
    switch (step.verb) {
    case Verb::wait:
        // A step without seconds waits for zero seconds.
        after(step.seconds.value_or(0), [done] { done(std::nullopt, nullptr); });
        return true;
    case Verb::mark:
        done(std::nullopt, nullptr);
        return true;
    case Verb::activate:
        desk_.activate();
        done(std::nullopt, nullptr);
        return true;
    case Verb::setWindowFrame: {
        // The step must carry a frame of at least four numbers; neither its presence nor its
        // length is tested here.
        const auto& frame = *step.frame;
        if (!desk_.setWindowFrame(frame[0], frame[1], frame[2], frame[3]))
            throw AutomationFailure("No window.");
        // The description is read after the frame was set, so the detail tells what the window
        // reports and not what the script asked for.
        done(desk_.windowDescription(), nullptr);
        return true;
    }
    case Verb::quit:
        // The order matters: sheets are dismissed first, then everything is closed, and done comes
        // last so that quitRequested_ is already set when the step reports.
        dismissSheets([this, done] {
            closeEverything();
            quitRequested_ = true;
            done(std::nullopt, nullptr);
        });
        return true;
    case Verb::waitForLibrary:
        // Both conditions must hold, so an idle library without designs still runs to the limit
        // and fails. The limit is 30 seconds unless the step sets its own.
        poll(
            step.seconds.value_or(30), [this] { return !library_.isScanning() && !library_.designs().empty(); },
            [this, done](bool ready) {
                if (ready)
                    done(designCount(library_), nullptr);
                else
                    done(std::nullopt, failure("The library was still empty or scanning."));
            });
        return true;
    case Verb::showLibrary:
        library_.showLibrary();
        done(std::nullopt, nullptr);
        return true;
    case Verb::rescanLibrary:
        library_.rescan()->whenFinished(this, [this, done] { done(designCount(library_), nullptr); });
        return true;
    case Verb::search: {
        // Works on a copy and changes only the text, so the other parts of the query stay as they
        // are. A step without a name clears the search text.
        auto query = library_.query();
        query.text = step.name.value_or(std::string());
        library_.setQuery(std::move(query));
        done(std::nullopt, nullptr);
        return true;
    }
    case Verb::sortLibrary: {
        using Field = LibraryStore::SortField;
        const auto name = step.name.value_or(std::string());
        // A missing name, or one not listed here, sorts by dateAdded.
        const auto field = name == "name"           ? Field::name
                           : name == "dateModified" ? Field::dateModified
                           : name == "rating"       ? Field::rating
                           : name == "stitchCount"  ? Field::stitchCount
                                                    : Field::dateAdded;
        library_.setSortField(field);
        // Without a value for on, this step does not set a direction.
        if (step.on)
            library_.setSortAscending(*step.on);
        done(std::nullopt, nullptr);
        return true;
    }
    case Verb::selectDesign: {
        const auto& record = libraryRecord(step.name.value_or(std::string()));
        if (!record.id)
            throw AutomationFailure("That design has no library record.");
        // The click takes the listed ids in their current order. Designs without an id are left
        // out, since the selection works with ids.
        std::vector<std::int64_t> order;
        for (const auto& listed : library_.designs())
            if (listed.id)
                order.push_back(*listed.id);
        // The selection is changed as a copy and handed back whole, so the model receives the
        // change through its setter.
        auto selection = library_.selection();
        selection.click(*record.id, false, false, order);
        library_.setSelection(selection);
        done(std::nullopt, nullptr);
        return true;
    }
    case Verb::openDesign:
    case Verb::openOutput: {
        std::shared_ptr<Completion> opening;
        // The two verbs differ only in where the design comes from, a library record or a file in
        // the output folder. From here on both wait for the same completion.
        if (step.verb == Verb::openDesign) {
            opening = library_.open(libraryRecord(step.name.value_or(std::string())));
        } else {
            if (!sandbox_)
                throw AutomationFailure("No output folder.");
            opening = library_.openFile(sandbox_->existingFile(step.name.value_or(std::string())));
        }
        opening->whenFinished(this, [this, done] {
            // An opening that failed still finishes; the failure shows only as an open error on
            // the library, so this test comes first.
            if (const auto error = library_.openError()) {
                const auto sentence = *error;
                // Cleared so that a later open step does not take this error for its own.
                library_.clearOpenError();
                done(std::nullopt, failure(sentence));
                return;
            }
            // The step ends only once the canvas is there, so the steps after it can work on the
            // opened design. The second done receives the failure if no canvas comes.
            waitForCanvas([done](CanvasWorkspace&) { done(std::nullopt, nullptr); }, done);
        });
        return true;
    }
    case Verb::newDesign:
        library_.newDesign();
        done(std::nullopt, nullptr);
        return true;
    case Verb::closeDesign: {
        const auto active = library_.documents().activeSessionID();
        if (!active)
            throw AutomationFailure("No design is open.");
        // This close discards unsaved changes, so a script that wants to keep them needs a save
        // step before it.
        library_.closeSessionDiscardingChanges(*active);
        done(std::nullopt, nullptr);
        return true;
    }
    default:
        return false;
    }
}

// For work that is complete when it returns. If work throws, done is not reached, so a failed step
// is not also reported as a success. setTilt and scrub call waitForCanvas themselves, because they
// end with their animation.
void AutomationRunner::onCanvas(const Done& done, std::function<void(CanvasWorkspace&)> work)
{
    waitForCanvas(
        [work = std::move(work), done](CanvasWorkspace& workspace) {
            work(workspace);
            done(std::nullopt, nullptr);
        },
        done);
}

bool AutomationRunner::performCanvasVerb(const AutomationScript::Step& step, const Done& done)
{
    switch (step.verb) {
    case Verb::setBackground:
        // The name is copied into the lambda, since step is only a reference and the work may run
        // after this call has returned.
        onCanvas(done, [name = step.name.value_or(std::string())](CanvasWorkspace& workspace) {
            if (name == "none") {
                workspace.setFabric(std::nullopt);
                return;
            }
            // Filled while searching, so the list is complete exactly when no preset has matched
            // and the error needs it.
            std::vector<std::string> names;
            for (const auto preset : render::allFabricPresets) {
                names.emplace_back(render::rawValue(preset));
                if (render::rawValue(preset) == name) {
                    workspace.setFabric(preset);
                    return;
                }
            }
            throw AutomationFailure("Backgrounds: none, " + joined(names) + ".");
        });
        return true;
    case Verb::setOverlay:
        // A step that leaves out on shows the overlay.
        onCanvas(done, [name = step.name.value_or(std::string()), on = step.on.value_or(true)](CanvasWorkspace& workspace) {
            if (name == "density")
                workspace.setShowDensity(on);
            else if (name == "jumps")
                workspace.setShowJumps(on);
            else if (name == "nodes")
                workspace.setShowNodes(on);
            else if (name == "rulers")
                workspace.setShowRulers(on);
            else if (name == "sequence")
                workspace.setShowSequence(on);
            else {
                // Showing the checks shows the sequence panel they sit in.
                workspace.setShowSequence(on || workspace.showSequence());
                // Turning the checks off leaves the sequence panel as it was, because the line
                // above then passes its current state back. This branch also takes any overlay
                // name not matched before it.
                workspace.setShowChecks(on);
            }
        });
        return true;
    case Verb::setTilt: {
        // The target is held within 0 to 75, so 90 becomes 75 and -10 becomes 0. A missing value
        // lays the canvas flat at 0.
        const float target = static_cast<float>(std::clamp(step.value.value_or(0.0), 0.0, 75.0));
        const auto seconds = step.seconds;
        waitForCanvas(
            [this, target, seconds, done](CanvasWorkspace& workspace) {
                // The design can be closed while the animation runs. The pointer then turns null,
                // and the callbacks skip the canvas instead of using a destroyed one.
                QPointer<CanvasWorkspace> canvas(&workspace);
                // Read once before the animation, so each frame is worked out from a fixed start
                // and rounding does not add up.
                const float start = workspace.canvas().storedTilt();
                animate(
                    seconds && *seconds > 0 ? *seconds : 0,
                    [canvas, start, target](double p) {
                        // From a start of 10 to a target of 50, an eased value of 0.5 gives 10 +
                        // 40 * 0.5 = 30.
                        const float s = static_cast<float>(AutomationAnimation::smoothstep(p));
                        if (canvas)
                            canvas->canvas().setTilt(start + (target - start) * s);
                    },
                    [canvas, target, done] {
                        // Sets the exact target whatever the last frame computed. If the canvas is
                        // gone, the step still ends as a success.
                        if (canvas)
                            canvas->canvas().setTilt(target);
                        done(std::nullopt, nullptr);
                    });
            },
            done);
        return true;
    }
    case Verb::zoomToFit:
        onCanvas(done, [](CanvasWorkspace& workspace) { workspace.canvas().requestFit(); });
        return true;
    case Verb::setZoom:
        // A missing value means 100. No range is applied here; the number goes to the canvas as
        // given.
        onCanvas(done, [percent = static_cast<float>(step.value.value_or(100))](CanvasWorkspace& workspace) {
            workspace.canvas().setZoom(percent);
        });
        return true;
    case Verb::seek:
        onCanvas(done, [value = step.value.value_or(1)](CanvasWorkspace& workspace) {
            auto& playback = workspace.playback();
            // Paused first, so that running playback does not move on from the position sought.
            playback.pause();
            // The count is read when the work runs, because it belongs to a canvas that may not
            // exist when the step starts. A missing value seeks to the end.
            playback.seek(stitchAt(value, playback.count()));
        });
        return true;
    case Verb::scrub: {
        // Without arguments the sweep covers the whole design in one second.
        const double from = step.from.value_or(0), to = step.to.value_or(1), seconds = step.seconds.value_or(1);
        waitForCanvas(
            [this, from, to, seconds, done](CanvasWorkspace& workspace) {
                QPointer<CanvasWorkspace> canvas(&workspace);
                workspace.playback().pause();
                animate(
                    seconds,
                    [canvas, from, to](double p) {
                        // Progress is linear, and from may be greater than to, which sweeps
                        // backwards: from 1 to 0.5, halfway, is 0.75, or stitch 150 of 200. The
                        // count is read again on each frame.
                        if (canvas)
                            canvas->playback().seek(stitchAt(from + (to - from) * p, canvas->playback().count()));
                    },
                    [done] { done(std::nullopt, nullptr); });
            },
            done);
        return true;
    }
    case Verb::play:
        onCanvas(done, [](CanvasWorkspace& workspace) { workspace.playback().play(); });
        return true;
    case Verb::pause:
        onCanvas(done, [](CanvasWorkspace& workspace) { workspace.playback().pause(); });
        return true;
    case Verb::setSpeed: {
        // Checked before waiting for the canvas, so a wrong speed name fails at once.
        // setBackground looks up its name only when the canvas is there.
        const auto speed = PlaybackModel::speedFromRawValue(step.name.value_or(std::string()));
        if (!speed) {
            std::vector<std::string> names;
            for (const auto each : PlaybackModel::allSpeeds)
                names.emplace_back(PlaybackModel::rawValue(each));
            throw AutomationFailure("Speeds: " + joined(names) + ".");
        }
        onCanvas(done, [speed = *speed](CanvasWorkspace& workspace) { workspace.playback().setSpeed(speed); });
        return true;
    }
    default:
        return false;
    }
}

bool AutomationRunner::performSheetVerb(const AutomationScript::Step& step, const Done& done)
{
    switch (step.verb) {
    case Verb::showSheet: {
        const auto name = step.name.value_or(std::string());
        const auto& library = librarySheetNames();
        // Library sheets are handled before an editor is required, so they can be shown with no
        // design open.
        if (std::find(library.begin(), library.end(), name) != library.end()) {
            if (name == "duplicates")
                library_.setShowDuplicatesSheet(true);
            else if (!hooks_.showLibrarySheet || !hooks_.showLibrarySheet(name))
                throw AutomationFailure("The “" + name + "” sheet is not part of this version.");
            done(std::nullopt, nullptr);
            return true;
        }
        auto& editor = requireEditor();
        for (const auto& [sheetName, sheet] : editorSheets())
            if (name == sheetName) {
                // A known name can still be refused here, with a different sentence from the one
                // for an unknown name.
                if (!editorSheetAvailable(sheet))
                    throw AutomationFailure("The “" + name + "” sheet is not part of this version.");
                EditorScreenModel::of(editor).setShowing(sheet, true);
                done(std::nullopt, nullptr);
                return true;
            }
        // Reached only when no name matched. The error lists the library's sheets first, then the
        // editor's in table order.
        auto all = librarySheetNames();
        all.insert(all.end(), editorSheetNames().begin(), editorSheetNames().end());
        throw AutomationFailure("Sheets: " + joined(all) + ".");
    }
    case Verb::dismissSheets:
        dismissSheets([done] { done(std::nullopt, nullptr); });
        return true;
    case Verb::pressInspectorButton: {
        // Called for its check alone; the editor it returns is not used here.
        requireEditor();
        const auto name = step.name.value_or(std::string());
        const auto press = desk_.pressInspectorButton(name);
        if (press.failure)
            throw AutomationFailure(*press.failure);
        // A button that leads to no sheet is finished now. Waiting for a title would run to the
        // limit and report a failure.
        if (!press.opensSheet) {
            done(std::nullopt, nullptr);
            return true;
        }
        // A button that leads to a sheet has done its work when the sheet is up: its title
        // is the step's detail.
        poll(3, [this] { return desk_.sheetTitle().has_value(); }, [this, name, done](bool shown) {
            if (!shown)
                done(std::nullopt, failure("The inspector's “" + name + "” button opened no sheet."));
            else
                done(desk_.sheetTitle(), nullptr);
        });
        return true;
    }
    case Verb::showAbout:
        desk_.showAbout();
        done(std::nullopt, nullptr);
        return true;
    case Verb::showSettings:
        if (!desk_.showSettings(step.name.value_or(std::string())))
            throw AutomationFailure("The Settings menu item is missing.");
        done(std::nullopt, nullptr);
        return true;
    default:
        return false;
    }
}

bool AutomationRunner::performDocumentVerb(const AutomationScript::Step& step, const Done& done)
{
    switch (step.verb) {
    case Verb::startGuidedProject:
        // The hook may be unset, and calling an empty std::function would throw bad_function_call
        // instead of a sentence fit for the log.
        if (!hooks_.startGuidedProject)
            throw AutomationFailure("The guided project is not part of this version.");
        hooks_.startGuidedProject();
        done(std::nullopt, nullptr);
        return true;
    case Verb::guidedApplyImport: {
        auto& editor = requireEditor();
        auto& screen = EditorScreenModel::of(editor);
        const auto pending = screen.pendingSVG();
        if (!pending)
            throw AutomationFailure("No sample import is waiting.");
        vectorImportOperations::ImportChoices choices;
        // Mappings and widths are parallel lists with one entry per shape in the same order, so
        // both must grow together.
        for (const auto& shape : pending->shapes) {
            choices.mappings.push_back(shape.defaultMapping());
            // A shape without a stroke width gets 2.0 mm, and a thinner one is raised to 0.1, so
            // 0.05 becomes 0.1.
            choices.widths.push_back(std::max(0.1, shape.strokeWidthMM.value_or(2.0)));
        }
        // Cleared first, so that an error found after the import belongs to this import and not to
        // earlier work.
        editor.setError(std::nullopt);
        if (!vectorImportOperations::applyVectorImport(editor, *pending, choices, editor.revision()))
            throw AutomationFailure(editor.lastError().value_or("The import did not complete."));
        // Done only after success. A failed import leaves the sheet and the waiting data in place.
        screen.setShowing(EditorSheet::svgImport, false);
        screen.setPendingSVG(std::nullopt);
        done(std::nullopt, nullptr);
        return true;
    }
    case Verb::guidedImportSample:
    case Verb::guidedConfirm:
    case Verb::guidedAdvance: {
        auto& editor = requireEditor();
        auto* guide = guidedProjectOf(editor);
        if (!guide)
            throw AutomationFailure("No guided project is open.");
        if (step.verb == Verb::guidedImportSample) {
            GuidedProject::importSample(editor);
            // Success is judged by an import waiting afterwards, which is also what
            // guidedApplyImport needs. Nothing has been added to the design by this verb's own
            // code.
            if (!EditorScreenModel::of(editor).pendingSVG())
                throw AutomationFailure("The sample was already imported.");
            done(std::nullopt, nullptr);
            return true;
        }
        if (step.verb == Verb::guidedConfirm) {
            // Only steps 1 and 2 have a flag to set. Confirming does not advance the guide; that
            // takes guidedAdvance.
            if (guide->step() == 1)
                guide->setSettingsReviewed(true);
            else if (guide->step() == 2)
                guide->setPlaybackReviewed(true);
            else
                throw AutomationFailure("This guided step has nothing to confirm.");
            done(std::nullopt, nullptr);
            return true;
        }
        const auto& titles = GuidedProject::stepTitles();
        // Reads the guide's step anew on each call, so the error below names the step that is not
        // complete, while the detail after advance names the step just reached. The clamp keeps
        // the index within 0 to finalStep.
        const auto index = [&] {
            return static_cast<std::size_t>(std::clamp<std::int64_t>(guide->step(), 0, GuidedProject::finalStep));
        };
        if (!guide->canAdvance(editor))
            throw AutomationFailure("Step “" + titles[index()] + "” is not complete.");
        guide->advance(editor);
        done(titles[index()], nullptr);
        return true;
    }
    case Verb::save: {
        const auto active = library_.documents().activeSessionID();
        // An active session alone is not enough: it must also have an editor.
        if (!active || !activeEditor())
            throw AutomationFailure("No design is open.");
        const auto file = sandbox_->newFile(step.name.value_or(std::string()));
        const auto result = library_.save(*active, DocumentSessionStore::SaveRequest::destination(file));
        using Case = DocumentSessionStore::SaveResult::Case;
        // The save has its result when the call returns, so nothing is polled. Only saved reports
        // to done; each other case is thrown with its name in the sentence, so the log tells them
        // apart.
        switch (result.result) {
        case Case::saved:
            // The detail is the name of the file in the save result, without its folder.
            done(result.url.filename().string(), nullptr);
            return true;
        case Case::collision:
            throw AutomationFailure("Save did not complete: collision(" + result.otherSession.string() + ")");
        case Case::failed:
            throw AutomationFailure("Save did not complete: failed(\"" + result.message + "\")");
        case Case::cancelled:
            throw AutomationFailure("Save did not complete: cancelled");
        case Case::needsDestination:
            throw AutomationFailure("Save did not complete: needsDestination");
        case Case::sessionNotFound:
            throw AutomationFailure("Save did not complete: sessionNotFound");
        }
        return true;
    }
    case Verb::showExport: {
        auto& screen = EditorScreenModel::of(requireEditor());
        // Removes the answer to an earlier request, which exportFile would otherwise take for a
        // refusal or result of this one.
        screen.setScriptedExportOutcome(std::nullopt);
        // The request has no destination yet; exportFile adds it.
        EditorScreenModel::ScriptedExport request;
        request.formatID = step.format.value_or(std::string());
        request.hoopName = step.hoop;
        request.acknowledgeWarnings = step.acknowledgeWarnings.value_or(false);
        screen.setScriptedExport(request);
        // Shown after the request is stored, so the sheet finds the request when it appears.
        screen.setShowing(EditorSheet::exportMachineFile, true);
        // Reports at once without waiting for the sheet's report. That waiting is left to
        // exportFile.
        done(std::nullopt, nullptr);
        return true;
    }
    case Verb::exportFile: {
        auto& screen = EditorScreenModel::of(requireEditor());
        // A copy, which is completed below and then stored again as a whole.
        auto request = screen.scriptedExport();
        // The sheet refuses a request it cannot carry out as soon as it takes it.
        if (const auto& refused = screen.scriptedExportOutcome();
            !request && refused && refused->outcome == EditorScreenModel::ScriptedExportOutcome::Case::failed &&
            screen.isShowing(EditorSheet::exportMachineFile))
            throw AutomationFailure(refused->reason);
        // Also met when a second exportFile follows the first, because the first one removes the
        // request when it ends.
        if (!request || !screen.isShowing(EditorSheet::exportMachineFile))
            throw AutomationFailure("Run “showExport” first so the report is on screen.");
        const auto file = sandbox_->newFile(step.name.value_or(std::string()));
        // A value in this step replaces the one given to showExport; without one, the earlier
        // choice stands.
        if (step.acknowledgeWarnings)
            request->acknowledgeWarnings = *step.acknowledgeWarnings;
        request->destination = file;
        // The old outcome must go before the request is stored. The poll stops at any outcome, so
        // a leftover would end it at once, and clearing later could wipe out a quick answer.
        screen.setScriptedExportOutcome(std::nullopt);
        screen.setScriptedExport(request);
        // The screen state goes with its editor, so a closed design ends the wait.
        QPointer<EditorScreenModel> watched(&screen);
        // The wait ends on an outcome of either kind, on the loss of the screen state, or at the
        // limit, 30 seconds by default. The callback then has to tell these apart.
        poll(
            step.seconds.value_or(30), [watched] { return !watched || watched->scriptedExportOutcome().has_value(); },
            [watched, done](bool answered) {
                // Tested first, since everything below reads through the pointer.
                if (!watched) {
                    done(std::nullopt, failure("No design is open."));
                    return;
                }
                const auto outcome = watched->scriptedExportOutcome();
                // Removed on success, failure and timeout alike, so each further export needs a
                // new showExport. The outcome is read before this.
                watched->setScriptedExport(std::nullopt);
                if (!answered || !outcome) {
                    done(std::nullopt, failure("The export report was not ready in time."));
                    return;
                }
                if (outcome->outcome == EditorScreenModel::ScriptedExportOutcome::Case::written)
                    done(outcome->destination.filename().string(), nullptr);
                else
                    done(std::nullopt, failure(outcome->reason));
            });
        return true;
    }
    default:
        return false;
    }
}

} // namespace qm
