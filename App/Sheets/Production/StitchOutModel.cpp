/*
 * Keeps one worksheet PDF that matches the current design, multiplier, tail length and sew-speed
 * profile. The setters, the editor's design change and the profile observer all lead to restart(),
 * which drops the held bytes, takes a Request from the current inputs and gives worksheet() to
 * work_. The callbacks then fill pdfData_ or failure_ and emit changed(). Saving does no drawing
 * of its own: savePDF() picks a destination and writePDF() writes the bytes already held.
 */
#include "App/Sheets/Production/StitchOutModel.h"

#include <QSaveFile>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/SettingsStore.h"
#include "App/Kit/SewSpeedProfileStore.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Production/Sewing/StitchOutReport.h"
#include "Render/Worksheet/StitchOutPDF.h"

namespace qm {

StitchOutModel::StitchOutModel(DesignEditorModel* editor, SettingsStore* store, std::shared_ptr<DialogService> dialogs,
                               std::chrono::milliseconds pause, std::shared_ptr<Executor> executor, QObject* parent)
    : QObject(parent), editor_(editor), store_(store), dialogs_(std::move(dialogs)),
      work_(this, pause, std::move(executor))
{
    if (editor_)
        connect(editor_, &DesignEditorModel::changed, this, [this](EditorField field) {
            // The other editor fields do not enter the Request, so a change of theirs must not
            // discard a finished PDF.
            if (field == EditorField::design)
                restart();
        });
    // Another profile in force makes another worksheet.
    SewSpeedProfileStore::observe(store_, this, [this] { restart(); });
    restart();
}

StitchOutModel::~StitchOutModel()
{
    // The callbacks given to work_ capture this, so the run is stopped before the members go.
    work_.cancel();
}

QByteArray StitchOutModel::worksheet(const Request& request)
{
    const StitchOutReport report(request.design, request.multiplier, request.tail, request.profile);
    const Bytes bytes = StitchOutPDF::make(StitchOutSheet::fromReport(report));
    // This constructor copies the data, so the result does not depend on the local bytes.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::string StitchOutModel::suggestedFileName(const std::optional<std::filesystem::path>& filePath,
                                              const std::string& sourceName)
{
    const std::filesystem::path name = filePath ? filePath->filename() : std::filesystem::path(sourceName).filename();
    std::string base = name.string();
    // Only the last extension goes: "rose.v2.dst" gives "rose.v2-stitch-out.pdf". A dot in first
    // place is part of the name, so ".dst" stays whole instead of leaving an empty base.
    if (const auto dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.erase(dot);
    return base + "-stitch-out.pdf";
}

void StitchOutModel::setMultiplier(double value)
{
    // 0.0 and -0.0 compare equal, so the sign is compared too. NaN equals nothing, itself
    // included, and therefore restarts each time.
    if (value == multiplier_ && std::signbit(value) == std::signbit(multiplier_))
        return;
    multiplier_ = value;
    restart();
}

void StitchOutModel::setTailMeters(double value)
{
    if (value == tailMeters_ && std::signbit(value) == std::signbit(tailMeters_))
        return;
    tailMeters_ = value;
    restart();
}

std::optional<QByteArray> StitchOutModel::currentPDF() const
{
    // Every change of an input drops the PDF at once, so a PDF held is one of the values on
    // screen.
    return pdfData_;
}

StitchOutModel::Request StitchOutModel::currentRequest() const
{
    return Request{editor_ ? editor_->design() : Design{}, multiplier_, tailMeters_,
                   SewSpeedProfileStore::currentProfile(store_.data())};
}

void StitchOutModel::restart()
{
    // The old result is dropped and announced before the new run starts, so listeners do not see
    // it beside the new inputs.
    preparing_ = true;
    failure_.reset();
    pdfData_.reset();
    emit changed();
    if (!editor_) {
        work_.cancel();
        return;
    }
    // The request is captured by value here, on the calling thread, so the background work reads
    // neither the editor nor the store.
    work_.restart([input = currentRequest()] { return worksheet(input); },
                  [this](QByteArray bytes) {
                      pdfData_ = std::move(bytes);
                      preparing_ = false;
                      emit changed();
                  },
                  [this](const std::exception& error) {
                      failure_ = userFacingMessage(error);
                      preparing_ = false;
                      emit changed();
                  });
}

bool StitchOutModel::savePDF()
{
    if (!pdfData_ || !dialogs_ || !editor_)
        return false;
    SavePanelRequest panel;
    panel.title = "Save Stitch-Out Sheet";
    panel.suggestedName = suggestedFileName(editor_->filePath(), editor_->sourceName());
    panel.filters = {FileFilter{"PDF documents", {"pdf"}}};
    // Beside the design, not in whatever folder the program was started from.
    if (const auto& file = editor_->filePath(); file && file->has_parent_path())
        panel.directory = file->parent_path();
    const auto destination = dialogs_->saveFile(panel);
    if (!destination)
        return false;
    return writePDF(*destination);
}

bool StitchOutModel::writePDF(const std::filesystem::path& destination)
{
    if (!pdfData_)
        return false;
    QSaveFile out(QString::fromStdString(destination.string()));
    // QSaveFile replaces the destination in commit(), so a failed open, a short write or a failed
    // commit leaves an existing file as it was. The PDF stays held, and saving can be tried again.
    if (!out.open(QIODevice::WriteOnly) || out.write(*pdfData_) != pdfData_->size() || !out.commit()) {
        failure_ = out.errorString().toStdString();
        emit changed();
        return false;
    }
    return true;
}

void StitchOutModel::close()
{
    // With editor_ null, a later restart() from the profile observer starts no run and savePDF()
    // returns false.
    work_.cancel();
    editor_ = nullptr;
}

} // namespace qm

#include "moc_StitchOutModel.cpp"
