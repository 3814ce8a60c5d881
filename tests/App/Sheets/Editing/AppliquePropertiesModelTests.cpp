/*
 * Drives AppliquePropertiesModel without showing a sheet. The first tests call its static
 * functions, which turn lines of "x, y" text into points, rings and holes and write them back, and
 * report a refusal by throwing. The later ones bind a model to an editor and an appliqué, change
 * the outline text through setOutline() and look at what apply(), the preview and the cutter
 * export make of it. There a refusal comes back as false or an empty optional, with the sentence
 * in error().
 */
#include <fstream>

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "App/Sheets/Editing/AppliquePropertiesModel.h"
#include "tests/App/Inspector/InspectorTestSupport.h"

namespace qm {
namespace {

using namespace test;
using Model = AppliquePropertiesModel;

AppliqueObject square(std::uint64_t n = 1)
{
    // The object is copied out before the temporary that owns it is destroyed, so each test can
    // change its square freely.
    return *applique(n).as<AppliqueObject>();
}

// Turns a throwing parser into a comparable string: the text of the exception, or "" when the call
// returns. The tables below rely on "" meaning that the text was accepted.
std::string refusalOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST(AppliqueText, PointsReadInAnyLocaleAndRefuseGarbage)
{
    // The default locale belongs to the whole process, so it is put back at the end. German writes
    // the decimal separator as a comma, which would clash with the comma between x and y if the
    // parser followed the locale.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        std::string line;
        std::optional<FPoint> point; // nothing: refused
    };
    // Empty fields are dropped, so "1.5,,2" still has two numbers, while "2,5, 3" has three and is
    // refused even under the German locale. 1e999 is beyond the range of a double and is refused
    // like a written "inf".
    const std::vector<Case> cases = {
        {"1.5, 2", FPoint{1.5, 2}},   {"1.5,2", FPoint{1.5, 2}},  {" \t1.5 ,\t2 ", FPoint{1.5, 2}},
        {"1.5,,2", FPoint{1.5, 2}},   {",1.5, 2", FPoint{1.5, 2}}, {"1e3, -2", FPoint{1000, -2}},
        {"1, 2, 3", std::nullopt},    {"1", std::nullopt},         {"1; 2", std::nullopt},
        {"inf, 2", std::nullopt},     {"nan, 2", std::nullopt},    {"1e999, 2", std::nullopt},
        {"2,5, 3", std::nullopt},     {"   ", std::nullopt},       {"x, y", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.point) {
            EXPECT_EQ(Model::parsePoint(c.line), *c.point) << c.line;
        } else {
            EXPECT_EQ(refusalOf([&] { Model::parsePoint(c.line); }), Model::pointRefusal) << c.line;
        }
    }
    QLocale::setDefault(before);
}

TEST(AppliqueText, RingsAndHoles)
{
    EXPECT_EQ(refusalOf([] { Model::parseRing("0, 0\n10, 0"); }), Model::ringRefusal);
    // The minimum of three counts lines, not distinct points: the repeated 0, 0 is enough to be
    // accepted.
    EXPECT_EQ(refusalOf([] { Model::parseRing("0, 0\n10, 0\n0, 0"); }), "");
    // A line holding just spaces is read as a point and refused, unlike the truly empty line in
    // the next text, which is skipped.
    EXPECT_EQ(refusalOf([] { Model::parseRing("0, 0\n  \n10, 0\n5, 5"); }), Model::pointRefusal);
    const auto ring = Model::parseRing("0, 0\r\n\n10, 0\u2028" "5, 5");
    EXPECT_EQ(ring.points.size(), 3u);
    EXPECT_TRUE(ring.closed);

    struct Case {
        std::string text;
        std::size_t rings; // with the refusal empty
        std::string refusal;
    };
    // Rings are parted by an empty line, and several in a row add no empty ring. A line with one
    // space does not part them and fails as a point. With \r\n endings the blank line does not
    // part them either, so all six points land in one ring. One ring that is too short refuses the
    // whole text.
    const std::vector<Case> cases = {
        {"", 0, ""},
        {" \n\t\n ", 0, ""},
        {"0, 0\n1, 0\n1, 1\n\n5, 5\n6, 5\n6, 6", 2, ""},
        {"0, 0\n1, 0\n1, 1\n\n\n\n5, 5\n6, 5\n6, 6", 2, ""},
        {"0, 0\n1, 0\n1, 1\n \n5, 5\n6, 5\n6, 6", 0, std::string(Model::pointRefusal)},
        {"0, 0\r\n1, 0\r\n1, 1\r\n\r\n5, 5\r\n6, 5\r\n6, 6", 1, ""},
        {"0, 0\n1, 0\n\n5, 5\n6, 5\n6, 6", 0, std::string(Model::ringRefusal)},
    };
    for (const auto& c : cases) {
        std::vector<Polyline> holes;
        EXPECT_EQ(refusalOf([&] { holes = Model::parseHoles(c.text); }), c.refusal) << c.text;
        if (c.refusal.empty()) {
            EXPECT_EQ(holes.size(), c.rings) << c.text;
        }
    }
}

TEST(AppliqueText, WrittenTextReadsBackExactly)
{
    // The values pin the number format: a whole number keeps ".0", and 3.3333333333333335 needs
    // all 17 digits to read back as the same double.
    const Polyline ring = line({{12, 0.1}, {1e-05, 3.3333333333333335}, {-4.25, 1e20}});
    EXPECT_EQ(Model::ringText(ring), "12.0, 0.1\n1e-05, 3.3333333333333335\n-4.25, 1e+20");
    const auto read = Model::parseRing(Model::ringText(ring));
    EXPECT_EQ(read.points, ring.points);
    EXPECT_TRUE(read.closed);
    EXPECT_EQ(Model::holesText({ring, ring}), Model::ringText(ring) + "\n\n" + Model::ringText(ring));
}

TEST(AppliqueProperties, ApplyWithoutChangesClosesRingsAndRefusesAChangedAppliqué)
{
    auto object = square();
    object.outline.closed = false;
    object.holes = {line({{5, 5}, {10, 5}, {10, 10}})};
    auto editor = test::editor(design({DesignObject(object), run(2, 0, 40)}));
    {
        Model model(editor.get(), object);
        ASSERT_TRUE(model.apply()) << model.error().value_or("");
        const auto* applied = editor->design().objects[0].as<AppliqueObject>();
        EXPECT_EQ(applied->outline.points, object.outline.points);
        EXPECT_TRUE(applied->outline.closed);
        EXPECT_TRUE(applied->holes[0].closed);
        EXPECT_EQ(editor->undoLabel(), "Object Properties");
    }
    // Copied after the first apply(), so this model opens over the object as the design now holds
    // it, with its rings closed.
    const auto current = *editor->design().objects[0].as<AppliqueObject>();
    Model model(editor.get(), current);
    model.setOutline("0, 0\n10, 0");
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(model.error(), std::string(Model::ringRefusal));
    // Valid text again, so that the next refusal can come from the changed object and not from the
    // outline.
    model.setOutline("0, 0\n20, 0\n20, 20\n0, 20");
    editor->perform(DesignCommand::Remove{id(2)}, "Delete");
    // The removal above leaves the appliqué alone; this rename changes the appliqué itself. The
    // refused apply() must leave the renamed object in place.
    auto renamed = DesignObject(current);
    renamed.modifyBase([](ObjectBase& b) { b.name = "Elsewhere"; });
    editor->perform(DesignCommand::ReplaceObject{id(1), renamed}, "Rename");
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(model.error(), "The appliqué changed. Reopen Object Properties.");
    EXPECT_EQ(editor->design().objects[0], renamed);

    auto locked = current;
    // The lock is set just on the object handed to the model; the object in the design stays
    // unlocked.
    locked.base.locked = true;
    auto readOnly = readOnlyEditor(design({DesignObject(current)}));
    EXPECT_FALSE(Model(editor.get(), locked).canApply());
    EXPECT_FALSE(Model(readOnly.get(), current).canApply());
}

TEST(AppliqueProperties, CutterPreviewNotesAndFiles)
{
    auto editor = test::editor(design({DesignObject(square())}));
    Model model(editor.get(), square());
    ASSERT_TRUE(model.previewRegions());
    EXPECT_EQ(model.previewRegions()->size(), 1u);
    EXPECT_EQ(model.cutterNote(), Model::CutterNote::exportButtons);
    // The same bad text is treated in two ways: the preview goes empty without an error, while
    // asking for a cutter file sets one.
    model.setOutline("garbage");
    EXPECT_FALSE(model.previewRegions());
    EXPECT_FALSE(model.error()) << "the preview reports nothing";
    EXPECT_FALSE(model.cutterFile(true));
    EXPECT_EQ(model.error(), std::string(Model::pointRefusal));
    model.setOutline(Model::ringText(square().outline));

    QTemporaryDir folder;
    for (const bool svg : {true, false}) {
        const auto bytes = model.cutterFile(svg);
        ASSERT_TRUE(bytes);
        const auto path = std::filesystem::path(folder.path().toStdString()) / Model::suggestedName(svg);
        ASSERT_TRUE(model.writeCutterFile(*bytes, path));
        // Read in binary mode, so that no newline conversion can hide or cause a difference from
        // the bytes.
        std::ifstream in(path, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(written, std::string(bytes->begin(), bytes->end()));
    }
    // The folder "no" does not exist, so the file cannot be opened and the failure shows up in
    // error().
    EXPECT_FALSE(model.writeCutterFile({1, 2, 3}, std::filesystem::path(folder.path().toStdString()) / "no" / "x.svg"));
    EXPECT_TRUE(model.error());

    // The editor still holds the plain square, so these notes come from the object given to the
    // model.
    auto section = square();
    section.base.sewingClip = SewingClip({line({{0, 0}, {10, 0}, {10, 10}}, true)}, {});
    EXPECT_EQ(Model(editor.get(), section).cutterNote(), Model::CutterNote::section);
    auto recovered = square();
    recovered.base.provenance = Provenance::recoveredFromStitches;
    EXPECT_EQ(Model(editor.get(), recovered).cutterNote(), Model::CutterNote::stitchDerived);
}

} // namespace
} // namespace qm
