#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "App/Kit/Executor.h"
#include "App/Kit/LatestJobs.h"
#include "Engine/Lettering/Monogram.h"
#include "Engine/Lettering/MonogramPreparation.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/EmbroideryFont.h"

namespace qm {

// The gallery of the Add Monogram sheet without a display: for the font, initials,
// arrangement, use and height the sheet holds (its request), one prepared monogram per style
// of the arrangement, built against a copy of the design taken when the sheet opened. A pass
// runs in the background, one style after another, and publishes all rows at once; a pass whose
// request or revision is no longer current is dropped. Main thread only.
class MonogramGalleryModel final : public QObject {
    Q_OBJECT
public:
    struct Request {
        EmbroideryFont font;
        std::string first;
        std::string middle;
        std::string last;
        std::string partnerFirst;
        Monogram::Arrangement arrangement = Monogram::Arrangement::traditional;
        Monogram::Use use = Monogram::Use::towel;
        double heightMM = 80;
        bool operator==(const Request&) const = default;
    };

    // One style of the gallery: its preparation, or the sentence why it failed.
    struct Row {
        Monogram::Style style;
        std::optional<MonogramPreparation> prepared;
        std::optional<std::string> failure;
        bool operator==(const Row&) const = default;
    };

    MonogramGalleryModel(Design source, Request request, std::shared_ptr<Executor> executor = poolExecutor(),
                         QObject* parent = nullptr);
    ~MonogramGalleryModel() override;

    const Design& source() const { return source_; }
    const Request& request() const { return request_; }
    // A request that differs from the current one empties the rows and starts a new pass
    // without preparing (invalidate); an equal one changes nothing.
    void setRequest(Request request);
    const std::vector<Row>& rows() const { return rows_; }
    bool preparing() const { return preparing_; }
    std::uint64_t revision() const { return revision_; }

    // A new pass without preparing: the rows are emptied and any pass under way is stopped and
    // its result dropped.
    void invalidate();
    // A new pass that prepares every style of the request's arrangement in the background.
    void prepare();
    // Stops the pass under way (the caller gave up waiting); its rows are never published.
    void cancel();

    // The rows of every catalogue style of the request's arrangement, in catalogue order; a
    // style that cannot be built carries the builder's sentence. Checks for cancellation before
    // each style and throws CancellationError.
    static std::vector<Row> preparedRows(const Request& request, const Design& source);

signals:
    void changed();

private:
    Design source_;
    Request request_;
    std::vector<Row> rows_;
    bool preparing_ = false;
    std::uint64_t revision_ = 1;
    LatestJobs jobs_;
};

} // namespace qm
