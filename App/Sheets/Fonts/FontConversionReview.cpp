/*
 * Keeps a conversion result tied to the font and options it was made from. Each change and each
 * new request draws a random revision and clears the previous result. A request carries that
 * revision with copies of the inputs, and the caller hands it back with the outcome, which is
 * dropped if the revision has moved on.
 */
#include "App/Sheets/Fonts/FontConversionReview.h"

#include <algorithm>

#include "Engine/Lettering/LetteringText.h"

namespace qm {

FontConversionReview::FontConversionReview(QObject* parent) : QObject(parent), revision_(Uuid::random()) {}

bool FontConversionReview::hasNonblank(const std::string& characters)
{
    const auto pieces = splitCharacters(characters);
    return std::any_of(pieces.begin(), pieces.end(), [](const std::string& c) { return !isBlankCharacter(c); });
}

void FontConversionReview::setSelected(std::optional<std::string> name)
{
    if (name == selected_)
        return;
    selected_ = std::move(name);
    invalidate();
}

void FontConversionReview::setOptions(const TrueTypeConversion::Options& options)
{
    if (options == options_)
        return;
    options_ = options;
    invalidate();
}

void FontConversionReview::invalidate()
{
    revision_ = Uuid::random();
    output_.reset();
    failure_.reset();
    converting_ = false;
    emit changed();
}

std::optional<FontConversionReview::Request> FontConversionReview::makeRequest()
{
    if (!selected_ || !hasNonblank(options_.characters)) {
        invalidate();
        // Set after invalidate(), which would otherwise clear it. Listeners therefore get two
        // signals, and only the second comes with the refusal in place.
        failure_ = refusal;
        emit changed();
        return std::nullopt;
    }
    revision_ = Uuid::random();
    output_.reset();
    failure_.reset();
    converting_ = true;
    emit changed();
    return Request{revision_, *selected_, options_};
}

void FontConversionReview::apply(const Outcome& outcome, const Uuid& revision)
{
    // If the options change while a run is under way, its late result ends here without a signal,
    // and the converting flag of a newer run stays set.
    if (revision != revision_)
        return;
    converting_ = false;
    if (const auto* message = std::get_if<std::string>(&outcome)) {
        failure_ = *message;
    } else {
        const auto& converted = std::get<TrueTypeConversion::Output>(outcome);
        // One glyph with components is enough to accept the output, even when others came out
        // empty.
        const bool stitched = std::any_of(converted.font.glyphs.begin(), converted.font.glyphs.end(),
                                          [](const auto& glyph) { return !glyph.second.components.empty(); });
        if (stitched)
            output_ = converted;
        else
            failure_ = nothingStitched;
    }
    emit changed();
}

} // namespace qm

#include "moc_FontConversionReview.cpp"
