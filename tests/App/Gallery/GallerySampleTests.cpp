/*
 * Runs the gallery widgets against a store-backed library filled with real design files in a
 * temporary folder, and saves screenshots along the way. The fixture builds the folder, adds it to
 * the library and replaces the trash step with a plain delete. Each test then shows a view, lets
 * thumbnails and events settle, and checks what the library and the view report. Order matters
 * throughout: expectations that depend on loaded data come after settle, and references into the
 * library's lists must not be used once a step has changed those lists.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "App/Gallery/Views/DesignInfoPanel.h"
#include "App/Gallery/Views/DuplicateReviewView.h"
#include "App/Gallery/Views/GalleryView.h"
#include "App/Kit/Appearance.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/FormatCodec.h"
#include "Platform/Files/BoundedFileRead.h"
#include "StoreGalleryLibrary.h"
#include "tests/App/AppScreenshot.h"
#include "tests/SampleFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

using test::screenshot;

// Waits until every thumbnail asked for has arrived (against a deadline, never a count).
void settle(test::StoreGalleryLibrary& library)
{
    // The 20 seconds bound the whole loop. Handling events can start further loads, so waiting and
    // event handling alternate until no load is running. When the time runs out this returns
    // without failing, and a thumbnail that did not arrive shows up in the caller's own checks.
    QDeadlineTimer deadline(20000);
    do {
        library.loads().waitForLoads();
        QCoreApplication::processEvents();
    } while (library.loads().loadsRunning() > 0 && !deadline.hasExpired());
    // One more round delivers what the last loads may have queued for the main thread.
    QCoreApplication::processEvents();
}

// The project's own designs (the showcase and the name badge in several formats, which look
// alike; other programs' machine files too where they are beside the project), with copies:
// the showcase's DST twice more (byte-identical, one renamed in a subfolder) and enlarged.
struct SampleFolder {
    // Must be declared before root, which is initialised from its path. Its destructor deletes the
    // folder with everything in it.
    QTemporaryDir dir;
    fs::path root = fs::path(dir.path().toStdString()) / "designs";
    SampleFolder()
    {
        // Creates root as well, as the parent of copies. The files copied below need distinct
        // names, since copy_file without options throws when the target already exists.
        fs::create_directories(root / "copies");
        for (const auto& file : test::designFiles())
            fs::copy_file(file, root / file.filename());
        const fs::path showcase = test::ownDesign("showcase.dst");
        fs::copy_file(showcase, root / "showcase copy.dst");
        fs::copy_file(showcase, root / "copies" / "heart.dst");
        // The showcase at 125 %: other bytes, the same look.
        const auto registry = CodecRegistry::standard();
        const auto codec = registry.codecForExtension("dst");
        const auto bytes = readFileBounded(showcase, 1 << 20);
        // Scaling goes through the decoded stitches: read the DST file, enlarge the points, then
        // write DST again. The result has its own bytes, so it can match the original by look but
        // not as an identical copy.
        StitchSequence larger = codec->read(ByteView(bytes.data(), bytes.size()));
        for (auto& block : larger.blocks) {
            std::vector<Stitch> scaled = block.stitches();
            // Multiplying before dividing keeps the factor even for whole-number coordinates: 100
            // * 5 / 4 is 125, whereas 5 / 4 worked out first would be 1.
            for (auto& stitch : scaled)
                stitch.point = Point{stitch.point.x * 5 / 4, stitch.point.y * 5 / 4};
            block = StitchBlock(block.colorIndex, scaled);
        }
        const auto written = codec->write(larger, WriteOptions());
        // Binary mode keeps the encoded bytes unchanged. The stream is a temporary that closes at
        // the end of this statement, so the file is complete before SetUp adds the folder.
        std::ofstream(root / "showcase large.dst", std::ios::binary)
            .write(reinterpret_cast<const char*>(written.data.data()), static_cast<std::streamsize>(written.data.size()));
    }
};

struct GallerySamples : testing::Test {
    // Declared before the library so that the files outlive it: members are destroyed in reverse
    // order.
    SampleFolder folder;
    test::StoreGalleryLibrary library;
    void SetUp() override
    {
        library.addFolderAt(folder.root);
        // Deletes the file directly, so the tests leave the desktop's Trash alone. An empty result
        // means success, and that includes a file that was already gone, because fs::remove
        // reports no error for it.
        library.trash = [](const fs::path& file) -> std::optional<std::string> {
            std::error_code error;
            fs::remove(file, error);
            if (error)
                return error.message();
            return std::nullopt;
        };
    }
};

TEST_F(GallerySamples, GridWithSamplesLightAndDark)
{
    ASSERT_GE(library.designs().size(), 9u);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(&window);
    auto* gallery = new GalleryView(&library, splitter);
    auto* panel = new DesignInfoPanel(&library, splitter);
    splitter->addWidget(gallery);
    splitter->addWidget(panel);
    splitter->setSizes({780, 280});
    layout->addWidget(splitter);
    window.resize(1060, 720);
    window.show();
    QCoreApplication::processEvents();
    settle(library);
    // The columns follow from the viewport, which is narrower than the window because the info
    // panel takes its share of the splitter.
    EXPECT_EQ(gallery->grid()->columns(), GalleryGrid::columns(gallery->grid()->viewport()->width()));
    for (const auto& record : library.designs())
        if (record.formatID != "pat" && record.formatID != "csd") { // not every format draws
            EXPECT_TRUE(library.cachedThumbnail(record, GalleryGrid::thumbnailPixels).has_value()) << record.fileName;
        }
    screenshot(&window, "gallery-light");

    // One design selected with the keyboard cursor, rated and labelled.
    QTest::mouseClick(gallery->grid()->viewport(), Qt::LeftButton, {}, gallery->grid()->cellRectInViewport(1).center());
    // The edits name the design by its ID, while the click and the checks use its index 1, so the
    // list order must stay the same in between.
    library.setRating(4, {*library.designs()[1].id});
    library.setColorLabel(ColorLabel::green, {*library.designs()[1].id});
    library.addTag("lettering");
    library.addTag("sample");
    QTest::keyClicks(panel->notesEditor(), "Stitch on felt first.");
    settle(library);
    EXPECT_EQ(library.designs()[1].notes, "Stitch on felt first.");
    screenshot(&window, "gallery-selection-one");

    // The first click left the anchor on cell 1, so Shift selects cells 1 to 4, four designs.
    QTest::mouseClick(gallery->grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      gallery->grid()->cellRectInViewport(4).center());
    QCoreApplication::processEvents();
    screenshot(&window, "gallery-selection-several");

    // Built without a parent, so the unique_ptr is the sole owner. popup returns at once, where
    // exec would block the test until the menu closed.
    std::unique_ptr<QMenu> menu(gallery->grid()->actionsMenu(6, nullptr));
    menu->popup(window.mapToGlobal(QPoint(300, 200)));
    QCoreApplication::processEvents();
    screenshot(menu.get(), "gallery-actions-menu");
    menu->close();

    QApplication::setPalette(darkPalette());
    window.setPalette(darkPalette());
    QCoreApplication::processEvents();
    screenshot(&window, "gallery-dark");
    // The application palette is shared by the whole process. Without this, tests that run later
    // would be drawn dark.
    QApplication::setPalette(lightPalette());
}

TEST_F(GallerySamples, EmptyStates)
{
    // A second library without folders, so the samples of the fixture do not appear here. It is
    // declared before the view that holds a pointer to it.
    test::StoreGalleryLibrary empty;
    GalleryView view(&empty);
    view.resize(780, 520);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.showsEmptyState());
    screenshot(&view, "gallery-empty-library");
    LibraryQuery search;
    search.text = "no such design";
    empty.setQuery(search);
    QCoreApplication::processEvents();
    screenshot(&view, "gallery-empty-search");
    view.emptyState()->findChild<QAbstractButton*>("clearSearch")->click();
    EXPECT_TRUE(empty.query().isEmpty());
}

// The identical copies and the look-alike formats are found; trashing a copy shrinks its
// group; dismissed look-alikes stay apart after a new search.
TEST_F(GallerySamples, DuplicateReviewFindsCopiesAndLookAlikes)
{
    DuplicateReviewView view(&library);
    view.resize(760, 620);
    view.show();
    settle(library);
    const auto& groups = library.duplicateGroups();
    ASSERT_FALSE(groups.empty());
    // Identical copies are expected ahead of look-alikes. The three locations are showcase.dst,
    // its renamed copy and copies/heart.dst.
    EXPECT_EQ(groups.front().kind, DuplicateGroup::Kind::exact);
    EXPECT_EQ(groups.front().locations.size(), 3u);
    const auto near = std::find_if(groups.begin(), groups.end(),
                                   [](const auto& g) { return g.kind == DuplicateGroup::Kind::near; });
    ASSERT_NE(near, groups.end());
    EXPECT_GE(near->members.size(), 2u);
    // The enlarged showcase looks like the original.
    const bool showcases = std::any_of(groups.begin(), groups.end(), [](const DuplicateGroup& group) {
        if (group.kind != DuplicateGroup::Kind::near)
            return false;
        std::set<std::string> names;
        for (const auto& member : group.members)
            names.insert(member.fileName);
        // Three identical files stand behind the original, so the test accepts the name of
        // whichever one the group shows.
        return names.count("showcase large.dst") && (names.count("showcase.dst") || names.count("showcase copy.dst") ||
                                                     names.count("heart.dst"));
    });
    EXPECT_TRUE(showcases);
    settle(library);
    screenshot(&view, "duplicates");

    // Trash the copies of the showcase, keeping the first: one question, then the group goes.
    view.model()->askTrashCopies(groups.front());
    ASSERT_TRUE(view.confirmation());
    screenshot(view.confirmation(), "duplicates-confirm");
    view.confirmation()->findChild<QAbstractButton*>("moveToTrash")->click();
    QCoreApplication::processEvents();
    // Of three locations one is left, which no longer makes a group, and the samples hold no other
    // identical files.
    for (const auto& group : library.duplicateGroups())
        EXPECT_NE(group.kind, DuplicateGroup::Kind::exact);

    // Not Duplicates keeps the pairs apart after a new search.
    const auto dismissed = std::find_if(library.duplicateGroups().begin(), library.duplicateGroups().end(),
                                        [](const auto& g) { return g.kind == DuplicateGroup::Kind::near; });
    ASSERT_NE(dismissed, library.duplicateGroups().end());
    // Copied before the next two calls, which can replace the list that the iterator points into.
    const std::string id = dismissed->id;
    view.model()->notDuplicates(*dismissed);
    view.model()->scanAgain();
    for (const auto& group : library.duplicateGroups())
        EXPECT_NE(group.id, id);
}

} // namespace
} // namespace qm
