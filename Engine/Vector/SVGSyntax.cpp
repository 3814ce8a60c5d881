/*
 * Turns SVG attribute text into numbers, lengths, matrices and colours, reporting bad input
 * through an empty optional or, for number lists, a flag. The parsers for lengths, transforms,
 * number lists and colour function arguments share one pattern: a Scanner holds a view of the text
 * and a position, number() reads a value, and skipSeparator() moves to the next. Since a failed
 * read leaves the position where it was, callers can stop there and still ask what remains.
 * Colours branch on their first characters into hex digits, function syntax or a binary search in
 * a sorted keyword table.
 */
#include "Engine/Vector/SVGSyntax.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace qm::svg {

// Composes so that the product applies m first and this matrix second. For example, translate(10,
// 0) * scale(2, 2) sends (1, 0) to (2, 0) and then to (12, 0). Swapping the operands changes the
// result.
Matrix Matrix::operator*(const Matrix& m) const
{
    return Matrix{a * m.a + c * m.b,     b * m.a + d * m.b,     a * m.c + c * m.d,
                  b * m.c + d * m.d,     a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The result is a view into the caller's characters, so it lives only as long as they do. Text
// made up only of spaces gives an empty view.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

void Scanner::skipSpace()
{
    while (!atEnd() && isSpace(text_[pos_]))
        ++pos_;
}

// Taking at most one comma makes "1,,2" fail: the next number() call meets the second comma.
// Taking none is also fine, so "10-5" reads as 10 and then -5.
void Scanner::skipSeparator()
{
    skipSpace();
    if (peek() == ',') {
        ++pos_;
        skipSpace();
    }
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Works in two passes: it first finds the longest span that fits the grammar, using the local
// index i, then converts just that span. pos_ moves only after the conversion succeeds, so each
// failing return leaves the scanner untouched. A second dot ends the number, so "1.5.5" reads as
// 1.5 and then .5.
std::optional<double> Scanner::number()
{
    std::size_t start = pos_;
    std::size_t i = pos_;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-'))
        ++i;
    std::size_t digitsStart = i;
    while (i < text_.size() && isDigit(text_[i]))
        ++i;
    bool intDigits = i > digitsStart;
    bool fracDigits = false;
    if (i < text_.size() && text_[i] == '.') {
        std::size_t j = i + 1;
        while (j < text_.size() && isDigit(text_[j]))
            ++j;
        fracDigits = j > i + 1;
        // Accepts "5." and ".5", but a dot with no digit on either side is not consumed and the
        // check below rejects it.
        if (fracDigits || intDigits)
            i = j;
    }
    if (!intDigits && !fracDigits)
        return std::nullopt;
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text_.size() && (text_[j] == '+' || text_[j] == '-'))
            ++j;
        std::size_t expStart = j;
        while (j < text_.size() && isDigit(text_[j]))
            ++j;
        // "1em" or "1ex": the exponent needs digits, otherwise the number ends here.
        if (j > expStart)
            i = j;
    }
    std::string_view token = text_.substr(start, i - start);
    std::string buffer;
    // std::from_chars accepts a leading minus but not a plus, so the plus has to go first. The
    // token cannot be empty here because at least one digit was found.
    if (token.front() == '+')
        token.remove_prefix(1);
    double value = 0;
    auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    // A value too large for a double, such as 1e400, is reported through ec and rejected. The ptr
    // test makes sure the conversion used exactly the span scanned above.
    if (result.ec != std::errc() || result.ptr != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    pos_ = i;
    return value;
}

// Consumes a single character and no separator, so packed flags work: "011" yields false, then
// true, and leaves "1" for a following number().
std::optional<bool> Scanner::flag()
{
    if (peek() == '0' || peek() == '1') {
        bool value = peek() == '1';
        ++pos_;
        return value;
    }
    return std::nullopt;
}

// Trims first so that whatever follows the number must be exactly a unit. Units are case-sensitive
// and must touch the number: "12px" gives 12 and px, while "12 px" and "12PX" give nothing.
std::optional<Length> parseLength(std::string_view text)
{
    Scanner scanner(trim(text));
    auto value = scanner.number();
    if (!value)
        return std::nullopt;
    std::string_view unitText = scanner.rest();
    // The empty name matches when nothing follows the number, which is how a bare "12" gets the
    // unit none.
    static constexpr std::pair<std::string_view, LengthUnit> units[] = {
        {"", LengthUnit::none}, {"px", LengthUnit::px}, {"mm", LengthUnit::mm}, {"cm", LengthUnit::cm},
        {"in", LengthUnit::in}, {"pt", LengthUnit::pt}, {"pc", LengthUnit::pc}, {"Q", LengthUnit::q},
        {"em", LengthUnit::em}, {"ex", LengthUnit::ex}, {"%", LengthUnit::percent}};
    for (const auto& [name, unit] : units)
        if (unitText == name)
            return Length{*value, unit};
    return std::nullopt;
}

std::optional<double> absoluteUnitMM(LengthUnit unit)
{
    switch (unit) {
    case LengthUnit::mm: return 1.0;
    case LengthUnit::cm: return 10.0;
    case LengthUnit::in: return 25.4;
    case LengthUnit::pt: return 25.4 / 72;
    case LengthUnit::pc: return 25.4 / 6;
    case LengthUnit::q: return 0.25;
    default: return std::nullopt;
    }
}

// Absolute units go through millimetres at 96 pixels per inch: one inch gives 25.4 * 96 / 25.4 =
// 96, and one point gives 96 / 72, about 1.33. The default branch serves px and none, and also
// returns 1 for percent, which has no fixed size, so callers must resolve percentages themselves.
double pixelsPerUnit(LengthUnit unit)
{
    if (auto mm = absoluteUnitMM(unit))
        return *mm * 96 / 25.4;
    switch (unit) {
    case LengthUnit::em: return 16;
    case LengthUnit::ex: return 8;
    default: return 1;
    }
}

// Values read before a bad token are kept, so "1 2 x" returns {1, 2} with complete set to false.
// Empty or blank text returns no values and sets complete to true. Pass null for complete when the
// distinction does not matter.
std::vector<double> parseNumberList(std::string_view text, bool* complete)
{
    std::vector<double> values;
    Scanner scanner(text);
    scanner.skipSpace();
    while (!scanner.atEnd()) {
        auto value = scanner.number();
        if (!value)
            break;
        values.push_back(*value);
        scanner.skipSeparator();
    }
    if (complete)
        *complete = scanner.atEnd();
    return values;
}

// Reads one name and argument list per round and multiplies its matrix onto the result. Names are
// case-sensitive, and an unknown name or a wrong argument count rejects the whole text, not just
// that item. Blank text gives the identity.
std::optional<Matrix> parseTransform(std::string_view text)
{
    Matrix result;
    Scanner scanner(text);
    scanner.skipSpace();
    while (!scanner.atEnd()) {
        std::size_t nameStart = scanner.position();
        // std::isalpha is undefined for negative values, so bytes above 127 must be cast to
        // unsigned char before the call.
        while (!scanner.atEnd() && std::isalpha(static_cast<unsigned char>(scanner.peek())))
            scanner.advance();
        // Scanner positions index into text directly because the scanner was built on the same,
        // untrimmed view.
        std::string_view name = text.substr(nameStart, scanner.position() - nameStart);
        scanner.skipSpace();
        if (scanner.peek() != '(')
            return std::nullopt;
        scanner.advance();
        scanner.skipSpace();
        double args[6];
        int count = 0;
        // Missing closing parentheses cannot loop forever: at the end peek() returns '\0',
        // number() then fails and the function returns.
        while (scanner.peek() != ')') {
            // Checked before the write below, so a seventh argument is refused rather than stored
            // past the end of args.
            if (count == 6)
                return std::nullopt;
            auto value = scanner.number();
            if (!value)
                return std::nullopt;
            args[count++] = *value;
            scanner.skipSeparator();
        }
        scanner.advance();
        Matrix m;
        if (name == "matrix" && count == 6) {
            m = Matrix{args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate" && (count == 1 || count == 2)) {
            // A missing second argument means 0 for translate, but for scale it repeats the first,
            // so scale(2) is uniform.
            m = Matrix::translate(args[0], count == 2 ? args[1] : 0);
        } else if (name == "scale" && (count == 1 || count == 2)) {
            m = Matrix::scale(args[0], count == 2 ? args[1] : args[0]);
        } else if (name == "rotate" && (count == 1 || count == 3)) {
            double radians = args[0] * std::numbers::pi / 180;
            double cosA = std::cos(radians), sinA = std::sin(radians);
            m = Matrix{cosA, sinA, -sinA, cosA, 0, 0};
            // Moves the centre to the origin, rotates, then moves it back. The rightmost factor
            // acts first, so rotate(90 10 0) leaves the point (10, 0) in place.
            if (count == 3)
                m = Matrix::translate(args[1], args[2]) * m * Matrix::translate(-args[1], -args[2]);
        } else if (name == "skewX" && count == 1) {
            m.c = std::tan(args[0] * std::numbers::pi / 180);
        } else if (name == "skewY" && count == 1) {
            m.b = std::tan(args[0] * std::numbers::pi / 180);
        } else {
            return std::nullopt;
        }
        // Multiplying on the right makes the last item in the text act on points first.
        // "translate(10) scale(2)" therefore sends (1, 0) to (12, 0), not (22, 0).
        result = result * m;
        scanner.skipSeparator();
    }
    return result;
}

namespace {

// One keyword with its colour packed as 0xRRGGBB. parseColorValue finds entries by binary search
// on the lowercased text, so names must stay lowercase and in sorted order, or lookups will miss
// them.
struct NamedColor {
    std::string_view name;
    std::uint32_t rgb;
};

// The CSS colour keywords, sorted by name.
constexpr NamedColor namedColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xADFF2F},
    {"grey", 0x808080}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080}, {"oldlace", 0xFDF5E6},
    {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500}, {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F},
    {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6}, {"purple", 0x800080},
    {"rebeccapurple", 0x663399}, {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C}, {"teal", 0x008080},
    {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Rounds to the nearest integer after limiting to 0..255, so 127.5 becomes 128 and 300 becomes
// 255. The negated comparison also sends NaN to 0, and limiting before the cast matters because
// converting an out-of-range double is undefined.
std::uint8_t channel(double value)
{
    if (!(value > 0))
        return 0;
    return static_cast<std::uint8_t>(std::round(std::min(value, 255.0)));
}

// The arguments of rgb()/rgba()/hsl()/hsla(): three values and an optional alpha,
// separated by commas or spaces, with the alpha after "/" in the space form. Percentages
// are flagged.
struct Arguments {
    // The fourth default is 1 with no percent flag, so a colour without an alpha comes out opaque.
    double values[4] = {0, 0, 0, 1};
    bool percent[4] = {false, false, false, false};
    int count = 0;
};

// Splits the text between the parentheses without interpreting it: percentages are stored as
// written and only flagged, since their meaning depends on the function and the position. Anything
// other than three or four values is rejected.
std::optional<Arguments> parseArguments(std::string_view body)
{
    Arguments out;
    Scanner scanner(body);
    scanner.skipSpace();
    while (!scanner.atEnd()) {
        if (out.count == 4)
            return std::nullopt;
        // The slash is recognised only between the third and fourth values. Anywhere else number()
        // fails on it and the whole colour is refused.
        if (out.count == 3 && scanner.peek() == '/') {
            scanner.advance();
            scanner.skipSpace();
        }
        auto value = scanner.number();
        if (!value)
            return std::nullopt;
        // Hue units: only degrees (or none) are read.
        if (scanner.peek() == 'd') {
            for (char c : std::string_view("deg")) {
                if (scanner.peek() != c)
                    return std::nullopt;
                scanner.advance();
            }
        }
        if (scanner.peek() == '%') {
            scanner.advance();
            out.percent[out.count] = true;
        }
        out.values[out.count++] = *value;
        scanner.skipSeparator();
    }
    if (out.count != 3 && out.count != 4)
        return std::nullopt;
    return out;
}

// Brings both spellings to one scale, so "50%" and "0.5" both give 0.5, and limits the result to
// 0..1.
double alphaOf(const Arguments& args)
{
    double alpha = args.percent[3] ? args.values[3] / 100 : args.values[3];
    return std::clamp(alpha, 0.0, 1.0);
}

// A percentage is taken of 255, so 50% is 127.5 and channel() rounds it to 128. Plain and
// percentage values may be mixed, because each is converted by its own flag.
std::optional<ColorValue> parseRGBFunction(std::string_view body)
{
    auto args = parseArguments(body);
    if (!args)
        return std::nullopt;
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = args->percent[i] ? args->values[i] * 255 / 100 : args->values[i];
    return ColorValue{RGB(channel(v[0]), channel(v[1]), channel(v[2])), alphaOf(*args)};
}

// Saturation and lightness are divided by 100 whether or not they carry a percent sign, but a hue
// given as a percentage is refused.
std::optional<ColorValue> parseHSLFunction(std::string_view body)
{
    auto args = parseArguments(body);
    if (!args || args->percent[0])
        return std::nullopt;
    // std::fmod keeps the sign of its first operand, so -30 stays -30 and needs a full turn added
    // to become 330.
    double h = std::fmod(args->values[0], 360.0);
    if (h < 0)
        h += 360;
    const double sat = std::clamp(args->values[1] / 100, 0.0, 1.0);
    const double light = std::clamp(args->values[2] / 100, 0.0, 1.0);
    // Gives one channel in 0..1, with n = 0 for red, 8 for green and 4 for blue. For hsl(120,
    // 100%, 50%), h / 30 is 4 and a is 0.5. Red has k = 4 and gives 0.5 - 0.5 = 0, green has k = 0
    // and gives 0.5 + 0.5 = 1, and blue has k = 8 and gives 0.
    auto f = [&](double n) {
        const double k = std::fmod(n + h / 30, 12.0);
        const double a = sat * std::min(light, 1 - light);
        return light - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    return ColorValue{RGB(channel(f(0) * 255), channel(f(8) * 255), channel(f(4) * 255)), alphaOf(*args)};
}

} // namespace

std::optional<ColorValue> parseColorValue(std::string_view text)
{
    text = trim(text);
    if (text.empty())
        return std::nullopt;
    if (text.front() == '#') {
        std::string_view digits = text.substr(1);
        int d[8];
        // Checking the length first keeps the loop below within the eight entries of d.
        if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8)
            return std::nullopt;
        for (std::size_t i = 0; i < digits.size(); ++i)
            if ((d[i] = hexDigit(digits[i])) < 0)
                return std::nullopt;
        // In the short form each digit stands for itself doubled, and 17 * d equals 16 * d + d. So
        // #fa0 gives 255, 170 and 0.
        if (digits.size() <= 4)
            return ColorValue{RGB(static_cast<std::uint8_t>(d[0] * 17), static_cast<std::uint8_t>(d[1] * 17),
                                  static_cast<std::uint8_t>(d[2] * 17)),
                              digits.size() == 4 ? d[3] * 17 / 255.0 : 1.0};
        return ColorValue{RGB(static_cast<std::uint8_t>(d[0] * 16 + d[1]), static_cast<std::uint8_t>(d[2] * 16 + d[3]),
                              static_cast<std::uint8_t>(d[4] * 16 + d[5])),
                          digits.size() == 8 ? (d[6] * 16 + d[7]) / 255.0 : 1.0};
    }
    // Keywords and function names match in either case. Only A to Z are changed, which keeps the
    // result independent of the locale.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    if (lower == "transparent")
        return ColorValue{RGB(0, 0, 0), 0.0};
    for (std::string_view function : {"rgba(", "rgb(", "hsla(", "hsl("}) {
        // The opening parenthesis is part of each prefix, so "rgb(" cannot match text that starts
        // with "rgba(".
        if (lower.starts_with(function) && lower.back() == ')') {
            // Drops the prefix and the closing parenthesis: "rgb(1,2,3)" has 10 characters, and 10
            // - 4 - 1 leaves the 5 of "1,2,3". The view points into lower, which outlives the call
            // below.
            std::string_view body = std::string_view(lower).substr(function.size(), lower.size() - function.size() - 1);
            return function[0] == 'r' ? parseRGBFunction(body) : parseHSLFunction(body);
        }
    }
    // lower_bound returns the first entry not less than the key, which may be a different name or
    // the end, so both are checked before the entry is used.
    auto it = std::lower_bound(std::begin(namedColors), std::end(namedColors), lower,
                               [](const NamedColor& entry, const std::string& key) { return entry.name < key; });
    if (it != std::end(namedColors) && it->name == lower)
        return ColorValue{RGB(static_cast<std::uint8_t>(it->rgb >> 16), static_cast<std::uint8_t>(it->rgb >> 8),
                              static_cast<std::uint8_t>(it->rgb)),
                          1.0};
    return std::nullopt;
}

// Since alpha is dropped, "transparent" comes back as plain black; callers that must tell them
// apart need parseColorValue.
std::optional<RGB> parseColor(std::string_view text)
{
    if (auto value = parseColorValue(text))
        return value->rgb;
    return std::nullopt;
}

} // namespace qm::svg
