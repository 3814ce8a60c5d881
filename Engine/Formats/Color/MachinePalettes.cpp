/*
 * Holds the fixed thread tables of several machine makers and translates between palette indices,
 * colours and thread references. The constant rows are turned into vectors the first time a table
 * is asked for, and lookups and searches then work on those shared, unchanging vectors. Index to
 * colour goes through a row's position in most palettes, so row order and index numbering must
 * stay in step. Colour to index is a plain RGB distance search with a filter for rows that must
 * not be chosen. Each palette has its own answer to an index outside its table: no value, a black
 * placeholder or wrapping round.
 */
#include "Engine/Formats/Color/MachinePalettes.h"

#include <limits>

#include "Engine/Foundation/Text.h"
#include "Engine/Geometry/MachineGeometry.h"

namespace qm {

namespace {

// Rows as stored: index, code, name, colour.
struct Row {
    // Equals the row's position in the HUS, SHV and SEW tables and the position plus one in the
    // Brother and JEF tables. Lookups that go by position depend on this, so a row can't be
    // inserted or moved without renumbering.
    std::int64_t index;
    // Kept as text because leading zeros belong to the code, as in "007".
    const char* code;
    const char* name;
    RGB rgb;
};

// N is deduced from the array, so the vector always has as many entries as there are rows. The
// index limits written as numbers in the entry functions do not follow and must be changed along
// with a table.
template <class EntryType, std::size_t N>
std::vector<EntryType> buildTable(const Row (&rows)[N])
{
    std::vector<EntryType> table;
    table.reserve(N);
    for (const Row& row : rows)
        table.push_back(EntryType{row.index, row.code, row.name, row.rgb});
    return table;
}

// Leaves out the square root, since only the order of distances matters. The channels are widened
// before the subtraction so that differences can be negative; the largest result, black against
// white, is 3 * 255 * 255 = 195075.
std::int64_t squaredDistance(const RGB& a, const RGB& b)
{
    std::int64_t dr = std::int64_t(a.r) - b.r;
    std::int64_t dg = std::int64_t(a.g) - b.g;
    std::int64_t db = std::int64_t(a.b) - b.b;
    return dr * dr + dg * dg + db * db;
}

// The index of the nearest candidate row; ties keep the earlier row; 1 when none qualifies.
template <class EntryType, class Candidate>
std::int64_t nearestOf(const std::vector<EntryType>& rows, const RGB& color, Candidate isCandidate)
{
    // Index 1 is a real row in each palette that uses this search, so the result can be looked up
    // even when the filter rejects every row.
    std::int64_t result = 1;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const EntryType& row : rows) {
        if (!isCandidate(row))
            continue;
        std::int64_t d = squaredDistance(row.rgb, color);
        // The strict comparison makes the earlier row win a tie. With <= the later one would win,
        // and equal colours would map to different indices than before.
        if (d < best) {
            best = d;
            result = row.index;
        }
    }
    return result;
}

// Stands in for an index that a palette does not have: black, without a thread, and with the index
// in its name so that the odd value stays visible to the user.
ColorStop unknownStop(std::int64_t index)
{
    return ColorStop{RGB{0, 0, 0}, "Unknown " + formatInteger(index), std::nullopt};
}

// Shared by the HUS and SHV palettes, whose rows are numbered from 0 without gaps, so the index is
// also the position. In the HUS table index 3 gives Red with thread code "014", while 29 lies past
// the last row and gives "Unknown 29".
ColorStop husqvarnaStop(const std::vector<IndexedPaletteEntry>& rows, std::int64_t index)
{
    // The negative case is tested before the index is converted to an unsigned position, where it
    // would turn into a huge number. The upper limit comes from the table itself, so it follows
    // when rows are added.
    if (index < 0 || index >= std::int64_t(rows.size()))
        return unknownStop(index);
    const IndexedPaletteEntry& row = rows[std::size_t(index)];
    return ColorStop{row.rgb, row.name, ThreadRef{"Husqvarna Viking", row.code}};
}

// Mixes all four fields, so entries that agree in index, code, name and colour hash alike. A
// template serves the three entry types because each has the same field names.
template <class T>
std::size_t hashEntry(const T& e)
{
    std::size_t h = std::hash<std::int64_t>()(e.index);
    h = detail::hashCombine(h, std::hash<std::string>()(e.code));
    h = detail::hashCombine(h, std::hash<std::string>()(e.name));
    return detail::hashCombine(h, std::hash<RGB>()(e.rgb));
}

// Numbered from 1 without gaps, because entry reads row index - 1. The code "000" marks a row that
// has no thread number. The three appliqué rows must keep the indices from 62 upwards, since the
// colour search and the naming vocabulary leave them out by that limit.
constexpr Row brotherRows[] = {
        {1, "007", "Prussian Blue", {0x1A, 0x0A, 0x94}},
        {2, "000", "Blue", {0x0F, 0x75, 0xFF}},
        {3, "534", "Teal Green", {0x00, 0x93, 0x4C}},
        {4, "070", "Corn Flower Blue", {0xBA, 0xBD, 0xFE}},
        {5, "800", "Red", {0xEC, 0x00, 0x00}},
        {6, "000", "Reddish Brown", {0xE4, 0x99, 0x5A}},
        {7, "620", "Magenta", {0xCC, 0x48, 0xAB}},
        {8, "810", "Light Lilac", {0xFD, 0xC4, 0xFA}},
        {9, "000", "Lilac", {0xDD, 0x84, 0xCD}},
        {10, "502", "Mint Green", {0x6B, 0xD3, 0x8A}},
        {11, "214", "Deep Gold", {0xE4, 0xA9, 0x45}},
        {12, "208", "Orange", {0xFF, 0xBD, 0x42}},
        {13, "000", "Yellow", {0xFF, 0xE6, 0x00}},
        {14, "513", "Lime Green", {0x6C, 0xD9, 0x00}},
        {15, "328", "Brass", {0xC1, 0xA9, 0x41}},
        {16, "005", "Silver", {0xB5, 0xAD, 0x97}},
        {17, "000", "Russet Brown", {0xBA, 0x9C, 0x5F}},
        {18, "000", "Cream Brown", {0xFA, 0xF5, 0x9E}},
        {19, "704", "Pewter", {0x80, 0x80, 0x80}},
        {20, "900", "Black", {0x00, 0x00, 0x00}},
        {21, "000", "Ultramarine", {0x00, 0x1C, 0xDF}},
        {22, "000", "Royal Purple", {0xDF, 0x00, 0xB8}},
        {23, "707", "Dark Gray", {0x62, 0x62, 0x62}},
        {24, "058", "Dark Brown", {0x69, 0x26, 0x0D}},
        {25, "086", "Deep Rose", {0xFF, 0x00, 0x60}},
        {26, "323", "Light Brown", {0xBF, 0x82, 0x00}},
        {27, "079", "Salmon Pink", {0xF3, 0x91, 0x78}},
        {28, "000", "Vermilion", {0xFF, 0x68, 0x05}},
        {29, "001", "White", {0xF0, 0xF0, 0xF0}},
        {30, "000", "Violet", {0xC8, 0x32, 0xCD}},
        {31, "000", "Seacrest", {0xB0, 0xBF, 0x9B}},
        {32, "019", "Sky Blue", {0x65, 0xBF, 0xEB}},
        {33, "000", "Pumpkin", {0xFF, 0xBA, 0x04}},
        {34, "010", "Cream Yellow", {0xFF, 0xF0, 0x6C}},
        {35, "000", "Khaki", {0xFE, 0xCA, 0x15}},
        {36, "000", "Clay Brown", {0xF3, 0x81, 0x01}},
        {37, "000", "Leaf Green", {0x37, 0xA9, 0x23}},
        {38, "405", "Peacock Blue", {0x23, 0x46, 0x5F}},
        {39, "000", "Gray", {0xA6, 0xA6, 0x95}},
        {40, "000", "Warm Gray", {0xCE, 0xBF, 0xA6}},
        {41, "000", "Dark Olive", {0x96, 0xAA, 0x02}},
        {42, "307", "Linen", {0xFF, 0xE3, 0xC6}},
        {43, "000", "Pink", {0xFF, 0x99, 0xD7}},
        {44, "000", "Deep Green", {0x00, 0x70, 0x04}},
        {45, "000", "Lavender", {0xED, 0xCC, 0xFB}},
        {46, "000", "Wisteria Violet", {0xC0, 0x89, 0xD8}},
        {47, "843", "Beige", {0xE7, 0xD9, 0xB4}},
        {48, "000", "Carmine", {0xE9, 0x0E, 0x86}},
        {49, "000", "Amber Red", {0xCF, 0x68, 0x29}},
        {50, "000", "Olive Green", {0x40, 0x86, 0x15}},
        {51, "107", "Dark Fuchsia", {0xDB, 0x17, 0x97}},
        {52, "209", "Tangerine", {0xFF, 0xA7, 0x04}},
        {53, "017", "Light Blue", {0xB9, 0xFF, 0xFF}},
        {54, "507", "Emerald Green", {0x22, 0x89, 0x27}},
        {55, "614", "Purple", {0xB6, 0x12, 0xCD}},
        {56, "515", "Moss Green", {0x00, 0xAA, 0x00}},
        {57, "124", "Flesh Pink", {0xFE, 0xA9, 0xDC}},
        {58, "000", "Harvest Gold", {0xFE, 0xD5, 0x10}},
        {59, "000", "Electric Blue", {0x00, 0x97, 0xDF}},
        {60, "205", "Lemon Yellow", {0xFF, 0xFF, 0x84}},
        {61, "027", "Fresh Green", {0xCF, 0xE7, 0x74}},
        {62, "000", "Applique Material", {0xFF, 0xC8, 0x64}},
        {63, "000", "Applique Position", {0xFF, 0xC8, 0xC8}},
        {64, "000", "Applique", {0xFF, 0xC8, 0xC8}},
};

// Numbered from 0 without gaps, so index and position are the same. The codes follow an order of
// their own: index 0 has code "026" and index 14 has "001", so neither can be worked out from the
// other.
constexpr Row husRows[] = {
        {0, "026", "Black", {0x00, 0x00, 0x00}},
        {1, "005", "Blue", {0x00, 0x00, 0xE7}},
        {2, "002", "Green", {0x00, 0xC6, 0x00}},
        {3, "014", "Red", {0xFF, 0x00, 0x00}},
        {4, "008", "Purple", {0x84, 0x00, 0x84}},
        {5, "020", "Yellow", {0xFF, 0xFF, 0x00}},
        {6, "024", "Grey", {0x84, 0x84, 0x84}},
        {7, "006", "Light Blue", {0x84, 0x84, 0xE7}},
        {8, "003", "Light Green", {0x00, 0xFF, 0x84}},
        {9, "017", "Orange", {0xFF, 0x7B, 0x31}},
        {10, "011", "Pink", {0xFF, 0x8C, 0xA5}},
        {11, "028", "Brown", {0x84, 0x52, 0x00}},
        {12, "022", "White", {0xFF, 0xFF, 0xFF}},
        {13, "004", "Dark Blue", {0x00, 0x00, 0x84}},
        {14, "001", "Dark Green", {0x00, 0x84, 0x00}},
        {15, "013", "Dark Red", {0x7B, 0x00, 0x00}},
        {16, "015", "Light Red", {0xFF, 0x63, 0x84}},
        {17, "007", "Dark Purple", {0x52, 0x29, 0x52}},
        {18, "009", "Light Purple", {0xFF, 0x00, 0xFF}},
        {19, "019", "Dark Yellow", {0xFF, 0xDE, 0x00}},
        {20, "021", "Light Yellow", {0xFF, 0xFF, 0x9C}},
        {21, "025", "Dark Grey", {0x52, 0x52, 0x52}},
        {22, "023", "Light Grey", {0xD6, 0xD6, 0xD6}},
        {23, "016", "Dark Orange", {0xFF, 0x52, 0x08}},
        {24, "018", "Light Orange", {0xFF, 0x9C, 0x5A}},
        {25, "010", "Dark Pink", {0xFF, 0x52, 0xB5}},
        {26, "012", "Light Pink", {0xFF, 0xC6, 0xDE}},
        {27, "027", "Dark Brown", {0x52, 0x31, 0x00}},
        {28, "029", "Light Brown", {0xB5, 0xA5, 0x84}},
};

// Numbered from 0 without gaps; each code is just the index as text. Black appears at many indices
// besides 0, such as 13 to 18 and 28 to 32, so a colour or name does not identify a row here.
// These rows also keep the later indices at their positions and can't be dropped.
constexpr Row shvRows[] = {
        {0, "0", "Black", {0x00, 0x00, 0x00}},
        {1, "1", "Blue", {0x00, 0x00, 0xFF}},
        {2, "2", "Green", {0x33, 0xCC, 0x66}},
        {3, "3", "Red", {0xFF, 0x00, 0x00}},
        {4, "4", "Purple", {0xFF, 0x00, 0xFF}},
        {5, "5", "Yellow", {0xFF, 0xFF, 0x00}},
        {6, "6", "Gray", {0x7F, 0x7F, 0x7F}},
        {7, "7", "Light Blue", {0x33, 0x9A, 0xFF}},
        {8, "8", "Light Green", {0x00, 0xFF, 0x00}},
        {9, "9", "Orange", {0xFF, 0x7F, 0x00}},
        {10, "10", "Pink", {0xFF, 0xA0, 0xB4}},
        {11, "11", "Brown", {0x99, 0x4B, 0x00}},
        {12, "12", "White", {0xFF, 0xFF, 0xFF}},
        {13, "13", "Black", {0x00, 0x00, 0x00}},
        {14, "14", "Black", {0x00, 0x00, 0x00}},
        {15, "15", "Black", {0x00, 0x00, 0x00}},
        {16, "16", "Black", {0x00, 0x00, 0x00}},
        {17, "17", "Black", {0x00, 0x00, 0x00}},
        {18, "18", "Black", {0x00, 0x00, 0x00}},
        {19, "19", "Light Red", {0xFF, 0x7F, 0x7F}},
        {20, "20", "Light Purple", {0xFF, 0x7F, 0xFF}},
        {21, "21", "Light Yellow", {0xFF, 0xFF, 0x99}},
        {22, "22", "Light Gray", {0xC0, 0xC0, 0xC0}},
        {23, "23", "Black", {0x00, 0x00, 0x00}},
        {24, "24", "Black", {0x00, 0x00, 0x00}},
        {25, "25", "Light Orange", {0xFF, 0xA5, 0x41}},
        {26, "26", "Light Pink", {0xFF, 0xCC, 0xCC}},
        {27, "27", "Light Brown", {0xAF, 0x5A, 0x0A}},
        {28, "28", "Black", {0x00, 0x00, 0x00}},
        {29, "29", "Black", {0x00, 0x00, 0x00}},
        {30, "30", "Black", {0x00, 0x00, 0x00}},
        {31, "31", "Black", {0x00, 0x00, 0x00}},
        {32, "32", "Black", {0x00, 0x00, 0x00}},
        {33, "33", "Dark Blue", {0x00, 0x00, 0x7F}},
        {34, "34", "Dark Green", {0x00, 0x7F, 0x00}},
        {35, "35", "Dark Red", {0x7F, 0x00, 0x00}},
        {36, "36", "Dark Purple", {0x7F, 0x00, 0x7F}},
        {37, "37", "Dark Yellow", {0xC8, 0xC8, 0x00}},
        {38, "38", "Dark Gray", {0x3C, 0x3C, 0x3C}},
        {39, "39", "Black", {0x00, 0x00, 0x00}},
        {40, "40", "Black", {0x00, 0x00, 0x00}},
        {41, "41", "Dark Orange", {0xE8, 0x3F, 0x00}},
        {42, "42", "Dark Pink", {0xFF, 0x66, 0x7A}},
};

// Numbered from 1 without gaps. The three-digit code is separate from the index: index 1 has code
// "002", index 2 has "001" and index 74 has "202". Code that stores or reads a palette number must
// use the index, and the code only for naming the thread.
constexpr Row jefRows[] = {
        {1, "002", "Black", {0x00, 0x00, 0x00}},
        {2, "001", "White", {0xFF, 0xFF, 0xFF}},
        {3, "204", "Yellow", {0xFF, 0xFF, 0x17}},
        {4, "203", "Orange", {0xFF, 0x66, 0x00}},
        {5, "219", "Olive Green", {0x2F, 0x59, 0x33}},
        {6, "226", "Green", {0x23, 0x73, 0x36}},
        {7, "217", "Sky", {0x65, 0xC2, 0xC8}},
        {8, "208", "Purple", {0xAB, 0x5A, 0x96}},
        {9, "201", "Pink", {0xF6, 0x69, 0xA0}},
        {10, "225", "Red", {0xFF, 0x00, 0x00}},
        {11, "214", "Brown", {0xB1, 0x70, 0x4E}},
        {12, "207", "Blue", {0x0B, 0x2F, 0x84}},
        {13, "003", "Gold", {0xE4, 0xC3, 0x5D}},
        {14, "205", "Dark Brown", {0x48, 0x1A, 0x05}},
        {15, "209", "Pale Violet", {0xAC, 0x9C, 0xC7}},
        {16, "210", "Pale Yellow", {0xFC, 0xF2, 0x94}},
        {17, "211", "Pale Pink", {0xF9, 0x99, 0xB7}},
        {18, "212", "Peach", {0xFA, 0xB3, 0x81}},
        {19, "213", "Beige", {0xC9, 0xA4, 0x80}},
        {20, "215", "Wine Red", {0x97, 0x05, 0x33}},
        {21, "216", "Pale Sky", {0xA0, 0xB8, 0xCC}},
        {22, "218", "Yellow Green", {0x7F, 0xC2, 0x1C}},
        {23, "220", "Silver Gray", {0xE5, 0xE5, 0xE5}},
        {24, "221", "Gray", {0x88, 0x9B, 0x9B}},
        {25, "227", "Pale Aqua", {0x98, 0xD6, 0xBD}},
        {26, "228", "Baby Blue", {0xB2, 0xE1, 0xE3}},
        {27, "229", "Powder Blue", {0x36, 0x8B, 0xA0}},
        {28, "230", "Bright Blue", {0x4F, 0x83, 0xAB}},
        {29, "231", "Slate Blue", {0x38, 0x6A, 0x91}},
        {30, "232", "Navy Blue", {0x07, 0x16, 0x50}},
        {31, "233", "Salmon Pink", {0xF9, 0x99, 0xA2}},
        {32, "234", "Coral", {0xF9, 0x67, 0x6B}},
        {33, "235", "Burnt Orange", {0xE3, 0x31, 0x1F}},
        {34, "236", "Cinnamon", {0xE2, 0xA1, 0x88}},
        {35, "237", "Umber", {0xB5, 0x94, 0x74}},
        {36, "238", "Blond", {0xE4, 0xCF, 0x99}},
        {37, "239", "Sunflower", {0xFF, 0xCB, 0x00}},
        {38, "240", "Orchid Pink", {0xE1, 0xAD, 0xD4}},
        {39, "241", "Peony Purple", {0xC3, 0x00, 0x7E}},
        {40, "242", "Burgundy", {0x80, 0x00, 0x4B}},
        {41, "243", "Royal Purple", {0x54, 0x05, 0x71}},
        {42, "244", "Cardinal Red", {0xB1, 0x05, 0x25}},
        {43, "245", "Opal Green", {0xCA, 0xE0, 0xC0}},
        {44, "246", "Moss Green", {0x89, 0x98, 0x56}},
        {45, "247", "Meadow Green", {0x5C, 0x94, 0x1A}},
        {46, "248", "Dark Green", {0x00, 0x31, 0x14}},
        {47, "249", "Aquamarine", {0x5D, 0xAE, 0x94}},
        {48, "250", "Emerald Green", {0x4C, 0xBF, 0x8F}},
        {49, "251", "Peacock Green", {0x00, 0x77, 0x72}},
        {50, "252", "Dark Gray", {0x59, 0x5B, 0x61}},
        {51, "253", "Ivory White", {0xFF, 0xFF, 0xF2}},
        {52, "254", "Hazel", {0xB1, 0x58, 0x18}},
        {53, "255", "Toast", {0xCB, 0x8A, 0x07}},
        {54, "256", "Salmon", {0x98, 0x6C, 0x80}},
        {55, "257", "Cocoa Brown", {0x98, 0x69, 0x2D}},
        {56, "258", "Sienna", {0x4D, 0x34, 0x19}},
        {57, "259", "Sepia", {0x4C, 0x33, 0x0B}},
        {58, "260", "Dark Sepia", {0x33, 0x20, 0x0A}},
        {59, "261", "Violet Blue", {0x52, 0x3A, 0x97}},
        {60, "262", "Blue Ink", {0x0D, 0x21, 0x7E}},
        {61, "263", "Sola Blue", {0x1E, 0x77, 0xAC}},
        {62, "264", "Green Dust", {0xB2, 0xDD, 0x53}},
        {63, "265", "Crimson", {0xF3, 0x36, 0x89}},
        {64, "266", "Floral Pink", {0xDE, 0x64, 0x9E}},
        {65, "267", "Wine", {0x98, 0x41, 0x61}},
        {66, "268", "Olive Drab", {0x4C, 0x56, 0x12}},
        {67, "269", "Meadow", {0x4C, 0x88, 0x1F}},
        {68, "270", "Mustard", {0xE4, 0xDE, 0x79}},
        {69, "271", "Yellow Ocher", {0xCB, 0x8A, 0x1A}},
        {70, "272", "Old Gold", {0xCB, 0xA2, 0x1C}},
        {71, "273", "Honey Dew", {0xFF, 0x98, 0x05}},
        {72, "274", "Tangerine", {0xFC, 0xB2, 0x57}},
        {73, "275", "Canary Yellow", {0xFF, 0xE5, 0x05}},
        {74, "202", "Vermilion", {0xF0, 0x33, 0x1F}},
        {75, "206", "Bright Green", {0x1A, 0x84, 0x2D}},
        {76, "222", "Ocean Blue", {0x38, 0x6C, 0xAE}},
        {77, "223", "Beige Gray", {0xE3, 0xC4, 0xB4}},
        {78, "224", "Bamboo", {0xE3, 0xAC, 0x81}},
};

// Numbered from 0 without gaps. Row 0 is a placeholder with the same black as row 1, so searches
// have to exclude it. Several names occur twice, such as Sunflower at 3 and 37 and Hazel at 4 and
// 52, so a name does not identify a row. The number of rows, 79, also sets where colorStop wraps
// round.
constexpr Row sewRows[] = {
        {0, "0", "Unknown", {0x00, 0x00, 0x00}},
        {1, "1", "Black", {0x00, 0x00, 0x00}},
        {2, "2", "White", {0xFF, 0xFF, 0xFF}},
        {3, "3", "Sunflower", {0xFF, 0xFF, 0x17}},
        {4, "4", "Hazel", {0xFA, 0xA0, 0x60}},
        {5, "5", "Green Dust", {0x5C, 0x76, 0x49}},
        {6, "6", "Green", {0x40, 0xC0, 0x30}},
        {7, "7", "Sky", {0x65, 0xC2, 0xC8}},
        {8, "8", "Purple", {0xAC, 0x80, 0xBE}},
        {9, "9", "Pink", {0xF5, 0xBC, 0xCB}},
        {10, "10", "Red", {0xFF, 0x00, 0x00}},
        {11, "11", "Brown", {0xC0, 0x80, 0x00}},
        {12, "12", "Blue", {0x00, 0x00, 0xF0}},
        {13, "13", "Gold", {0xE4, 0xC3, 0x5D}},
        {14, "14", "Dark Brown", {0xA5, 0x2A, 0x2A}},
        {15, "15", "Pale Violet", {0xD5, 0xB0, 0xD4}},
        {16, "16", "Pale Yellow", {0xFC, 0xF2, 0x94}},
        {17, "17", "Pale Pink", {0xF0, 0xD0, 0xC0}},
        {18, "18", "Peach", {0xFF, 0xC0, 0x00}},
        {19, "19", "Beige", {0xC9, 0xA4, 0x80}},
        {20, "20", "Wine Red", {0x9B, 0x3D, 0x4B}},
        {21, "21", "Pale Sky", {0xA0, 0xB8, 0xCC}},
        {22, "22", "Yellow Green", {0x7F, 0xC2, 0x1C}},
        {23, "23", "Silver Grey", {0xB9, 0xB9, 0xB9}},
        {24, "24", "Grey", {0xA0, 0xA0, 0xA0}},
        {25, "25", "Pale Aqua", {0x98, 0xD6, 0xBD}},
        {26, "26", "Baby Blue", {0xB8, 0xF0, 0xF0}},
        {27, "27", "Powder Blue", {0x36, 0x8B, 0xA0}},
        {28, "28", "Bright Blue", {0x4F, 0x83, 0xAB}},
        {29, "29", "Slate Blue", {0x38, 0x6A, 0x91}},
        {30, "30", "Nave Blue", {0x00, 0x20, 0x6B}},
        {31, "31", "Salmon Pink", {0xE5, 0xC5, 0xCA}},
        {32, "32", "Coral", {0xF9, 0x67, 0x6B}},
        {33, "33", "Burnt Orange", {0xE3, 0x31, 0x1F}},
        {34, "34", "Cinnamon", {0xE2, 0xA1, 0x88}},
        {35, "35", "Umber", {0xB5, 0x94, 0x74}},
        {36, "36", "Blonde", {0xE4, 0xCF, 0x99}},
        {37, "37", "Sunflower", {0xE1, 0xCB, 0x00}},
        {38, "38", "Orchid Pink", {0xE1, 0xAD, 0xD4}},
        {39, "39", "Peony Purple", {0xC3, 0x00, 0x7E}},
        {40, "40", "Burgundy", {0x80, 0x00, 0x4B}},
        {41, "41", "Royal Purple", {0xA0, 0x60, 0xB0}},
        {42, "42", "Cardinal Red", {0xC0, 0x40, 0x20}},
        {43, "43", "Opal Green", {0xCA, 0xE0, 0xC0}},
        {44, "44", "Moss Green", {0x89, 0x98, 0x56}},
        {45, "45", "Meadow Green", {0x00, 0xAA, 0x00}},
        {46, "46", "Dark Green", {0x21, 0x8A, 0x21}},
        {47, "47", "Aquamarine", {0x5D, 0xAE, 0x94}},
        {48, "48", "Emerald Green", {0x4C, 0xBF, 0x8F}},
        {49, "49", "Peacock Green", {0x00, 0x77, 0x72}},
        {50, "50", "Dark Grey", {0x70, 0x70, 0x70}},
        {51, "51", "Ivory White", {0xF2, 0xFF, 0xFF}},
        {52, "52", "Hazel", {0xB1, 0x58, 0x18}},
        {53, "53", "Toast", {0xCB, 0x8A, 0x07}},
        {54, "54", "Salmon", {0xF7, 0x92, 0x7B}},
        {55, "55", "Cocoa Brown", {0x98, 0x69, 0x2D}},
        {56, "56", "Sienna", {0xA2, 0x71, 0x48}},
        {57, "57", "Sepia", {0x7B, 0x55, 0x4A}},
        {58, "58", "Dark Sepia", {0x4F, 0x39, 0x46}},
        {59, "59", "Violet Blue", {0x52, 0x3A, 0x97}},
        {60, "60", "Blue Ink", {0x00, 0x00, 0xA0}},
        {61, "61", "Solar Blue", {0x00, 0x96, 0xDE}},
        {62, "62", "Green Dust", {0xB2, 0xDD, 0x53}},
        {63, "63", "Crimson", {0xFA, 0x8F, 0xBB}},
        {64, "64", "Floral Pink", {0xDE, 0x64, 0x9E}},
        {65, "65", "Wine", {0xB5, 0x50, 0x66}},
        {66, "66", "Olive Drab", {0x5E, 0x57, 0x47}},
        {67, "67", "Meadow", {0x4C, 0x88, 0x1F}},
        {68, "68", "Canary Yellow", {0xE4, 0xDC, 0x79}},
        {69, "69", "Toast", {0xCB, 0x8A, 0x1A}},
        {70, "70", "Beige", {0xC6, 0xAA, 0x42}},
        {71, "71", "Honey Dew", {0xEC, 0xB0, 0x2C}},
        {72, "72", "Tangerine", {0xF8, 0x80, 0x40}},
        {73, "73", "Ocean Blue", {0xFF, 0xE5, 0x05}},
        {74, "74", "Sepia", {0xFA, 0x7A, 0x7A}},
        {75, "75", "Royal Purple", {0x6B, 0xE0, 0x00}},
        {76, "76", "Yellow Ocher", {0x38, 0x6C, 0xAE}},
        {77, "77", "Beige Grey", {0xD0, 0xBA, 0xB0}},
        {78, "78", "Bamboo", {0xE3, 0xBE, 0x81}},
};

// Packed as 0xRRGGBB. The length must stay 16, because the lookup keeps an index in range by
// masking it with 15.
constexpr std::uint32_t pcmColors[16] = {0x000000, 0x000080, 0x0000FF, 0x008080, 0x00FFFF, 0x800080, 0xFF00FF, 0x800000, 0xFF0000, 0x008000, 0x00FF00, 0x808000, 0xFFFF00, 0x808080, 0xC0C0C0, 0xFFFFFF};

} // namespace

// MARK: Brother

ColorStop BrotherPECPalette::Entry::colorStop() const
{
    // Starts without a thread and adds one only for a real code. Row 1 gets the Brother thread
    // "007", whereas row 2 has the code "000" and keeps just its colour and name.
    ColorStop stop{rgb, name, std::nullopt};
    if (code != "000")
        stop.thread = ThreadRef{"Brother", code};
    return stop;
}

const std::vector<BrotherPECPalette::Entry>& BrotherPECPalette::entries()
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together. The returned reference stays valid until the program's static objects are
    // destroyed, so callers need no copy of the table.
    static const std::vector<Entry> table = buildTable<Entry>(brotherRows);
    return table;
}

std::optional<BrotherPECPalette::Entry> BrotherPECPalette::entry(std::int64_t index)
{
    // The range is checked while the index is still signed, so 0 and negative values never reach
    // the subtraction and the cast. Index 20 reads position 19, which is Black.
    if (index < 1 || index > 64)
        return std::nullopt;
    return entries()[std::size_t(index - 1)];
}

std::int64_t BrotherPECPalette::nearestIndex(const RGB& color)
{
    // Appliqué rows are barred even on an exact match. The colour 255, 200, 100 is that of row 62,
    // but the search returns 12, Orange, at a squared distance of 11 * 11 + 34 * 34 = 1277.
    return nearestOf(entries(), color, [](const Entry& row) { return row.index < 62; });
}

// MARK: Husqvarna Viking

const std::vector<IndexedPaletteEntry>& HusqvarnaHUSPalette::entries()
{
    // Built once on first use like the Brother table, but with the entry type that the HUS, SHV
    // and SEW palettes share.
    static const std::vector<IndexedPaletteEntry> table = buildTable<IndexedPaletteEntry>(husRows);
    return table;
}

std::optional<IndexedPaletteEntry> HusqvarnaHUSPalette::entry(std::int64_t index)
{
    // 28 is the last index of the table. An index outside it gives no value here, whereas
    // colorStop answers the same index with a black placeholder, so callers that must tell the two
    // cases apart should use this function.
    if (index < 0 || index > 28)
        return std::nullopt;
    return entries()[std::size_t(index)];
}

ColorStop HusqvarnaHUSPalette::colorStop(std::int64_t index)
{
    // Never fails: an index outside the table yields the "Unknown" stop.
    return husqvarnaStop(entries(), index);
}

const std::vector<IndexedPaletteEntry>& HusqvarnaSHVPalette::entries()
{
    // Kept apart from the HUS table although both hold the same entry type, because one index
    // means different colours: 13 is Dark Blue there and Black here.
    static const std::vector<IndexedPaletteEntry> table = buildTable<IndexedPaletteEntry>(shvRows);
    return table;
}

std::optional<IndexedPaletteEntry> HusqvarnaSHVPalette::entry(std::int64_t index)
{
    // 42 is the last index, and the index is the position itself, without the shift by one that
    // the Brother and JEF tables need.
    if (index < 0 || index > 42)
        return std::nullopt;
    return entries()[std::size_t(index)];
}

ColorStop HusqvarnaSHVPalette::colorStop(std::int64_t index)
{
    // Follows the same rule as the HUS palette, but the thread code is the index as text: index 33
    // gives Dark Blue with code "33", and 43 gives "Unknown 43".
    return husqvarnaStop(entries(), index);
}

// MARK: Janome

ColorStop JanomeJEFPalette::Entry::colorStop() const
{
    // Every JEF row has a thread code, so unlike the Brother stop this one carries a thread in
    // each case. The code goes into the reference, not the index: index 1 becomes Janome "002".
    return ColorStop{rgb, name, ThreadRef{"Janome", code}};
}

const std::vector<JanomeJEFPalette::Entry>& JanomeJEFPalette::entries()
{
    static const std::vector<Entry> table = buildTable<Entry>(jefRows);
    return table;
}

std::optional<JanomeJEFPalette::Entry> JanomeJEFPalette::entry(std::int64_t index)
{
    // Valid indices are 1 to 78, and the row is found one position lower. Index 0 has no row and
    // gives no value.
    if (index < 1 || index > 78)
        return std::nullopt;
    return entries()[std::size_t(index - 1)];
}

std::int64_t JanomeJEFPalette::nearestIndex(const RGB& color, std::optional<std::int64_t> excluding)
{
    // The caller can bar one index, for instance to get a second choice. With no exclusion all
    // rows compete, and the optional is read only after it is known to hold a value. Black gives
    // index 1; with 1 excluded it gives 46, Dark Green, at a squared distance of 49 * 49 + 20 * 20
    // = 2801.
    return nearestOf(entries(), color, [&](const Entry& row) { return !excluding || row.index != *excluding; });
}

const std::vector<IndexedPaletteEntry>& JanomeSEWPalette::entries()
{
    // The vector includes the placeholder row 0, so its size is 79 and positions match indices.
    // Code that walks over it as a list of threads has to skip that row.
    static const std::vector<IndexedPaletteEntry> table = buildTable<IndexedPaletteEntry>(sewRows);
    return table;
}

std::optional<IndexedPaletteEntry> JanomeSEWPalette::entry(std::int64_t index)
{
    // Compares the stored index instead of using the position, so no range check is needed: an
    // index without a row runs through the loop and gives no value. Index 0 does find a row, the
    // one named "Unknown".
    for (const IndexedPaletteEntry& row : entries())
        if (row.index == index)
            return row;
    return std::nullopt;
}

ColorStop JanomeSEWPalette::colorStop(std::int64_t index)
{
    const auto& rows = entries();
    std::int64_t count = std::int64_t(rows.size());
    // An index outside the table wraps round instead of giving a placeholder: 79 becomes 0 and 80
    // becomes 1. In C++ the remainder takes the sign of the dividend, so -1 % 79 is -1, and adding
    // the count turns it into 78, Bamboo.
    std::int64_t position = index % count;
    if (position < 0)
        position += count;
    const IndexedPaletteEntry& row = rows[std::size_t(position)];
    ColorStop stop{row.rgb, row.name, std::nullopt};
    // The row actually reached decides, not the index passed in: 79 wraps to row 0 and so gets no
    // thread either.
    if (row.index != 0)
        stop.thread = ThreadRef{"Janome", row.code};
    return stop;
}

std::int64_t JanomeSEWPalette::nearestIndex(const RGB& color, std::optional<std::int64_t> excluding)
{
    // Row 0 would otherwise win for black, as it has the same colour as row 1 and comes earlier.
    // With it barred, black gives 1. The exclusion works as in the JEF palette: with 1 excluded as
    // well, black gives 30.
    return nearestOf(entries(), color, [&](const IndexedPaletteEntry& row) {
        return row.index != 0 && (!excluding || row.index != *excluding);
    });
}

// MARK: Pfaff

ColorStop PfaffPCMPalette::colorStop(std::int64_t index)
{
    // The cast to unsigned is defined for negative values too, and the mask keeps the low four
    // bits, so each index lands on one of the 16 colours: 16 gives entry 0, and -1 gives entry 15,
    // white.
    std::uint32_t value = pcmColors[static_cast<std::uint64_t>(index) & 15u];
    // The shift binds tighter than the mask, so each channel is moved down first and then cut to 8
    // bits. Entry 1, 0x000080, becomes red 0, green 0, blue 128.
    RGB rgb{std::uint8_t(value >> 16 & 0xFF), std::uint8_t(value >> 8 & 0xFF), std::uint8_t(value & 0xFF)};
    // index + 1 in 64 bits without overflow at the top of the range.
    std::string number = index == std::numeric_limits<std::int64_t>::max()
                             ? "9223372036854775808"
                             : formatInteger(index + 1);
    // The number comes from the index as passed, not the wrapped one. Index 16 has the colour of
    // index 0 but is named "PCM Color 17", so stops that share a colour can still be told apart by
    // name. No thread is given, as the table has no codes.
    return ColorStop{rgb, "PCM Color " + number, std::nullopt};
}

} // namespace qm

// Defined outside namespace qm because it belongs to a specialisation of std::hash; the helper is
// therefore called with its qualified name. All three hashes go through that helper, so a field
// added to an entry type has to be mixed in there.
std::size_t std::hash<qm::IndexedPaletteEntry>::operator()(const qm::IndexedPaletteEntry& e) const noexcept
{
    return qm::hashEntry(e);
}

// Hashes the code as stored, so "000" counts like any other code although it yields no thread.
std::size_t std::hash<qm::BrotherPECPalette::Entry>::operator()(const qm::BrotherPECPalette::Entry& e) const noexcept
{
    return qm::hashEntry(e);
}

// The entry's index takes part in the hash, so rows with the same colour and name but different
// indices remain distinct keys.
std::size_t std::hash<qm::JanomeJEFPalette::Entry>::operator()(const qm::JanomeJEFPalette::Entry& e) const noexcept
{
    return qm::hashEntry(e);
}
