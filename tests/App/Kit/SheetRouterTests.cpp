/*
 * Checks how boolean-like flags in a model turn into dialogs shown one at a time. SheetRouting
 * picks the next route whose flag is set and has something to show, and SheetRouter builds that
 * route's dialog, presents it and clears the flag when it closes. The tests change the model
 * directly and call refresh(), since the model here sends no signals.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QDialog>
#include <QMainWindow>
#include <QTest>

#include "App/Kit/Views/SheetRouter.h"

namespace qm {
namespace {

// A model with two sheet flags: an optional item (shown only when its file exists) and a
// plain Boolean.
struct SheetModel {
    std::optional<std::string> pendingFile;
    bool fileExists = true;
    bool showPolicy = false;
};

// The route holds its name, whether the sheet is wanted, whether it can be shown, and how to clear
// the flag. The functions refer to the caller's model, so it must outlive the route.
SheetRoute fileRoute(SheetModel& model)
{
    return {"fileSheet", [&] { return model.pendingFile.has_value(); }, [&] { return model.fileExists; },
            [&] { model.pendingFile.reset(); }};
}

SheetRoute policyRoute(SheetModel& model)
{
    // The empty third function means there is no further condition: the flag alone decides.
    return {"policySheet", [&] { return model.showPolicy; }, {}, [&] { model.showPolicy = false; }};
}

TEST(SheetRouting, AFlagWithNothingToShowIsClearedAndNeverChosen)
{
    SheetModel model;
    SheetRouting routing;
    routing.add(fileRoute(model));
    routing.add(policyRoute(model));
    EXPECT_EQ(routing.next(), std::nullopt);

    model.pendingFile = "gone.pes";
    model.fileExists = false;
    model.showPolicy = true;
    // Routes are tried in the order they were added. Route 0 is wanted but its file does not
    // exist, so its flag is cleared and index 1 is returned; the chosen route keeps its flag.
    EXPECT_EQ(routing.next(), std::optional<std::size_t>(1));
    EXPECT_FALSE(model.pendingFile.has_value());
    EXPECT_TRUE(model.showPolicy);
}

TEST(SheetRouter, PresentsOneWindowModalSheetAndClearsItsFlagWhenItCloses)
{
    QMainWindow window;
    SheetModel model;
    SheetRouter router(&window);
    int made = 0;
    router.add(fileRoute(model), [&](QWidget* parent) {
        ++made;
        return new QDialog(parent);
    });
    router.add(policyRoute(model), [](QWidget* parent) { return new QDialog(parent); });

    model.pendingFile = "a.pes";
    model.showPolicy = true;
    router.refresh();
    // A guarded pointer, so it turns null if the dialog is deleted.
    QPointer<QDialog> first = router.presented();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "fileSheet");
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(first->parentWidget(), &window);
    router.refresh(); // already shown: nothing new
    EXPECT_EQ(made, 1);

    // Closing the dialog clears its flag and brings up the next wanted sheet without another
    // refresh().
    first->reject();
    EXPECT_FALSE(model.pendingFile.has_value());
    ASSERT_NE(router.presented(), nullptr); // the policy's turn
    EXPECT_EQ(router.presented()->objectName(), "policySheet");
    router.presented()->accept();
    EXPECT_FALSE(model.showPolicy);
    EXPECT_EQ(router.presented(), nullptr);
}

TEST(SheetRouter, ANullSheetClearsTheFlagAndTheModelTakingItsFlagBackClosesTheSheet)
{
    QMainWindow window;
    SheetModel model;
    SheetRouter router(&window);
    router.add(fileRoute(model), [](QWidget*) -> QDialog* { return nullptr; });
    router.add(policyRoute(model), [](QWidget* parent) { return new QDialog(parent); });

    model.pendingFile = "a.pes";
    router.refresh();
    // The factory returned no dialog, so the flag is cleared; otherwise the sheet would stay
    // wanted with nothing to close.
    EXPECT_EQ(router.presented(), nullptr);
    EXPECT_FALSE(model.pendingFile.has_value());

    model.showPolicy = true;
    router.refresh();
    ASSERT_NE(router.presented(), nullptr);
    // The model withdraws the flag itself, and the next refresh() closes the open dialog.
    model.showPolicy = false;
    router.refresh();
    EXPECT_EQ(router.presented(), nullptr);
}

} // namespace
} // namespace qm
