#pragma once

// The background review of a lettering sheet's draft: the draft laid out, generated and drawn
// twice (with and without needle travel), checked against the design's fabric preset, and up
// to three small-text proposals prepared with previews of their own. The model holds the
// request the sheet asked for last and the result of that request; the computation itself is
// a pure function that runs off the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QImage>
#include <QObject>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/LetteringObject.h"
#include "Engine/Production/Checks/LetteringReview.h"
#include "Engine/Stitches/ColorStop.h"

namespace qm {

class LetteringDraftReview final : public QObject {
    Q_OBJECT
public:
    static constexpr int imageWidth = 1120, imageHeight = 360;
    static constexpr int proposalWidth = 560, proposalHeight = 180;
    static constexpr const char* noOutlineRefusal = "Enter at least one supported nonblank character to create lettering.";
    static constexpr const char* noStitchesRefusal =
        "This lettering produces no stitches. Choose another font or letter style.";
    static constexpr const char* noProposalStitchesRefusal = "This alternative produces no stitches.";

    struct Request {
        Uuid id;
        LetteringObject text; // the whole lettering under review
    };

    // One proposal: the lettering it would put into the draft and how it sews.
    struct StrategyPreview {
        LetteringObject object;
        QImage image; // 560 × 180, travel not drawn
        std::int64_t stitchCount = 0;
        double widthMM = 0;
        double heightMM = 0;
    };

    struct Output {
        std::vector<Polyline> paths;
        std::int64_t componentCount = 0;
        std::optional<LetteringReview> quality;
        std::optional<std::string> checkFailure;
        std::optional<LetteringObject> startingSize;
        std::optional<std::string> startingSizeFailure;
        QImage stitchImage; // 1120 × 360, travel not drawn
        QImage travelImage; // the same with needle travel
        std::int64_t stitchCount = 0;
        std::int64_t jumpCount = 0;
        std::optional<StrategyPreview> startingSizePreview;
        std::optional<StrategyPreview> runOutlinePreview;
        std::optional<std::string> runOutlineFailure;
        std::optional<StrategyPreview> recommendedPreview;
        std::optional<std::string> recommendation;
    };

    // An output, or the sentence of the error that ended the review.
    using Result = std::variant<Output, std::string>;

    explicit LetteringDraftReview(QObject* parent = nullptr);

    const std::optional<Request>& request() const { return request_; }
    const std::optional<Output>& output() const { return output_; }
    const std::optional<std::string>& failure() const { return failure_; }
    bool reviewing() const { return reviewing_; }
    // The lettering of the current request, absent while reviewing or before any request.
    std::optional<LetteringObject> reviewedLettering() const;

    // Resets, then makes a request with a fresh id for a copy of the lettering and marks it
    // reviewing. The caller keeps the request for finish().
    Request start(const LetteringObject& lettering);
    void reset();
    // Stores the result when `request` is still the current one; otherwise nothing changes.
    void finish(const Request& request, Result result);

    // The review (main thread never). Throws the error that ends it, CancellationError when the
    // task is cancelled.
    static Output review(const LetteringObject& lettering, const std::optional<std::string>& fabricID,
                         const std::vector<ColorStop>& colors);
    // The preview of one proposed lettering.
    static StrategyPreview strategyPreview(const LetteringObject& lettering, const std::vector<ColorStop>& colors);
    // The ground the stitches are drawn on for a thread colour (0–1 components): dark slate for
    // threads whose luminance is above 0.75, light grey otherwise.
    static QColor backgroundFor(double red, double green, double blue);

signals:
    void changed();

private:
    std::optional<Request> request_;
    std::optional<Output> output_;
    std::optional<std::string> failure_;
    bool reviewing_ = false;
};

} // namespace qm
