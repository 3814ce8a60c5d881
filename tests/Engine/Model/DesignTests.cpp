/*
 * Checks how a design is read from JSON, edited, validated and written back. Helpers build designs
 * from numbered objects, and order() turns their ids back into those numbers, so an expected
 * arrangement is a plain list such as {2, 3, 1}. Decoding cases alter one small valid document,
 * while a fixture file supplies a full one with several object kinds. Edits that must fail run
 * through designError(), which hands the thrown error back for comparison. The last tests use
 * imported blocks with many records, where the text is laid out differently.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Engine/Model/Design.h"
#include "Engine/Model/DesignJson.h"
#include "tests/Engine/Model/ModelTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Zero-pads n to the twelve digits of the last UUID group, so 42 ends in 000000000042. The fixed
// first 24 characters matter to order(), which cuts them off to get n back.
Uuid idOf(int n)
{
    // 36 characters of UUID text plus the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return Uuid::fromString(text);
}

// The line ends at x = id, so two runs with different ids also differ in name and geometry, and a
// mix-up shows in a plain comparison.
DesignObject run(int id, std::int64_t color = 0, Provenance provenance = Provenance::authored)
{
    return RunObject(ObjectBase(idOf(id), "run " + std::to_string(id), color, provenance, true, false),
                     Polyline{{{0, 0}, {static_cast<double>(id), 0}}, false}, RunParameters{});
}

// The block gets the same colour index as its object and holds no records, which keeps the
// validation tests about colour and provenance alone.
DesignObject imported(int id, std::int64_t color, Provenance provenance)
{
    return ImportedStitchObject(ObjectBase(idOf(id), "stitches", color, provenance, true, false), StitchBlock(color));
}

// With the default of two colours, the valid colour indexes are 0 and 1. The creation time is
// fixed so that the written text is the same on each run.
Design designWith(std::vector<DesignObject> objects, std::size_t colorCount = 2)
{
    std::vector<ColorStop> colors(colorCount);
    return Design(idOf(900), "Test", colors, std::move(objects), std::nullopt,
                  DesignMetadata(std::nullopt, std::nullopt, Date{1'800'000'000'123}, std::nullopt, std::nullopt));
}

// The last UUID group starts at character 24 and is read as decimal, so its leading zeros drop
// out: 000000000003 becomes 3.
std::vector<int> order(const Design& design)
{
    std::vector<int> ids;
    for (const auto& object : design.objects)
        ids.push_back(std::stoi(object.id().string().substr(24)));
    return ids;
}

// Gives nullopt when f returns normally. Only Design::Error is caught; an exception of another
// type passes through and fails the calling test.
template <class F>
std::optional<Design::Error> designError(F&& f)
{
    try {
        f();
    } catch (const Design::Error& e) {
        return e;
    }
    return std::nullopt;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes as stored, without line-end translation. A file that can't be
    // opened yields an empty string here, so the failure appears later, in the caller.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// QM_TEST_DATA_DIR has to be defined by the build as a string.
const std::string fixturePath = std::string(QM_TEST_DATA_DIR) + "/model/all-kinds.design.json";

// Holds just the five keys a design can't do without. The decode table removes them one at a time,
// so adding an optional key here would blur what that table shows.
const std::string minimalDesign =
    R"({"id":"5d0f3a86-0c1b-4b8e-9f2a-3c4d5e6f7a8b","name":"D","colors":[],"objects":[],)"
    R"("metadata":{"created":"2026-12-17T06:30:25.123Z"}})";

// The members are pasted straight after the created value, so non-empty text must begin with its
// own comma, as in ,"tiePolicy":"auto".
std::string withMetadata(const std::string& metadataMembers)
{
    return R"({"id":"5d0f3a86-0c1b-4b8e-9f2a-3c4d5e6f7a8b","name":"D","colors":[],"objects":[],)"
           R"("metadata":{"created":"2026-12-17T06:30:25Z")" +
           metadataMembers + "}}";
}

} // namespace

TEST(Design, HandWrittenDocumentDecodes)
{
    Design design = Design::fromJson(parseJson(readFile(fixturePath)));
    EXPECT_EQ(design.id, Uuid::fromString("5D0F3A86-0C1B-4B8E-9F2A-3C4D5E6F7A8B"));
    ASSERT_EQ(design.objects.size(), 9u);
    const DesignObject::Kind expected[] = {DesignObject::Kind::run,       DesignObject::Kind::run,
                                           DesignObject::Kind::satin,     DesignObject::Kind::fill,
                                           DesignObject::Kind::motif,     DesignObject::Kind::footprint,
                                           DesignObject::Kind::applique,  DesignObject::Kind::lettering,
                                           DesignObject::Kind::importedStitches};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(design.objects[i].kind(), expected[i]) << i;
    // A run drawn as a curve has the same kind as a plain run, so only the curve member tells
    // objects 0 and 1 apart.
    EXPECT_TRUE(design.objects[1].as<RunObject>()->curve);
    EXPECT_EQ(design.objects[5].as<FootprintObject>()->join, PolygonGeometry::Join::round);
    // This is the largest unsigned 64-bit value. A detour through double would round it to 2^64,
    // so the check proves the seed is read as an integer.
    EXPECT_EQ(design.objects[3].as<FillObject>()->parameters.jitterSeed, 18446744073709551615ull);
    const auto& lettering = *design.objects[7].as<LetteringObject>();
    EXPECT_EQ(lettering.parameters.baseline, Baseline::circle(40, false));
    EXPECT_EQ(lettering.parameters.alignment, TextAlignment::center);
    EXPECT_FALSE(lettering.parameters.lineSpacing);
    ASSERT_TRUE(lettering.embeddedFont);
    // at() throws when the kerning list is empty, so a lost pair fails the test instead of reading
    // past the end.
    EXPECT_EQ(lettering.embeddedFont->kerning.at(0).adjustment, -1.5);
    EXPECT_EQ(design.metadata.tiePolicy, TiePolicy::lockStitch);
    // The same instant as 2026-12-17T06:30:25.123Z, counted in milliseconds since 1970. The text
    // check further down expects that spelling again.
    EXPECT_EQ(design.metadata.created, Date{1'797'489'025'123});
    EXPECT_EQ(design.metadata.hiddenTravel, false);
    EXPECT_EQ(design.metadata.productionSettings->quantity, 12);
    ASSERT_EQ(design.artwork.size(), 1u);
    EXPECT_EQ(design.hoop, Hoop("Medium", 130, 180));
    EXPECT_TRUE(design.validationIssues().empty());

    // Written again and read back, the design is unchanged.
    std::string text = designJsonText(design);
    EXPECT_EQ(readDesignJson(text).design, design);
    EXPECT_NE(text.find("\"created\": \"2026-12-17T06:30:25.123Z\""), std::string::npos);
    // Ids are written in upper case, whatever case they were read in.
    EXPECT_NE(text.find("\"id\": \"5D0F3A86-0C1B-4B8E-9F2A-3C4D5E6F7A8B\""), std::string::npos);
}

TEST(Design, DocumentTextIsSortedAndPretty)
{
    Design design = designWith({run(1)});
    std::string text = designJsonText(design);
    // The 14 characters are the brace, the newline, two spaces and the ten characters of
    // "artwork":. They fix both the two-space indent and the first key in sorted order.
    EXPECT_EQ(text.substr(0, 14), "{\n  \"artwork\":");
    EXPECT_LT(text.find("\"colors\""), text.find("\"id\""));
    EXPECT_LT(text.find("\"id\""), text.find("\"metadata\""));
    EXPECT_LT(text.find("\"metadata\""), text.find("\"name\""));
    // The search includes the value because objects have a name key too; "Test" occurs only as the
    // name of the design.
    EXPECT_LT(text.find("\"name\": \"Test\""), text.find("\"objects\""));
    EXPECT_NE(text.find("\"created\": \"2027-01-15T08:00:00.123Z\""), std::string::npos);
    // The two optional parts differ when empty: a missing hoop leaves no key at all, while missing
    // artwork is still written as an empty list.
    EXPECT_EQ(text.find("\"hoop\""), std::string::npos);
    EXPECT_NE(text.find("\"artwork\": []"), std::string::npos);
}

TEST(Design, DecodeTable)
{
    // Parses a new copy on each call, so one row's change can't leak into another.
    auto without = [](const char* key) {
        Json json = parseJson(minimalDesign);
        json.erase(key);
        return dumpJson(json);
    };
    // Replaces the key if the minimal document has it and adds it otherwise. The same helper
    // therefore serves for bad values of required keys and for optional ones.
    auto with = [](const char* key, Json value) {
        Json json = parseJson(minimalDesign);
        json[key] = std::move(value);
        return dumpJson(json);
    };
    // The last column says whether decoding must succeed. Null counts as absent for hoop and
    // artwork but is refused for name, and unknown keys are ignored. A date needs the RFC 3339
    // form, though its fraction may be left out.
    runDecodeTable<Design>({
        {"minimal", minimalDesign, true},
        {"upper-case id", with("id", "5D0F3A86-0C1B-4B8E-9F2A-3C4D5E6F7A8B"), true},
        {"null hoop", with("hoop", nullptr), true},
        {"null artwork", with("artwork", nullptr), true},
        {"unknown key", with("layers", Json::array()), true},
        {"missing id", without("id"), false},
        {"missing name", without("name"), false},
        {"missing colors", without("colors"), false},
        {"missing objects", without("objects"), false},
        {"missing metadata", without("metadata"), false},
        {"null name", with("name", nullptr), false},
        {"bad id", with("id", "5d0f3a86"), false},
        {"id not text", with("id", 5), false},
        {"hoop without height", with("hoop", Json{{"name", "H"}, {"widthMM", 100}}), false},
        {"hoop width as text", with("hoop", Json{{"name", "H"}, {"widthMM", "100"}, {"heightMM", 100}}), false},
        {"artwork not a list", with("artwork", Json::object()), false},
        {"bad palette entry", with("colors", Json::array({Json{{"rgb", Json{{"r", 256}, {"g", 0}, {"b", 0}}}}})), false},
        {"metadata without created", with("metadata", Json::object()), false},
        {"created not RFC 3339", with("metadata", Json{{"created", "17.12.2026"}}), false},
        {"created as number", with("metadata", Json{{"created", 0}}), false},
        {"created without fraction", with("metadata", Json{{"created", "2026-12-17T06:30:25Z"}}), true},
        {"object not an object", with("objects", Json::array({5})), false},
    });
    Design design = Design::fromJson(parseJson(minimalDesign));
    EXPECT_FALSE(design.hoop);
    EXPECT_TRUE(design.artwork.empty());
    // Reading and writing the minimal document is not symmetrical: it gains an empty artwork list
    // that was not in the source.
    Json written = toJson(design);
    EXPECT_FALSE(written.contains("hoop"));
    EXPECT_TRUE(written["artwork"].is_array() && written["artwork"].empty());

    auto error = decodeError<Design>(with("metadata", Json{{"created", "yesterday"}}));
    ASSERT_TRUE(error);
    // The message repeats the refused text, which lets a user find the bad value in the file.
    EXPECT_EQ(error->detail(), "Bad RFC 3339 date: yesterday");
}

// The lock stitch policy is stored in two keys: tiePolicy "auto" plus tieStyle "compactLock".
// Reading must combine them again, since "auto" alone means automatic.
TEST(Design, TiePolicyStorage)
{
    struct Case {
        const char* members;
        std::optional<TiePolicy> expected;
        bool decodes;
    };
    // tieStyle is looked at only when tiePolicy is "auto". So the number 5 is harmless beside
    // "manual", beside null or beside "lockStitch"-like direct values, but fails the document
    // beside "auto". An unknown style text falls back to automatic, while an unknown policy text
    // is an error.
    const Case cases[] = {
        {R"(,"tiePolicy":"auto","tieStyle":"compactLock")", TiePolicy::lockStitch, true},
        {R"(,"tiePolicy":"auto","tieStyle":"other")", TiePolicy::automatic, true},
        {R"(,"tiePolicy":"auto","tieStyle":null)", TiePolicy::automatic, true},
        {R"(,"tiePolicy":"auto")", TiePolicy::automatic, true},
        {R"(,"tieStyle":"compactLock")", std::nullopt, true},
        {R"(,"tiePolicy":null,"tieStyle":5)", std::nullopt, true},
        {R"(,"tiePolicy":"manual","tieStyle":"compactLock")", TiePolicy::manual, true},
        {R"(,"tiePolicy":"manual","tieStyle":5)", TiePolicy::manual, true},
        {R"(,"tiePolicy":"lockStitch")", TiePolicy::lockStitch, true},
        {R"(,"tiePolicy":"lockStitch","tieStyle":[])", TiePolicy::lockStitch, true},
        {R"(,"tiePolicy":"auto","tieStyle":5)", std::nullopt, false},
        {R"(,"tiePolicy":"Automatic")", std::nullopt, false},
        {R"(,"tiePolicy":"compactLock")", std::nullopt, false},
        {R"(,"tiePolicy":1)", std::nullopt, false},
    };
    for (const auto& c : cases) {
        std::string text = withMetadata(c.members);
        auto error = decodeError<Design>(text);
        // An assertion, because the next step decodes the same text without a guard and would
        // throw if the outcome were wrong.
        ASSERT_EQ(!error, c.decodes) << c.members;
        if (c.decodes) {
            EXPECT_EQ(Design::fromJson(parseJson(text)).metadata.tiePolicy, c.expected) << c.members;
        }
    }

    // An unset policy writes neither key, so it reads back as unset and not as automatic.
    DesignMetadata metadata(std::nullopt, std::nullopt, Date{}, std::nullopt, std::nullopt);
    EXPECT_FALSE(toJson(metadata).contains("tiePolicy"));
    EXPECT_FALSE(toJson(metadata).contains("tieStyle"));
    metadata.tiePolicy = TiePolicy::lockStitch;
    Json json = toJson(metadata);
    EXPECT_EQ(json["tiePolicy"], "auto");
    EXPECT_EQ(json["tieStyle"], "compactLock");
    expectRoundTrip(metadata);
    // Going back from lockStitch to automatic must drop the style key. If it stayed, the stored
    // pair would read as lockStitch again.
    metadata.tiePolicy = TiePolicy::automatic;
    EXPECT_FALSE(toJson(metadata).contains("tieStyle"));
    expectRoundTrip(metadata);
    metadata.tiePolicy = TiePolicy::manual;
    EXPECT_EQ(toJson(metadata)["tiePolicy"], "manual");
    expectRoundTrip(metadata);
}

TEST(Design, MetadataOptionalsStayAbsent)
{
    DesignMetadata metadata = fromJson<DesignMetadata>(parseJson(R"({"created":"2026-12-17T06:30:25.5Z","author":null})"));
    EXPECT_FALSE(metadata.hiddenTravel);
    EXPECT_FALSE(metadata.author);
    // The fraction .5 means half a second, so it must become 500 milliseconds and not 5.
    EXPECT_EQ(metadata.created.millisecondsSince1970 % 1000, 500);
    Json json = toJson(metadata);
    // Only created remains: the null author was read as absent and is not written back as null.
    EXPECT_EQ(json.size(), 1u);
    metadata.author = "Ana";
    // An empty string is a value, not an absence, so notes must still be written. It is one of the
    // six members set here, which with created make the seven keys counted at the end.
    metadata.notes = "";
    metadata.machineProfileID = "pe800";
    metadata.fabricPresetID = "denim";
    metadata.hiddenTravel = true;
    metadata.productionSettings = ProductionSettings{};
    expectRoundTrip(metadata);
    EXPECT_EQ(toJson(metadata).size(), 7u);
}

TEST(Design, ColorStatistics)
{
    auto design = designWith({run(1, 0), run(2, 0), run(3, 1), run(4, 1), run(5, 0)});
    // One entry per object, in stitching order, with repeats kept. The changes are counted between
    // neighbours: 0 to 1 and 1 to 0 give 2.
    EXPECT_EQ(design.colorSequence(), (std::vector<std::int64_t>{0, 0, 1, 1, 0}));
    EXPECT_EQ(design.colorChangeCount(), 2);
    EXPECT_EQ(designWith({}).colorChangeCount(), 0);
    // Colour 7 lies outside the two-colour palette. The statistics don't look at the palette; that
    // is left to validationIssues().
    EXPECT_EQ(designWith({run(1, 7)}).colorChangeCount(), 0);
}

TEST(Design, InsertAndMovePositions)
{
    // With three objects, position 3 is one past the last and means append.
    for (std::int64_t position : {0, 1, 2, 3}) {
        auto design = designWith({run(1), run(2), run(3)});
        design.insert(run(4), position);
        EXPECT_EQ(design.objects[static_cast<std::size_t>(position)].id(), idOf(4));
    }
    // The first positions outside the range on either side. The error carries the position as it
    // was given, and the list stays as it was.
    for (std::int64_t position : {-1, 4}) {
        auto design = designWith({run(1), run(2), run(3)});
        auto error = designError([&] { design.insert(run(4), position); });
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, Design::Error::indexOutOfRange(position));
        EXPECT_EQ(order(design), (std::vector<int>{1, 2, 3}));
    }

    struct MoveCase {
        int id;
        std::int64_t to;
        std::vector<int> result;
    };
    // The target is an index in the finished list, counted after the object is taken out. Moving 1
    // to index 2 in {1, 2, 3} leaves {2, 3}, then puts 1 at the end: {2, 3, 1}.
    const MoveCase moves[] = {{1, 2, {2, 3, 1}}, {3, 0, {3, 1, 2}}, {2, 1, {1, 2, 3}}, {1, 1, {2, 1, 3}}};
    for (const auto& m : moves) {
        auto design = designWith({run(1), run(2), run(3)});
        design.move(idOf(m.id), m.to);
        EXPECT_EQ(order(design), m.result);
    }
    auto design = designWith({run(1), run(2), run(3)});
    // Index 3 is refused here although insert() accepts it, because a move doesn't make the list
    // longer and 2 remains the last index.
    EXPECT_EQ(designError([&] { design.move(idOf(1), 3); }), Design::Error::indexOutOfRange(3));
    EXPECT_EQ(designError([&] { design.move(idOf(1), -1); }), Design::Error::indexOutOfRange(-1));
    // Both arguments are wrong, and the unknown id is the one reported, so the id is looked up
    // before the index is checked.
    EXPECT_EQ(designError([&] { design.move(idOf(9), 7); }), Design::Error::unknownObject(idOf(9)));
    EXPECT_EQ(order(design), (std::vector<int>{1, 2, 3}));
}

TEST(Design, UnknownIdsAreReported)
{
    auto design = designWith({run(1)});
    const Uuid missing = idOf(42);
    // Changing a missing object throws, whereas the lookups indexOf() and object() just return an
    // empty result.
    EXPECT_EQ(designError([&] { design.remove(missing); }), Design::Error::unknownObject(missing));
    EXPECT_EQ(designError([&] { design.update(missing, [](DesignObject&) {}); }), Design::Error::unknownObject(missing));
    EXPECT_FALSE(design.indexOf(missing));
    EXPECT_FALSE(design.object(missing));
    EXPECT_EQ(design.indexOf(idOf(1)), 0u);
    design.remove(idOf(1));
    EXPECT_TRUE(design.objects.empty());
}

TEST(Design, UpdateIsAllOrNothing)
{
    auto design = designWith({run(1), run(2)});
    const Design before = design;
    // A type of its own, so the expectation is met only by the exception from the step itself,
    // passed on unchanged.
    struct StepFailed {};
    // The step changes the object before it throws. Those changes must not reach the design, which
    // has to equal the copy taken beforehand.
    EXPECT_THROW(design.update(idOf(2),
                               [](DesignObject& object) {
                                   object.modifyBase([](ObjectBase& base) {
                                       base.name = "renamed";
                                       base.colorIndex = 9;
                                   });
                                   throw StepFailed{};
                               }),
                 StepFailed);
    EXPECT_EQ(design, before);

    design.update(idOf(2), [](DesignObject& object) { object.as<RunObject>()->parameters.passes = 3; });
    EXPECT_EQ(design.objects[1].as<RunObject>()->parameters.passes, 3);
    // The step may change the id; nothing is checked afterwards.
    design.update(idOf(2), [](DesignObject& object) { object.modifyBase([](ObjectBase& base) { base.id = idOf(7); }); });
    EXPECT_EQ(design.objects[1].id(), idOf(7));
}

TEST(Design, DuplicateIdsAreRefusedOnInsertAndReported)
{
    // insert() and append() both refuse an id that is already present, and the refused calls leave
    // the order alone.
    auto design = designWith({run(1), run(2)});
    EXPECT_EQ(designError([&] { design.insert(run(2), 0); }), Design::Error::duplicateObject(idOf(2)));
    EXPECT_EQ(designError([&] { design.append(run(1)); }), Design::Error::duplicateObject(idOf(1)));
    // The position is checked first.
    EXPECT_EQ(designError([&] { design.insert(run(1), 5); }), Design::Error::indexOutOfRange(5));
    EXPECT_EQ(order(design), (std::vector<int>{1, 2}));
    design.append(run(3));
    EXPECT_EQ(order(design), (std::vector<int>{1, 2, 3}));

    // A stored design may still hold repeated ids: it reads, the operations act on the first
    // object, and the check reports every later one.
    auto shared = designWith({run(1, 0), run(5, 0), run(1, 1), run(1, 4)});
    // The new name makes the last copy distinct from the others, beyond its colour.
    shared.objects[3].modifyBase([](ObjectBase& base) { base.name = "third copy"; });
    Design reread = Design::fromJson(toJson(shared));
    EXPECT_EQ(reread, shared);
    EXPECT_EQ(reread.object(idOf(1))->base().colorIndex, 0);
    EXPECT_EQ(reread.indexOf(idOf(1)), 0u);
    reread.update(idOf(1), [](DesignObject& o) { o.modifyBase([](ObjectBase& b) { b.name = "first"; }); });
    EXPECT_EQ(reread.objects[0].base().name, "first");
    // The later copy with the same id keeps its name, which shows that the update stopped at the
    // first match.
    EXPECT_EQ(reread.objects[2].base().name, "run 1");
    // Only the first copy moves: run 5 slides to index 0 and "first" lands at 1. The removal that
    // follows takes "first" away, so index 1 then holds the copy with colour 1.
    reread.move(idOf(1), 1);
    EXPECT_EQ(reread.objects[1].base().name, "first");
    reread.remove(idOf(1));
    EXPECT_EQ(reread.objects.size(), 3u);
    EXPECT_EQ(reread.objects[1].base().colorIndex, 1);

    // Findings follow object order. The object at index 3 has two of them, and the colour comes
    // before the repeated id; the first holder of the id is not reported.
    const auto issues = shared.validationIssues();
    ASSERT_EQ(issues.size(), 3u);
    EXPECT_EQ(issues[0], Design::ValidationIssue::duplicateObjectID(idOf(1), 2));
    EXPECT_EQ(issues[1], Design::ValidationIssue::colorIndexOutOfRange(idOf(1), 4));
    EXPECT_EQ(issues[2], Design::ValidationIssue::duplicateObjectID(idOf(1), 3));
}

TEST(Design, ValidationFindingsInOrder)
{
    EXPECT_TRUE(designWith({}).validationIssues().empty());
    // The palette has two colours, so 2, -1 and 5 are out of range. Imported stitches accept the
    // provenances imported and recoveredFromStitches and refuse the other three used here. A run
    // marked as imported, object 4, gives no finding.
    auto design = designWith({run(1, 2), run(2, -1), imported(3, 5, Provenance::authored),
                              run(4, 0, Provenance::imported), imported(5, 1, Provenance::recoveredFromStitches),
                              imported(6, 0, Provenance::vectorImport), imported(7, 0, Provenance::autoDigitized),
                              imported(8, 1, Provenance::imported)});
    using Issue = Design::ValidationIssue;
    const std::vector<Issue> expected = {
        Issue::colorIndexOutOfRange(idOf(1), 2), Issue::colorIndexOutOfRange(idOf(2), -1),
        Issue::colorIndexOutOfRange(idOf(3), 5), Issue::invalidProvenance(idOf(3)),
        Issue::invalidProvenance(idOf(6)),       Issue::invalidProvenance(idOf(7)),
    };
    EXPECT_EQ(design.validationIssues(), expected);
    // The text names each payload field, unlike the error texts, which show the bare value.
    EXPECT_EQ(expected[0].caseText(),
              "colorIndexOutOfRange(objectID: 00000000-0000-4000-8000-000000000001, colorIndex: 2)");
}

TEST(Design, ErrorsShowCaseAndPayload)
{
    const Uuid id = Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(userFacingMessage(Design::Error::unknownObject(id)), "unknownObject(E621E1F8-C36C-495A-93FC-0C247A3E6E5F)");
    EXPECT_EQ(userFacingMessage(Design::Error::indexOutOfRange(-1)), "indexOutOfRange(-1)");
    EXPECT_EQ(userFacingMessage(Design::Error::duplicateObject(id)),
              "duplicateObject(E621E1F8-C36C-495A-93FC-0C247A3E6E5F)");
    // The error offers no description of its own, and the message shown to the user is the case
    // name with its payload.
    EXPECT_FALSE(Design::Error::indexOutOfRange(4).errorDescription());
    EXPECT_STREQ(Design::Error::indexOutOfRange(4).what(), "indexOutOfRange(4)");
}

TEST(Design, UnknownObjectKindsAreSetAside)
{
    Json json = parseJson(readFile(fixturePath));
    Json future = {{"kind", "spiral"}, {"spiral", {{"turns", 3}}}};
    auto& objects = json["objects"];
    // One unknown object goes between known ones and one at the end, so the test also shows that
    // the remaining objects keep their order.
    objects.insert(objects.begin() + 1, future);
    objects.push_back(Json{{"kind", "hologram"}});
    const std::string text = dumpJson(json);

    // The plain decoder refuses the design; the document reader sets the objects aside.
    EXPECT_THROW((void)Design::fromJson(json), JsonDecodeError);
    DesignJsonContent content = readDesignJson(text);
    ASSERT_EQ(content.setAsideObjects.size(), 2u);
    // The whole object is kept, payload included, not just its kind.
    EXPECT_EQ(content.setAsideObjects[0], future);
    EXPECT_EQ(content.setAsideObjects[1]["kind"], "hologram");
    EXPECT_EQ(content.design, Design::fromJson(parseJson(readFile(fixturePath))));

    // Objects without a text kind are not set aside: they still fail the design.
    for (const char* bad : {R"({"run":{}})", R"({"kind":7})", R"(3)", R"({"kind":"satin"})"}) {
        Json broken = parseJson(minimalDesign);
        broken["objects"].push_back(parseJson(bad));
        EXPECT_THROW((void)readDesignJson(dumpJson(broken)), JsonDecodeError) << bad;
    }
    // Text cut off in the middle raises the same error type as a badly shaped document, so callers
    // need one handler.
    EXPECT_THROW((void)readDesignJson("{\"id\":"), JsonDecodeError);
}

TEST(Design, NonFiniteNumbersCannotBeWritten)
{
    auto design = designWith({run(1)});
    // JSON has no notation for NaN, so writing has to throw instead of producing text that can't
    // be read back as the same design.
    design.hoop = Hoop("Bad", std::numeric_limits<double>::quiet_NaN(), 100);
    EXPECT_THROW((void)designJsonText(design), JsonEncodeError);
}

namespace {

// A block of `count` records cycling through every kind, with negative, zero and wide coordinates.
StitchBlock mixedBlock(std::int64_t color, int count)
{
    std::vector<Stitch> records;
    for (int i = 0; i < count; ++i) {
        // Records 0, 5, 10 and so on get the lowest 32-bit value as y, spelled as a subtraction
        // because 2147483648 doesn't fit an int. Record 1 becomes (-246914, 31), and x is zero
        // whenever i % 7 is 3.
        const Point point{(i % 7 - 3) * 123457, i % 5 == 0 ? -2147483647 - 1 : i * 31};
        records.push_back(Stitch(Stitch::allKinds[static_cast<std::size_t>(i) % Stitch::allKinds.size()], point));
    }
    return StitchBlock(color, std::move(records));
}

// The object's colour index is taken from the block, so the two agree.
DesignObject importedWith(int id, StitchBlock block, std::string name = "stitches")
{
    return ImportedStitchObject(ObjectBase(idOf(id), std::move(name), block.colorIndex, Provenance::imported, true, false),
                                std::move(block));
}

} // namespace

// The document text is the pretty dump of the design's JSON tree, whatever mix of objects it
// holds, except that imported blocks of 1,024 records or more have their records compact.
TEST(Design, DocumentTextEqualsTheTreeDump)
{
    Design escaped = designWith({run(1)});
    // Covers a quote, a backslash, a tab, and characters of two and four UTF-8 bytes, which need
    // care when text is written by hand.
    escaped.name = "Quote \" back\\slash \t tab \xC3\xA9 \xF0\x9F\xA7\xB5";
    escaped.hoop = Hoop("100 x 100", 100, 100);
    const std::vector<std::pair<std::string, Design>> cases = {
        {"no objects", designWith({})},
        {"runs only", designWith({run(1), run(2, 1)})},
        {"escaped names and a hoop", escaped},
        {"empty imported block", designWith({importedWith(1, StitchBlock(0))})},
        {"one record", designWith({importedWith(1, mixedBlock(0, 1))})},
        {"large block between runs", designWith({run(1), importedWith(2, mixedBlock(1, 5000)), run(3)})},
        {"two large blocks", designWith({importedWith(1, mixedBlock(0, 3000), "\"odd\" name\n"),
                                         importedWith(2, mixedBlock(1, 4000))})},
        {"large block last", designWith({run(1), importedWith(2, mixedBlock(0, 20000))})},
        {"just below the compact size", designWith({importedWith(1, mixedBlock(0, 1023))})},
        {"just at the compact size", designWith({importedWith(1, mixedBlock(0, 1024))})},
    };
    for (const auto& [label, design] : cases) {
        SCOPED_TRACE(label);
        const std::string text = designJsonText(design);
        // Compact records may change only the white space: parsed again, the text must equal the
        // tree.
        EXPECT_EQ(parseJson(text), toJson(design));
        EXPECT_EQ(readDesignJson(text).design, design);
        // Large blocks: the tree dump without their records, and the records' compact bytes.
        Design outline = design;
        std::int64_t recordBytes = 0;
        // Empties the large blocks in the copy and adds up the bytes their records take. What is
        // left is printed in the normal pretty form, so its size can be measured separately.
        for (auto& object : outline.objects)
            if (auto* imported = object.as<ImportedStitchObject>(); imported && imported->block.stitches().size() >= 1024) {
                recordBytes += imported->block.compactRecordsTextSize();
                imported->block = StitchBlock(imported->block.colorIndex);
            }
        // Without a large block the text must match the pretty dump byte for byte. This covers the
        // case of 1,023 records, one below the switch.
        if (recordBytes == 0) {
            EXPECT_EQ(text, dumpJsonPretty(toJson(design)));
        }
        // Compares sizes only: the pretty outline plus the compact records must account for the
        // whole text, leaving no stray byte between them.
        EXPECT_EQ(static_cast<std::int64_t>(text.size()),
                  static_cast<std::int64_t>(dumpJsonPretty(toJson(outline)).size()) + recordBytes);
    }
}

// The largest design a reader takes, 2,000,000 imported records, fits in a document even with
// every coordinate at its widest and the longest kind.
TEST(Design, LargestImportedDesignFitsInADocument)
{
    std::string_view longest;
    Stitch::Kind kind = Stitch::Kind::stitch;
    // Keeps the kind and its text in step, so the block below uses the kind whose stored name is
    // longest.
    for (const auto k : Stitch::allKinds)
        if (enumText(k).size() > longest.size())
            longest = enumText(kind = k);
    // The lowest 32-bit value takes 11 characters with its sign, the widest a coordinate can be.
    const StitchBlock widest(0, std::vector<Stitch>(2'000'000, Stitch(kind, Point(-2147483647 - 1, -2147483647 - 1))));
    Design design = designWith({importedWith(1, StitchBlock(0))});
    // The big document is never built. Its size is that of the same design with an empty block,
    // plus the computed size of the records.
    const std::uint64_t outlineBytes = designJsonText(design).size();
    const std::uint64_t bytes = outlineBytes + static_cast<std::uint64_t>(widest.compactRecordsTextSize());
    // The limit leaves about 134 bytes for each of the 2,000,000 records.
    EXPECT_LT(bytes, 268'435'456u); // the readers' limit for one entry
}
