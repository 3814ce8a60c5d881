/*
 * Checks how unknown content of a stored design.json survives a save. decodeDesignJSON splits the
 * text into a Design and the foreign objects, whose kinds aren't known; mergeDesignJSON later
 * combines the JSON of the current design with the stored text and those objects. Most tests add
 * keys beginning with "future" to a stored design, change the design, merge and look at the
 * result. One rule runs through them: unknown keys come from the stored text, known keys only from
 * the current design, so a value that was cleared stays cleared.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Engine/Document/DesignJsonPreservation.h"
#include "Engine/Model/DesignJson.h"
#include "tests/Engine/Document/PackageTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// The tests address the fixture's objects by position: 0 is a run, 1 a curve run, 2 a satin, 3 a
// fill, 5 a footprint and 7 a lettering object. Reordering the fixture breaks them.
Design allKinds()
{
    return Design::fromJson(parseJson(readText(allKindsFixture())));
}

// The object JSON of the object with the id in a design JSON text.
Json objectWithID(const Json& design, const Uuid& id)
{
    // Searches by id because positions shift when an object is removed or a foreign one is put
    // back. Without a match the result is a null JSON value, which a test for a removed object
    // relies on.
    for (const auto& object : design["objects"])
        if (DesignJsonPreservation::objectID(object) == id.string())
            return object;
    return Json();
}

// Follows the keys without creating any and gives null at the first one missing. The result points
// into root, so root must stay alive while it is used; an empty path gives root itself.
const Json* at(const Json& root, const std::vector<std::string>& path)
{
    const Json* value = &root;
    for (const auto& key : path) {
        if (!value->is_object() || !value->contains(key))
            return nullptr;
        value = &(*value)[key];
    }
    return value;
}

// Catches only the document's own error type. A JsonDecodeError passes through, which keeps text
// that isn't JSON apart from JSON of the wrong shape.
std::optional<QMDesignDocument::Error> designError(const std::string& text)
{
    try {
        DesignJsonPreservation::decodeDesignJSON(text);
    } catch (const QMDesignDocument::Error& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(DesignJsonPreservation, DecodeRefusesWrongShapes)
{
    // The cases below are all valid JSON, and they share one error: the entry is reported as
    // corrupt, whichever part of it is wrong.
    const std::string corrupt = "corruptEntry(\"design.json\")";
    struct Case {
        const char* name;
        std::string json;
    };
    const Case cases[] = {
        {"list", "[]"},
        {"empty dictionary", "{}"},
        {"no objects", R"({"id":"x"})"},
        {"objects not a list", R"({"objects":{}})"},
        {"number among objects", R"({"objects":[1]})"},
        {"design does not decode", R"({"objects":[],"name":"no id"})"},
    };
    for (const auto& c : cases) {
        auto error = designError(c.json);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->caseText(), corrupt) << c.name;
    }
    // Cut-off text fails in the parser, before the shape is looked at, and so gives the other
    // error type. The second input nests 100,000 lists; it must end in the same error instead of
    // using up the stack.
    EXPECT_THROW(DesignJsonPreservation::decodeDesignJSON("{\"objects\": ["), JsonDecodeError);
    EXPECT_THROW(DesignJsonPreservation::decodeDesignJSON(std::string(100000, '[')), JsonDecodeError);
}

TEST(DesignJsonPreservation, UnknownKindsBecomeForeignObjects)
{
    Design design = smallDesign(3);
    Json json = parseJson(designJsonText(design));
    auto& objects = json["objects"];
    Json otherCase = objects[0];
    // Kinds are compared with case: "Run" is not "run", so a copy of a known object becomes
    // foreign through one letter.
    otherCase["kind"] = "Run";
    Json noKind = {{"hologram", {{"base", {{"id", "F"}}}}}};
    Json curveRun = parseJson(dumpJson(toJson(allKinds().objects[1])));
    // Makes sure the fixture still has a curve run at this position, since the count of decoded
    // objects depends on it.
    ASSERT_EQ(curveRun["kind"], "curveRun");
    // The stored list ends up as run, "Run", run, object without a kind, run, curve run. The
    // foreign objects therefore sit at 1 and 3, counted in the full stored list and not among the
    // decoded objects.
    objects.insert(objects.begin() + 1, otherCase);
    objects.insert(objects.begin() + 3, noKind);
    objects.push_back(curveRun);

    auto decoded = DesignJsonPreservation::decodeDesignJSON(dumpJsonPretty(json));
    EXPECT_EQ(decoded.design.objects.size(), 4u); // three runs and the curve run
    ASSERT_EQ(decoded.foreignObjects.size(), 2u);
    EXPECT_EQ(decoded.foreignObjects[0].index, 1);
    EXPECT_EQ(decoded.foreignObjects[0].kind, "Run");
    // The stored text was pretty-printed, but raw holds the compact form of the object.
    EXPECT_EQ(decoded.foreignObjects[0].raw, dumpJson(otherCase));
    EXPECT_EQ(decoded.foreignObjects[1].index, 3);
    // An object without a kind is still kept, with "?" in place of the name.
    EXPECT_EQ(decoded.foreignObjects[1].kind, "?");
}

TEST(DesignJsonPreservation, ForeignObjectsReturnToTheirPlaces)
{
    Design design = smallDesign(3);
    Json stored = parseJson(designJsonText(design));
    auto& objects = stored["objects"];
    // Gives run, spiral, run, chenille, run. The index of the chenille object, 3, already counts
    // the spiral before it, so the two fit their places only when they go back in ascending order.
    objects.insert(objects.begin() + 1, Json{{"kind", "spiral"}, {"spiral", {{"turns", 3}}}});
    objects.insert(objects.begin() + 3, Json{{"kind", "chenille"}, {"chenille", {{"pile", 2}}}});
    const std::string storedText = dumpJsonPretty(stored);

    auto decoded = DesignJsonPreservation::decodeDesignJSON(storedText);
    ASSERT_EQ(decoded.design, design);
    const std::string merged = DesignJsonPreservation::mergeDesignJSON(designJsonText(decoded.design), storedText,
                                                                       decoded.foreignObjects);
    // Compares parsed values, because the merged text need not be spaced like the stored one.
    EXPECT_EQ(parseJson(merged), stored);

    // A foreign object beyond the written list goes to the end.
    Design shorter = design;
    // Only the first run is left. The spiral still fits at 1, which makes a list of two; index 3
    // is then past the end, so the chenille object goes last.
    shorter.objects.erase(shorter.objects.begin() + 1, shorter.objects.end());
    Json result = parseJson(
        DesignJsonPreservation::mergeDesignJSON(designJsonText(shorter), storedText, decoded.foreignObjects));
    std::vector<std::string> kinds;
    for (const auto& object : result["objects"])
        kinds.push_back(object["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"run", "spiral", "chenille"}));
}

TEST(DesignJsonPreservation, UnknownKeysSurviveAndClearedKnownKeysStayCleared)
{
    Design design = allKinds();
    // Gives the stored text a known value that the edit below can clear.
    design.metadata.notes = "stored notes";
    Json stored = parseJson(designJsonText(design));
    // One unknown key is planted at each of several depths, because a merge that handled only the
    // top level would lose the deeper ones.
    stored["futureTopLevel"] = {{"a", 1}};
    stored["metadata"]["futureMeta"] = true;
    stored["metadata"]["productionSettings"]["futureProduction"] = 4;
    stored["hoop"]["futureHoop"] = "clamp";
    stored["artwork"][0]["futureLayer"] = 0.5;
    auto& satin = stored["objects"][2]["satin"];
    satin["base"]["futureBase"] = "b";
    satin["parameters"]["underlay"]["futureUnderlay"] = 9;
    satin["futurePayload"] = {1, 2};
    // Sits next to "kind", outside the payload, unlike the satin keys above.
    stored["objects"][0]["futureObject"] = "o";
    const std::string storedText = dumpJsonPretty(stored);

    Design edited = design;
    edited.hoop.reset();
    edited.metadata.notes.reset();
    Json merged = parseJson(DesignJsonPreservation::mergeDesignJSON(designJsonText(edited), storedText, {}));

    EXPECT_EQ(merged["futureTopLevel"], stored["futureTopLevel"]);
    // The hoop goes as a whole, with the unknown key inside it: without a current hoop there is no
    // record left to carry futureHoop.
    EXPECT_FALSE(merged.contains("hoop"));
    EXPECT_FALSE(merged["metadata"].contains("notes"));
    EXPECT_EQ(merged["metadata"]["futureMeta"], true);
    EXPECT_EQ(merged["metadata"]["productionSettings"]["futureProduction"], 4);
    EXPECT_EQ(merged["artwork"][0]["futureLayer"], 0.5);
    const auto& mergedSatin = merged["objects"][2]["satin"];
    EXPECT_EQ(mergedSatin["base"]["futureBase"], "b");
    EXPECT_EQ(mergedSatin["parameters"]["underlay"]["futureUnderlay"], 9);
    // This is the list [1, 2]; an unknown value is taken over whole, whatever its type.
    EXPECT_EQ(mergedSatin["futurePayload"], Json({1, 2}));
    EXPECT_EQ(merged["objects"][0]["futureObject"], "o");
    // What this version knows reads back as the edited design.
    EXPECT_EQ(readDesignJson(dumpJsonPretty(merged)).design, edited);

    // With the hoop kept, its unknown key comes back.
    Json withHoop = parseJson(DesignJsonPreservation::mergeDesignJSON(designJsonText(design), storedText, {}));
    EXPECT_EQ(withHoop["hoop"]["futureHoop"], "clamp");
}

// Optional values the user cleared must not come back from the stored JSON, whatever record
// they sit in, while keys this version does not know next to them are kept.
TEST(DesignJsonPreservation, ClearedOptionalValuesInNestedRecordsStayCleared)
{
    // One optional value in one nested record. set gives it a value so that it reaches the stored
    // text, clear removes it as a user's edit would, and record with key says where it appears in
    // the JSON of the object at the given index.
    struct Case {
        const char* name;
        std::size_t object;
        std::function<void(DesignObject&)> set;
        std::function<void(DesignObject&)> clear;
        std::vector<std::string> record; // path to the record inside the object JSON
        std::string key;
    };
    const Case cases[] = {
        {"footprint fill entry point", 5,
         [](DesignObject& o) { o.modifyPayload([](auto& p) { std::get<FootprintObject>(p).fill.entryPoint = FPoint{1, 2}; }); },
         [](DesignObject& o) { o.modifyPayload([](auto& p) { std::get<FootprintObject>(p).fill.entryPoint.reset(); }); },
         {"footprint", "fill"}, "entryPoint"},
        {"footprint fill pull compensation", 5,
         [](DesignObject& o) { o.modifyPayload([](auto& p) { std::get<FootprintObject>(p).fill.pullCompensationPercent = 12; }); },
         [](DesignObject& o) { o.modifyPayload([](auto& p) { std::get<FootprintObject>(p).fill.pullCompensationPercent.reset(); }); },
         {"footprint", "fill"}, "pullCompensationPercent"},
        {"footprint run corner radius", 5,
         [](DesignObject& o) { o.modifyPayload([](auto& p) { std::get<FootprintObject>(p).run.cornerRadiusMM = 0.8; }); },
         [](DesignObject& o) { o.modifyPayload([](auto& p) { std::get<FootprintObject>(p).run.cornerRadiusMM.reset(); }); },
         {"footprint", "run"}, "cornerRadiusMM"},
        {"lettering satin end density", 7,
         [](DesignObject& o) { o.as<LetteringObject>()->parameters.satin.endDensity = 0.3; },
         [](DesignObject& o) { o.as<LetteringObject>()->parameters.satin.endDensity.reset(); },
         {"lettering", "parameters", "satin"}, "endDensity"},
        {"lettering satin entry point", 7,
         [](DesignObject& o) { o.as<LetteringObject>()->parameters.satin.entryPoint = FPoint{3, 4}; },
         [](DesignObject& o) { o.as<LetteringObject>()->parameters.satin.entryPoint.reset(); },
         {"lettering", "parameters", "satin"}, "entryPoint"},
        {"fill parameters entry point", 3,
         [](DesignObject& o) { o.as<FillObject>()->parameters.entryPoint = FPoint{5, 6}; },
         [](DesignObject& o) { o.as<FillObject>()->parameters.entryPoint.reset(); },
         {"fill", "parameters"}, "entryPoint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Design design = allKinds();
        c.set(design.objects[c.object]);
        Json stored = parseJson(designJsonText(design));
        // Walks down to the record by pointer, so the unknown key can be added in place inside the
        // stored JSON.
        Json* record = &stored["objects"][c.object];
        for (const auto& key : c.record)
            record = &(*record)[key];
        // Without this check the test could pass for nothing: a key that was never stored would be
        // missing after the merge too.
        ASSERT_TRUE(record->contains(c.key));
        (*record)["futureSetting"] = "kept";

        Design edited = design;
        c.clear(edited.objects[c.object]);
        Json merged =
            parseJson(DesignJsonPreservation::mergeDesignJSON(designJsonText(edited), dumpJsonPretty(stored), {}));
        // Kept in a variable because mergedRecord points into it.
        const Json mergedObject = objectWithID(merged, design.objects[c.object].id());
        const Json* mergedRecord = at(mergedObject, c.record);
        ASSERT_NE(mergedRecord, nullptr);
        EXPECT_FALSE(mergedRecord->contains(c.key));
        // The empty default turns a lost key into a failed comparison instead of an exception.
        EXPECT_EQ(mergedRecord->value("futureSetting", std::string()), "kept");
        // Reading the merged text back covers the whole design, so a merge that disturbed a
        // neighbouring value is noticed too.
        EXPECT_EQ(readDesignJson(dumpJsonPretty(merged)).design, edited);
    }
}

TEST(DesignJsonPreservation, ListedPayloadKeysAndRemovedObjects)
{
    Design design = allKinds();
    Json stored = parseJson(designJsonText(design));
    auto& lettering = stored["objects"][7]["lettering"];
    // The unknown key has to go into a font that really is stored; the assertion stops the test if
    // the fixture has none.
    ASSERT_TRUE(lettering.contains("embeddedFont"));
    lettering["embeddedFont"]["futureFont"] = "f";

    Design edited = design;
    auto* letteringObject = edited.objects[7].as<LetteringObject>();
    letteringObject->transform.reset();
    edited.objects[2].as<SatinObject>()->parameters.splitPaths.reset();
    // Has to come after the edits above: it moves the later objects down by one, so index 7, index
    // 2 and letteringObject no longer fit afterwards. It also means that stored and current
    // objects can't be matched by position, only by id.
    edited.objects.erase(edited.objects.begin()); // the first run

    Json merged =
        parseJson(DesignJsonPreservation::mergeDesignJSON(designJsonText(edited), dumpJsonPretty(stored), {}));
    ASSERT_EQ(merged["objects"].size(), edited.objects.size());
    EXPECT_FALSE(objectWithID(merged, design.objects[0].id()).is_object()); // removed stays removed
    const Json mergedLettering = objectWithID(merged, design.objects[7].id())["lettering"];
    EXPECT_FALSE(mergedLettering.contains("transform"));
    EXPECT_EQ(mergedLettering["embeddedFont"]["futureFont"], "f");
    // Covers splitPaths as well, which has no check of its own: if it came back from the stored
    // text, the designs would differ.
    EXPECT_EQ(readDesignJson(dumpJsonPretty(merged)).design, edited);
}

TEST(DesignJsonPreservation, GlyphsOfTheStoredFontNeverComeBack)
{
    // The current font has no glyphs and the stored one does. Glyphs are a known key, so they
    // follow the current font and stay out, while the unknown "future" next to them is kept.
    Json fresh = {{"kind", "lettering"}, {"lettering", {{"base", {{"id", "L"}}}, {"embeddedFont", {{"name", "A"}}}}}};
    Json stored = {{"kind", "lettering"},
                   {"lettering", {{"base", {{"id", "L"}}}, {"embeddedFont", {{"glyphs", {1}}, {"future", 1}}}}}};
    Json merged = DesignJsonPreservation::mergeObjectJSON(fresh, stored);
    EXPECT_FALSE(merged["lettering"]["embeddedFont"].contains("glyphs"));
    EXPECT_EQ(merged["lettering"]["embeddedFont"]["future"], 1);
}

TEST(DesignJsonPreservation, FirstArtworkLayerOfAnIDIsUsed)
{
    // Neither text has a design id, so decodeDesignJSON would refuse both; the merge works on the
    // JSON alone and doesn't need a complete design.
    Json fresh = {{"objects", Json::array()}, {"artwork", {{{"id", "A"}, {"x", 1}}}}};
    Json stored = {{"objects", Json::array()},
                   {"artwork", {{{"id", "A"}, {"first", 1}}, {{"id", "A"}, {"second", 2}}}}};
    Json merged = parseJson(DesignJsonPreservation::mergeDesignJSON(dumpJson(fresh), dumpJson(stored), {}));
    // The current layer keeps x and gains "first" from the first stored layer with id A. The
    // second stored layer with that id adds nothing.
    EXPECT_EQ(merged["artwork"][0], Json({{"id", "A"}, {"x", 1}, {"first", 1}}));
}

TEST(DesignJsonPreservation, ObjectIDAndUnparsableInput)
{
    // The id is looked up under the payload that "kind" names: run, then base, then id. A number
    // in its place, or a missing "kind", gives no id instead of an error.
    EXPECT_EQ(DesignJsonPreservation::objectID(Json{{"kind", "run"}, {"run", {{"base", {{"id", "X"}}}}}}), "X");
    EXPECT_FALSE(DesignJsonPreservation::objectID(Json{{"kind", "run"}, {"run", {{"base", {{"id", 3}}}}}}));
    EXPECT_FALSE(DesignJsonPreservation::objectID(Json{{"run", {{"base", {{"id", "X"}}}}}}));
    // Stored text that can't be parsed must stop the merge, since going on would silently lose
    // what it held. The raw text of a foreign object is held to the same rule, even when there is
    // no stored text.
    EXPECT_THROW(DesignJsonPreservation::mergeDesignJSON(R"({"objects":[]})", std::string_view("{"), {}),
                 JsonDecodeError);
    EXPECT_THROW(DesignJsonPreservation::mergeDesignJSON(R"({"objects":[]})", std::nullopt, {{0, "x", "not json"}}),
                 JsonDecodeError);
}

// A design with large imported blocks is merged without a tree of its records: unknown keys
// at every level, inside the blocks too, and the foreign objects come back; the stored outline
// made by the reader and the one parsed at the first save give the same text.
TEST(DesignJsonPreservation, LargeImportedBlocksKeepStoredKeys)
{
    Design design = smallDesign(2);
    // The order becomes run, large block, run, small block, which is why the stored JSON is
    // addressed at 1 and 3 below.
    design.objects.insert(design.objects.begin() + 1, importedObject(10, 1, 3000));
    design.objects.push_back(importedObject(11, 0, 20));
    Json stored = parseJson(designJsonText(design));
    stored["futureTop"] = 1;
    Json& large = stored["objects"][1];
    large["futureObject"] = "o";
    large["importedStitches"]["futureOuter"] = 2;
    large["importedStitches"]["block"]["futureBlock"] = "b";
    stored["objects"][3]["importedStitches"]["block"]["futureBlock"] = "small";
    // Inserted after the keys are planted, because it moves the small block from 3 to 4. The large
    // block stays at 1, so the index used for expectedEdit still fits.
    stored["objects"].insert(stored["objects"].begin() + 2, Json{{"kind", "spiral"}, {"spiral", {{"turns", 3}}}});
    const std::string storedText = dumpJsonPretty(stored);
    auto decoded = DesignJsonPreservation::decodeDesignJSON(storedText);
    ASSERT_EQ(decoded.design, design);
    // The outline must be the stored JSON without the imported records and otherwise complete,
    // unknown keys and the foreign object included.
    Json outline = stored;
    StoredDesignJson::dropImportedRecords(outline);
    EXPECT_EQ(decoded.outline, outline);

    Design edited = design;
    auto& block = edited.objects[1].as<ImportedStitchObject>()->block;
    std::vector<Stitch> records = block.stitches();
    records.resize(2500);
    block = StitchBlock(block.colorIndex, std::move(records));
    Json expectedEdit = stored;
    // Only the list of records is replaced. futureBlock beside it, and the unknown keys further
    // out, must survive although the block was edited.
    expectedEdit["objects"][1]["importedStitches"]["block"]["stitches"] = toJson(block)["stitches"];

    // Both hold the same bytes, but only the first is given the outline the reader made. They
    // serve both cases of the loop, so the second case also covers parsedLater after it has been
    // used once.
    const StoredDesignJson fromReader(bytesOf(storedText), decoded.outline);
    const StoredDesignJson parsedLater(bytesOf(storedText));
    for (const auto& [label, input, expected] : {std::tuple{"unchanged", design, stored},
                                                 std::tuple{"records edited", edited, expectedEdit}}) {
        SCOPED_TRACE(label);
        const std::string merged = DesignJsonPreservation::mergeDesignJSON(input, &fromReader, decoded.foreignObjects);
        EXPECT_EQ(parseJson(merged), expected);
        // Compares the text itself, not parsed values: where the outline came from must not show
        // in the saved bytes.
        EXPECT_EQ(DesignJsonPreservation::mergeDesignJSON(input, &parsedLater, decoded.foreignObjects), merged);
        // The same JSON as the merge of the whole texts, in far fewer bytes.
        EXPECT_EQ(parseJson(DesignJsonPreservation::mergeDesignJSON(designJsonText(input), storedText,
                                                                    decoded.foreignObjects)),
                  expected);
        // The merged text must be less than half as long as the pretty-printed one, a bound that
        // output indented throughout could not meet.
        EXPECT_LT(merged.size() * 2, dumpJsonPretty(expected).size());
    }
}
