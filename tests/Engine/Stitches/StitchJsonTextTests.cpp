/*
 * Holds the direct JSON text writer and reader of stitch blocks and sequences to the slower path
 * through a Json tree. Written text must equal the dumped tree in both compact and pretty form,
 * and reading must give the same value or the same error text as parsing and then decoding the
 * tree. The sample sequences feed both directions. Further tests cover the size count of the
 * compact records text, which must match the written length exactly, and a block large enough to
 * be written in parts.
 */
#include <gtest/gtest.h>

#include "Engine/Stitches/StitchRecordsText.h"
#include "Engine/Stitches/StitchSequence.h"

using namespace qm;

namespace {

Stitch st(std::int32_t x, std::int32_t y)
{
    return Stitch::stitchTo(Point(x, y));
}

std::vector<StitchSequence> sampleSequences()
{
    // The samples run from nothing at all, through only colours and only an empty block, to a full
    // sequence with the extreme coordinates and colour indexes and a name that holds quotes, a
    // line break, a backslash and non-ASCII letters. The lowest values are written as a
    // subtraction because 9223372036854775808 is too large for a signed 64-bit literal.
    return {
        StitchSequence{},
        StitchSequence{{ColorStop{RGB(1, 2, 3)}}, {}},
        StitchSequence{{}, {StitchBlock(0)}},
        StitchSequence{{ColorStop{RGB(255, 0, 16), "Poppy “red”\n\\ é", ThreadRef{"Madeira", "1147"}}, ColorStop{RGB()}},
                       {StitchBlock(-9223372036854775807 - 1, {Stitch::jumpTo(Point(-2147483647 - 1, 2147483647)), st(0, 0)}),
                        StitchBlock(0),
                        StitchBlock(9223372036854775807, {Stitch::trim, Stitch::stop, st(-1, 0), Stitch::colorChange,
                                                          Stitch::end})}},
    };
}

// The text reader must agree with the tree decoder: same value, or the same error.
void expectSameDecoding(const std::string& text)
{
    SCOPED_TRACE(text);
    std::optional<StitchSequence> viaTree;
    std::string treeError;
    try {
        // The tree path runs first and sets the expectation: a value, or the case text of its
        // error.
        viaTree = StitchSequence::fromJson(parseJson(text));
    } catch (const Error& e) {
        treeError = e.caseText();
    }
    // When the tree path failed, the text reader must fail too and with the same case text; an
    // error of another kind is a mismatch, not a pass.
    if (viaTree) {
        EXPECT_EQ(StitchSequence::fromJsonText(text), *viaTree);
    } else {
        try {
            (void)StitchSequence::fromJsonText(text);
            ADD_FAILURE() << "decoded where the tree decoder failed with " << treeError;
        } catch (const Error& e) {
            EXPECT_EQ(e.caseText(), treeError);
        }
    }
}

} // namespace

TEST(StitchJsonText, WritesWhatTheTreeWriterWrites)
{
    for (const auto& seq : sampleSequences()) {
        const Json tree = seq.toJson();
        EXPECT_EQ(seq.jsonText(), dumpJson(tree));
        EXPECT_EQ(seq.jsonText(true), dumpJsonPretty(tree));
        for (const auto& block : seq.blocks) {
            EXPECT_EQ(block.jsonText(), dumpJson(block.toJson()));
            EXPECT_EQ(block.jsonText(true), dumpJsonPretty(block.toJson()));
        }
        // Both layouts must read back to the sequence, so the spaces and line breaks of the pretty
        // form may not matter to the reader.
        EXPECT_EQ(StitchSequence::fromJsonText(seq.jsonText()), seq);
        EXPECT_EQ(StitchSequence::fromJsonText(seq.jsonText(true)), seq);
    }
}

TEST(StitchJsonText, ReadsLikeTheTreeDecoder)
{
    // No expected result is listed, as the tree decoder supplies it. For a repeated key such as
    // colorIndex 0 and then 4, the test asks only that both paths settle on the same outcome.
    const char* texts[] = {
        // plain forms in other key orders and spacing
        R"({"colors":[],"blocks":[{"stitches":[{"point":{"y":2,"x":1},"kind":"jump"}],"colorIndex":3}]})",
        " \t\r\n{ \"blocks\" : [ ] , \"colors\" : [ ] } \n",
        R"({"blocks":[{"colorIndex":-0,"stitches":[{"kind":"trim","point":{"x":5,"y":5}}]}],"colors":[]})",
        // forms the text reader leaves to the tree decoder
        R"({"blocks":[{"colorIndex":1.0,"stitches":[]}],"colors":[]})",
        R"({"blocks":[{"colorIndex":1e0,"stitches":[]}],"colors":[]})",
        R"({"blocks":[{"colorIndex":0,"stitches":[{"kind":"st\u0069tch","point":{"x":1,"y":2}}]}],"colors":[]})",
        R"({"blocks":[{"colorIndex":0,"stitches":[],"extra":[1,{"a":null}]}],"colors":[],"more":true})",
        R"({"blocks":[{"colorIndex":0,"colorIndex":4,"stitches":[]}],"colors":[]})",
        R"({"blocks":[{"colorIndex":0,"stitches":[{"kind":"stitch","point":{"x":1,"y":2,"z":3}}]}],"colors":[]})",
        R"({"blocks":[],"colors":[{"rgb":{"r":1,"g":2,"b":3},"name":"a]}\"["}]})",
        "\xEF\xBB\xBF{\"blocks\":[],\"colors\":[]}",
        // failures
        R"({"blocks":[{"colorIndex":0,"stitches":[{"kind":"Stitch","point":{"x":1,"y":2}}]}],"colors":[]})",
        R"({"blocks":[{"colorIndex":0,"stitches":[{"kind":"stitch","point":{"x":2147483648,"y":2}}]}],"colors":[]})",
        R"({"blocks":[{"colorIndex":0,"stitches":[{"kind":"stitch","point":{"x":1}}]}],"colors":[]})",
        R"({"blocks":[{"colorIndex":9223372036854775808,"stitches":[]}],"colors":[]})",
        R"({"blocks":[{"colorIndex":01,"stitches":[]}],"colors":[]})",
        R"({"blocks":[{"colorIndex":null,"stitches":[]}],"colors":[]})",
        R"({"blocks":[{"stitches":[]}],"colors":[]})",
        R"({"blocks":[],"colors":[{"rgb":{"r":256,"g":2,"b":3}}]})",
        R"({"blocks":[],"colors":[{"name":"x"}]})",
        R"({"blocks":[],"colors":5})",
        R"({"blocks":[]})",
        R"({"blocks":[],"colors":[]} x)",
        R"({"blocks":[],"colors":[})",
        R"({"blocks":[{"colorIndex":0,"stitches":[{"kind":"stitch","point":{"x":1,"y":2}},]}],"colors":[]})",
        R"({"blocks":[],"colors":["\"])",
        "{\"blocks\":[],\"colors\":[\"\\",
        "",
        "[]",
    };
    for (const char* text : texts)
        expectSameDecoding(text);
    // Every prefix of a valid text fails the same way through both paths.
    const std::string full = sampleSequences()[3].jsonText();
    // Cutting at every seventh byte of the richest sample ends the text in many different states,
    // such as inside a key, a number or a string, without trying each length.
    for (std::size_t n = 0; n < full.size(); n += 7)
        expectSameDecoding(full.substr(0, n));
}

TEST(StitchJsonText, BlockTextNormalises)
{
    // The lone trim has no needle record before it, so its (5, 5) becomes the origin, as it would
    // when appended.
    auto block = StitchBlock::fromJsonText(R"({"colorIndex": 0, "stitches": [{"kind": "trim", "point": {"x": 5, "y": 5}}]})");
    EXPECT_EQ(block.stitches(), std::vector<Stitch>{Stitch::trim});
    EXPECT_EQ(block.trimCount(), 1);
    EXPECT_THROW(StitchBlock::fromJsonText(R"({"colorIndex": 0, "stitches": [{"kind": "Trim", "point": {"x": 5, "y": 5}}]})"),
                 JsonDecodeError);
    // A whole number written with a fraction, 2.0, is accepted as the index 2.
    EXPECT_EQ(StitchBlock::fromJsonText(R"({"colorIndex": 2.0, "stitches": []})"), StitchBlock(2));
}

TEST(StitchJsonText, CountedRecordTextIsTheWrittenRecordText)
{
    // Every digit count and sign, and every record kind: the count must match the writer exactly.
    std::vector<Stitch> records{Stitch::trim, Stitch::stop, Stitch::colorChange, Stitch::end};
    // The values sit where the number of digits changes, such as 9 and 10 or 99 and 100, and at
    // both ends of the 32-bit range.
    const std::int32_t edges[] = {0,        9,         10,        99,         100,        9999,     10000,
                                  99999999, 100000000, 999999999, 1000000000, 2147483647, -1,       -10,
                                  -99999,   -100000,   -2147483647 - 1};
    for (std::int32_t x : edges) {
        // Dividing by -3 turns the sign round, so x = 9 is paired with -3 and x = -10 with 3. The
        // lowest value is no problem either: it gives 715827882, where dividing by -1 would
        // overflow.
        records.push_back(st(x, x / -3));
        records.push_back(Stitch::jumpTo(Point(x / 7, x)));
    }
    // Odd and even counts: records are counted in pairs, with a last one alone.
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(2), records.size() - 1, records.size()}) {
        const StitchBlock block(1, std::vector<Stitch>(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n)));
        // A block without records but with the same colour index supplies the text around the
        // records. Adding the counted size to its length must give the length of the whole text,
        // commas between records included.
        EXPECT_EQ(block.compactRecordsTextSize() + static_cast<std::int64_t>(StitchBlock(1).jsonText().size()),
                  static_cast<std::int64_t>(block.jsonText().size()))
            << n;
    }
}

TEST(StitchJsonText, CompactRecordsText)
{
    struct Case {
        const char* label;
        StitchBlock block;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no records", StitchBlock(3), ""},
        {"one record", StitchBlock(1, {st(0, -7)}), R"({"kind":"stitch","point":{"x":0,"y":-7}})"},
        {"two records", StitchBlock(2, {st(-1, 20), Stitch::jumpTo(Point(2147483647, 0))}),
         R"({"kind":"stitch","point":{"x":-1,"y":20}},{"kind":"jump","point":{"x":2147483647,"y":0}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The text starts with a character of its own, to show that the function appends and does
        // not clear what is already there.
        std::string out = "<";
        appendCompactRecordsText(c.block, out);
        EXPECT_EQ(out, "<" + c.text);
        EXPECT_EQ(c.block.compactRecordsTextSize(), static_cast<std::int64_t>(c.text.size()));
    }
    // Blocks large enough to be written in parts on several threads come out whole and in order.
    std::vector<Stitch> records;
    // The kinds and coordinates vary with i, so records differ in length and a part written in the
    // wrong place would change the result. The values stay in range: x runs from -9000000 to
    // 22676000.
    for (int i = 0; i < 300'000; ++i)
        records.push_back(Stitch(Stitch::allKinds[static_cast<std::size_t>(i) % 6], Point(i % 4001 * 7919 - 9000000, -i)));
    const StitchBlock large(1, records);
    std::string text;
    appendCompactRecordsText(large, text);
    EXPECT_EQ(static_cast<std::int64_t>(text.size()), large.compactRecordsTextSize());
    // The records text carries commas but no brackets, so the test adds the surrounding object,
    // with the same colour index, before reading it back.
    EXPECT_EQ(StitchBlock::fromJsonText(R"({"colorIndex":1,"stitches":[)" + text + "]}"), large);
}
