// The runner's verbs that add to or edit the design in front: lettering, raster and vector
// artwork, animated edits, objects, windows and keys.

#include <cmath>

#include "App/Editor/SequenceOperations.h"
#include "App/Automation/AutomationAnimation.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Automation/AutomationRunner.h"
#include "App/Canvas/CanvasWorkspace.h"
#include "App/Editor/ArtworkOperations.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/LetteringCanvasOperations.h"
#include "App/Editor/ObjectOperations.h"
#include "App/Editor/RasterOperations.h"
#include "App/Editor/VectorImportOperations.h"
#include "App/Library/LibraryModel.h"
#include "Engine/Artwork/RasterDigitizingImage.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Production/Checks/QualityLint.h"

namespace qm {

namespace {

using Verb = AutomationScript::Verb;

// Wraps the failure as a value, for callbacks that run from a timer or a finished job. By then the
// try block in AutomationRunner::perform has ended, so a throw would not become the step's
// outcome; the error has to travel through done.
std::exception_ptr failure(const std::string& sentence)
{
    return std::make_exception_ptr(AutomationFailure(sentence));
}

// The editor's error text when it holds one, else the verb's own sentence.
[[noreturn]] void refuse(const DesignEditorModel& editor, const std::string& sentence)
{
    // The editor's error may stem from something earlier, so a verb that wants to report its own
    // attempt only clears the error before it starts, as applyFix does.
    throw AutomationFailure(editor.lastError().value_or(sentence));
}

// Counts the whole design, not just what the verb added.
std::string objectCount(const DesignEditorModel& editor)
{
    return std::to_string(editor.design().objects.size()) + " objects";
}

// The pending picture of the raster preparation, decoded; "No artwork is waiting to be
// digitized." without one.
RasterDigitizingImage pendingPicture(DesignEditorModel& editor)
{
    const auto& pending = EditorScreenModel::of(editor).pendingRaster();
    if (!pending) {
        // The editor gets the same sentence as the log, so both tell of the same failure.
        editor.setError(std::string("No artwork is waiting to be digitized."));
        throw AutomationFailure("No artwork is waiting to be digitized.");
    }
    return RasterDigitizingImage(pending->data);
}

// Reports a raster or photo creation when its background check has committed or refused it.
// A creation consumes the waiting picture and closes the raster preparation sheet; a refused one
// leaves both as they were, as the sheet itself does, so a script can try again.
rasterOperations::Finished createdReport(DesignEditorModel& editor,
                                         const std::function<void(std::optional<std::string>, std::exception_ptr)>& done)
{
    // The creation may report after its design has been closed; the QPointer turns null then,
    // where a plain reference would dangle.
    QPointer<DesignEditorModel> watched(&editor);
    return [watched, done](std::optional<std::string> refusal) {
        if (!watched) {
            done(std::nullopt, failure("No design is open."));
            return;
        }
        // The refusal leaves before the two lines that close the sheet and drop the picture.
        // Moving those lines up would take the picture away from a script that tries again.
        if (refusal) {
            done(std::nullopt, failure(*refusal));
            return;
        }
        EditorScreenModel::of(*watched).setShowing(EditorSheet::rasterPreparation, false);
        EditorScreenModel::of(*watched).setPendingRaster(std::nullopt);
        // A null exception pointer marks success, here and in the other verbs. The count is read
        // after the commit, so it includes the new objects.
        done(objectCount(*watched), nullptr);
    };
}

} // namespace

// Runs the step if its verb is one of this group and returns false otherwise, so that perform can
// offer it to the next group. True means that done has been called or will be called later, once.
// A verb that throws must do so before it calls done or hands it on, because perform answers a
// throw by calling done itself.
bool AutomationRunner::performContentVerb(const AutomationScript::Step& step, const Done& done)
{
    switch (step.verb) {
    case Verb::placeText: {
        auto& editor = requireEditor();
        const auto& frame = *step.frame;
        // Only the first two numbers of the frame are used, as the position of the text. A step
        // without a name places an empty string.
        if (!letteringCanvasOperations::placeLettering(editor, step.name.value_or(std::string()),
                                                       FPoint{frame[0], frame[1]}))
            refuse(editor, "Could not place text.");
        done(std::nullopt, nullptr);
        return true;
    }
    case Verb::editText: {
        auto& editor = requireEditor();
        const auto selected = editor.selectedObject();
        if (!selected || selected->kind() != DesignObjectKind::lettering)
            throw AutomationFailure("Select lettering first.");
        // The text is edited in the canvas itself, so selected lettering is not enough: the
        // editor's workspace must also be a CanvasWorkspace at this moment. This verb does not
        // wait for one to appear.
        auto* workspace = qobject_cast<CanvasWorkspace*>(editor.workspace());
        if (!workspace)
            throw AutomationFailure("The canvas is not showing.");
        workspace->setEditingTextID(selected->id());
        done(std::nullopt, nullptr);
        return true;
    }
    case Verb::digitizeRaster:
    case Verb::importVectors: {
        auto& editor = requireEditor();
        // Both verbs take their file from the library root by bare name, so a step without a name,
        // or with a slash in it, fails here before anything is read.
        const auto file = libraryRootFile(step.name);
        if (!file)
            throw AutomationFailure(std::string(AutomationScript::verbText(step.verb)) +
                                    " needs a file name inside QUILLMARSH_LIBRARY_ROOT.");
        if (step.verb == Verb::digitizeRaster) {
            if (!EditorScreen::prepareRasterArtwork(editor, *file))
                refuse(editor, "Could not read the artwork.");
            done(std::nullopt, nullptr);
        } else {
            if (!EditorScreen::importVectorArtwork(editor, *file))
                refuse(editor, "Could not read the artwork.");
            // The import leaves its result waiting as the pending SVG, so the shapes are counted
            // there. Nothing pending is reported as "0 shapes", not as a failure.
            const auto& pending = EditorScreenModel::of(editor).pendingSVG();
            const auto shapes = pending ? pending->shapes.size() : 0;
            done(std::to_string(shapes) + " shapes", nullptr);
        }
        return true;
    }
    case Verb::createRasterFills: {
        auto& editor = requireEditor();
        // Decoded first, so a step with no waiting picture fails before any settings matter. The
        // settings below are fixed; a script can choose only the width.
        const auto picture = pendingPicture(editor);
        RasterPreprocessor::Settings settings;
        settings.colorCount = 6;
        settings.denoise = false;
        settings.minimumRegionPixels = 12;
        settings.maximumHolePixels = 6;
        settings.alphaThreshold = 128;
        settings.mergeSimilarDeltaE = 8.0;
        settings.foldEdgeShadesAbove = 0.7;
        const auto reduced = RasterPreprocessor::process(picture.width, picture.height, picture.pixels, settings, std::nullopt);
        rasterOperations::FillChoices choices;
        // The step's value is the width in millimetres, 100 without one.
        choices.widthMM = step.value.value_or(100);
        // The verb returns while the creation may still be in its background check; done travels
        // inside createdReport, and the next step waits for that report. The revision is read
        // here, so it names the design as it stood when the creation was asked for.
        rasterOperations::createRasterFills(editor, reduced, choices, editor.revision(), createdReport(editor, done));
        return true;
    }
    case Verb::createPhotoStitch: {
        auto& editor = requireEditor();
        const auto picture = pendingPicture(editor);
        PhotoStitch::Options options;
        options.threadCount = 4;
        options.toneSteps = 4;
        options.widthMM = step.value.value_or(100);
        options.fabric = RGB(255, 255, 255);
        options.solidSpacingMM = 0.4;
        options.sparsestSpacingMM = 2.0;
        options.angle = 45;
        options.resolution = 96;
        options.minimumRegionCells = 6;
        options.layerBudget = 2.0;
        options.smoothTones = true;
        options.edgeOverlapMM = 0.2;
        options.preferSatin = false;
        // Besides the width, this is the only option a script can set; a step without "on" leaves
        // it off.
        options.continuousCoverage = step.on.value_or(false);
        const auto photo = PhotoStitch::convert(picture.width, picture.height, picture.pixels, options);
        rasterOperations::createPhotoStitch(editor, photo, editor.revision(), createdReport(editor, done));
        return true;
    }
    case Verb::openShowcase:
        // The hook is optional, and calling an empty std::function would throw
        // std::bad_function_call instead of this sentence.
        if (!hooks_.openShowcase)
            throw AutomationFailure("The showcase design is not part of this version.");
        hooks_.openShowcase();
        done(std::nullopt, nullptr);
        return true;
    case Verb::importArtwork: {
        auto& editor = requireEditor();
        const auto file = libraryRootFile(step.name);
        if (!file)
            throw AutomationFailure("importArtwork needs a file name inside QUILLMARSH_LIBRARY_ROOT.");
        // The extension alone decides the route, and it is compared in lower case so that
        // "LOGO.SVG" counts as a vector file too. std::tolower needs the cast to unsigned char,
        // because a negative char is outside its domain.
        auto extension = file->extension().string();
        for (auto& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".svg") {
            artworkOperations::importArtwork(editor, *file);
            done(std::to_string(editor.design().artwork.size()) + " artwork layers", nullptr);
            return true;
        }
        QPointer<DesignEditorModel> watched(&editor);
        // The vector route reports through a callback, so the verb returns true before the outcome
        // is known. An import error is passed on even if the design has gone, as it says more than
        // "No design is open."
        editor.importVectorReference(*file, [watched, done](std::exception_ptr error) {
            if (error) {
                done(std::nullopt, error);
                return;
            }
            if (!watched) {
                done(std::nullopt, failure("No design is open."));
                return;
            }
            done(std::to_string(watched->design().artwork.size()) + " artwork layers", nullptr);
        });
        return true;
    }
    case Verb::adjustArtwork: {
        auto& editor = requireEditor();
        if (editor.design().artwork.empty())
            throw AutomationFailure("There is no artwork to adjust.");
        // The id is copied and the first layer in the design's list is taken; a script cannot name
        // another one.
        const auto id = editor.design().artwork.front().id;
        editor.selectArtwork(id);
        // The selection is read back because a layer may refuse it. Without this test the step
        // would pass and a later animateArtwork would fail, far from the cause.
        if (editor.selectedArtworkID() != id)
            throw AutomationFailure("Unlock and show the artwork first.");
        done(std::nullopt, nullptr);
        return true;
    }
    case Verb::animateSelection:
    case Verb::animateArtwork: {
        auto& editor = requireEditor();
        // A bare step is a move by 0 over 1.5 seconds. Shorter times are raised to 0.1 seconds, so
        // 0 and negative values still give a short animation.
        const auto kind = step.name.value_or("move");
        const double v = step.value.value_or(0);
        const double seconds = std::max(step.seconds.value_or(1.5), 0.1);
        QPointer<DesignEditorModel> watched(&editor);
        if (step.verb == Verb::animateSelection) {
            const auto bounds = selectionBounds(editor.design(), editor.selectedObjectIDs());
            if (!bounds)
                throw AutomationFailure("Select an object first.");
            // The box is copied into the frame callback. Measured afresh in each frame it would
            // already include the preview, and the anchor of a scale or rotation would drift.
            const auto box = *bounds;
            // Each frame replaces a preview and only the end commits, under one undo label.
            // animate always shows a frame at progress 1 before it calls the end, so the commit
            // holds the full amount even if frames were late.
            animate(
                seconds,
                [watched, kind, v, box](double p) {
                    if (watched)
                        watched->previewSelectionTransform(
                            AutomationAnimation::selectionDrag(kind, v, AutomationAnimation::smoothstep(p), box));
                },
                [watched, kind, done] {
                    if (watched)
                        watched->commitSelectionTransform(AutomationAnimation::selectionLabel(kind));
                    done(std::nullopt, nullptr);
                });
            return true;
        }
        const auto start = editor.selectedArtwork();
        if (!start)
            throw AutomationFailure("Run adjustArtwork first.");
        // A copy of the layer as it was at the start, from which each frame is derived. Reading
        // the selected artwork again in a frame would apply the growth on top of the growth
        // already shown.
        const auto layer = *start;
        animate(
            seconds,
            [watched, kind, v, layer](double p) {
                if (!watched)
                    return;
                // A frame that would make the layer degenerate is left out, so the preview before
                // it stays on screen and the animation goes on.
                if (const auto frame = AutomationAnimation::artworkLayer(kind, v, AutomationAnimation::smoothstep(p), layer))
                    artworkOperations::previewArtwork(*watched, *frame);
            },
            [watched, kind, done] {
                if (!watched) {
                    done(std::nullopt, failure("No design is open."));
                    return;
                }
                // Unlike the frames, the commit can fail the step, with the editor's own error if
                // it holds one. This code runs from a timer, hence done and not a throw.
                if (!artworkOperations::commitArtworkPreview(*watched, AutomationAnimation::artworkLabel(kind))) {
                    done(std::nullopt, failure(watched->lastError().value_or("The artwork did not move.")));
                    return;
                }
                done(std::nullopt, nullptr);
            });
        return true;
    }
    default:
        return false;
    }
}

// Follows the same contract as performContentVerb: false for a verb of another group, otherwise
// one call of done, now or later, or a throw before it.
bool AutomationRunner::performObjectVerb(const AutomationScript::Step& step, const Done& done)
{
    switch (step.verb) {
    case Verb::moveDesignToWindow: {
        const auto focused = library_.focusedSession();
        const auto active = library_.documents().activeSessionID();
        if (!focused || !active)
            throw AutomationFailure("No design is open in the workspace.");
        // The id is copied before the move, since moving the session to a window may change which
        // one is active.
        const auto id = *active;
        library_.moveSessionToWindow(id);
        std::string prefix;
        if (const auto* session = library_.documents().session(id))
            prefix = session->editor->displayName();
        // The window may take a while to show, so it is looked for by the design's display name
        // for up to 5 seconds. A step that reported at once could let the next one act before the
        // window is there.
        poll(5, [this, prefix] { return desk_.hasVisibleWindow(prefix); }, [done](bool shown) {
            if (shown)
                done(std::nullopt, nullptr);
            else
                done(std::nullopt, failure("The design window did not open."));
        });
        return true;
    }
    case Verb::moveDesignToWorkspace: {
        // With several designs in windows of their own, the first in the store's order is moved
        // back, one per step.
        std::optional<Uuid> detached;
        for (const auto& session : library_.documents().sessions())
            if (library_.detachedSessionIDs().count(session.id)) {
                detached = session.id;
                break;
            }
        if (!detached)
            throw AutomationFailure("No design is in its own window.");
        library_.moveSessionToWorkspace(*detached);
        // The step ends only when the canvas is there, so the next step can use it. done is given
        // twice: the first callback reports success, and waitForCanvas itself uses the second for
        // failures.
        waitForCanvas([done](CanvasWorkspace&) { done(std::nullopt, nullptr); }, done);
        return true;
    }
    case Verb::pressKey: {
        const auto key = AutomationKey::parse(step.name.value_or(std::string()));
        if (!key)
            throw AutomationFailure("“pressKey” does not know the key “" + step.name.value_or(std::string()) + "”.");
        const double value = step.value.value_or(1);
        // Tested before the cast below, because converting NaN, infinity or a number beyond the
        // range of std::int64_t is undefined.
        if (!std::isfinite(value) || std::abs(value) > 1e6)
            throw AutomationFailure("“pressKey” needs “value” as a whole number of presses.");
        // The fraction is cut off and at least one press remains: 2.7 gives 2, and 0 or -3 gives
        // 1.
        const auto presses = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::trunc(value)));
        // The counter and the outcome are shared pointers because the step and the end are
        // separate callbacks that run from timers after this function has returned.
        auto remaining = std::make_shared<std::int64_t>(presses);
        auto pressed = std::make_shared<bool>(true);
        auto loop = std::make_shared<Repeat>();
        loop->interval = 0.15;
        loop->step = [this, key = *key, remaining, pressed] {
            // The end is noticed one interval after the last press, which gives the program 0.15
            // seconds to react before the report is read. Three presses go out at about 0, 0.15
            // and 0.3 seconds, and the report follows at about 0.45.
            if (*remaining == 0)
                return true;
            *pressed = *pressed && desk_.sendKey(key);
            --*remaining;
            // A key that could not be sent ends the loop at once, and the remaining presses are
            // dropped.
            return !*pressed;
        };
        loop->onEnd = [this, key = *key, pressed, done] {
            if (!*pressed) {
                done(std::nullopt, failure("No window to send keys to."));
                return;
            }
            // The detail tells what the keys led to: the focus, the undo label when the focused
            // design has one, the window state and the menus. It is read after the presses, so the
            // undo label can show the edit that they caused.
            const auto report = desk_.keyReport(key);
            std::string detail = report.focus;
            if (const auto focused = library_.focusedSession(); focused && focused->editor)
                if (const auto label = focused->editor->undoLabel())
                    detail += " · undo: " + *label;
            detail += std::string(" · active=") + (report.active ? "true" : "false");
            detail += std::string(" keyWindow=") + (report.keyWindowReceived ? "true" : "false");
            detail += " · " + report.menus;
            done(detail, nullptr);
        };
        repeat(std::move(loop));
        return true;
    }
    case Verb::selectObject: {
        auto& editor = requireEditor();
        const auto name = step.name.value_or(std::string());
        for (const auto& object : editor.design().objects)
            if (object.base().name == name) {
                // With "on" the object joins the selection, without it the object replaces the
                // selection. The first object with exactly this name wins; later ones of the same
                // name cannot be reached by it.
                if (step.on.value_or(false)) {
                    std::vector<Uuid> ids(editor.selectedObjectIDs().begin(), editor.selectedObjectIDs().end());
                    // An object that is already selected is not added twice, so repeating the step
                    // changes nothing.
                    if (!editor.selectedObjectIDs().count(object.id()))
                        ids.push_back(object.id());
                    editor.selectObjects(ids);
                } else {
                    editor.setSelectedObjectID(object.id());
                }
                done(std::nullopt, nullptr);
                return true;
            }
        throw AutomationFailure("No object named “" + name + "”.");
    }
    case Verb::applyFix: {
        auto& editor = requireEditor();
        // A copy, so the issues and the fix are worked out on one fixed state while the editor's
        // own design changes.
        const auto design = editor.design();
        for (const auto& issue : QualityLint::inspect(design))
            if (const auto fix = QualityLint::fix(issue, design)) {
                // Clears an older error, which refuse would otherwise report in place of this
                // fix's own. Only the first issue that offers a fix is handled; a script repeats
                // the step for more, and it fails once none is left.
                editor.setError(std::nullopt);
                if (!objectOperations::applyObjectChange(editor, editor.revision(), fix->object, fix->title))
                    refuse(editor, "The fix did not apply.");
                done(fix->title, nullptr);
                return true;
            }
        throw AutomationFailure("No design check offers a fix.");
    }
    case Verb::setSequenceOption: {
        auto& editor = requireEditor();
        const auto name = step.name.value_or(std::string());
        // A step without "on" turns the option on. Turning off either "tie" or "lock" leads to the
        // same manual mode.
        const bool on = step.on.value_or(true);
        if (name == "tie")
            sequenceOperations::setTieMode(editor, editor.revision(), on ? TiePolicy::automatic : TiePolicy::manual);
        else if (name == "lock")
            sequenceOperations::setTieMode(editor, editor.revision(), on ? TiePolicy::lockStitch : TiePolicy::manual);
        else if (name == "hideTravel")
            sequenceOperations::setHiddenTravel(editor, editor.revision(), on);
        else
            throw AutomationFailure("setSequenceOption name: tie, lock or hideTravel.");
        done(std::nullopt, nullptr);
        return true;
    }
    case Verb::useRunAsSatinSplit: {
        auto& editor = requireEditor();
        if (!sequenceOperations::canUseRunAsSatinSplit(editor))
            throw AutomationFailure("Select one unlocked run and one satin.");
        // The operation's outcome is read from the editor's error, so an old error has to go first
        // or a success would look like a failure.
        editor.setError(std::nullopt);
        sequenceOperations::useRunAsSatinSplit(editor, editor.revision());
        if (editor.lastError())
            throw AutomationFailure(*editor.lastError());
        done(std::nullopt, nullptr);
        return true;
    }
    default:
        // This is the last group that perform asks, so false here ends in its "cannot run"
        // failure.
        return false;
    }
}

} // namespace qm
