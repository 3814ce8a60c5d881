#pragma once

// Converts the designs selected in the library into machine files of one format: prepares
// every source in turn into a review row (the prepared file and its report, or why it could
// not be prepared), asks for an acknowledgement of warnings and failures, and writes the
// reviewed files into a folder without ever replacing a file. Designs are prepared and files
// written on several background lanes at once; results are applied strictly in source order
// and only while their batch is current. Main thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "App/Export/ExportReport.h"
#include "App/Export/ExportServices.h"
#include "Engine/Formats/WriteOptions.h"
#include "Engine/Model/Hoop.h"
#include "Engine/Production/Export/BatchExport.h"

namespace qm {

class LatestJobs;
class WorkPool;
template <typename Result>
class OrderedBatchRun;

class BatchConversionModel final : public QObject {
    Q_OBJECT
public:
    struct Source {
        std::string name;                       // the record's file name
        std::optional<std::filesystem::path> url; // none when the file is missing
        bool operator==(const Source&) const = default;
    };

    struct Row {
        std::int64_t id = 0; // index of the source
        std::string name;
        std::string outputName;
        std::optional<BatchExport> review;
        std::optional<std::string> error;
        bool written = false;
    };

    // Writes one reviewed file; BatchExport::writeNew by default.
    using Writer = std::function<void(const BatchExport& review, const std::filesystem::path& destination)>;

    static constexpr const char* writeFailurePrefix = "Not written: ";
    static constexpr const char* writeFailureSuffix = ". Existing files are never replaced.";

    // Given the shared pool (the default), the batch runs on a bounded pool of its own at lower
    // priority instead, batchThreadCount() threads, so that interactive work on the shared pool
    // (the editor's scene, the canvas frame) never waits behind it.
    explicit BatchConversionModel(std::vector<Source> sources, ExportServices services = {},
                                  QObject* parent = nullptr);
    ~BatchConversionModel() override;

    // The sources of a list of files: each named by its file name, without a URL when the
    // file does not exist. The entry point for a library selection.
    static std::vector<Source> sourcesFromFiles(const std::vector<std::filesystem::path>& files);
    // The hoops offered; choice k is entry k - 1.
    static const std::array<Hoop, 3>& hoops();

    const std::vector<Source>& sources() const { return sources_; }
    const std::string& formatID() const { return formatID_; }
    void setFormatID(std::string id);
    int pesVersion() const { return pesVersion_; }
    void setPESVersion(int version);
    int hoopChoice() const { return hoopChoice_; }
    void setHoopChoice(int choice);
    const std::optional<std::filesystem::path>& directory() const { return directory_; }
    // Every assignment clears the acknowledgement.
    void setDirectory(std::optional<std::filesystem::path> folder);
    bool acknowledged() const { return acknowledged_; }
    void setAcknowledged(bool value);
    const std::vector<Row>& rows() const { return rows_; }
    bool busy() const { return busy_; }
    bool completed() const { return completed_; }
    std::int64_t progress() const { return progress_; }
    std::uint64_t generation() const { return generation_; }
    void setWriteReviewed(Writer writer) { writeReviewed_ = std::move(writer); }
    // How many designs are prepared, or files written, at once (the threads of the own pool, or
    // the processor count for a given executor).
    std::size_t laneCount() const { return laneCount_; }
    void setLaneCount(std::size_t lanes) { laneCount_ = lanes == 0 ? 1 : lanes; }

    // The preparation identifier of the sheet: "pes-6-0".
    std::string preparationID() const;

    void cancel();
    void prepareAll();
    void exportReviewed();

    bool needsAcknowledgement() const;
    bool canExport() const;
    std::string preparationSummary() const;
    std::string completionSummary() const;

    // One source prepared into one row; any thread.
    static Row prepare(std::int64_t index, const Source& source, const std::string& outputName,
                       const std::string& formatID, const WriteOptions& options, const std::optional<Hoop>& hoop);
    // What a row's entry shows under its title.
    static std::vector<ReportLine> rowLines(const Row& row);
    // The warnings of a review: losses, findings and an overshot hoop.
    static std::int64_t warningCount(const BatchExport& review);

signals:
    void changed();
    void announced(const QString& text);

private:
    void finishPreparation(std::uint64_t token);
    void finishExport(std::uint64_t token);

    std::vector<Source> sources_;
    ExportServices services_;
    // The own pool, when the batch was given the shared one; stopped and waited for last.
    std::shared_ptr<WorkPool> pool_;
    std::unique_ptr<LatestJobs> jobs_;
    Writer writeReviewed_;
    std::size_t laneCount_ = 1;
    std::shared_ptr<OrderedBatchRun<Row>> preparing_;
    std::shared_ptr<OrderedBatchRun<std::optional<std::string>>> writing_;

    std::string formatID_ = "pes";
    int pesVersion_ = 6;
    int hoopChoice_ = 0;
    std::optional<std::filesystem::path> directory_;
    bool acknowledged_ = false;
    std::vector<Row> rows_;
    bool busy_ = false;
    bool completed_ = false;
    std::int64_t progress_ = 0;
    std::uint64_t generation_ = 1;
};

} // namespace qm
