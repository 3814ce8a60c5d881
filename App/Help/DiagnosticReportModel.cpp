/*
 * Holds one diagnostic report and runs its slow work, reading a crash file or sending, on the
 * executor. Both jobs take the same path: draw a fresh token into generation_, set busy_, renew
 * work_, announce the change, then run on copies of the data. The outcome comes back through
 * deliver() and is applied only while its token is still the current one. Replacing the report
 * drops what was tied to the old one: consent, receipt and failure. Preview, the export check and
 * the export itself go through the same encoding.
 */
#include "App/Help/DiagnosticReportModel.h"

#include <QSaveFile>
#include <QString>

#include "App/Help/SystemVersion.h"
#include "App/Kit/MainThread.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

// Members are initialized in declaration order and report_ is declared before the running version
// and build, so these two read report_ after the move and not the emptied parameter.
DiagnosticReportModel::DiagnosticReportModel(DiagnosticReport report, bool submissionEnabled,
                                             std::shared_ptr<const DiagnosticSubmission> submission,
                                             std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), report_(std::move(report)), submissionEnabled_(submissionEnabled),
      submission_(std::move(submission)), executor_(std::move(executor)), generation_(Uuid::random()),
      runningVersion_(report_.appVersion), runningBuild_(report_.build)
{
}

DiagnosticReportModel::~DiagnosticReportModel()
{
    // A read or send still running applies nothing once the model is gone; asking it to stop
    // ends the upload early.
    work_.request_stop();
}

std::string DiagnosticReportModel::buildArchitecture()
{
#if defined(__aarch64__)
    return "arm64";
#elif defined(__x86_64__)
    return "x86_64";
#else
    return "unknown";
#endif
}

DiagnosticReport DiagnosticReportModel::manualReport(const std::string& appVersion, const std::string& build)
{
    return DiagnosticReport::manual(appVersion, build, OperatingSystemVersion::current().dotted(), buildArchitecture());
}

void DiagnosticReportModel::setConsent(bool consent)
{
    if (consent_ == consent)
        return;
    consent_ = consent;
    emit changed();
}

std::string DiagnosticReportModel::previewText() const
{
    // Encoding can throw. That case and bytes that are not valid UTF-8 both end in the limit
    // message.
    try {
        const auto bytes = report_.encoded();
        std::string text(bytes.begin(), bytes.end());
        if (isValidUTF8(text))
            return text;
    } catch (const std::exception&) {
    }
    return limitMessage;
}

bool DiagnosticReportModel::canExport() const
{
    // Encodes the whole report just to see whether it throws, so each call costs a full encoding.
    // canSend() asks this last for that reason: its flag tests come first and cut it short.
    try {
        (void)report_.encoded();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void DiagnosticReportModel::replaceReport(DiagnosticReport report)
{
    // Consent and receipt count for one exact report. A new one must be agreed to again, and with
    // the receipt gone submit() accepts it. Nothing is emitted here; the callers do that once the
    // state is complete.
    report_ = std::move(report);
    consent_ = false;
    receipt_.reset();
    failure_.reset();
}

void DiagnosticReportModel::updateNotes(const std::string& notes)
{
    // Unchanged notes must stop here, since going on would withdraw consent although the report is
    // the same.
    if (busy_ || notes == report_.notes)
        return;
    replaceReport(report_.replacingNotes(notes));
    emit changed();
}

void DiagnosticReportModel::startWithoutCrashFile()
{
    if (busy_)
        return;
    // Uses the version and build kept since construction, because report_ may by now describe a
    // crash file instead of the running program.
    replaceReport(manualReport(runningVersion_, runningBuild_));
    emit changed();
}

namespace {

// Hands a result back to the main thread: at once under an inline executor (tests), else
// through the event loop unless the model is gone by then.
void deliver(const QPointer<QObject>& context, bool inlineRun, std::function<void()> apply)
{
    // An inline executor has already run the job on the caller's thread, so the result is applied
    // before importCrash() or submit() returns.
    if (inlineRun)
        apply();
    else
        postToMain(context, std::move(apply));
}

} // namespace

void DiagnosticReportModel::importCrash(const std::filesystem::path& file)
{
    if (busy_)
        return;
    const Uuid token = Uuid::random();
    generation_ = token;
    busy_ = true;
    failure_.reset();
    consent_ = false;
    receipt_.reset();
    // A stop request cannot be taken back, so each job needs a new source; reusing a stopped one
    // would cancel the new job at once.
    work_ = std::stop_source();
    emit changed();

    const auto stop = work_.get_token();
    QPointer<DiagnosticReportModel> self(this);
    executor_->run([self, context = QPointer<QObject>(this), file, stop, token, inlineRun = executor_->isInline()] {
        std::optional<DiagnosticReport> report;
        std::optional<std::string> failure;
        {
            CancellationScope scope(stop);
            try {
                report = readCrashReport(file);
                // A stop that comes after the file was parsed is still caught here, which is why
                // the handler below clears a report that may already be filled.
                checkCancellation();
            } catch (const CancellationError&) {
                report.reset();
            } catch (const DiagnosticReport::ReportError& error) {
                // The more specific handlers must stand before std::exception: a cancellation is
                // no failure, and a report error brings its own sentence, with the general one
                // only as a fallback.
                failure = error.errorDescription().value_or(unreadableCrashMessage);
            } catch (const std::exception&) {
                failure = unreadableCrashMessage;
            }
        }
        const bool cancelled = stop.stop_requested();
        deliver(context, inlineRun, [self, report, failure, token, cancelled] {
            // With another token the result is stale, and busy_ must be left alone too: it belongs
            // to a newer job or was already cleared by cancelWork().
            if (!self || self->generation_ != token)
                return;
            if (!cancelled) {
                if (report)
                    self->report_ = *report;
                else if (failure)
                    self->failure_ = failure;
            }
            self->busy_ = false;
            emit self->changed();
        });
    });
}

void DiagnosticReportModel::submit()
{
    // A receipt blocks a second send of the same report, while a failure does not, so the user can
    // try again.
    if (busy_ || receipt_)
        return;
    busy_ = true;
    failure_.reset();
    work_ = std::stop_source();
    // A send takes the generation too, so that cancelWork() can retire it.
    const Uuid token = Uuid::random();
    generation_ = token;
    emit changed();

    const auto stop = work_.get_token();
    QPointer<DiagnosticReportModel> self(this);
    // The report, consent and enabled flag are copied on the main thread. The worker therefore
    // never reads the model's members, and later changes to them do not alter what is being sent.
    executor_->run([self, context = QPointer<QObject>(this), stop, token, report = report_, consent = consent_, enabled = submissionEnabled_,
                    submission = submission_, inlineRun = executor_->isInline()] {
        std::optional<Uuid> receipt;
        std::optional<std::string> failure;
        {
            CancellationScope scope(stop);
            try {
                // A missing submission service is thrown as an error so that it reaches the user
                // through the same message path as a failed send.
                if (!submission)
                    throw DiagnosticSubmission::SubmissionError(DiagnosticSubmission::SubmissionError::Case::unavailable);
                receipt = submission->submit(report, consent, enabled);
            } catch (const CancellationError&) {
            } catch (const std::exception& error) {
                failure = userFacingMessage(error);
            }
        }
        const bool cancelled = stop.stop_requested();
        deliver(context, inlineRun, [self, receipt, failure, token, cancelled] {
            if (!self || self->generation_ != token)
                return;
            if (receipt && !cancelled)
                self->receipt_ = receipt;
            else if (failure && !cancelled)
                self->failure_ = failure;
            self->busy_ = false;
            emit self->changed();
        });
    });
}

void DiagnosticReportModel::cancelWork()
{
    // Does not wait for the worker. The new generation makes the late result stale, so busy_ can
    // be cleared right away and another job may start while the old one winds down.
    work_.request_stop();
    generation_ = Uuid::random();
    if (busy_) {
        busy_ = false;
        emit changed();
    }
}

DiagnosticReport DiagnosticReportModel::readCrashReport(const std::filesystem::path& file)
{
    std::vector<std::uint8_t> bytes;
    try {
        // One byte over the import limit, so that a larger file is told apart; a file that
        // claims more is refused before anything is read.
        bytes = readFileBounded(file, DiagnosticReport::maximumCrashBytes + 1);
    } catch (const FileReadError& error) {
        switch (error.errorCase()) {
        case FileReadError::Case::notRegularFile:
            throw DiagnosticReport::ReportError(DiagnosticReport::ReportError::Case::invalidCrash);
        case FileReadError::Case::tooLarge:
            throw DiagnosticReport::ReportError(DiagnosticReport::ReportError::Case::tooLarge);
        // Other read errors pass through unchanged; importCrash() turns them into its general
        // message.
        default:
            throw;
        }
    }
    return DiagnosticReport::importingCrash(ByteView(bytes.data(), bytes.size()));
}

std::string DiagnosticReportModel::proposedExportName() const
{
    return "Quillmarsh-report-" + report_.id.string() + ".json";
}

std::string DiagnosticReportModel::exportSummary(const std::filesystem::path& destination) const
{
    const std::string failed = "The report could not be exported. Choose a writable location.";
    try {
        // Encoding comes before the file is opened, so a report that cannot be encoded never
        // touches the destination.
        const auto bytes = report_.encoded();
        QSaveFile out(QString::fromStdString(destination.string()));
        if (!out.open(QIODevice::WriteOnly))
            return failed;
        const auto size = static_cast<qint64>(bytes.size());
        // QSaveFile writes to a temporary file and replaces the destination only in commit(). A
        // short write skips the commit, and an existing file stays as it was.
        if (out.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !out.commit())
            return failed;
        return "Summary exported. Nothing was sent.";
    } catch (const std::exception&) {
        return failed;
    }
}

} // namespace qm

#include "moc_DiagnosticReportModel.cpp"
