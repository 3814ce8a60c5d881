/*
 * Checks the bundled lettering catalog from its table of entries through to finished stitches: ids
 * and icons, the characters its fonts must hold, the licence notices, and the designs made for
 * previews and font specimens. Preview and specimen designs go through generateSequence, and the
 * sequence that comes out is measured and handed to the render helper. The catalog needs its
 * resource folder set before the first call, which both a namespace-scope constant and the suite's
 * set-up see to. The last test leaves the catalog alone and tries the folder search on directories
 * it makes itself.
 */
#include <gtest/gtest.h>

#include <set>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/BundledAssetCatalog.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/EngineResources.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;
namespace Catalog = BundledAssetCatalog;

// Before any test runs, so the one-time lookup finds the repository's folder.
const bool repositoryResources = (useRepositoryResources(), true);

class BundledAssetCatalogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useRepositoryResources(); }
};

TEST_F(BundledAssetCatalogTest, EntryTable)
{
    const auto& entries = Catalog::entries();
    // Fatal on purpose: the lines below index up to entry 59, which would read past the end of a
    // shorter table.
    ASSERT_EQ(entries.size(), 60u);
    std::set<std::string> ids;
    for (const auto& entry : entries) {
        // The second member is false when the id is already in the set, so a repeated id fails
        // here under its own name.
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        EXPECT_TRUE(std::filesystem::exists(Catalog::resource("icons/" + entry.icon + ".svg"))) << entry.icon;
    }
    // These ids pin the order as well as the content, because later tests pick entries by position
    // (17, 48 + 3 and 54).
    EXPECT_EQ(entries[0].id, "heart");
    EXPECT_EQ(entries[36].id, "name-heart");
    EXPECT_EQ(entries[47].id, "name-rainbow");
    EXPECT_EQ(entries[36].name, "Heart Name Label");
    EXPECT_EQ(entries[36].variant, 0);
    EXPECT_EQ(entries[48].id, "wreath-sprout");
    EXPECT_EQ(entries[48].name, "Botanical Wreath");
    EXPECT_EQ(entries[54].id, "workshop-star");
    EXPECT_EQ(entries[54].name, "Team Badge");
    EXPECT_EQ(entries[59].id, "workshop-scissors");
    EXPECT_EQ(entries[12].category, "Nature & everyday");
    // Text that names no layout gives an empty optional, not a fallback layout.
    EXPECT_EQ(Catalog::layoutFromRaw("Motif"), std::nullopt);
    EXPECT_EQ(Catalog::layoutFromRaw("workshop"), Catalog::Layout::workshop);
}

TEST_F(BundledAssetCatalogTest, FontsLoadAndHoldEveryCatalogCharacter)
{
    // Asked first, so that a failed load shows its own message instead of a wrong font count.
    ASSERT_EQ(Catalog::fontLoadFailure(), std::nullopt);
    const auto& fonts = Catalog::fonts();
    ASSERT_EQ(fonts.size(), 6u);
    for (const auto& font : fonts) {
        EXPECT_NO_THROW(validateFont(font)) << font.id;
        for (const auto& text : Catalog::letteredTexts())
            for (const auto& character : letteringCharacters(text)) {
                // A line feed only separates lines of text; validateFont refuses it as a glyph
                // key, so no font could hold it.
                if (character != "\n") {
                    EXPECT_NE(findGlyph(font, character), nullptr) << font.id << " lacks ‘" << character << "’";
                }
            }
    }
    const auto all = BuiltInFonts::all();
    // Three fonts stand before the catalog's six, 3 + 6 = 9, so the first catalog font is found at
    // index 3.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0].name, "Quillmarsh Sans (satin)");
    EXPECT_EQ(all[1].name, "Quillmarsh Sans (run)");
    EXPECT_EQ(all[2].name, "Technical Digits (run)");
    EXPECT_EQ(all[3], fonts[0]);
}

TEST_F(BundledAssetCatalogTest, LicenceNotices)
{
    const std::string notices = Catalog::licenseNotices();
    // With a start position of 0, rfind can match nowhere but at the beginning, which makes this a
    // test of the prefix.
    EXPECT_EQ(notices.rfind("Lucide-LICENSE.txt\n\n", 0), 0u);
    std::size_t separators = 0;
    for (std::size_t at = notices.find("\n\n────────\n\n"); at != std::string::npos;
         at = notices.find("\n\n────────\n\n", at + 1))
        ++separators;
    EXPECT_EQ(separators, 6u);
    EXPECT_NE(notices.find("lora-OFL.txt\n\n"), std::string::npos);
}

TEST_F(BundledAssetCatalogTest, EveryEntryOpensAndGenerates)
{
    for (const auto& entry : Catalog::entries()) {
        SCOPED_TRACE(entry.id);
        const Design design = Catalog::previewDesign(entry);
        EXPECT_EQ(design.name, entry.name);
        EXPECT_EQ(design.hoop, Hoop("100 × 100 mm", 100, 100));
        EXPECT_TRUE(design.validationIssues().empty());
        // Fatal, because the checks below dereference the notes.
        ASSERT_TRUE(design.metadata.notes);
        // substr returns fewer bytes when the text is shorter, so this holds exactly when the
        // notes are at least 348 bytes long.
        EXPECT_EQ(design.metadata.notes->substr(0, 348).size(), 348u);
        EXPECT_EQ(design.metadata.notes->rfind("Motif artwork: Lucide contributors", 0), 0u);
        EXPECT_TRUE(Catalog::artworkNotice(design));
        const auto sequence = generateSequence(design, GenerationContext{});
 EXPECT_GT(sequence.totalStitchCount(), 50);
        test::writeRenderIfRequested("catalog-" + entry.id, sequence);
    }
}

TEST_F(BundledAssetCatalogTest, MotifNamesDecisionsAndLayouts)
{
    const auto paw = Catalog::previewDesign(Catalog::entries()[17]);
    ASSERT_FALSE(paw.objects.empty());
    for (const auto& object : paw.objects) {
        EXPECT_EQ(object.base().name, "Paw Print");
        // The licence decision has to be the last one in the trail; an earlier place would fail
        // here.
        EXPECT_EQ(object.base().decisionTrail->back().title, "Bundled artwork license");
        EXPECT_EQ(object.as<RunObject>()->parameters.passes, 2);
    }
    // The wreath of variant 3 letters its initial in the fourth font; templates their subtitle too.
    const auto wreath = Catalog::previewDesign(Catalog::entries()[48 + 3]);
    // Entry 48 is the first wreath, so variant 3 is entry 51, and index 3 is the fourth font. The
    // lettering is expected as the last object of the design.
    EXPECT_EQ(wreath.objects.back().as<LetteringObject>()->fontID, Catalog::fonts()[3].id);
    const auto workshop = Catalog::previewDesign(Catalog::entries()[54]);
    EXPECT_EQ(workshop.objects.back().as<LetteringObject>()->text, "TEAM");
    EXPECT_EQ(workshop.objects.back().as<LetteringObject>()->fontID, Catalog::fonts()[3].id);
    EXPECT_TRUE(workshop.metadata.productionSettings);

    Design plain;
    EXPECT_FALSE(Catalog::artworkNotice(plain));
    plain.objects.emplace_back(runComponent({{{0, 0}, {1, 1}}, false}));
    plain.objects[0].modifyBase([](ObjectBase& base) {
        // The title matches the real notice but the text does not, so a decision is not taken for
        // the artwork notice by its title alone.
        base.decisionTrail = std::vector<DigitizingDecision>{{"Bundled artwork license", "Someone else"}};
    });
    EXPECT_FALSE(Catalog::artworkNotice(plain));
}

TEST_F(BundledAssetCatalogTest, FontSpecimensOfEveryFont)
{
    for (const auto& font : BuiltInFonts::all()) {
        if (font.id == TechnicalDigits::font().id)
            continue;
        SCOPED_TRACE(font.id);
        const Design specimen = Catalog::fontPreviewDesign(font);
        EXPECT_EQ(specimen.metadata.notes, font.license);
        const auto sequence = generateSequence(specimen, GenerationContext{});
        EXPECT_GT(sequence.totalStitchCount(), 100);
        test::writeRenderIfRequested("specimen-" + font.id, sequence);
    }
}

TEST(EngineResources, CandidatesInOrderAndMissingFolderIsAnError)
{
    // The override comes first when there is one. A null override drops just that candidate,
    // leaving three.
    const auto candidates = engineResourceCandidates("/opt/qm/bin", "/override");
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[0], std::filesystem::path("/override"));
    // Paths compare element by element without being resolved, so the \"..\" must appear in the
    // candidate as written.
    EXPECT_EQ(candidates[1], std::filesystem::path("/opt/qm/bin/../share/quillmarsh/") / kEngineBundleName);
    EXPECT_EQ(candidates[3], std::filesystem::path("/opt/qm/bin") / kEngineBundleName);
    EXPECT_EQ(engineResourceCandidates("/opt/qm/bin", nullptr).size(), 3u);

    const auto folder = std::filesystem::temp_directory_path() / "qm-resources-test";
    // Two copies of the bundle folder are made, one directly in the test folder and one under
    // share. A search from bin reaches the second through ../share/quillmarsh.
    std::filesystem::create_directories(folder / kEngineBundleName);
    std::filesystem::create_directories(folder / "share" / "quillmarsh" / kEngineBundleName);
    std::filesystem::create_directories(folder / "bin");
    // Host resources win over the program's own folder.
    const auto found = findEngineResources(engineResourceCandidates(folder / "bin", nullptr));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->filename(), kEngineBundleName);
    EXPECT_NE(found->string().find("share"), std::string::npos);
    std::filesystem::remove_all(folder / "share");
    // With share gone, the search starts from the test folder itself, whose own copy is the one
    // left to find.
    const auto own = findEngineResources(engineResourceCandidates(folder, nullptr));
    ASSERT_TRUE(own);
    // The expected path is made canonical because the temporary directory may itself be reached
    // through a symbolic link.
    EXPECT_EQ(*own, std::filesystem::weakly_canonical(folder / kEngineBundleName));
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(findEngineResources(engineResourceCandidates(folder, nullptr)));
    EXPECT_THROW(readResourceFile(folder / "missing.txt"), EngineResourceError);
}

} // namespace
} // namespace qm
