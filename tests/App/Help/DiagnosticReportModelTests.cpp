/*
 * Takes the diagnostic report model through writing notes, giving consent, sending, importing
 * crash files and exporting, with no network or worker thread. Work the model starts lands in a
 * queue and runs when a test calls finishAll, so the test can inspect, repeat or cancel an
 * operation while it is pending. Sends end in a fake transport that records the request and
 * answers with the status the test chose. A fixture ties model, queue and transport to a temporary
 * folder, and each test builds its own, so no state passes between tests.
 */
#include <deque>
#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "App/Help/DiagnosticReportModel.h"
#include "HelpTestSupport.h"

namespace qm {
namespace {

// Runs work only when asked, and hands results back at once: a test sees the busy state in
// between and decides when work ends.
class HeldExecutor final : public Executor {
public:
    void run(std::function<void()> work) override { held.push_back(std::move(work)); }
    bool isInline() const override { return true; }
    // Loops until the queue is empty rather than over a fixed count, so work queued by a running
    // job also finishes within this call.
    void finishAll()
    {
        while (!held.empty()) {
            // The job leaves the queue before it runs, so a job that queues more work, or drains
            // the queue itself, cannot meet itself there and run twice.
            auto work = std::move(held.front());
            held.pop_front();
            work();
        }
    }
    std::deque<std::function<void()>> held;
};

// The diagnostics service: answers with a status and, for 201, the receipt of the report sent.
class FakeService final : public DiagnosticTransport {
public:
    DiagnosticResponse send(const DiagnosticRequest& request) override
    {
        // Recorded before the status is looked at, so refused sends are counted as well.
        requests.push_back(request);
        DiagnosticResponse response;
        response.status = status;
        if (status == 201) {
            // The id is read back from the body that was sent, so the receipt can only match the
            // report if the model really put its current id on the wire.
            const auto sent = Json::parse(request.body.begin(), request.body.end());
            const std::string body =
                Json{{"id", sent["id"].get<std::string>()}, {"retainedDays", 30}}.dump();
            response.body.assign(body.begin(), body.end());
        }
        return response;
    }
    // Read at each send: a test sets it before finishAll to choose the answer. With a status other
    // than 201 the response body stays empty.
    int status = 201;
    std::vector<DiagnosticRequest> requests;
};

// Members are built in declaration order, so executor and service must stay above model, whose
// initializer passes both on. Moving model up would hand it null pointers or worse.
struct Fixture {
    std::shared_ptr<HeldExecutor> executor = std::make_shared<HeldExecutor>();
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    // The true is the switch for sending; SendFailuresLeaveTheReportSendable builds a second model
    // with false.
    DiagnosticReportModel model{DiagnosticReportModel::manualReport("1.4.2", "77"), true,
                                std::make_shared<DiagnosticSubmission>(service, "http://127.0.0.1:9"), executor};
    QTemporaryDir folder;

    std::filesystem::path write(const std::string& name, const std::string& bytes)
    {
        const auto path = std::filesystem::path(folder.path().toStdString()) / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file, so an import started right afterwards sees every byte. Binary mode keeps the
        // size exact for the limit tests.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // After this returns the import has ended, so failure, report and busy state can be checked
    // directly.
    void importNow(const std::filesystem::path& file)
    {
        model.importCrash(file);
        executor->finishAll();
    }
};

TEST(DiagnosticReportModel, StartsIdleWithTheManualReport)
{
    Fixture f;
    EXPECT_FALSE(f.model.isBusy());
    EXPECT_FALSE(f.model.consent());
    EXPECT_EQ(f.model.failure(), std::nullopt);
    EXPECT_EQ(f.model.receipt(), std::nullopt);
    EXPECT_EQ(f.model.report().kind, "manual");
    EXPECT_EQ(f.model.report().appVersion, "1.4.2");
    EXPECT_NE(f.model.previewText().find("\"kind\": \"manual\""), std::string::npos);
    EXPECT_TRUE(f.model.canExport());
    // The file name carries the report id, so a new report also proposes a new name.
    EXPECT_EQ(f.model.proposedExportName(), "Quillmarsh-report-" + f.model.report().id.string() + ".json");
}

TEST(DiagnosticReportModel, EveryNewReportDropsConsentReceiptAndFailure)
{
    Fixture f;
    f.model.setConsent(true);
    const auto id = f.model.report().id;
    // A fresh report has empty notes, so this sets the value it already has and must not create a
    // new report.
    f.model.updateNotes("");
    EXPECT_TRUE(f.model.consent()) << "the same text changes nothing";
    EXPECT_EQ(f.model.report().id, id);

    f.model.submit();
    f.executor->finishAll();
    ASSERT_TRUE(f.model.receipt());
    EXPECT_EQ(*f.model.receipt(), id);
    // Consent is still given here; it is the receipt that blocks a second send.
    EXPECT_FALSE(f.model.canSend());

    f.model.updateNotes("It froze while exporting.");
    EXPECT_FALSE(f.model.consent());
    EXPECT_EQ(f.model.receipt(), std::nullopt);
    EXPECT_NE(f.model.report().id, id);
    EXPECT_EQ(f.model.report().notes, "It froze while exporting.");

    f.model.setConsent(true);
    const auto before = f.model.report().id;
    // Starting over clears the notes but keeps the app version, and the new id separates it from
    // the report before.
    f.model.startWithoutCrashFile();
    EXPECT_FALSE(f.model.consent());
    EXPECT_NE(f.model.report().id, before);
    EXPECT_EQ(f.model.report().notes, "");
    EXPECT_EQ(f.model.report().appVersion, "1.4.2");
}

TEST(DiagnosticReportModel, OneSubmissionPerReport)
{
    Fixture f;
    // Without consent nothing is sent.
    f.model.submit();
    f.executor->finishAll();
    EXPECT_EQ(f.model.failure(), "Review the report and consent to sharing it before sending.");
    EXPECT_TRUE(f.service->requests.empty());

    f.model.setConsent(true);
    f.model.submit();
    EXPECT_TRUE(f.model.isBusy());
    f.model.submit(); // while busy: nothing
    f.model.updateNotes("ignored while busy");
    f.executor->finishAll();
    // One request despite two submits: the second came while the first was still held in the
    // queue. The notes edit made in that time was dropped too, not saved up for later.
    EXPECT_EQ(f.service->requests.size(), 1u);
    EXPECT_EQ(f.model.report().notes, "");
    ASSERT_TRUE(f.model.receipt());
    // Here the model is idle again, so this covers the receipt check and not the busy check above.
    f.model.submit(); // sent already
    f.executor->finishAll();
    EXPECT_EQ(f.service->requests.size(), 1u);
    // The body is exactly the preview.
    const auto& body = f.service->requests[0].body;
    EXPECT_EQ(std::string(body.begin(), body.end()), f.model.previewText());

    // A changed report may be sent once more, after a new consent.
    f.model.updateNotes("Second try");
    f.model.setConsent(true);
    f.model.submit();
    f.executor->finishAll();
    EXPECT_EQ(f.service->requests.size(), 2u);
}

TEST(DiagnosticReportModel, SendFailuresLeaveTheReportSendable)
{
    struct Case {
        int status;
        const char* failure;
    };
    // Each status has its own message, but the state afterwards is the same: idle, consent kept,
    // no receipt. A retry therefore needs no new consent, unlike a changed report.
    for (const auto& c : std::vector<Case>{
             {429, "Please wait a minute before sending another diagnostic report."},
             {400, "The reporting service could not accept this report. Export it and contact support."},
             {500, "The report could not be confirmed. You can retry or export it; keep the report ID when "
                   "contacting support."}}) {
        Fixture f;
        f.service->status = c.status;
        f.model.setConsent(true);
        f.model.submit();
        f.executor->finishAll();
        EXPECT_EQ(f.model.failure(), c.failure);
        EXPECT_FALSE(f.model.isBusy());
        EXPECT_TRUE(f.model.consent());
        EXPECT_EQ(f.model.receipt(), std::nullopt);
        EXPECT_TRUE(f.model.canSend());
    }
    // Switched off in this build: no send button, and a send is refused.
    Fixture off;
    // No submission object is passed, so canSend has to answer from the switch alone, even with
    // consent given.
    DiagnosticReportModel model(DiagnosticReportModel::manualReport("1.0", "1"), false, nullptr, off.executor);
    model.setConsent(true);
    EXPECT_FALSE(model.canSend());
}

TEST(DiagnosticReportModel, DescriptionLimit)
{
    Fixture f;
    // 2,000 is the last length allowed; 2,001 below is the first one refused.
    f.model.updateNotes(std::string(2000, 'a'));
    EXPECT_TRUE(f.model.canExport());
    f.model.setConsent(true);
    EXPECT_TRUE(f.model.canSend());
    f.model.updateNotes(std::string(2001, 'a'));
    EXPECT_FALSE(f.model.canExport());
    EXPECT_EQ(f.model.previewText(), DiagnosticReportModel::limitMessage);
    // The text over the limit is kept whole, not cut, so the user can shorten it.
    EXPECT_EQ(f.model.report().notes.size(), 2001u);
    // Changing the notes dropped the consent, so it is given again; otherwise canSend would be
    // false for that reason and the limit would go untested.
    f.model.setConsent(true);
    EXPECT_FALSE(f.model.canSend());
    // UTF-16 code units count: 1,000 characters outside the BMP are 2,000 units.
    std::string wide;
    // Each character is 4 bytes in UTF-8, so the text is 4,000 bytes, 1,000 code points and 2,000
    // UTF-16 units. Counting bytes would refuse it, and counting code points would accept the
    // extra letter added below.
    for (int i = 0; i < 1000; ++i)
        wide += "\xF0\x9F\xA7\xB5"; // 🧵
    f.model.updateNotes(wide);
    EXPECT_TRUE(f.model.canExport());
    f.model.updateNotes(wide + "a");
    EXPECT_FALSE(f.model.canExport());
}

TEST(DiagnosticReportModel, CrashFilesAreReadBoundedFromRegularFilesOnly)
{
    Fixture f;
    const std::string invalid =
        "Choose one of Quillmarsh's own crash reports, from its Crashes folder. Other programs' crash logs are not "
        "supported.";
    const std::string tooLarge = "This crash report exceeds the 8 MB import limit.";
    // A forked child aborts to produce this file; the version 1.2.3 expected below is the one that
    // child installs its handler with.
    const auto crash = test::makeCrashFile(f.folder.path().toStdString());
    ASSERT_TRUE(crash.has_value());

    f.importNow(*crash);
    EXPECT_EQ(f.model.failure(), std::nullopt);
    EXPECT_EQ(f.model.report().kind, "crash");
    EXPECT_EQ(f.model.report().appVersion, "1.2.3");
    EXPECT_EQ(f.model.report().notes, "");
    const auto imported = f.model.report();

    // A crash file padded to exactly the limit is parsed; one byte more is refused.
    std::ifstream in(*crash, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    bytes.resize(DiagnosticReport::maximumCrashBytes, ' ');
    f.importNow(f.write("limit.ips", bytes));
    // Rules out the size refusal only; another failure message would still pass here.
    EXPECT_NE(f.model.failure(), tooLarge);
    bytes.push_back(' ');
    f.importNow(f.write("over.ips", bytes));
    EXPECT_EQ(f.model.failure(), tooLarge);

    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string failure;
    };
    const auto root = std::filesystem::path(f.folder.path().toStdString());
    std::filesystem::create_directory(root / "folder.ips");
    // Opening a pipe for reading normally blocks until a writer appears, so an import that did so
    // would hang in finishAll instead of failing.
    ASSERT_EQ(::mkfifo((root / "pipe.ips").c_str(), 0600), 0);
    std::filesystem::create_symlink(*crash, root / "link.ips");
    const std::vector<Case> cases = {
        {"a folder", root / "folder.ips", invalid},
        {"a pipe (no writer: must not wait)", root / "pipe.ips", invalid},
        {"text", f.write("text.ips", "Process: Quillmarsh\nCrashed Thread: 0\n"), invalid},
        {"another program", f.write("other.ips", "{\"bug_type\":\"309\"}\n{\"bundleInfo\":{\"CFBundleIdentifier\":\"x\"}}"),
         invalid},
        {"missing", root / "missing.ips", DiagnosticReportModel::unreadableCrashMessage},
    };
    for (const auto& c : cases) {
        f.model.setConsent(true);
        // In the first row this changes the notes and so drops the consent. In later rows the
        // notes already read "before", so consent is still given when the import starts, and the
        // check below shows that a failed import withdraws it.
        f.model.updateNotes("before");
        const auto previous = f.model.report();
        f.importNow(c.file);
        EXPECT_EQ(f.model.failure(), c.failure) << c.name;
        // Compares the whole report, id included: a refused file must not even renew the id.
        EXPECT_EQ(f.model.report(), previous) << c.name;
        EXPECT_FALSE(f.model.consent()) << c.name;
        EXPECT_FALSE(f.model.isBusy()) << c.name;
    }
    // A link to a crash file is followed like the file.
    f.importNow(root / "link.ips");
    // The last row left a failure behind, so this also shows that a successful import clears it.
    EXPECT_EQ(f.model.failure(), std::nullopt);
    EXPECT_EQ(f.model.report().kind, "crash");
    (void)imported;
}

TEST(DiagnosticReportModel, CancelledOrSupersededImportsApplyNothing)
{
    Fixture f;
    const auto crash = test::makeCrashFile(f.folder.path().toStdString());
    ASSERT_TRUE(crash.has_value());
    const auto manual = f.model.report();

    f.model.importCrash(*crash);
    EXPECT_TRUE(f.model.isBusy());
    // While busy nothing else starts.
    f.model.startWithoutCrashFile();
    f.model.importCrash(*crash);
    // Only the first import was queued; the two calls made while busy added nothing.
    EXPECT_EQ(f.executor->held.size(), 1u);
    f.model.cancelWork();
    EXPECT_FALSE(f.model.isBusy());
    // Cancelling freed the model at once but left the job in the queue. It runs now, and its late
    // result must be discarded.
    f.executor->finishAll();
    EXPECT_EQ(f.model.report(), manual);
    EXPECT_EQ(f.model.failure(), std::nullopt);

    // A cancelled send shows no failure and no receipt.
    f.model.setConsent(true);
    f.model.submit();
    f.model.cancelWork();
    f.executor->finishAll();
    EXPECT_EQ(f.model.receipt(), std::nullopt);
    EXPECT_EQ(f.model.failure(), std::nullopt);
    EXPECT_FALSE(f.model.isBusy());
}

TEST(DiagnosticReportModel, ExportWritesThePreviewAtomically)
{
    Fixture f;
    f.model.updateNotes("Export me");
    const auto path = std::filesystem::path(f.folder.path().toStdString()) / f.model.proposedExportName();
    EXPECT_EQ(f.model.exportSummary(path), "Summary exported. Nothing was sent.");
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), f.model.previewText());
    EXPECT_EQ(f.model.exportSummary(std::filesystem::path(f.folder.path().toStdString()) / "no" / "such" / "x.json"),
              "The report could not be exported. Choose a writable location.");
    f.model.updateNotes(std::string(2001, 'a'));
    // Notes over the limit give the same message as an unwritable place, and the file already at
    // this path must survive the refusal.
    EXPECT_EQ(f.model.exportSummary(path), "The report could not be exported. Choose a writable location.");
    // The earlier export is still whole.
    std::ifstream again(path, std::ios::binary);
    EXPECT_NE(std::string((std::istreambuf_iterator<char>(again)), {}).find("Export me"), std::string::npos);
}

} // namespace
} // namespace qm
