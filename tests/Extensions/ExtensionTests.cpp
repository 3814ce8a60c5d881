#include <gtest/gtest.h>

#include <QLocale>

#include "Engine/Formats/CodecRegistry.h"
#include "Extensions/Common/DesignFile.h"
#include "Extensions/Common/DesignMimeTypes.h"
#include "Render/Thumbnails/ThumbnailError.h"
#include "Extensions/QuickLook/PreviewCard.h"
#include "Extensions/Spotlight/SearchAttributes.h"
#include "Extensions/Thumbnails/Thumbnail.h"
#include "Platform/Files/BoundedFileRead.h"
#include "ExtensionTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

template <class E, class Body>
std::optional<E> errorOf(Body&& body)
{
    try {
        body();
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(SearchAttributes, MachineFileAttributes)
{
    QM_REQUIRE_SAMPLES();
    ensureApplication();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SearchAttributes attributes;
    SearchAttributes::fill(attributes, sample("shamrockin.dst"));
    const auto registry = CodecRegistry::standard();
    const auto& format = registry.codecForExtension("dst")->format();
    EXPECT_EQ(attributes.title, "shamrockin");
    EXPECT_EQ(attributes.displayName, "shamrockin");
    EXPECT_EQ(attributes.kind, format.name + " embroidery design");
    ASSERT_TRUE(attributes.keywords);
    EXPECT_TRUE(std::is_sorted(attributes.keywords->begin(), attributes.keywords->end()));
    for (const auto& keyword : {std::string("embroidery"), format.id, format.name, format.vendor})
        EXPECT_NE(std::find(attributes.keywords->begin(), attributes.keywords->end(), keyword),
                  attributes.keywords->end())
            << keyword;
    ASSERT_TRUE(attributes.contentDescription);
    EXPECT_NE(attributes.contentDescription->find(" stitches · "), std::string::npos);
    EXPECT_NE(attributes.contentDescription->find(" mm"), std::string::npos);
    EXPECT_TRUE(attributes.pixelWidth && attributes.pixelHeight);
    EXPECT_EQ(attributes.textContent->rfind(*attributes.title + " " + *attributes.kind, 0), 0u);
    EXPECT_FALSE(attributes.authorNames);
    const Json json = attributes.toJson();
    EXPECT_EQ(json["title"], "shamrockin");
    EXPECT_FALSE(json.contains("comment"));
}

TEST(SearchAttributes, FailuresLeaveTheAttributesUntouched)
{
    ensureApplication();
    ScratchFolder folder;
    writeFile(folder / "broken.dst", "x");
    writeFile(folder / "mystery.abc", "nothing here");
    writeFile(folder / "vendor.emb", "not a compound file");
    SearchAttributes attributes;
    attributes.title = "before";
    EXPECT_THROW(SearchAttributes::fill(attributes, folder / "missing.dst"), FileReadError);
    EXPECT_THROW(SearchAttributes::fill(attributes, folder / "broken.dst"), ThumbnailError);
    auto unsupported = errorOf<ThumbnailError>([&] { SearchAttributes::fill(attributes, folder / "mystery.abc"); });
    ASSERT_TRUE(unsupported);
    EXPECT_EQ(*unsupported, ThumbnailError::unsupportedFormat("abc"));
    EXPECT_THROW(SearchAttributes::fill(attributes, folder / "vendor.emb"), qm::Error);
    EXPECT_EQ(attributes.title, "before");
    EXPECT_FALSE(attributes.kind);
}

TEST(SearchAttributes, DescriptionKeywordsAndSizeOfAKnownSummary)
{
    ensureApplication();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DesignFile::groupedInteger(12345), "12,345");
    EXPECT_EQ(DesignFile::sizeText(98.2, 75.9), "98 × 76 mm");
    EXPECT_EQ(DesignFile::sizeText(0.5, 1.5), "0 × 2 mm");
}

TEST(SearchAttributes, NativeDocumentsNeedAStitchCache)
{
    ensureApplication();
    ScratchFolder folder;
    writeFile(folder / "plain.qmdesign", "not a package");
    SearchAttributes attributes;
    EXPECT_THROW(SearchAttributes::fill(attributes, folder / "plain.qmdesign"), qm::Error);
    EXPECT_FALSE(attributes.title);
}

TEST(PreviewCard, EverySampleGivesACardWithTheFormatInItsTitle)
{
    QM_REQUIRE_SAMPLES();
    ensureApplication();
    const char* out = std::getenv("QM_RENDER_DIR");
    for (const auto& entry : std::filesystem::directory_iterator(sample("").parent_path())) {
        const auto name = entry.path().filename().string();
        try {
            const auto reply = PreviewCard::make(entry.path());
            EXPECT_EQ(reply.image.width(), 1024);
            EXPECT_EQ(reply.image.height(), 1080);
            EXPECT_EQ(reply.title.rfind(name + " — ", 0), 0u) << reply.title;
            if (out)
                reply.image.save(QString::fromStdString((std::filesystem::path(out) / (name + ".card.png")).string()));
        } catch (const qm::Error& error) {
            ADD_FAILURE() << name << ": " << error.caseText();
        }
    }
}

TEST(Thumbnail, SquareWhiteThumbnailsAtThePixelSide)
{
    QM_REQUIRE_SAMPLES();
    ensureApplication();
    const QImage image = Thumbnail::make(sample("shamrockin.dst"), 128, 2);
    EXPECT_EQ(image.width(), 256);
    EXPECT_EQ(image.height(), 256);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    bool stitched = false;
    for (int y = 0; y < image.height() && !stitched; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                stitched = true;
                break;
            }
    EXPECT_TRUE(stitched);
    EXPECT_THROW(Thumbnail::make(sample("shamrockin.dst"), 0.2, 1), ThumbnailError);
    EXPECT_THROW(Thumbnail::make(sample("shamrockin.dst"), 100000, 1), ThumbnailError);
    if (const char* out = std::getenv("QM_RENDER_DIR"))
        image.save(QString::fromStdString((std::filesystem::path(out) / "shamrockin.thumbnail.png").string()));
}

TEST(DesignMimeTypes, EveryReadableFormatHasATypeAndTheEntryNamesThemAll)
{
    const auto registry = CodecRegistry::standard();
    const auto types = DesignMimeTypes::all(registry);
    std::set<std::string> globs;
    for (const auto& type : types)
        globs.insert(type.globs.begin(), type.globs.end());
    for (const auto& format : registry.readableFormats())
        for (const auto& ext : format.extensions)
            EXPECT_TRUE(globs.contains("*." + ext)) << ext;
    for (const char* ext : {"*.qmdesign", "*.art", "*.emb", "*.jan"})
        EXPECT_TRUE(globs.contains(ext));
    const std::string xml = DesignMimeTypes::sharedMimeInfoXML(types);
    EXPECT_NE(xml.find("<mime-type type=\"application/vnd.quillmarsh.design+zip\">"), std::string::npos);
    const std::string entry = DesignMimeTypes::thumbnailerEntry(types, "quillmarsh-thumbnailer");
    EXPECT_NE(entry.find("Exec=quillmarsh-thumbnailer -s %s %i %o\n"), std::string::npos);
    EXPECT_NE(entry.find("application/x-embroidery-dst;"), std::string::npos);
    // The application opens every one of them.
    const std::string application = DesignMimeTypes::applicationEntry(types);
    EXPECT_NE(application.find("\nExec=quillmarsh %F\n"), std::string::npos);
    EXPECT_NE(application.find("\nIcon=quillmarsh\n"), std::string::npos);
    for (const auto& type : types)
        EXPECT_NE(application.find(type.type + ";"), std::string::npos) << type.type;
}
