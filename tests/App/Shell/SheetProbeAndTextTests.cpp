/*
 * Checks three parts of the shell without opening a window: the content built for a preview-only
 * file, the scroll recorder's figures and log, and the privacy wording. Two helpers supply encoded
 * pictures and preview items, and the content tests feed them through one make call. The recorder
 * tests begin with functions that take their input as arguments and end with a recorder driven
 * through start, tick and finish, in that order.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "App/Library/PreviewOnlySheetContent.h"
#include "App/Shell/PrivacyTexts.h"
#include "App/Kit/ScrollPerfRecorder.h"

namespace qm {
namespace {

// Fills an 8 by 4 picture with one colour and encodes it in memory. The icon test compares against
// that size, so change the two together.
Bytes encoded(const char* format, QColor color)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return Bytes(data.begin(), data.end());
}

// Builds the path under /designs from the name alone; no file is created there.
PreviewOnlyItem item(WilcomPreview preview, std::string name = "Rose.emb")
{
    return {Uuid::random(), std::filesystem::path("/designs") / name, std::move(preview)};
}

TEST(PreviewOnlySheetContent, RowsFollowWhatThePreviewCarries)
{
    WilcomPreview bare;
    bare.kind = WilcomPreview::Kind::emb;
    auto content = PreviewOnlySheetContent::make(item(bare));
    EXPECT_EQ(content.fileName, "Rose.emb");
    EXPECT_EQ(content.rows, (std::vector<PreviewOnlySheetContent::Row>{{"Format", "Wilcom EMB (preview only)"}}));
    EXPECT_TRUE(content.image.isNull());
    // The guidance must not name the macOS file manager.
    EXPECT_EQ(content.guidance.find("Finder"), std::string::npos);

    WilcomPreview full = bare;
    full.kind = WilcomPreview::Kind::jan;
    // An empty title is still a title: it gives a row with an empty value, while the fields left
    // unset in the bare preview give no row.
    full.title = "";
    full.author = "Ann";
    full.reportedColorCount = 12;
    full.comments = "Tea towel";
    content = PreviewOnlySheetContent::make(item(full));
    EXPECT_EQ(content.rows, (std::vector<PreviewOnlySheetContent::Row>{{"Format", "Janome JAN (preview only)"},
                                                                      {"Title", ""},
                                                                      {"Author", "Ann"},
                                                                      {"Colors", "12"},
                                                                      {"Comments", "Tea towel"}}));
    EXPECT_EQ(PreviewOnlySheetContent::showInFileManagerTitle(), "Show in File Manager");
}

TEST(PreviewOnlySheetContent, ADamagedJPEGShowsNoImageEvenWithAGoodIcon)
{
    WilcomPreview preview;
    preview.designIconBMP = encoded("BMP", Qt::red);
    EXPECT_EQ(PreviewOnlySheetContent::make(item(preview)).image.size(), QSize(8, 4));
    // Blue against the red icon shows which picture was used. JPEG is lossy, so the test asks for
    // a blue above 200 rather than an exact colour.
    preview.trueViewJPEG = encoded("JPG", Qt::blue);
    EXPECT_EQ(PreviewOnlySheetContent::make(item(preview)).image.pixelColor(0, 0).blue() > 200, true);
    // These bytes begin like a JPEG but do not decode. The good icon is still set, and must not be
    // used in its place.
    preview.trueViewJPEG = Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x01};
    EXPECT_TRUE(PreviewOnlySheetContent::make(item(preview)).image.isNull());
}

TEST(ScrollPerfRecorder, DurationFromTheEnvironment)
{
    // The whole text has to be a number: a leading space or a trailing unit gives the default of
    // 4, as does an unset or empty variable.
    const std::vector<std::pair<std::optional<std::string>, double>> cases = {
        {std::nullopt, 4}, {"0.5", 0.5}, {" 0.5", 4}, {"", 4}, {"abc", 4}, {"2s", 4}, {"10", 10}};
    for (const auto& [text, seconds] : cases) {
        Environment environment;
        if (text)
            environment["QUILLMARSH_PERF_SECONDS"] = *text;
        EXPECT_EQ(ScrollPerfRecorder::durationSeconds(environment), seconds) << text.value_or("(unset)");
    }
}

TEST(ScrollPerfRecorder, FiguresWithStrictThresholds)
{
    // 20.5 is not counted but 20.6 is, so two frames are over the first limit and one over the
    // second. The mean is 97.8 / 4 = 24.45. Of the wall times just 21 counts, since 20.5 again
    // falls outside.
    const auto f = ScrollPerfRecorder::figures({16.7, 20.5, 20.6, 40.0}, {10, 21, 20.5});
    EXPECT_EQ(f.frames, 4);
    EXPECT_EQ(f.over20ms, 2);
    EXPECT_EQ(f.over34ms, 1);
    EXPECT_DOUBLE_EQ(f.maxMs, 40);
    EXPECT_NEAR(f.meanMs, 24.45, 1e-9);
    EXPECT_DOUBLE_EQ(f.wallMaxMs, 21);
    EXPECT_EQ(f.wallOver20ms, 1);
}

TEST(ScrollPerfRecorder, MeasuresOnceAndWritesTheLog)
{
    QTemporaryDir dir;
    const auto log = (dir.path() + "/perf.json").toStdString();
    ScrollPerfRecorder recorder;
    EXPECT_TRUE(recorder.start());
    EXPECT_FALSE(recorder.start());
    recorder.tick(10.0, 100.0); // only sets the reference times
    const auto single = recorder.finish({{"QUILLMARSH_PERF_LOG", log}});
    // One tick gives no interval to measure, so the figures stay at their defaults, yet the log is
    // still written.
    EXPECT_EQ(single, ScrollPerfRecorder::Figures{});
    QFile file(QString::fromStdString(log));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto object = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(object.size(), 7);
    EXPECT_EQ(object.value("meanMs").toDouble(), 0);
    // This would be a 16 ms interval if the recorder were still running.
    recorder.tick(10.016, 100.016); // finished: nothing more
    EXPECT_TRUE(recorder.samples().empty());
    // Finishing does not make the recorder ready for a second run.
    EXPECT_FALSE(recorder.start());
}

TEST(PrivacyTexts, LinuxWordingAndTheChannelFootnote)
{
    EXPECT_EQ(PrivacyTexts::privacyIntro(),
              "Your artwork and designs are processed on this computer. Quillmarsh never uploads them.");
    EXPECT_EQ(PrivacyTexts::channelFootnote(UpdateChannel::stable), "Stable offers finished releases only.");
    const auto sections = PrivacyTexts::policySections();
    // Stops here on a wrong count, because the lines below index up to 4.
    ASSERT_EQ(sections.size(), 5u);
    EXPECT_EQ(sections[0].heading, "Your files stay under your control");
    EXPECT_EQ(sections[4].heading, "Control and retention");
    for (const auto& section : sections) {
        EXPECT_EQ(section.body.find("Mac"), std::string::npos) << section.heading;
        EXPECT_EQ(section.body.find("macOS"), std::string::npos) << section.heading;
        EXPECT_EQ(section.body.find("iCloud"), std::string::npos) << section.heading;
    }
    EXPECT_EQ(PrivacyTexts::diagnosticFootnote().find("macOS"), std::string::npos);
}

} // namespace
} // namespace qm
