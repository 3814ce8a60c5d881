#pragma once

// The model of one installed-font conversion: the chosen font and the options, turned into a
// request stamped with a revision; a result is accepted only while its revision is current, and
// any change of the font or the options clears the old result at once. Main thread only.

#include <optional>
#include <string>
#include <variant>

#include <QObject>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Lettering/TrueTypeConversion.h"

namespace qm {

class FontConversionReview final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* refusal = "Choose a font and enter at least one nonblank character.";
    static constexpr const char* nothingStitched =
        "None of these characters produced embroidery. Choose other characters or another font.";

    // What the background conversion works on: copies taken on the main thread.
    struct Request {
        Uuid revision;
        std::string name;
        TrueTypeConversion::Options options;
        bool operator==(const Request&) const = default;
    };
    // A conversion's outcome: its output, or the sentence of its failure.
    using Outcome = std::variant<TrueTypeConversion::Output, std::string>;

    explicit FontConversionReview(QObject* parent = nullptr);

    const std::optional<std::string>& selected() const { return selected_; }
    const TrueTypeConversion::Options& options() const { return options_; }
    const std::optional<TrueTypeConversion::Output>& output() const { return output_; }
    bool converting() const { return converting_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const Uuid& revision() const { return revision_; }

    // A different value invalidates; the same value changes nothing.
    void setSelected(std::optional<std::string> name);
    void setOptions(const TrueTypeConversion::Options& options);

    // A new revision; output, failure and the converting flag cleared.
    void invalidate();
    // The request of a new revision, marked converting; none (with the refusal) without a font
    // or without a nonblank character.
    std::optional<Request> makeRequest();
    // Delivers a result: ignored unless `revision` is current; an output without any stitched
    // glyph is a failure.
    void apply(const Outcome& outcome, const Uuid& revision);

    // Whether the characters hold something besides white space and line breaks.
    static bool hasNonblank(const std::string& characters);

signals:
    void changed();

private:
    std::optional<std::string> selected_;
    TrueTypeConversion::Options options_;
    std::optional<TrueTypeConversion::Output> output_;
    bool converting_ = false;
    std::optional<std::string> failure_;
    Uuid revision_;
};

} // namespace qm
