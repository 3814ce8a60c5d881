/*
 * Converts a batch of design files in two phases: prepareAll builds a reviewable export for each
 * source, and exportReviewed writes the clean ones to the chosen folder. Both phases run as
 * ordered batch runs whose jobs work on copies, while their apply and finish handlers update the
 * rows and the progress. Changing the format, PES version or hoop cancels the work and clears the
 * rows, so a review always matches the current settings. A generation counter, raised by each
 * cancel, lets handlers of an abandoned run recognise that they are late and do nothing. Export
 * opens only once every source has a row and any problems are acknowledged.
 */
#include "App/Export/BatchConversionModel.h"

#include <QThread>

#include "App/Export/ExportTexts.h"
#include "App/Export/OrderedBatchRun.h"
#include "App/Kit/Formatting.h"
#include "App/Kit/LatestJobs.h"
#include "App/Kit/Observable.h"
#include "App/Kit/WorkPool.h"
#include "Engine/Document/DesignFileReader.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Foundation/Cancellation.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

namespace {

// Batch work must not fill the shared pool that interactive work runs on.
std::shared_ptr<WorkPool> ownPoolInsteadOf(const std::shared_ptr<Executor>& executor)
{
    // A null result tells the constructor to use the caller's executor. With no executor, or with
    // the shared pool, the model gets its own low-priority pool.
    if (executor && executor != poolExecutor())
        return nullptr;
    return std::make_shared<WorkPool>(batchThreadCount(), QThread::LowPriority);
}

} // namespace

// The initialisers build on each other: pool_ reads services_, and jobs_ and laneCount_ read
// pool_. Members are initialised in declaration order, so the class must declare them in that
// sequence. The services parameter has been moved from by then, which is why services_ is read
// instead.
BatchConversionModel::BatchConversionModel(std::vector<Source> sources, ExportServices services, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), services_(std::move(services)),
      pool_(ownPoolInsteadOf(services_.executor)),
      jobs_(std::make_unique<LatestJobs>(this, pool_ ? std::shared_ptr<Executor>(pool_) : services_.executor)),
      writeReviewed_([](const BatchExport& review, const std::filesystem::path& destination) {
          review.writeNew(destination);
      }),
      laneCount_(static_cast<std::size_t>(pool_ ? pool_->maxThreadCount() : std::max(1, QThread::idealThreadCount())))
{
}

BatchConversionModel::~BatchConversionModel()
{
    // The steps that run end at their next cancellation check; the own pool waits for them.
    jobs_.reset();
    // pool_ is null when the caller's executor is in use, and that one is left running.
    if (pool_)
        pool_->shutDown();
}

std::vector<BatchConversionModel::Source>
BatchConversionModel::sourcesFromFiles(const std::vector<std::filesystem::path>& files)
{
    std::vector<Source> out;
    for (const auto& file : files) {
        std::error_code error;
        // The overload with an error code does not throw. A path that is missing or not a regular
        // file still becomes a source, without a url, so prepare reports it as a failed row
        // instead of dropping it silently.
        const bool exists = std::filesystem::is_regular_file(file, error);
        out.push_back(Source{file.filename().string(), exists ? std::optional(file) : std::nullopt});
    }
    return out;
}

const std::array<Hoop, 3>& BatchConversionModel::hoops() { return offeredExportHoops(); }

void BatchConversionModel::setFormatID(std::string id)
{
    // The prepared rows hold bytes made for the old format, so they must not outlive the change.
    if (assignIfChanged(formatID_, std::move(id)))
        cancel();
}

void BatchConversionModel::setPESVersion(int version)
{
    if (assignIfChanged(pesVersion_, version))
        cancel();
}

void BatchConversionModel::setHoopChoice(int choice)
{
    if (assignIfChanged(hoopChoice_, choice))
        cancel();
}

void BatchConversionModel::setDirectory(std::optional<std::filesystem::path> folder)
{
    // The prepared bytes do not depend on the folder, so the rows stay. The acknowledgement is
    // withdrawn, even if the same folder is chosen again.
    directory_ = std::move(folder);
    acknowledged_ = false;
    emit changed();
}

void BatchConversionModel::setAcknowledged(bool value)
{
    if (assignIfChanged(acknowledged_, value))
        emit changed();
}

std::string BatchConversionModel::preparationID() const
{
    // Joins the three settings whose change cancels a preparation: "dst", 6 and 1 give "dst-6-1".
    return formatID_ + "-" + std::to_string(pesVersion_) + "-" + std::to_string(hoopChoice_);
}

void BatchConversionModel::cancel()
{
    // Raised before anything is stopped, so a handler of the old run that still arrives finds a
    // different generation and leaves the cleared rows alone.
    ++generation_;
    if (preparing_)
        preparing_->stop();
    if (writing_)
        writing_->stop();
    jobs_->cancelAll();
    rows_.clear();
    acknowledged_ = false;
    completed_ = false;
    busy_ = false;
    progress_ = 0;
    emit changed();
}

// ---- Preparation ---------------------------------------------------------------------------------

void BatchConversionModel::prepareAll()
{
    cancel();
    // Must be read after cancel(), which raises the generation; a token taken earlier would make
    // this run ignore its own results.
    const auto token = generation_;
    busy_ = true;
    WriteOptions options = WriteOptions::defaults();
    options.pesVersion = pesVersion_;
    // A choice below 1 means no hoop, and the review then carries no hoop check.
    const auto hoop = hoopChoice_ >= 1 ? offeredExportHoop(hoopChoice_) : std::nullopt;
    // The format id serves as the extension when no codec is found or its format lists none.
    std::string extension = formatID_;
    if (const auto codec = CodecRegistry::standard().codecForFormatID(formatID_);
        codec && !codec->format().extensions.empty())
        extension = codec->format().extensions.front();
    std::vector<std::string> names;
    for (const auto& source : sources_)
        names.push_back(source.name);
    auto outputNames = BatchExport::outputNames(names, extension);
    emit changed();
    // With no sources there is nothing to run; finishing directly clears the busy state and
    // announces nothing.
    if (sources_.empty()) {
        finishPreparation(token);
        return;
    }
    OrderedBatchRun<Row>::Handlers handlers;
    handlers.work = [this, names = std::move(outputNames), formatID = formatID_, options,
                     hoop](std::size_t index) -> std::optional<OrderedBatchRun<Row>::Work> {
        // The job captures copies and not the model, so it can run on another thread while the
        // model changes or is cancelled.
        return [index, source = sources_[index], outputName = names[index], formatID, options, hoop] {
            return prepare(static_cast<std::int64_t>(index), source, outputName, formatID, options, hoop);
        };
    };
    handlers.apply = [this, token](std::size_t, std::optional<Row> row) {
        // A missing row is not added. The row count then stays below the source count, which keeps
        // canExport false.
        if (generation_ != token || !row)
            return;
        rows_.push_back(std::move(*row));
        ++progress_;
        emit changed();
    };
    handlers.finish = [this, token] { finishPreparation(token); };
    preparing_ = OrderedBatchRun<Row>::start(*jobs_, "prepare", sources_.size(), laneCount_, std::move(handlers));
}

void BatchConversionModel::finishPreparation(std::uint64_t token)
{
    if (generation_ != token)
        return;
    busy_ = false;
    emit changed();
    // Announced only when each source has its row, so an incomplete run ends without a summary.
    if (!rows_.empty() && rows_.size() == sources_.size())
        emit announced(QString::fromStdString(preparationSummary()));
}

BatchConversionModel::Row BatchConversionModel::prepare(std::int64_t index, const Source& source,
                                                        const std::string& outputName, const std::string& formatID,
                                                        const WriteOptions& options, const std::optional<Hoop>& hoop)
{
    Row row;
    row.id = index;
    row.name = source.name;
    row.outputName = outputName;
    try {
        if (!source.url)
            throw FileReadError::notFound(source.name);
        const auto extension = DesignFileReader::lowerExtension(*source.url);
        if (extension == "qmdesign") {
            const auto document = QMDesignDocument::read(*source.url);
            // A document that is read-only or holds foreign objects is refused, and the refusal
            // becomes this row's error.
            if (document.isReadOnly || !document.foreignObjects.empty())
                throw QMDesignDocument::Error::readOnly();
            row.review = BatchExport::prepare(document.design, formatID, options, hoop);
        } else {
            // Other formats are passed on as raw bytes, read up to a size limit that depends on
            // the extension.
            const auto data = readFileBounded(*source.url, designFileByteLimit(extension));
            row.review = BatchExport::prepare(ByteView(data.data(), data.size()), source.name, formatID, options, hoop);
        }
    } catch (const CancellationError&) {
        // Passed on so that a cancelled job does not become a row with an error.
        throw;
    } catch (const std::exception& error) {
        // After preparation a row with an error holds no review, so there is nothing in it to
        // export.
        row.review.reset();
        row.error = exportFailureMessage(error);
    }
    return row;
}

// ---- Review --------------------------------------------------------------------------------------------

std::int64_t BatchConversionModel::warningCount(const BatchExport& review)
{
    // Two losses, one quality issue and a hoop that does not fit count as 4. A review without a
    // hoop check adds nothing for the hoop.
    return static_cast<std::int64_t>(review.report.losses.size() + review.qualityIssues.size()) +
           (review.hoop && !review.hoop->fits ? 1 : 0);
}

bool BatchConversionModel::needsAcknowledgement() const
{
    // Failed rows count as well, because the export will leave them out and the user should know
    // that first.
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) {
        return row.error || (row.review && row.review->requiresAcknowledgment());
    });
}

bool BatchConversionModel::canExport() const
{
    const bool someClean =
        std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.review && !row.error; });
    // A run still in progress, a finished export or a row not yet delivered each block the export.
    // One clean row is enough to start; failed rows are skipped.
    return !busy_ && !completed_ && directory_ && rows_.size() == sources_.size() && someClean &&
           (!needsAcknowledgement() || acknowledged_);
}

std::string BatchConversionModel::preparationSummary() const
{
    std::int64_t failed = 0;
    std::int64_t warned = 0;
    for (const auto& row : rows_) {
        // A row is counted once at most, with failure taking precedence over warnings.
        if (row.error)
            ++failed;
        else if (row.review && warningCount(*row.review) > 0)
            ++warned;
    }
    return batchPreparationStatus(static_cast<std::int64_t>(rows_.size()), failed, warned);
}

std::string BatchConversionModel::completionSummary() const
{
    // Everything not written is reported as the remainder, both rows that failed in preparation
    // and those whose write failed.
    const auto written = std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return row.written; });
    return batchCompletionStatus(written, static_cast<std::int64_t>(rows_.size()) - written);
}

std::vector<ReportLine> BatchConversionModel::rowLines(const Row& row)
{
    using K = ReportLine::Kind;
    std::vector<ReportLine> lines;
    if (row.written)
        lines.push_back({K::title, "Written", "checkmark.circle.fill", ReportLine::Tone::success, "Written", {}});
    // The error does not end the list: a row whose write failed still has its review, so its
    // counts and warnings follow.
    if (row.error)
        lines.push_back({K::failure, *row.error, {}, ReportLine::Tone::error, "Error: " + *row.error, {}});
    if (row.review) {
        const auto& review = *row.review;
        const auto counts = stitchAndByteCounts(review.report.stitchesWritten, static_cast<std::int64_t>(review.data.size()));
        lines.push_back({K::counts, counts, {}, ReportLine::Tone::secondary, counts, {}});
        if (review.hoop)
            lines.push_back(hoopFitLine(*review.hoop));
        else
            lines.push_back({K::hoop, "Hoop fit has not been checked.", {}, ReportLine::Tone::warning,
                             "Warning: Hoop fit has not been checked.", {}});
        if (review.report.isLossless())
            lines.push_back({K::lossless, "No stitch-format changes required.", {}, ReportLine::Tone::primary,
                             "No stitch-format changes required.", {}});
        for (const auto& loss : review.report.losses)
            lines.push_back(warningLine(K::loss, loss.message()));
        for (const auto& issue : review.qualityIssues)
            lines.push_back(warningLine(K::issue, issue.message));
    }
    return lines;
}

// ---- Export --------------------------------------------------------------------------------------------

void BatchConversionModel::exportReviewed()
{
    if (!canExport() || !directory_)
        return;
    // Being busy makes canExport false, so a second call during the run returns at once.
    busy_ = true;
    progress_ = 0;
    emit changed();
    const auto token = generation_;
    using Outcome = std::optional<std::string>;
    OrderedBatchRun<Outcome>::Handlers handlers;
    // Rows already written or without a clean review are passed over without any work.
    handlers.work = [this, folder = *directory_](std::size_t index) -> std::optional<OrderedBatchRun<Outcome>::Work> {
        const auto& row = rows_[index];
        if (row.written || !row.review || row.error)
            return std::nullopt;
        // The review, the writer and the full destination path are copied into the job, so
        // choosing another folder while files are being written does not redirect them.
        return [writer = writeReviewed_, review = *row.review, destination = folder / row.outputName]() -> Outcome {
            // A batch cancelled before this file started writes nothing more.
            checkCancellation();
            try {
                writer(review, destination);
                return std::nullopt;
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception& error) {
                // A failed write is returned as text and affects only its own row; the other files
                // go on.
                return writeFailurePrefix + userFacingMessageTrimmed(error) + writeFailureSuffix;
            }
        };
    };
    handlers.apply = [this, token](std::size_t index, std::optional<Outcome> outcome) {
        // Tested before rows_ is indexed, since a cancel empties the rows and the index would
        // point past the end.
        if (generation_ != token)
            return;
        // Two levels of optional are in play: the outer one is empty when the row had no outcome,
        // the inner one when the write succeeded. A passed-over row therefore keeps its earlier
        // error.
        if (outcome) {
            rows_[index].error = *outcome;
            rows_[index].written = !*outcome;
        }
        // Advances without an outcome too, so skipped rows do not hold the progress back.
        ++progress_;
        emit changed();
    };
    handlers.finish = [this, token] { finishExport(token); };
    writing_ = OrderedBatchRun<Outcome>::start(*jobs_, "write", rows_.size(), laneCount_, std::move(handlers));
}

void BatchConversionModel::finishExport(std::uint64_t token)
{
    if (generation_ != token)
        return;
    // Stays set until cancel() clears it, so the same prepared batch cannot be exported twice.
    completed_ = true;
    busy_ = false;
    emit changed();
    emit announced(QString::fromStdString(completionSummary()));
}

} // namespace qm

#include "moc_BatchConversionModel.cpp"
