/*
 * Drives the production order sheet against a library whose jobs run inline and checks the designs
 * it makes from a list of names. A template with one lettering object is written to disk, opened
 * through the library and handed to the sheet. Three names go in, the create button is clicked,
 * and the resulting sessions are compared with the template's. The sheet finishes its work later,
 * so the test waits on its button and then on the session count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "App/Library/LibraryModel.h"
#include "App/Sheets/Production/ProductionOrderModel.h"
#include "App/Sheets/Production/Views/ProductionOrderSheet.h"
#include "Engine/Document/QMDesignDocument.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Library/LibraryTestFixture.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm {
namespace {

using namespace test;

// The production order sheet as the editor screen makes it, over the library of the program.
TEST(LibrarySheets, PersonalizedCopiesOpenInTheLibraryAsUnsavedSessions)
{
    // The template is a saved file opened through the library, as a user opens it.
    LibraryFixture library;
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.filePath("Badge.qmdesign").toStdString());
    Design d = design({run(1)});
    // The lettering has id 7, which is how the loop below finds the same object in each copy.
    d.objects.push_back(satinLettering(7, "Name"));
    d.name = "Badge";
    QMDesignDocument(d).write(file);
    library.model->openFile(file);
    ASSERT_EQ(library.model->documents().sessions().size(), 1u) << library.model->openError().value_or("");
    const Uuid templateID = library.model->documents().sessions().front().id;
    auto* editor = library.model->editor(templateID);
    ASSERT_TRUE(editor);
    // Taken by value before the sheet runs, so the last checks can compare against the template as
    // it was.
    const Design templateDesign = editor->design();

    std::unique_ptr<ProductionOrderSheet> sheet(ProductionOrderSheet::make(*editor, library.model.get(), nullptr));
    sheet->show();
    test::named<QPlainTextEdit>(*sheet, "Personalization names, one per line")->setPlainText("Ada\nBea\nCy");
    auto* create = test::named<QPushButton>(*sheet, "createPersonalizedDesigns");
    ASSERT_TRUE(QTest::qWaitFor([&] { return create->isEnabled(); }, 20'000));
    QTest::mouseClick(create, Qt::LeftButton);
    // A failure ends the wait too, so an error is reported by the next check instead of after 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return library.model->documents().sessions().size() > 1 || sheet->model()->failure(); }, 20'000));
    EXPECT_FALSE(sheet->model()->failure()) << *sheet->model()->failure();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);

    const auto& sessions = library.model->documents().sessions();
    // One template session plus three copies, for example "Badge — Ada" at index 1; the loop
    // therefore reads index i + 1.
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_FALSE(library.model->showingLibrary());
    const char* expected[] = {"Ada", "Bea", "Cy"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& session = sessions[i + 1];
        const auto& copy = *session.editor;
        EXPECT_EQ(copy.design().name, "Badge — " + std::string(expected[i]));
        EXPECT_FALSE(copy.filePath()) << "a copy never writes over the template";
        EXPECT_FALSE(session.canonicalURL);
        EXPECT_TRUE(copy.requiresInitialSave());
        EXPECT_FALSE(copy.isReadOnly());
        EXPECT_FALSE(copy.undoStack().canUndo());
        EXPECT_FALSE(copy.undoStack().canRedo());
        const auto object = copy.design().object(id(7));
        ASSERT_TRUE(object);
        ASSERT_TRUE(object->as<LetteringObject>());
        EXPECT_EQ(object->as<LetteringObject>()->text, expected[i]);
    }
    EXPECT_EQ(library.model->documents().activeSessionID(), sessions[1].id);
    // The template itself is untouched and still its file's session.
    EXPECT_EQ(editor->design(), templateDesign);
    EXPECT_EQ(editor->filePath(), file);
}

} // namespace
} // namespace qm
