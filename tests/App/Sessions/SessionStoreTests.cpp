/*
 * Exercises DocumentSessionStore on real files in a temporary folder, covering how sessions are
 * opened, activated, saved and closed. Each test builds its own StoreFixture, drives the store by
 * session id, and compares the returned result with what the store and the session's editor then
 * report. Sessions from open and newSession are held as local copies, so a test that expects a
 * changed file binding asks the store again through session(id). Editors are reached through the
 * held copies, which share them with the store.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Engine/Document/QMDesignDocument.h"
#include "App/Editor/NewObjectOperations.h"
#include "tests/App/Sessions/SessionTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Store = DocumentSessionStore;
using test::StoreFixture;

// The object count serves as a fingerprint: opening documentWith(3) over a session made from
// documentWith(1) shows by the count which design was kept. For 3, the loop passes 1, 2, 3 as the
// first argument and 0, 5, 10 as the last.
QMDesignDocument documentWith(int objects)
{
    std::vector<DesignObject> list;
    for (int i = 0; i < objects; ++i)
        list.push_back(test::run(static_cast<std::uint64_t>(i + 1), 0, i * 5.0));
    return QMDesignDocument(test::design(list));
}

TEST(SessionStore, OpeningTheSameFileThroughAnotherSpellingReturnsTheOpenSession)
{
    StoreFixture f;
    const auto file = f.writeDesign("rose.qmdesign", test::design({test::run(1)}));
    // The folder has to exist for the "sub/.." spelling below to resolve on disk.
    fs::create_directories(f.root / "sub");
    fs::create_symlink(file, f.root / "link.qmdesign");
    const auto first = f.store->open(documentWith(1), file, true);
    // A new session becomes the active one, so the non-activating cases below start with an active
    // id that differs from first.
    const auto other = f.store->newSession();

    struct Case {
        fs::path spelling;
        bool activate;
    };
    // The activating case comes last. If it ran earlier, first would already be active and the
    // other cases could not tell "left alone" from "activated".
    for (const Case& c : {Case{f.root / "sub" / ".." / "rose.qmdesign", false}, Case{f.root / "link.qmdesign", false},
                          Case{f.root / "." / "rose.qmdesign", true}}) {
        SCOPED_TRACE(c.spelling.string());
        const auto before = f.store->activeSessionID();
        // The three-object document is a decoy: the path is already open, so the store must drop
        // it and hand back the one-object session.
        const auto again = f.store->open(documentWith(3), c.spelling, c.activate);
        EXPECT_EQ(again.id, first.id);
        EXPECT_EQ(again.editor, first.editor); // no second editor; the open one keeps its state
        EXPECT_EQ(f.store->sessions().size(), 2u);
        EXPECT_EQ(f.store->activeSessionID(), c.activate ? std::optional(first.id) : before);
    }
    // One object, not three, shows that none of the repeated opens replaced the design.
    EXPECT_EQ(first.editor->design().objects.size(), 1u);
    EXPECT_EQ(other.editor->sourceName(), "Untitled");
}

TEST(SessionStore, OpeningThroughALinkBindsTheSessionToTheTarget)
{
    StoreFixture f;
    const auto file = f.writeDesign("target.qmdesign", test::design({test::run(1)}));
    fs::create_symlink(file, f.root / "alias.qmdesign");
    const auto session = f.store->open(documentWith(1), f.root / "alias.qmdesign", false);
    // Canonicalising the expected path as well keeps the comparison valid when the temporary
    // folder itself is reached through a link.
    const auto canonical = fs::canonical(file);
    EXPECT_EQ(session.canonicalURL, canonical);
    EXPECT_EQ(session.editor->filePath(), canonical);
    EXPECT_EQ(session.editor->sourceName(), "target.qmdesign");
    // Opening with activate set to false leaves no active session, even though this is the only
    // one in the store.
    EXPECT_EQ(f.store->activeSessionID(), std::nullopt);
}

TEST(SessionStore, AMachineFileIsFoundAgainUntilItsSessionIsSavedAsANativeDocument)
{
    StoreFixture f;
    // Nothing is written at this path. The store receives a document that is already built, and
    // the path only identifies where it came from.
    const auto dst = f.root / "flower.dst";
    const auto first = f.store->open(documentWith(1), dst, true);
    // The machine file is remembered for finding the session again, but it is not the editor's
    // file, so a plain save cannot write to it.
    EXPECT_FALSE(first.editor->filePath());
    EXPECT_EQ(f.store->open(documentWith(1), dst, true).id, first.id);

    const auto saved = f.store->save(first.id, Store::SaveRequest::destination(f.root / "flower.qmdesign"));
    ASSERT_EQ(saved.result, Store::SaveResult::Case::saved);
    // After the native save the session belongs to flower.qmdesign, so the same machine file must
    // now start a separate session.
    EXPECT_NE(f.store->open(documentWith(1), dst, true).id, first.id);
}

TEST(SessionStore, NewAndImportedSessionsHaveNoFileAndOpenInOrder)
{
    StoreFixture f;
    const auto a = f.store->newSession();
    const auto b = f.store->newSession();
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(b.editor->sourceName(), "Untitled");
    EXPECT_EQ(f.store->activeSessionID(), b.id);

    // The spy is attached after both sessions exist, so its count covers the imports alone.
    QSignalSpy changes(f.store.get(), &Store::sessionsChanged);
    // An empty import is a no-op: no signal is sent and the active session stays b.
    f.store->openImported({});
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(f.store->activeSessionID(), b.id);

    auto one = documentWith(1);
    one.design.name = "One";
    auto two = documentWith(2);
    two.design.name = "Two";
    f.store->openImported({one, two});
    // Two documents arrive in one call and produce one signal, not one per document.
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(f.store->sessions().size(), 4u);
    const auto& imported = f.store->sessions()[2];
    EXPECT_EQ(imported.editor->sourceName(), "One");
    EXPECT_FALSE(imported.canonicalURL);
    EXPECT_FALSE(imported.editor->filePath());
    EXPECT_TRUE(imported.editor->requiresInitialSave());
    EXPECT_TRUE(imported.editor->hasUnsavedChanges());
    EXPECT_EQ(f.store->sessions()[3].editor->sourceName(), "Two");
    // The first of the imported documents becomes active, not the last.
    EXPECT_EQ(f.store->activeSessionID(), imported.id);
}

TEST(SessionStore, ActivationNotifiesOnlyOnChangeAndSelectingAnUnknownIdChangesNothing)
{
    StoreFixture f;
    const auto a = f.store->newSession();
    // The session is already active when the spy is attached, so activating it again must stay
    // silent.
    QSignalSpy spy(f.store.get(), &Store::activeSessionIDChanged);
    f.store->activate(a.id);
    EXPECT_EQ(spy.count(), 0);
    // selectSession refuses an id that the store does not hold and reports this by returning
    // false.
    EXPECT_FALSE(f.store->selectSession(test::id(77)));
    EXPECT_EQ(f.store->activeSessionID(), a.id);
    // Unlike selectSession, activate accepts an unknown id: the signal fires once, and
    // activeSession() then finds no session to return.
    f.store->activate(test::id(78));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(f.store->activeSession());
}

TEST(SessionStore, SaveResultsByRequest)
{
    StoreFixture f;
    const auto file = f.writeDesign("mine.qmdesign", test::design({test::run(1)}));
    const auto bound = f.store->open(QMDesignDocument::read(file), file, false);
    const auto untitled = f.store->newSession();
    auto imported = documentWith(1);
    f.store->openImported({imported});
    const auto importedID = f.store->sessions().back().id;
    const auto machine = f.store->open(documentWith(1), f.root / "m.dst", false);

    // None of these three has a native file: one is new, one imported, and one came from a machine
    // file. Saving to the current file therefore has to ask for a destination.
    for (const auto& id : {untitled.id, importedID, machine.id})
        EXPECT_EQ(f.store->save(id, Store::SaveRequest::current()), Store::SaveResult::needsDestination());
    EXPECT_EQ(f.store->save(bound.id, Store::SaveRequest::cancel()), Store::SaveResult::cancelled());
    EXPECT_EQ(f.store->save(test::id(5), Store::SaveRequest::current()), Store::SaveResult::sessionNotFound());
    // The result carries the canonical path, so the expected value must be canonical too.
    EXPECT_EQ(f.store->save(bound.id, Store::SaveRequest::current()), Store::SaveResult::saved(fs::canonical(file)));
    // The refused save must not fall back to a file named after the session's title.
    EXPECT_FALSE(fs::exists(f.root / "Untitled.qmdesign"));
}

TEST(SessionStore, SavingOntoAFileAnotherSessionShowsIsACollisionByItsId)
{
    StoreFixture f;
    const auto file = f.writeDesign("held.qmdesign", test::design({test::run(1)}));
    fs::create_directories(f.root / "d");
    fs::create_symlink(file, f.root / "held-link.qmdesign");
    const auto holder = f.store->open(QMDesignDocument::read(file), file, false);
    const auto saver = f.store->newSession();
    // Taken before the attempts, so an unchanged time afterwards shows that the collision is found
    // before anything is written.
    const auto before = fs::last_write_time(file);
    // Three spellings of one file: the direct path, a link, and a path through "..". Comparing raw
    // paths would miss the last two and overwrite the file that holder shows.
    for (const auto& target : {file, f.root / "held-link.qmdesign", f.root / "d" / ".." / "held.qmdesign"}) {
        SCOPED_TRACE(target.string());
        EXPECT_EQ(f.store->save(saver.id, Store::SaveRequest::destination(target)),
                  Store::SaveResult::collision(holder.id));
    }
    EXPECT_EQ(fs::last_write_time(file), before);
    // A collision leaves the saver unbound, so it can still be saved elsewhere.
    EXPECT_FALSE(f.store->session(saver.id)->canonicalURL);
    // Saving a session onto its own file is no collision.
    EXPECT_EQ(f.store->save(holder.id, Store::SaveRequest::destination(f.root / "held-link.qmdesign")).result,
              Store::SaveResult::Case::saved);
}

TEST(SessionStore, SavingElsewhereRebindsTheSessionAndFreesTheOldFile)
{
    StoreFixture f;
    const auto a = f.writeDesign("a.qmdesign", test::design({test::run(1)}));
    const auto session = f.store->open(QMDesignDocument::read(a), a, false);
    const auto other = f.store->newSession();
    ASSERT_EQ(f.store->save(session.id, Store::SaveRequest::destination(f.root / "b.qmdesign")).result,
              Store::SaveResult::Case::saved);
    EXPECT_EQ(f.store->session(session.id)->canonicalURL, fs::canonical(f.root / "b.qmdesign"));
    // This would be a collision if the first session still claimed a.qmdesign after moving to
    // b.qmdesign.
    EXPECT_EQ(f.store->save(other.id, Store::SaveRequest::destination(a)).result, Store::SaveResult::Case::saved);
    // The other session now holds a.qmdesign, so opening b.qmdesign must not lead to it.
    EXPECT_NE(f.store->open(documentWith(1), f.root / "b.qmdesign", false).id, other.id);
}

TEST(SessionStore, SavingThroughALinkWritesTheTargetAndBindsToIt)
{
    StoreFixture f;
    const auto target = f.writeDesign("real.qmdesign", test::design({}));
    fs::create_symlink(target, f.root / "via.qmdesign");
    const auto session = f.store->newSession();
    const auto result = f.store->save(session.id, Store::SaveRequest::destination(f.root / "via.qmdesign"));
    EXPECT_EQ(result, Store::SaveResult::saved(fs::canonical(target)));
    // Replacing the path itself would have turned the link into a regular file. A surviving link
    // shows that the write went through to the target.
    EXPECT_TRUE(fs::is_symlink(f.root / "via.qmdesign"));
    EXPECT_EQ(f.store->session(session.id)->canonicalURL, fs::canonical(target));
}

TEST(SessionStore, AFailedSaveChangesNothing)
{
    StoreFixture f;
    const auto session = f.store->newSession();
    // The .dst destination is refused with a message for the user, and the session stays unbound.
    const auto result = f.store->save(session.id, Store::SaveRequest::destination(f.root / "plain.dst"));
    EXPECT_EQ(result.result, Store::SaveResult::Case::failed);
    EXPECT_EQ(result.message, "Choose a .qmdesign file to preserve editable objects and history.");
    EXPECT_FALSE(f.store->session(session.id)->canonicalURL);

    // The destination is a valid native name this time, so the refusal comes from the editor being
    // read-only. No file may be left behind.
    const auto readOnly = f.store->append(test::readOnlyEditor(test::design({test::run(1)})));
    EXPECT_EQ(f.store->save(readOnly.id, Store::SaveRequest::destination(f.root / "r.qmdesign")),
              Store::SaveResult::failed(std::string(DesignEditorModel::readOnlyMessage)));
    EXPECT_FALSE(fs::exists(f.root / "r.qmdesign"));
    // Equality has to include the payload, not just the kind of result. Otherwise the whole-result
    // comparisons in these tests would accept a wrong message or a wrong session id.
    EXPECT_NE(Store::SaveResult::failed("a"), Store::SaveResult::failed("b"));
    EXPECT_NE(Store::SaveResult::collision(test::id(1)), Store::SaveResult::collision(test::id(2)));
    EXPECT_EQ(Store::CloseResult::saveNotCompleted(Store::SaveResult::needsDestination()),
              Store::CloseResult::saveNotCompleted(Store::SaveResult::needsDestination()));
}

TEST(SessionStore, ALessonStartsWhenItsSampleOpensAndHearsOfEachSave)
{
    // Declared before the fixture because the callbacks capture it by reference. Locals are
    // destroyed in reverse order, so the store goes first and the log outlives it.
    std::vector<std::string> heard;
    StoreFixture f([&heard](EditorEnvironment& editors) {
        editors.beginLesson = [&heard](const fs::path& file) -> std::optional<LessonSession> {
            heard.push_back("begin " + file.filename().string());
            if (file.filename() == "lesson.qmdesign")
                return LessonSession{"lettering"};
            return std::nullopt;
        };
        // The lesson is passed by reference and marked in place. It is dereferenced without a
        // check, which relies on the callback running only for an editor that has a lesson.
        editors.noteLessonProgress = [&heard](std::optional<LessonSession>& session, const Design&, bool exported) {
            heard.push_back(exported ? "exported" : "saved");
            session->completed = true;
        };
    });
    const auto lessonFile = f.writeDesign("lesson.qmdesign", test::design({test::run(1)}));
    const auto otherFile = f.writeDesign("other.qmdesign", test::design({test::run(1)}));
    const auto lesson = f.store->open(documentWith(1), lessonFile, true);
    const auto other = f.store->open(documentWith(1), otherFile, false);
    EXPECT_EQ(lesson.editor->lessonSession(), LessonSession{"lettering"});
    EXPECT_FALSE(other.editor->lessonSession());

    // Only the lesson's own save is reported, and what the tracker marks is kept.
    ASSERT_EQ(f.store->save(other.id, Store::SaveRequest::current()).result, Store::SaveResult::Case::saved);
    ASSERT_EQ(f.store->save(lesson.id, Store::SaveRequest::current()).result, Store::SaveResult::Case::saved);
    // Both opens ask whether a lesson begins, but the two saves give only one "saved", because the
    // other file got no lesson.
    EXPECT_EQ(heard, (std::vector<std::string>{"begin lesson.qmdesign", "begin other.qmdesign", "saved"}));
    EXPECT_TRUE(lesson.editor->lessonSession()->completed);

    // A failed save reports nothing.
    heard.clear();
    EXPECT_EQ(f.store->save(lesson.id, Store::SaveRequest::destination(f.root / "plain.dst")).result,
              Store::SaveResult::Case::failed);
    EXPECT_TRUE(heard.empty());
}

TEST(SessionStore, CloseDecisions)
{
    StoreFixture f;
    const auto s = f.store->newSession();
    // The starter object gives the session unsaved changes, so the close decisions below are
    // tested on work that could be lost.
    newObjectOperations::addStarter(*s.editor, s.editor->revision(), newObjectOperations::Starter::run);
    ASSERT_TRUE(s.editor->hasUnsavedChanges());
    // The save result is wrapped in the close result, so the caller learns why the session stayed
    // open.
    EXPECT_EQ(f.store->close(s.id, Store::CloseDecision::save(Store::SaveRequest::current())),
              Store::CloseResult::saveNotCompleted(Store::SaveResult::needsDestination()));
    // Cancelling the save inside a close comes back as a plain cancelled, not as an incomplete
    // save.
    EXPECT_EQ(f.store->close(s.id, Store::CloseDecision::save(Store::SaveRequest::cancel())),
              Store::CloseResult::cancelled());
    EXPECT_EQ(f.store->close(s.id, Store::CloseDecision::cancel()), Store::CloseResult::cancelled());
    // The session is still there after three closes that did not go through.
    EXPECT_EQ(f.store->sessions().size(), 1u);
    EXPECT_EQ(f.store->close(s.id, Store::CloseDecision::save(Store::SaveRequest::destination(f.root / "k.qmdesign"))),
              Store::CloseResult::closed());
    EXPECT_TRUE(fs::exists(f.root / "k.qmdesign"));

    const auto d = f.store->newSession();
    newObjectOperations::addStarter(*d.editor, d.editor->revision(), newObjectOperations::Starter::run);
    EXPECT_EQ(f.store->close(d.id, Store::CloseDecision::discard()), Store::CloseResult::closed());
    EXPECT_TRUE(f.store->sessions().empty());
    EXPECT_FALSE(f.store->activeSessionID());
    // The id is no longer known after closing, so a second close and a save both report a missing
    // session.
    EXPECT_EQ(f.store->close(d.id, Store::CloseDecision::discard()), Store::CloseResult::sessionNotFound());
    EXPECT_EQ(f.store->save(d.id, Store::SaveRequest::current()), Store::SaveResult::sessionNotFound());
}

TEST(SessionStore, ClosingTheActiveSessionActivatesItsNeighbour)
{
    struct Case {
        int active, closed;
        std::optional<int> expected; // index into the original three
    };
    // Closing the active middle session (1) activates the one after it (2). Closing the last (2)
    // has nothing after it, so the one before (1) is used. Closing inactive 0 keeps 2 active,
    // although its position in the list moves from 2 to 1.
    for (const Case& c : {Case{1, 1, 2}, Case{2, 2, 1}, Case{2, 0, 2}}) {
        StoreFixture f;
        std::vector<Uuid> ids;
        for (int i = 0; i < 3; ++i)
            ids.push_back(f.store->newSession().id);
        // Each new session takes over as active, so without this line the third would be active in
        // every case.
        f.store->activate(ids[c.active]);
        ASSERT_EQ(f.store->close(ids[c.closed], Store::CloseDecision::discard()), Store::CloseResult::closed());
        EXPECT_EQ(f.store->activeSessionID(), ids[*c.expected]) << c.active << " " << c.closed;
    }
}

} // namespace
} // namespace qm
