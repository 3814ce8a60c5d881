/*
 * Computes the perceptual difference of two Lab colours as one number. It first stretches the a
 * axis and derives chroma and hue from it, then takes differences and means, and finally divides
 * each difference by a weight that depends on the means. The calculation keeps no state.
 */
#include "Engine/Formats/Color/CIEDE2000.h"

#include <cmath>

namespace qm {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double twentyFiveToTheSeventh = 6103515625.0;

double radians(double degrees)
{
    return degrees * pi / 180.0;
}

// Hue angle in degrees, in [0, 360); 0 for an achromatic colour.
double hueDegrees(double b, double aPrime)
{
    // Grey has no direction, so its hue is fixed at 0; the caller's sum of hues for a colourless
    // side relies on this.
    if (b == 0.0 && aPrime == 0.0)
        return 0.0;
    double h = std::atan2(b, aPrime) * 180.0 / pi;
    if (h < 0.0)
        h += 360.0;
    return h;
}

} // namespace

double CIEDE2000::distance(const LabColor& first, const LabColor& second)
{
    const double l1 = first.l, a1 = first.a, b1 = first.b;
    const double l2 = second.l, a2 = second.a, b2 = second.b;

    const double c1 = std::hypot(a1, b1);
    const double c2 = std::hypot(a2, b2);
    const double cMean = (c1 + c2) / 2.0;
    const double cMean7 = std::pow(cMean, 7.0);
    // Between 1 and 1.5: greys get the full 1.5, while strong chroma leaves a almost unchanged.
    const double g = 1.0 + 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + twentyFiveToTheSeventh)));
    const double a1p = a1 * g;
    const double a2p = a2 * g;

    const double c1p = std::hypot(a1p, b1);
    const double c2p = std::hypot(a2p, b2);
    const double h1p = hueDegrees(b1, a1p);
    const double h2p = hueDegrees(b2, a2p);

    double deltaHueDegrees = 0.0;
    double hMean = 0.0;
    if (c1p == 0.0 || c2p == 0.0) {
        // One side has no hue: the hue difference vanishes and the mean is the other hue.
        deltaHueDegrees = 0.0;
        hMean = h1p + h2p;
    } else {
        deltaHueDegrees = h2p - h1p;
        // The difference takes the short way round the circle: hues 350 and 10 give -340, which
        // becomes 20.
        if (deltaHueDegrees > 180.0)
            deltaHueDegrees -= 360.0;
        else if (deltaHueDegrees < -180.0)
            deltaHueDegrees += 360.0;
        hMean = (h1p + h2p) / 2.0;
        // The plain mean of 350 and 10 is 180, on the far side of the circle. Their sum is not
        // below 360, so 180 is subtracted and the mean is 0.
        if (std::fabs(h1p - h2p) > 180.0)
            hMean += (h1p + h2p < 360.0) ? 180.0 : -180.0;
    }

    const double deltaL = l2 - l1;
    const double lMean = (l1 + l2) / 2.0;
    const double deltaC = c2p - c1p;
    const double cMeanP = (c1p + c2p) / 2.0;
    const double deltaH = 2.0 * std::sqrt(c1p * c2p) * std::sin(radians(deltaHueDegrees / 2.0));

    const double t = 1.0 - 0.17 * std::cos(radians(hMean - 30.0)) + 0.24 * std::cos(radians(2.0 * hMean)) +
                     0.32 * std::cos(radians(3.0 * hMean + 6.0)) - 0.20 * std::cos(radians(4.0 * hMean - 63.0));

    const double hOffset = (hMean - 275.0) / 25.0;
    // Peaks at 30 degrees for a mean hue of 275 and fades quickly on both sides, which confines
    // the rotation term to blues.
    const double deltaTheta = 30.0 * std::exp(-(hOffset * hOffset));
    const double cMeanP7 = std::pow(cMeanP, 7.0);
    const double rc = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + twentyFiveToTheSeventh));
    const double rt = -std::sin(radians(2.0 * deltaTheta)) * rc;

    const double lOffset2 = (lMean - 50.0) * (lMean - 50.0);
    const double sl = 1.0 + 0.015 * lOffset2 / std::sqrt(20.0 + lOffset2);
    const double sc = 1.0 + 0.045 * cMeanP;
    const double sh = 1.0 + 0.015 * cMeanP * t;

    const double termL = deltaL / sl;
    const double termC = deltaC / sc;
    const double termH = deltaH / sh;
    const double v = termL * termL + termC * termC + termH * termH + rt * termC * termH;
    // The rotation term can be negative, so rounding could push the sum just below zero; the test
    // keeps the root defined.
    return v > 0.0 ? std::sqrt(v) : 0.0;
}

} // namespace qm
