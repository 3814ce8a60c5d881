/*
 * Prepares the rows of one arrangement on an executor from copies of the request and design, so
 * the work never reads the model's state. prepare() starts a pass, while setRequest() and
 * invalidate() only empty the rows and stop the old one. Every new pass raises the revision, and a
 * finished list is kept only if its revision and request still match.
 */
#include "App/Sheets/Lettering/MonogramGalleryModel.h"

#include "Engine/Foundation/Cancellation.h"

namespace qm {

namespace {
constexpr const char* kRowsJob = "rows";
} // namespace

MonogramGalleryModel::MonogramGalleryModel(Design source, Request request, std::shared_ptr<Executor> executor,
                                           QObject* parent)
    : QObject(parent), source_(std::move(source)), request_(std::move(request)), jobs_(this, std::move(executor))
{
}

MonogramGalleryModel::~MonogramGalleryModel()
{
    jobs_.cancelAll();
}

void MonogramGalleryModel::setRequest(Request request)
{
    if (request == request_)
        return;
    request_ = std::move(request);
    invalidate();
}

void MonogramGalleryModel::invalidate()
{
    ++revision_;
    jobs_.cancel(kRowsJob);
    rows_.clear();
    preparing_ = false;
    emit changed();
}

void MonogramGalleryModel::prepare()
{
    invalidate();
    // Read after invalidate() has raised it: from 1 the pass runs as 2, and a later invalidate()
    // makes it 3, so the result of 2 is dropped.
    const auto revision = revision_;
    preparing_ = true;
    emit changed();
    jobs_.start(
        kRowsJob, [request = request_, source = source_] { return preparedRows(request, source); },
        [this, revision, request = request_](std::vector<Row> rows) {
            if (revision != revision_ || !(request == request_))
                return;
            rows_ = std::move(rows);
            preparing_ = false;
            emit changed();
        });
}

void MonogramGalleryModel::cancel()
{
    // The revision stays as it is, and the rows were already emptied when the pass began.
    jobs_.cancel(kRowsJob);
    if (!preparing_)
        return;
    preparing_ = false;
    emit changed();
}

std::vector<MonogramGalleryModel::Row> MonogramGalleryModel::preparedRows(const Request& request, const Design& source)
{
    std::vector<Row> rows;
    const Monogram::Initials initials{request.first, request.middle, request.last, request.partnerFirst};
    for (const auto& style : Monogram::catalogue()) {
        if (style.arrangement != request.arrangement)
            continue;
        checkCancellation();
        try {
            rows.push_back(
                {style, MonogramPreparation(source, style, initials, request.font, request.use, request.heightMM), {}});
        } catch (const CancellationError&) {
            // Must come before the general handler, or a cancelled pass could turn into a failure
            // row and carry on.
            throw;
        } catch (const std::exception& error) {
            rows.push_back({style, std::nullopt, userFacingMessage(error)});
        }
    }
    return rows;
}

} // namespace qm

#include "moc_MonogramGalleryModel.cpp"
