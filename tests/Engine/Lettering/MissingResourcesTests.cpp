// Without its resource folder the engine reports typed errors and keeps working: the catalog
// fonts fail with the fixed message, entry designs that need them throw, and everything else
// (built-in fonts, motif-free lettering) goes on. The check runs in a child process, since the
// folder is looked up once per process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/BundledAssetCatalog.h"
#include "Engine/Lettering/EngineResources.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchBlock.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

namespace Catalog = BundledAssetCatalog;

TEST(MissingResources, ChildProcessChecks)
{
    if (!std::getenv("QM_MISSING_RESOURCES_CHILD"))
        GTEST_SKIP() << "runs inside MissingResources.ProgramKeepsWorking";
    EXPECT_FALSE(engineResourceDirectory());
    EXPECT_THROW(requireEngineResourceDirectory(), EngineResourceError);
    EXPECT_TRUE(Catalog::fonts().empty());
    EXPECT_EQ(Catalog::fontLoadFailure(),
              "The bundled font collection could not be loaded. Reinstall Quillmarsh to restore it. Original fonts "
              "remain available.");
    EXPECT_EQ(BuiltInFonts::all().size(), 3u);
    EXPECT_THROW(Catalog::previewDesign(Catalog::entries()[36]), EngineResourceError);
    EXPECT_THROW(Catalog::licenseNotices(), EngineResourceError);
    EXPECT_FALSE(Catalog::resource("icons/heart.svg").empty());
    const Design specimen = Catalog::fontPreviewDesign(BuiltInFonts::runSans());
    EXPECT_GT(generateSequence(specimen, GenerationContext{}).totalStitchCount(), 100);
}

TEST(MissingResources, ProgramKeepsWorking)
{
    if (std::getenv("QM_MISSING_RESOURCES_CHILD"))
        GTEST_SKIP();
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = "QM_MISSING_RESOURCES_CHILD=1 QUILLMARSH_RESOURCE_DIR=/nonexistent/qm-resources '" +
                                self.string() +
                                "' --gtest_filter=MissingResources.ChildProcessChecks --gtest_brief=1 >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace
} // namespace qm
