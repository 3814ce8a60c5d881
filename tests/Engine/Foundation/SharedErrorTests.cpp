/*
 * Pins the texts of two error types that several callers share. Each error is built from its case,
 * then its case text, its description and the result of userFacingMessage are compared with
 * literal strings, so a change of wording fails here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Engine/Foundation/ObjectTransformError.h"
#include "Engine/Foundation/ParameterError.h"

using namespace qm;

// The shared cases keep the sentences and case texts their callers always showed.
TEST(ParameterError, SentenceIsTheMessageUnchanged)
{
    // The empty text matters: errorDescription must then hold an empty string, which is not equal
    // to an empty optional.
    const std::string texts[] = {"Thread charts are limited to 2 MB.", "Appliqué parameters are outside supported ranges",
                                 ""};
    for (const auto& text : texts) {
        const auto error = ParameterError::invalidParameter(text);
        EXPECT_EQ(error.errorCase(), ParameterError::Case::invalidParameter);
        EXPECT_EQ(error.message(), text);
        EXPECT_EQ(error.errorDescription(), std::optional<std::string>(text));
        EXPECT_EQ(error.caseText(), "invalidParameter(\"" + text + "\")");
    }
    EXPECT_EQ(userFacingMessage(ParameterError::invalidParameter("Use a name.")), "Use a name.");
    // Equality covers the message as well as the case, since a and b share one case.
    EXPECT_EQ(ParameterError::invalidParameter("a"), ParameterError::invalidParameter("a"));
    EXPECT_FALSE(ParameterError::invalidParameter("a") == ParameterError::invalidParameter("b"));
}

TEST(ObjectTransformError, CasesAndMessages)
{
    using C = ObjectTransformError::Case;
    // The alias C above is needed because this local struct takes the name Case.
    struct Case {
        C errorCase;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {C::invalidTransform, "invalidTransform",
         "Enter finite values and a nonzero scale within the design's coordinate limits."},
        {C::lockedObject, "lockedObject", "Unlock every selected object before transforming it."},
        {C::unsupportedObject, "unsupportedObject", "This object type does not support transforms yet."},
    };
    for (const auto& c : cases) {
        const ObjectTransformError error(c.errorCase);
        EXPECT_EQ(error.caseText(), c.name);
        EXPECT_EQ(error.errorDescription(), c.message);
        EXPECT_EQ(userFacingMessage(error), c.message);
    }
}
