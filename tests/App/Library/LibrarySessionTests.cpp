/*
 * Drives the library model through opening, closing, detaching and saving design sessions, and
 * checks which session ends up active, what the user is asked and what error text is left behind.
 * The tests build on a fixture that owns a temporary folder, writes small design files into it and
 * records which kind of window the model asks to present. Dialogs are scripted: answers are queued
 * before the call that will need them, and the alerts raised are read back afterwards. Tests that
 * need held-back loading, a doctored loader or a small undo history build their own model from the
 * fixture's services and leave the shared one unused.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QTemporaryDir>

#include "App/Editor/DesignEditorModel.h"
#include "App/Library/LibraryModel.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Formats/Codecs/JEFCodec.h"
#include "Engine/Formats/ReadResult.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/BundledAssetCatalog.h"
#include "LibraryTestFixture.h"

using namespace qm;
using namespace qm::test;

namespace {

// The asset collection is read from the repository's resources (the lookup happens once).
const bool repositoryResources = (::setenv("QUILLMARSH_RESOURCE_DIR", QM_SOURCE_DIR "/Resources", 0), true);

// Members are initialised in declaration order, so temp must stay above root, which is computed
// from its path. The folder is removed with the fixture, so paths from write() are valid just for
// one test.
struct SessionFixture : LibraryFixture {
    QTemporaryDir temp;
    std::filesystem::path root = temp.path().toStdString();
    std::vector<std::string> presented;

    SessionFixture()
    {
        // Replaces window presentation with a log: a target carrying a design is noted as
        // "design", anything else as "workspace". The lambda captures this, so a fixture must not
        // be copied or moved once built.
        model->presentWindow = [this](const LibraryModel::WindowTarget& target) {
            presented.push_back(target.design ? "design" : "workspace");
        };
    }

    // Writes a one-object design whose internal name equals its file name, and returns the full
    // path. Writing does not open it, so a test can also use this for a file that merely exists on
    // disk.
    std::filesystem::path write(const std::string& name)
    {
        const auto path = root / name;
        auto value = qm::test::design({run(1)});
        value.name = name;
        QMDesignDocument(value).write(path);
        return path;
    }

    // Dereferences the active session right after openFile, so it needs a model that loads before
    // returning and activates the result. It does not suit a model whose loads wait in a
    // ManualExecutor.
    Uuid open(const std::string& name)
    {
        model->openFile(write(name));
        return *model->documents().activeSessionID();
    }

    // Makes a session count as having unsaved changes without editing its design, so closing it
    // has to ask.
    void dirty(const Uuid& id) { model->editor(id)->setRequiresInitialSave(true); }
    // Keeps the store's order, so comparing the result with a literal list checks order as well as
    // membership.
    std::vector<Uuid> ids() const
    {
        std::vector<Uuid> out;
        for (const auto& s : model->documents().sessions())
            out.push_back(s.id);
        return out;
    }
};

} // namespace

TEST(LibrarySessions, SameFileThroughLinkOrDotsOpensOnce)
{
    SessionFixture f;
    const auto first = f.open("rose.qmdesign");
    // The folder has to exist for "sub/.." to resolve on disk when the dotted path is opened
    // below.
    std::filesystem::create_directories(f.root / "sub");
    std::filesystem::create_symlink(f.root / "rose.qmdesign", f.root / "link.qmdesign");
    // Going to the library first gives the reopening something to undo: the later check that the
    // library is hidden shows that the existing session was brought to the front.
    f.model->showLibrary();
    f.model->openFile(f.root / "link.qmdesign");
    f.model->openFile(f.root / "sub" / ".." / "rose.qmdesign");
    EXPECT_EQ(f.model->documents().sessions().size(), 1u);
    EXPECT_FALSE(f.model->showingLibrary());
    EXPECT_EQ(f.model->documents().activeSessionID(), first);
    // Three opens of one file count as a single use, since the second and third found the session
    // already there.
    EXPECT_EQ(f.usage, std::vector<std::string>{"designsOpened"});

    // A detached one gets its window brought forward instead.
    f.model->moveSessionToWindow(first);
    // Drops whatever detaching itself presented, so the next comparison sees just the effect of
    // reopening.
    f.presented.clear();
    f.model->openFile(f.root / "link.qmdesign");
    EXPECT_EQ(f.presented, std::vector<std::string>{"design"});
}

TEST(LibrarySessions, LateLoadStaysBehindAndLoadAfterCloseAllIsDropped)
{
    SessionFixture f;
    // Loads queue up here until runOne() is called, which lets the test decide what happens
    // between asking for a file and its arrival.
    auto background = std::make_shared<ManualExecutor>();
    auto owned = f.modelWithBackground(background);
    auto& model = *owned;
    model.openFile(f.write("a.qmdesign"));
    model.openFile(f.write("b.qmdesign"));
    EXPECT_EQ(model.openingCount(), 2);
    background->runOne(); // a finishes after b was asked for: a background tab
    // The result for a arrived while b was the latest request, so a becomes a session without
    // being activated. Activating it would pull the user away from the file they asked for last.
    EXPECT_FALSE(model.documents().activeSessionID());
    background->runOne();
    ASSERT_EQ(model.documents().sessions().size(), 2u);
    EXPECT_EQ(model.documents().activeSessionID(), model.documents().sessions()[1].id);
    EXPECT_EQ(model.openingCount(), 0);

    // The load of c is still waiting when everything is closed. Its late result must not bring a
    // session back, yet it still has to lower openingCount to 0 and must leave no error.
    model.openFile(f.write("c.qmdesign"));
    EXPECT_TRUE(model.closeAllSessions(false, {}));
    background->runOne();
    EXPECT_TRUE(model.documents().sessions().empty());
    EXPECT_EQ(model.openingCount(), 0);
    EXPECT_FALSE(model.openError());
}

TEST(LibrarySessions, FailuresAreWordedPerFileAndFoldersAreScannedFirst)
{
    SessionFixture f;
    writeBytes(f.root / "folder" / "a.dst", designBytes("dst", 1));
    writeBytes(f.root / "bad1.qmdesign", "nope");
    writeBytes(f.root / "bad2.qmdesign", "nope");
    // One call mixes two unreadable files, a folder and a good design. The folder becomes a
    // library root instead of a session, and the first failure does not stop the items after it,
    // so the good file still opens.
    f.model->openURLs({f.root / "bad1.qmdesign", f.root / "folder", f.write("good.qmdesign"), f.root / "bad2.qmdesign"});
    EXPECT_EQ(f.model->roots().size(), 1u);
    EXPECT_EQ(f.model->documents().sessions().size(), 1u);
    ASSERT_TRUE(f.model->openError());
    const auto& message = *f.model->openError();
    // A result of 0 from rfind with start position 0 means "begins with". The reason after the
    // colon is left unchecked; the second failure must follow on a line of its own.
    EXPECT_EQ(message.rfind("Couldn't open “bad1.qmdesign”: ", 0), 0u);
    EXPECT_NE(message.find("\nCouldn't open “bad2.qmdesign”: "), std::string::npos);

    auto gone = makeRecord("h", "gone.dst");
    // With an empty bookmark the record leads to no file, so opening it has to report the item as
    // unavailable. The exact comparison also shows that the earlier failures were replaced, not
    // appended to.
    gone.bookmark.clear();
    f.model->open(gone);
    EXPECT_EQ(f.model->openError(), "“gone.dst” is not available (offline volume or deleted file).");
}

TEST(LibrarySessions, DetachingPicksTheNeighbourTabAndCyclingIncludesTheLibrary)
{
    SessionFixture f;
    const auto a = f.open("a.qmdesign");
    const auto b = f.open("b.qmdesign");
    const auto c = f.open("c.qmdesign");
    // Opening left c in front, so b is focused first to give the detached tab a neighbour on both
    // sides.
    f.model->focusSession(b);
    f.model->moveSessionToWindow(b); // the tab to its right
    EXPECT_EQ(f.model->documents().activeSessionID(), c);
    EXPECT_TRUE(f.model->isDetached(b));
    f.model->moveSessionToWindow(c); // the last tab: the one to its left
    EXPECT_EQ(f.model->documents().activeSessionID(), a);
    f.model->moveSessionToWindow(a); // the only tab: the library
    EXPECT_TRUE(f.model->showingLibrary());
    // With a, b and c all detached, the library is the sole stop, and stepping from it must land
    // on it again.
    f.model->selectAdjacentTab(1);
    EXPECT_TRUE(f.model->showingLibrary()); // no tabs

    // Tabs come back in the order they are returned, giving library, a, c as the cycle; b stays
    // detached and takes no part in it.
    f.model->moveSessionToWorkspace(a);
    f.model->moveSessionToWorkspace(c);
    EXPECT_EQ(f.model->documents().activeSessionID(), c);
    EXPECT_FALSE(f.model->showingLibrary());
    f.model->selectAdjacentTab(1); // from the last tab back to the library
    EXPECT_TRUE(f.model->showingLibrary());
    f.model->selectAdjacentTab(-1); // from the library to the last tab
    EXPECT_EQ(f.model->documents().activeSessionID(), c);
    // Two steps forward from c: the first reaches the library, the second wraps to a, the first
    // tab.
    f.model->selectAdjacentTab(1);
    f.model->selectAdjacentTab(1);
    EXPECT_EQ(f.model->focusedSession()->editor, f.model->editor(a));
    f.model->forgetDetachedSession(b);
    EXPECT_FALSE(f.model->isDetached(b));
}

TEST(LibrarySessions, GroupCloseAsksEachThenClosesNothingOnCancel)
{
    SessionFixture f;
    const auto a = f.open("a.qmdesign");
    const auto b = f.open("b.qmdesign");
    const auto c = f.open("c.qmdesign");
    for (const auto& id : {a, b, c})
        f.dirty(id);
    // Answers are consumed in tab order: a is saved, b would be discarded, and c cancels the whole
    // close.
    f.dialogs->answerAlert("Save");
    f.dialogs->answerAlert("Don't Save");
    f.dialogs->answerAlert("Cancel");
    // Remembered to show that a cancelled close leaves the generation alone, while the completed
    // one further down changes it.
    const auto lifetime = f.model->lifetimeGeneration();
    EXPECT_FALSE(f.model->closeAllSessions(false));
    EXPECT_EQ(f.ids(), (std::vector<Uuid>{a, b, c}));
    // Saving happens as soon as it is chosen and is not rolled back by the later Cancel. The
    // "Don't Save" for b, in contrast, takes effect only if the whole group closes.
    EXPECT_FALSE(f.model->editor(a)->hasUnsavedChanges()); // the first was saved
    EXPECT_EQ(f.model->lifetimeGeneration(), lifetime);
    EXPECT_EQ(f.dialogs->alerts()[0].title, "Save changes to “a.qmdesign”?");

    // The workspace window closes only its tabs.
    f.model->moveSessionToWindow(c);
    // Passing true limits the close to workspace tabs, so detached c survives although it is still
    // dirty. The callback supplies the decision in place of the dialogs, whose scripted answers
    // are used up by now.
    EXPECT_TRUE(f.model->closeAllSessions(true, [](const auto&) { return LibraryModel::CloseDecision::discard(); }));
    EXPECT_EQ(f.ids(), std::vector<Uuid>{c});
    EXPECT_NE(f.model->lifetimeGeneration(), lifetime);
    EXPECT_TRUE(f.model->showingLibrary());
}

TEST(LibrarySessions, ClosingTheFrontTabBringsItsNeighbourAndUntitledAsksNothing)
{
    SessionFixture f;
    const auto a = f.open("a.qmdesign");
    const auto b = f.open("b.qmdesign");
    const auto c = f.open("c.qmdesign");
    f.model->focusSession(b);
    EXPECT_TRUE(f.model->closeSession(b));
    EXPECT_EQ(f.model->documents().activeSessionID(), c);
    f.model->newDesign();
    const auto untitled = *f.model->documents().activeSessionID();
    EXPECT_EQ(f.model->editor(untitled)->displayName(), "Untitled");
    EXPECT_TRUE(f.model->closeSession(untitled)); // nothing asked
    // Covers the earlier close of b as well: neither an unmodified file nor an untouched new
    // design may raise a dialog.
    EXPECT_TRUE(f.dialogs->requests().empty());
    EXPECT_TRUE(f.model->closeSessionDiscardingChanges(a));
    EXPECT_TRUE(f.model->closeSession(c));
    EXPECT_TRUE(f.model->showingLibrary());
    // Closing an ID that is no longer held returns false instead of failing, so callers may hold
    // on to stale IDs.
    EXPECT_FALSE(f.model->closeSession(c)); // gone
}

TEST(LibrarySessions, SaveOfUntitledAsksForAFileAndCollisionIsExplained)
{
    SessionFixture f;
    const auto a = f.open("a.qmdesign");
    f.model->newDesign();
    const auto untitled = *f.model->documents().activeSessionID();
    // An empty answer stands for a cancelled save panel. Passing no session ID saves the active
    // one, here the untitled design, and cancelling makes the save return false without an alert.
    f.dialogs->answerSave(std::nullopt);
    EXPECT_FALSE(f.model->saveSession(std::nullopt));
    // This path belongs to the session opened first. The save is refused with an explanation and
    // the design stays untitled, so the retry below can ask for another name.
    f.dialogs->answerSave(f.root / "a.qmdesign");
    f.dialogs->answerAlertIndex(0);
    EXPECT_FALSE(f.model->saveSession(untitled));
    const auto alerts = f.dialogs->alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Couldn't Save Design");
    EXPECT_EQ(alerts[0].message, "That file is already open in another session. Choose a different filename.");
    f.dialogs->answerSave(f.root / "new.qmdesign");
    EXPECT_TRUE(f.model->saveSession(untitled));
    EXPECT_EQ(f.model->editor(untitled)->displayName(), "new.qmdesign");
    EXPECT_EQ(f.usage.back(), "designsSaved");
    (void)a;
}

TEST(LibrarySessions, SaveAsRefusesAFileOpenInAnotherTabBeforeAskingToReplaceIt)
{
    SessionFixture f;
    const auto a = f.open("a.qmdesign");
    const auto b = f.open("b.qmdesign");
    const auto other = f.write("other.qmdesign");
    struct Case {
        const char* name;
        std::filesystem::path chosen;
        std::vector<std::string> answers; // alert buttons, in order
        std::vector<std::string> asked;   // alert titles, in order
        bool saved;
    };
    // The cases share session b and depend on their order: the third saves b as other.qmdesign,
    // which is what makes that path "its own file" in the fourth.
    const std::vector<Case> cases = {
        {"open in another tab: refused at once", f.root / "a.qmdesign", {"OK"}, {"Couldn't Save Design"}, false},
        {"an existing file: asked, then cancelled", other, {"Cancel"},
         {"“other.qmdesign” already exists. Do you want to replace it?"}, false},
        {"an existing file: asked, then replaced", other, {"Replace"},
         {"“other.qmdesign” already exists. Do you want to replace it?"}, true},
        {"its own file: nothing asked", f.root / "other.qmdesign", {}, {}, true},
    };
    for (const auto& c : cases) {
        // The new script is assigned into the existing object because the model already uses that
        // one. This clears answers and requests left from the previous case.
        ScriptedDialogService dialogs;
        *f.dialogs = dialogs;
        f.dialogs->answerSave(c.chosen);
        for (const auto& answer : c.answers)
            f.dialogs->answerAlert(answer);
        // The true asks for a new location even though b already has a file, so a save panel is
        // expected in each case.
        EXPECT_EQ(f.model->saveSession(b, true), c.saved) << c.name;
        const auto* panel = std::get_if<SavePanelRequest>(&f.dialogs->requests().front());
        ASSERT_NE(panel, nullptr) << c.name;
        // The panel must not ask about overwriting by itself. The model asks afterwards, once it
        // knows the file is not open in another tab; otherwise the user could agree to a
        // replacement that is then refused.
        EXPECT_FALSE(panel->confirmOverwrite) << c.name;
        std::vector<std::string> asked;
        for (const auto& alert : f.dialogs->alerts())
            asked.push_back(alert.title);
        EXPECT_EQ(asked, c.asked) << c.name;
        // A leftover answer would mean that an expected question was never asked.
        EXPECT_TRUE(f.dialogs->exhausted()) << c.name;
    }
    (void)a;
}

TEST(LibrarySessions, SaveInClosePromptOfANewerVersionDesignSaysItCannotBeSaved)
{
    SessionFixture f;
    auto services = f.services();
    // Wraps the real loader and marks its result read-only, which gives the state of a
    // newer-version design without needing such a file.
    services.documentLoader = [](const std::filesystem::path& file, std::vector<ReadWarning>* warnings) {
        auto document = DesignEditorModel::loadDocument(file, warnings);
        document.isReadOnly = true;
        return document;
    };
    LibraryModel model(std::make_unique<LibraryStore>(), nullptr, services);
    model.openFile(f.write("newer.qmdesign"));
    const auto id = *model.documents().activeSessionID();
    model.editor(id)->setRequiresInitialSave(true);
    // Choosing "Save" cannot succeed for a read-only design, so a second alert follows that offers
    // just to discard or cancel. Cancelling there keeps the session open.
    f.dialogs->answerAlert("Save");
    f.dialogs->answerAlert("Cancel");
    EXPECT_FALSE(model.closeSession(id));
    auto alerts = f.dialogs->alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].title, "“newer.qmdesign” can't be saved in this version of Quillmarsh.");
    EXPECT_EQ(alerts[1].buttons, (std::vector<AlertButton>{{"Don't Save", AlertButton::Role::destructive},
                                                           {"Cancel", AlertButton::Role::cancel}}));
    // The same two prompts again, now ending in "Don't Save", which must let the session close.
    f.dialogs->answerAlert("Save");
    f.dialogs->answerAlert("Don't Save");
    EXPECT_TRUE(model.closeSession(id));
    EXPECT_TRUE(model.documents().sessions().empty());
}

TEST(LibrarySessions, AFileCutShortOpensWithWhatItHoldsAndSaysWhatWasLeftOut)
{
    SessionFixture f;
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB{0, 0, 200}, std::nullopt, std::nullopt}};
    sequence.blocks.emplace_back(0, std::vector<Stitch>{Stitch::stitchTo({0, 0}), Stitch::stitchTo({100, 0}),
                                                        Stitch::stitchTo({100, 100})});
    const Bytes whole = JEFCodec().write(sequence).data;
    // Cutting three bytes from the end leaves the header in place but the stitch data unfinished,
    // so the reader can still return what came before the cut.
    writeBytes(f.root / "cut.jef", std::string(whole.begin(), whole.end() - 3));
    f.model->openFile(f.root / "cut.jef");
    EXPECT_EQ(f.model->documents().sessions().size(), 1u);
    // The notice travels through openError although the open succeeded, so a set error does not by
    // itself mean that no session was added.
    EXPECT_EQ(f.model->openError(), "“cut.jef” was opened, but not all of it could be read. The file ends before its "
                                    "stitch data is complete; only the stitches before the cut were read.");
}

// A document whose stitch cache the reader left out for its size opens with its stitches made
// again, and the user is told, as of an undo history left out.
TEST(LibrarySessions, AStitchCacheLeftOutForItsSizeIsToldAtOpen)
{
    SessionFixture f;
    auto services = f.services();
    services.documentLoader = [](const std::filesystem::path& file, std::vector<ReadWarning>* warnings) {
        auto document = DesignEditorModel::loadDocument(file, warnings);
        // Adds the warning to an ordinary small document, which avoids writing a file large enough
        // to trigger it.
        document.warnings.insert(QMDesignDocument::Warning::oversizedStitchCache());
        return document;
    };
    LibraryModel model(std::make_unique<LibraryStore>(), nullptr, services);
    model.openFile(f.write("big.qmdesign"));
    ASSERT_EQ(model.documents().sessions().size(), 1u);
    EXPECT_EQ(model.openError(), "“big.qmdesign” was opened. The saved stitches were too large to open and were left "
                                 "out; they were made again from the design.");
}

// A save that cannot keep the whole undo history tells the user so, and so does the reopen.
TEST(LibrarySessions, UndoHistoryLeftOutAtSaveIsToldAtSaveAndAtReopen)
{
    SessionFixture f;
    auto services = f.services();
    services.makeDocuments = [] {
        registerLetteringGeneration();
        auto editors = qm::test::environment();
        // Small enough that a few very long renames overflow the saved history, yet ample for the
        // single short one saved first.
        editors.savedHistoryRoom = 25'000;
        DocumentSessionStore::RecoveryServices recovery;
        recovery.clock = std::make_shared<ManualClock>();
        recovery.jobs = std::make_shared<SerialQueue>(true);
        recovery.scanner = inlineExecutor();
        return std::make_unique<DocumentSessionStore>(editors, recovery);
    };
    LibraryModel model(std::make_unique<LibraryStore>(), nullptr, services);
    const auto file = f.write("a.qmdesign");
    model.openFile(file);
    const auto id = *model.documents().activeSessionID();

    // A history that fits is saved whole, without a word.
    model.editor(id)->perform(DesignCommand::Rename{"Short"}, "Rename");
    ASSERT_TRUE(model.saveSession(id));
    EXPECT_TRUE(f.dialogs->alerts().empty());

    // Adds six renames to the short one, which stayed in the history through the first save. That
    // makes seven steps; two fit, so the notice must report 7 - 2 = 5 left out.
    for (int i = 0; i < 6; ++i)
        model.editor(id)->perform(DesignCommand::Rename{std::string(5000, static_cast<char>('a' + i))}, "Rename");
    f.dialogs->answerAlertIndex(0);
    // Dropping old steps does not make the save fail: it returns true once the notice is
    // dismissed.
    ASSERT_TRUE(model.saveSession(id));
    const auto alerts = f.dialogs->alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Design Saved");
    // Seven steps, of which the newest two fit.
    const std::string notice = "The undo history was too large to save in full: 5 steps were left out and cannot be "
                               "undone.";
    EXPECT_EQ(alerts[0].message, notice);

    ASSERT_TRUE(model.closeSession(id, {}));
    model.openFile(file);
    ASSERT_EQ(model.documents().sessions().size(), 1u);
    EXPECT_EQ(model.openError(), "“a.qmdesign” was opened. " + notice);
    const auto* reopened = model.editor(*model.documents().activeSessionID());
    ASSERT_TRUE(reopened);
    // The reopened stack holds exactly the two steps that were kept, so the count in the notice
    // matches what the file contains.
    EXPECT_EQ(reopened->undoStack().steps.size(), 2u);
}

TEST(LibrarySessions, PersonalizedCopiesOpenOnlyForTheUnchangedTemplate)
{
    SessionFixture f;
    const auto id = f.open("order.qmdesign");
    auto* editor = f.model->editor(id);
    const Design original = editor->design();
    // Builds n documents from the untouched template, differing in name alone, so a refusal below
    // comes from the count or from the template comparison and not from the copies' content.
    auto copies = [&](std::size_t n) {
        std::vector<QMDesignDocument> documents;
        for (std::size_t i = 0; i < n; ++i) {
            auto design = original;
            design.name = "Copy " + std::to_string(i + 1);
            documents.emplace_back(design);
        }
        return documents;
    };
    // Both an empty batch and one of 101 copies are refused.
    for (std::size_t count : {0u, 101u})
        EXPECT_THROW(f.model->openPersonalizedCopies(copies(count), *editor, original), GenerationError);
    // The design passed last is what the copies were made from. When it no longer equals the
    // editor's current design the call throws, so copies of an outdated template are not opened.
    auto changed = original;
    changed.name = "Edited since";
    EXPECT_THROW(f.model->openPersonalizedCopies(copies(2), *editor, changed), GenerationError);
    // None of the refused calls may leave some of its copies open; the template is still the sole
    // session.
    EXPECT_EQ(f.model->documents().sessions().size(), 1u);

    f.model->showLibrary();
    f.presented.clear();
    // Three copies join the template, giving 1 + 3 = 4 sessions, and the workspace is presented
    // once for the batch instead of once per copy.
    f.model->openPersonalizedCopies(copies(3), *editor, original);
    EXPECT_EQ(f.model->documents().sessions().size(), 4u);
    EXPECT_FALSE(f.model->showingLibrary());
    EXPECT_EQ(f.presented, std::vector<std::string>{"workspace"});
}

TEST(LibrarySessions, AssetCollectionItemsOpenAsNewSessionsWithTheirLetteringSelected)
{
    SessionFixture f;
    // An unknown item throws before a session is created, so a failed request leaves no empty tab.
    EXPECT_THROW(f.model->openAsNewSession("no-such-item", false), GenerationError);
    EXPECT_TRUE(f.model->documents().sessions().empty());
    const auto& entries = BundledAssetCatalog::entries();
    ASSERT_FALSE(entries.empty());
    const auto name = std::find_if(entries.begin(), entries.end(),
                                   [](const auto& e) { return e.layout == BundledAssetCatalog::Layout::name; });
    ASSERT_NE(name, entries.end());
    f.model->showLibrary();
    f.model->openAsNewSession(name->id, false);
    ASSERT_EQ(f.model->documents().sessions().size(), 1u);
    EXPECT_FALSE(f.model->showingLibrary());
    auto* editor = f.model->focusedSession()->editor;
    ASSERT_TRUE(editor->selectedObjectID());
    // The selection is known just by its ID, so the object is looked up in the design to confirm
    // that it is lettering.
    for (const auto& object : editor->design().objects) {
        if (object.base().id == *editor->selectedObjectID()) {
            EXPECT_EQ(object.kind(), DesignObjectKind::lettering);
        }
    }
    // Fonts may be absent from the collection, so this part runs only when there is one. The
    // second argument tells the model that the ID names a font.
    if (!BundledAssetCatalog::fonts().empty()) {
        f.model->openAsNewSession(BundledAssetCatalog::fonts().front().id, true);
        EXPECT_EQ(f.model->documents().sessions().size(), 2u);
    }
}

TEST(LibrarySessions, GeneratedDesignsOpenAsUntitledSessions)
{
    SessionFixture f;
    f.model->showLibrary();
    f.presented.clear();
    auto first = qm::test::design({run(1)});
    first.name = "Banner \u2014 Section 1";
    // With false the design is added behind the library: no tab is activated and no window is
    // presented. It has a name but no file path, so it must be marked as needing a first save.
    auto* editor = f.model->openGeneratedDesign(first, first.name, false);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->requiresInitialSave());
    EXPECT_FALSE(editor->filePath());
    EXPECT_EQ(editor->design(), first);
    EXPECT_TRUE(f.model->showingLibrary()) << "not activated";
    EXPECT_TRUE(f.presented.empty());
    // The same design opens a second time as a separate session, since there is no file by which
    // to match it. Passing true activates it and accounts for the single presentation checked at
    // the end.
    auto* second = f.model->openGeneratedDesign(first, "Second", true);
    EXPECT_EQ(f.model->documents().sessions().size(), 2u);
    EXPECT_EQ(f.model->editor(*f.model->documents().activeSessionID()), second);
    EXPECT_FALSE(f.model->showingLibrary());
    EXPECT_EQ(f.presented, std::vector<std::string>{"workspace"});
}
