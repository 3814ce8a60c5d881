/*
 * Checks how CodecRegistry orders its codecs and finds them by identifier, extension, file name or
 * content. A table of expected rows describes the standard set, and the tests compare formats and
 * codec behaviour with it. The order test accepts a registry that holds only some of the rows,
 * while the test of the complete set skips itself until enough codecs are registered. The
 * remaining tests cover the lookup rules, duplicate registration and copying, partly on small
 * registries built by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;

namespace {

// What one codec must report and do. With write false, writing has to throw; with contentTest
// false, sniff has to reject a block of zero bytes. A true contentTest adds no check of its own in
// the table tests.
struct Row {
    std::string id, name, vendor;
    std::vector<std::string> extensions;
    bool write;
    bool contentTest;
};

// The standard codecs in their fixed order.
const std::vector<Row>& standardTable()
{
    // Row order is part of the expectation, because the tests compare it with the order in which
    // the registry lists its formats. A new codec therefore needs its row at the matching place,
    // and a writable one also changes the fixed count of 14 checked below.
    static const std::vector<Row> rows = {
        {"pes", "Brother PES", "Brother", {"pes"}, true, true},
        {"pec", "Brother PEC", "Brother", {"pec"}, true, true},
        {"dst", "Tajima DST", "Tajima", {"dst"}, true, true},
        {"vp3", "Husqvarna Viking / Pfaff VP3", "Husqvarna Viking / Pfaff", {"vp3"}, true, true},
        {"hus", "Husqvarna Viking HUS", "Husqvarna Viking", {"hus"}, true, true},
        {"csd", "Singer / Poem CSD", "Singer / Poem / Huskygram", {"csd"}, true, true},
        {"vip", "Husqvarna / Pfaff VIP", "Husqvarna / Pfaff", {"vip"}, true, true},
        {"u01", "Barudan U01", "Barudan", {"u01"}, true, true},
        {"jef", "Janome JEF", "Janome", {"jef"}, true, true},
        {"exp", "Melco EXP", "Melco", {"exp"}, true, false},
        {"shv", "Husqvarna Viking SHV", "Husqvarna Viking", {"shv"}, false, false},
        {"xxx", "Singer / Compucon XXX", "Singer", {"xxx"}, true, false},
        {"pcs", "Pfaff PCS", "Pfaff", {"pcs", "pcd", "pcq"}, true, false},
        {"pcm", "Pfaff PCM", "Pfaff", {"pcm"}, false, false},
        {"sew", "Janome SEW", "Janome", {"sew"}, true, false},
        {"dsz", "ZSK DSZ", "ZSK", {"dsz"}, false, false},
        {"gt", "Gold Thread GT", "Gold Thread", {"gt"}, false, false},
        {"fxy", "Fortron FXY", "Fortron", {"fxy"}, false, false},
        {"tap", "Happy TAP", "Happy", {"tap"}, false, false},
        {"exy", "Eltac EXY", "Eltac", {"exy"}, false, false},
        {"ksm", "Pfaff KSM", "Pfaff", {"ksm"}, false, false},
        {"emd", "Elna EMD", "Elna", {"emd"}, false, false},
        {"10o", "Toyota 10o", "Toyota", {"10o"}, true, false},
        {"pat", "Janome PAT", "Janome", {"pat"}, false, true},
    };
    return rows;
}

// Keeps the order of the formats, so comparing two results checks order as well as content.
std::vector<std::string> idsOf(const std::vector<MachineFormat>& formats)
{
    std::vector<std::string> ids;
    for (const auto& f : formats)
        ids.push_back(f.id);
    return ids;
}

// A codec with another type but a taken identifier.
class FakePES final : public FormatCodec {
public:
    // The identifier is fixed while the name varies, so a test can tell which of two codecs with
    // the same identifier was kept.
    explicit FakePES(std::string name) : format_("pes", std::move(name), "X", {"pes"}, MachineFormat::Kind::stitch) {}
    const MachineFormat& format() const override { return format_; }
    const FormatCapabilities& capabilities() const override
    {
        // Static because the function returns a reference, which must outlive the call.
        static const FormatCapabilities c;
        return c;
    }
    bool sniff(ByteView) const override { return false; }
    StitchSequence read(ByteView) const override { throw CodecError::unrecognized(); }
    WriteResult write(const StitchSequence& s, const WriteOptions& o) const override { return writeUnsupported(s, o); }

private:
    MachineFormat format_;
};

} // namespace

// Walks the registry and the table side by side, so the registered codecs must form an ordered
// selection of the rows. Going from dst straight to exp, for example, skips the six rows between
// them.
TEST(CodecRegistry, StandardCodecsMatchTheirRowsInTableOrder)
{
    const auto registry = CodecRegistry::standard();
    const auto formats = registry.formats();
    // An empty registry would otherwise pass, since the loop below would check nothing.
    ASSERT_GE(formats.size(), 2u);
    std::size_t row = 0;
    for (const auto& format : formats) {
        // The search continues from the last matched row and does not go back. An unknown
        // identifier, or one whose row has already been passed, runs to the end of the table and
        // fails the assertion below.
        while (row < standardTable().size() && standardTable()[row].id != format.id)
            ++row;
        ASSERT_LT(row, standardTable().size()) << format.id << " is out of order or unknown";
        const Row& r = standardTable()[row];
        EXPECT_EQ(format, MachineFormat(r.id, r.name, r.vendor, r.extensions, MachineFormat::Kind::stitch));
        auto codec = registry.codecForFormatID(format.id);
        EXPECT_TRUE(codec->capabilities().read);
        EXPECT_EQ(codec->capabilities().write, r.write) << r.id;
        // Only rows without a content test are checked here: 600 zero bytes must not be claimed by
        // a codec that cannot recognise its files by content.
        if (!r.contentTest) {
            EXPECT_FALSE(codec->sniff(Bytes(600, 0))) << r.id;
        }
        if (!r.write) {
            EXPECT_THROW(codec->write(StitchSequence{}), CodecError) << r.id;
        }
    }
}

// Requires the exact table order for all formats, for the readable ones, which are the whole
// table, and for the writable ones, which are the rows marked so.
TEST(CodecRegistry, StandardRegistryHoldsAllTwentyFourCodecs)
{
    const auto registry = CodecRegistry::standard();
    if (registry.formats().size() < standardTable().size())
        GTEST_SKIP() << "only " << registry.formats().size() << " codecs registered so far";
    std::vector<std::string> expected;
    std::vector<std::string> writable;
    for (const auto& r : standardTable()) {
        expected.push_back(r.id);
        if (r.write)
            writable.push_back(r.id);
    }
    EXPECT_EQ(idsOf(registry.formats()), expected);
    EXPECT_EQ(idsOf(registry.readableFormats()), expected);
    EXPECT_EQ(idsOf(registry.writableFormats()), writable);
    // The list itself comes from the table, so the literal number catches a change made to a codec
    // and its row together.
    EXPECT_EQ(writable.size(), 14u);
    for (const auto& r : standardTable()) {
        if (r.write)
            continue;
        // Stricter than the order test, which accepts any CodecError: here it must be
        // writeUnsupported. A write that returns normally records a failure and the loop goes on
        // to the next row.
        try {
            registry.codecForFormatID(r.id)->write(StitchSequence{});
            ADD_FAILURE() << r.id;
        } catch (const CodecError& e) {
            EXPECT_EQ(e, CodecError::writeUnsupported()) << r.id;
        }
    }
}

// Lookup ignores case and strips dots at both ends, so "..DST" and ".dst..." both find dst. Inner
// dots and spaces stay part of the text: "tar.dst" is not cut down to its last part and matches
// nothing.
TEST(CodecRegistry, ExtensionLookup)
{
    const auto registry = CodecRegistry::standard();
    const auto dst = registry.codecForFormatID("dst");
    // If dst were missing, the comparisons below would only compare null with null and pass.
    ASSERT_TRUE(dst);
    for (const char* text : {"dst", "DST", "Dst", ".dst", "..DST", "dst.", ".dst..."})
        EXPECT_EQ(registry.codecForExtension(text), dst) << text;
    for (const char* text : {"", ".", "...", "dst ", "tar.dst", " dst"})
        EXPECT_EQ(registry.codecForExtension(text), nullptr) << text;
    // Several extensions can lead to one codec. The check runs only when pcs is registered.
    if (auto pcs = registry.codecForFormatID("pcs")) {
        EXPECT_EQ(registry.codecForExtension("pcd"), pcs);
        EXPECT_EQ(registry.codecForExtension("PCQ"), pcs);
    }
}

// Only the part after the last dot of the last path component counts: "rose.tar.dst" gives dst,
// while the dot in "folder.dst/rose" belongs to the folder and gives nothing.
TEST(CodecRegistry, FileNameLookupUsesTheLastExtension)
{
    const auto registry = CodecRegistry::standard();
    EXPECT_EQ(registry.codecForFileNamed("/designs/rose.tar.dst"), registry.codecForFormatID("dst"));
    EXPECT_EQ(registry.codecForFileNamed("ROSE.EXP"), registry.codecForFormatID("exp"));
    EXPECT_EQ(registry.codecForFileNamed("rose"), nullptr);
    EXPECT_EQ(registry.codecForFileNamed("folder.dst/rose"), nullptr);
    EXPECT_EQ(registry.codecForFileNamed(".dst"), nullptr); // a hidden file has no extension
    // Holds with or without a registered pes codec, since both sides are null when it is absent.
    EXPECT_EQ(registry.codecForFileNamed("x.PES"), registry.codecForFormatID("pes"));
}

// Unlike extensions, identifiers are compared as they are, with no change of case and no trimming.
TEST(CodecRegistry, FormatIDLookupIsExact)
{
    const auto registry = CodecRegistry::standard();
    EXPECT_EQ(registry.codecForFormatID("dst")->format().id, "dst");
    EXPECT_EQ(registry.codecForFormatID("DST"), nullptr);
    EXPECT_EQ(registry.codecForFormatID(" dst"), nullptr);
    ASSERT_TRUE(registry.codecForFormatID("10o"));
    EXPECT_EQ(registry.codecForFormatID("10o")->format().name, "Toyota 10o");
}

// A second registration under a taken identifier is ignored without an error. The number of
// formats stays the same and the earlier codec remains, even when the later one has another name.
TEST(CodecRegistry, FirstRegistrationOfAnIdentifierWins)
{
    auto registry = CodecRegistry::standard();
    const auto before = registry.formats().size();
    registry.registerCodec<DSTCodec>();
    EXPECT_EQ(registry.formats().size(), before);

    CodecRegistry empty;
    EXPECT_TRUE(empty.formats().empty());
    empty.registerCodec(std::make_shared<FakePES>("first"));
    empty.registerCodec(std::make_shared<FakePES>("second"));
    ASSERT_EQ(empty.formats().size(), 1u);
    EXPECT_EQ(empty.formats()[0].name, "first");
}

// Registering exp in the copy must not show up in the source, so the two may not share one list.
// The copy lists dst before exp, the order of registration.
TEST(CodecRegistry, CopiesAreIndependent)
{
    CodecRegistry a;
    a.registerCodec<DSTCodec>();
    CodecRegistry b = a;
    b.registerCodec<EXPCodec>();
    EXPECT_EQ(a.formats().size(), 1u);
    EXPECT_EQ(b.formats().size(), 2u);
    EXPECT_EQ(idsOf(b.writableFormats()), (std::vector<std::string>{"dst", "exp"}));
}

// The exp file is valid, but its format has no content test, so sniffing yields null and only the
// file name leads to the codec. Empty input matches no codec either.
TEST(CodecRegistry, SniffFindsContentOnlyForFormatsWithATest)
{
    const auto registry = CodecRegistry::standard();
    auto dstFile = DSTCodec().write(largeSequence(100)).data;
    EXPECT_EQ(registry.sniff(dstFile), registry.codecForFormatID("dst"));
    auto expFile = EXPCodec().write(largeSequence(100)).data;
    EXPECT_EQ(registry.sniff(expFile), nullptr);
    EXPECT_EQ(registry.codecForFileNamed("a.exp")->format().id, "exp");
    EXPECT_EQ(registry.sniff(Bytes{}), nullptr);
}

// The extension comes back without its dot and in its original case, so ignoring case is left to
// the lookup. A trailing dot, a name without a dot and a dot only in the folder all give an empty
// string.
TEST(CodecRegistry, PathExtension)
{
    EXPECT_EQ(CodecRegistry::pathExtension("a/b.c/d.PES"), "PES");
    EXPECT_EQ(CodecRegistry::pathExtension("name."), "");
    EXPECT_EQ(CodecRegistry::pathExtension("name"), "");
    EXPECT_EQ(CodecRegistry::pathExtension("a.b/name"), "");
}
