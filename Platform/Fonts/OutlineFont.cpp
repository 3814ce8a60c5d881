/*
 * Reads glyph outlines and metrics from font files, and lists or finds the fonts installed on the
 * system. OutlineFont::open builds a FreeType face with a HarfBuzz font over it; Face::shape turns
 * text into glyph indices, which advance and contours look up in font units. Flattener turns
 * FreeType's outline callbacks into polygons under contour and point limits. Methods that load a
 * glyph, though const, overwrite the face's one glyph slot. The installed-font functions share one
 * Fontconfig configuration and return plain copies.
 */
#include "Platform/Fonts/OutlineFont.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-ft.h>
#include <hb.h>

namespace qm {
namespace {

struct Flattener {
    std::vector<std::vector<FontPoint>> contours;
    FontPoint current;
    double tolerance = 1;
    std::size_t maxContours = 0;
    std::size_t maxPoints = 0;
    std::size_t points = 0;
    bool overflow = false;

    void add(FontPoint p)
    {
        if (contours.empty())
            contours.emplace_back();
        // Counts over the whole glyph, not per contour. With maxPoints 3, the fourth call sets
        // overflow and stores nothing.
        if (++points > maxPoints) {
            overflow = true;
            return;
        }
        contours.back().push_back(p);
        current = p;
    }
    int segments(double length) const
    {
        // The step count grows with the square root of the length: 800 units at tolerance 1 give
        // sqrt(100) * 2 = 20 segments. The clamp turns a zero length into 1 segment, and holds
        // 10000 units, which would give 71, to 64.
        const int n = int(std::ceil(std::sqrt(length / (8 * tolerance)) * 2));
        return std::clamp(n, 1, 64);
    }
};

FontPoint at(const FT_Vector* v)
{
    return {double(v->x), double(v->y)};
}

// Starts a new contour. A nonzero return, here and in the other callbacks, makes
// FT_Outline_Decompose stop at once, so an outsized glyph costs no further work.
int moveTo(const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    if (f->contours.size() >= f->maxContours) {
        f->overflow = true;
        return 1;
    }
    f->contours.emplace_back();
    f->add(at(to));
    return f->overflow ? 1 : 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    f->add(at(to));
    return f->overflow ? 1 : 0;
}

// Samples a quadratic curve at equal steps of t. Its control polygon, never shorter than the
// curve, sets the step count: (0,0), (50,100), (100,0) measures about 224, so tolerance 1 gives 11
// segments.
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    const FontPoint p0 = f->current, p1 = at(control), p2 = at(to);
    const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y);
    const int n = f->segments(length);
    // Starts at 1 because p0 is already in the contour; at i == n, u is 0 and the sample is
    // exactly the end point.
    for (int i = 1; i <= n && !f->overflow; ++i) {
        const double t = double(i) / n, u = 1 - t;
        f->add({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    return f->overflow ? 1 : 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* f = static_cast<Flattener*>(user);
    const FontPoint p0 = f->current, p1 = at(c1), p2 = at(c2), p3 = at(to);
    const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                          std::hypot(p3.x - p2.x, p3.y - p2.y);
    const int n = f->segments(length);
    for (int i = 1; i <= n && !f->overflow; ++i) {
        const double t = double(i) / n, u = 1 - t;
        f->add({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
    return f->overflow ? 1 : 0;
}

// A configuration of our own, released when the program ends.
FcConfig* fontconfig()
{
    struct Holder {
        FcConfig* config = FcInitLoadConfigAndFonts();
        ~Holder()
        {
            if (config)
                FcConfigDestroy(config);
        }
    };
    // Loaded on the first call and shared by later ones, so callers must not destroy the pointer.
    // It stays null when loading fails.
    static Holder holder;
    return holder.config;
}

} // namespace

std::optional<std::string> OutlineFontError::errorDescription() const
{
    if (case_ == Case::tooDetailed)
        return std::string("This glyph's outline is too detailed to convert.");
    if (case_ == Case::noOutlines)
        return std::string("The font has no glyph outlines.");
    return std::string("The font file could not be read.");
}

std::string OutlineFontError::caseText() const
{
    switch (case_) {
    case Case::tooDetailed:
        return "tooDetailed";
    case Case::noOutlines:
        return "noOutlines";
    case Case::unreadable:
        break;
    }
    return "unreadable";
}

// open fills the members one after another and may throw in between, so the destructor accepts
// null in each.
struct OutlineFont::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;

    ~Face()
    {
        // Users go before what they use: the HarfBuzz font refers to the face, and
        // FT_Done_FreeType would itself discard faces still open in the library.
        if (font)
            hb_font_destroy(font);
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    // The glyphs HarfBuzz shapes the text to, with their advances.
    std::vector<std::pair<std::uint32_t, double>> shape(std::string_view text) const
    {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        // Value 0 over the range 0 to ~0u turns these ligatures off for the whole text. Otherwise
        // "fi" could come back as one glyph, and kerning, which needs two, would give 0.
        const hb_feature_t features[] = {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                         {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u},
                                         {HB_TAG('r', 'l', 'i', 'g'), 0, 0, ~0u}};
        hb_shape(font, buffer, features, 3);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        std::vector<std::pair<std::uint32_t, double>> out;
        // After shaping, codepoint holds a glyph index, no longer a Unicode value.
        for (unsigned i = 0; i < count; ++i)
            out.emplace_back(info[i].codepoint, double(positions[i].x_advance));
        // HarfBuzz gives right-to-left runs in visual order; callers pair glyphs with the
        // characters in the order they are written.
        if (HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer)))
            std::reverse(out.begin(), out.end());
        hb_buffer_destroy(buffer);
        return out;
    }
};

OutlineFont::OutlineFont(std::unique_ptr<Face> face) : face_(std::move(face)) {}
// Defaulted here, where Face is a complete type, because the unique_ptr needs that to delete it.
OutlineFont::OutlineFont(OutlineFont&&) noexcept = default;
OutlineFont& OutlineFont::operator=(OutlineFont&&) noexcept = default;
OutlineFont::~OutlineFont() = default;

OutlineFont OutlineFont::open(const std::filesystem::path& file, int faceIndex)
{
    // Handles go straight into the owner, so a throw below frees whatever was already opened.
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0 ||
        FT_New_Face(face->library, file.string().c_str(), faceIndex, &face->face) != 0)
        throw OutlineFontError(OutlineFontError::Case::unreadable);
    if (!FT_IS_SCALABLE(face->face))
        throw OutlineFontError(OutlineFontError::Case::noOutlines);
    // One pixel per font unit, so HarfBuzz measures with a sane non-zero scale.
    FT_Set_Char_Size(face->face, 0, FT_F26Dot6(face->face->units_per_EM) * 64, 72, 72);
    // HarfBuzz takes its scale from the face's current size, so the size has to be set before
    // this.
    face->font = hb_ft_font_create_referenced(face->face);
    hb_ft_font_set_load_flags(face->font, FT_LOAD_NO_HINTING);
    return OutlineFont(std::move(face));
}

std::string OutlineFont::familyName() const
{
    return face_->face->family_name ? face_->face->family_name : "";
}

std::string OutlineFont::postScriptName() const
{
    const char* name = FT_Get_Postscript_Name(face_->face);
    return name ? name : "";
}

double OutlineFont::unitsPerEm() const
{
    return double(face_->face->units_per_EM);
}

double OutlineFont::capHeight() const
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_->face, FT_SFNT_OS2));
    // sCapHeight came with version 2 of the OS/2 table; older tables fall through to measuring the
    // top of an H, and 0 means neither gave a height.
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0)
        return double(os2->sCapHeight);
    if (auto glyph = glyphFor("H")) {
        if (FT_Load_Glyph(face_->face, *glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
            FT_BBox box;
            FT_Outline_Get_CBox(&face_->face->glyph->outline, &box);
            return double(std::max<FT_Pos>(box.yMax, 0));
        }
    }
    return 0;
}

std::optional<std::uint16_t> OutlineFont::embeddingPermissions() const
{
    FT_ULong length = 0;
    // Asked with no buffer, FreeType only reports the table's length. The field read below sits at
    // offsets 8 and 9, hence at least 10 bytes.
    if (FT_Load_Sfnt_Table(face_->face, TTAG_OS2, 0, nullptr, &length) != 0 || length < 10)
        return std::nullopt;
    std::vector<FT_Byte> table(length);
    if (FT_Load_Sfnt_Table(face_->face, TTAG_OS2, 0, table.data(), &length) != 0)
        return std::nullopt;
    // Font tables are big-endian: the bytes 0x01 and 0x04 make 0x0104, which is 260.
    return std::uint16_t((table[8] << 8) | table[9]);
}

std::optional<std::uint32_t> OutlineFont::glyphFor(std::string_view character) const
{
    const auto glyphs = face_->shape(character);
    // Glyph 0 is the font's missing-glyph entry. A character that shapes to several glyphs is
    // refused too, since one index couldn't stand for it.
    if (glyphs.size() != 1 || glyphs[0].first == 0)
        return std::nullopt;
    return glyphs[0].first;
}

double OutlineFont::advance(std::uint32_t glyph) const
{
    if (FT_Load_Glyph(face_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return 0;
    return double(face_->face->glyph->advance.x);
}

// Compares the first glyph's advance with and without its neighbour, so it sees just the
// adjustment that shaping puts there. If 600 units shape to 38400 alone and 35840 in the pair, the
// result is -2560 * 600 / 38400 = -40 font units.
double OutlineFont::kerning(std::string_view left, std::string_view right) const
{
    const auto alone = face_->shape(left);
    const auto pair = face_->shape(std::string(left) + std::string(right));
    // Without exactly two glyphs the advances can't be matched to the characters, and a zero
    // advance would be divided by below.
    if (alone.size() != 1 || pair.size() != 2 || alone[0].second == 0)
        return 0;
    // HarfBuzz measures at its own scale; bring the difference to font units.
    return (pair[0].second - alone[0].second) * advance(alone[0].first) / alone[0].second;
}

// Loads the glyph unscaled, so points and tolerance are in font units. An empty outline, such as a
// space, gives an empty list, not an error.
std::vector<std::vector<FontPoint>> OutlineFont::contours(std::uint32_t glyph, double tolerance,
                                                          std::size_t maxContours, std::size_t maxPoints) const
{
    if (FT_Load_Glyph(face_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face_->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        throw OutlineFontError(OutlineFontError::Case::unreadable);
    Flattener flattener;
    // segments divides by the tolerance, so zero or a negative value is raised to 0.001.
    flattener.tolerance = std::max(tolerance, 1e-3);
    flattener.maxContours = maxContours;
    flattener.maxPoints = maxPoints;
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    // FreeType leads each contour back to its start, so a square arrives as 5 points, all counted
    // against maxPoints, and is returned as 4.
    FT_Outline_Decompose(&face_->face->glyph->outline, &funcs, &flattener);
    if (flattener.overflow)
        throw OutlineFontError(OutlineFontError::Case::tooDetailed);
    // Drop the repeated closing point of every contour.
    for (auto& contour : flattener.contours)
        if (contour.size() > 1 && contour.front().x == contour.back().x && contour.front().y == contour.back().y)
            contour.pop_back();
    return flattener.contours;
}

std::vector<std::string> installedFontNames()
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* set = FcFontList(fontconfig(), pattern, objects);
    std::vector<std::string> out;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        // name points into the set, so it is copied before FcFontSetDestroy.
        if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) == FcResultMatch && name)
            out.emplace_back(reinterpret_cast<const char*>(name));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // unique drops only adjacent repeats, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<InstalledFontFace> installedFontFaces()
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(fontconfig(), pattern, objects);
    std::vector<InstalledFontFace> out;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch || !name ||
            FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
            continue;
        // The result can be ignored: style stays null when the font has none, and an empty string
        // is stored.
        FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style);
        out.push_back({reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(family),
                       style ? std::string(reinterpret_cast<const char*>(style)) : std::string()});
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Puts faces with the same PostScript name side by side for unique. std::sort doesn't keep the
    // order of equals, so which of them survives is not fixed.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.postScriptName < b.postScriptName; });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const auto& a, const auto& b) { return a.postScriptName == b.postScriptName; }),
              out.end());
    return out;
}

// Gathers the installed files with this PostScript name and lets preferredFontFile choose. The
// result is a file and face index as OutlineFont::open takes them, or nullopt when nothing
// matches.
std::optional<std::pair<std::filesystem::path, int>> locateInstalledFont(const std::string& postScriptName)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(fontconfig(), pattern, objects);
    std::vector<InstalledFontFile> files;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        int index = 0;
        // The name is compared again byte for byte, so a match that differs only in case is
        // refused.
        if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) == FcResultMatch && name &&
            postScriptName == reinterpret_cast<const char*>(name) &&
            FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format);
            files.push_back({std::filesystem::path(reinterpret_cast<const char*>(file)), index,
                             format ? std::string(reinterpret_cast<const char*>(format)) : std::string()});
        }
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return preferredFontFile(files);
}

// Keeps the first file of the lowest rank. For CFF, TrueType, TrueType the ranks are 1, 0, 0: the
// second replaces the first, and the third, being no lower, changes nothing.
std::optional<std::pair<std::filesystem::path, int>> preferredFontFile(const std::vector<InstalledFontFile>& files)
{
    auto rank = [](const InstalledFontFile& f) { return f.format == "TrueType" ? 0 : f.format == "CFF" ? 1 : 2; };
    const InstalledFontFile* best = nullptr;
    for (const auto& f : files)
        if (!best || rank(f) < rank(*best))
            best = &f;
    if (!best)
        return std::nullopt;
    return std::make_pair(best->file, best->index);
}

} // namespace qm
