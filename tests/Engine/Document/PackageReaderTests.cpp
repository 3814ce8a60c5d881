/*
 * Builds package archives in memory and checks what PackageReader makes of them: a document with
 * its warnings, read-only state, cached stitches and kept entries, or an error with an exact case
 * text. Most tests start from the entries of a valid package, change them through `with`,
 * `without` or `packageWithMeta`, and give the zipped bytes to `outcome` or straight to the
 * reader. Stitch generation is shared state set through QMDesignDocument, so the tests that depend
 * on whether a lost cache is made again install their own with a GenerationScope before they read.
 */
#include <gtest/gtest.h>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Document/StitchCacheCodec.h"
#include "tests/Engine/Document/PackageTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

using Warning = QMDesignDocument::Warning;

// "ok", the case text of a package, artwork or ZIP error, or "JsonDecodeError".
std::string outcome(const Bytes& package)
{
    try {
        PackageReader::read(ByteView(package));
        return "ok";
    } catch (const QMDesignDocument::Error& error) {
        return error.caseText();
    } catch (const RasterArtwork::Error& error) {
        return error.caseText();
    } catch (const JsonDecodeError&) {
        // Exceptions of other types are not caught here: they leave the function and fail the
        // calling test. The test of damaged copies relies on this to tell documented errors from
        // the rest.
        return "JsonDecodeError";
    }
}

// Appends and never replaces: an entry whose name is already in the list becomes a duplicate in
// the archive. To replace an entry, take it out with `without` first. Both work on copies, so a
// shared base list stays as it was.
std::vector<RawEntry> with(std::vector<RawEntry> entries, std::vector<RawEntry> more)
{
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

// Removes every entry of that name and keeps the order of the others; a name that is not in the
// list changes nothing.
std::vector<RawEntry> without(std::vector<RawEntry> entries, const std::string& name)
{
    std::erase_if(entries, [&](const RawEntry& e) { return e.name == name; });
    return entries;
}

Bytes packageWithMeta(const Design& design, const std::function<void(QMDesignMeta&)>& change,
                      std::vector<RawEntry> more = {})
{
    auto entries = packageEntries(design);
    // Index 1 is meta.json because packageEntries lists mimetype, meta.json, design.json in that
    // order. If that order changes, this line overwrites another entry.
    entries[1].data = bytesOf(metaText(design, change));
    return buildZip(with(entries, std::move(more)));
}

// Encodes the same fake stitches the tests later compare with. Both results are dereferenced
// without a check: fakeStitches always returns a sequence, and encoding it has to succeed.
Bytes validCache(const Design& design)
{
    return *StitchCacheCodec::encode(*fakeStitches(design));
}

// The hash is taken over the text packageEntries writes as design.json, so the record matches only
// in a package that holds exactly that text.
QMDesignMeta::StitchCache cacheRecord(const Design& design, const std::string& path = "stitches.bin")
{
    return {path, QMDesignDocument::designHash(std::string_view(designJsonText(design)))};
}

} // namespace

// Each expected text names the check that has to answer, so the table also fixes the order of
// checks. The duplicate case has two faults, no mimetype and a second design.json, and must report
// the duplicate.
TEST(PackageReader, RefusesDamagedPackages)
{
    const Design design = smallDesign();
    const auto base = packageEntries(design);
    const Bytes valid = buildZip(base);
    // buildZip writes the end record of the central directory last, so a copy cut in half has lost
    // it and cannot be opened as an archive.
    Bytes truncated(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2));
    Bytes random(4096);
    // A fixed pattern instead of a random source, so the bytes are the same in each run. For i = 1
    // the product 2654435761 shifted right by 13 is 324027, whose low byte is 187.
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    // Zeros deflate to roughly a thousandth of their size, so the archive stays small while its
    // entry inflates far past the 1000 bytes declared for it below.
    const Bytes zeros(30'000'000, 0);
    std::string badDate = metaText(design);
    // The search text is 12 characters long, so the replacement begins at the first character of
    // the date itself. The search relies on the encoder writing one space after the colon.
    badDate.replace(badDate.find("\"created\": \"") + 12, 4, "20xx");
    RawEntry badHistory{"history.json", bytesOf("[]")};
    // buildZip then writes a CRC that does not fit the data, in both the local and the central
    // header. A history, an extra entry or a mimetype damaged this way refuses the package,
    // whereas a thumbnail is merely left out, as OptionalEntriesAndExtraEntries shows.
    badHistory.badCRC = true;
    RawEntry badExtra{"extensions/x.json", bytesOf("{}")};
    badExtra.badCRC = true;
    RawEntry badMimetype{"mimetype", bytesOf(QMDesignDocument::mimeType)};
    badMimetype.badCRC = true;

    struct Case {
        const char* name;
        Bytes package;
        std::string expected;
    };
    // The oversized entries hold one byte and only declare their size, which keeps the archives
    // small. 20'971'521 is 20 MiB plus one and 268'435'457 is 256 MiB plus one. In the total case
    // two entries of 256 MiB make exactly 512 MiB, each within its own limit, and the bytes of the
    // base entries push the sum over. The NUL name is given its length of 14, since a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"valid", valid, "ok"},
        {"random bytes", random, "notAnArchive"},
        {"empty", Bytes{}, "notAnArchive"},
        {"truncated", truncated, "notAnArchive"},
        {"absolute path", buildZip(with(base, {{"/etc/x", bytesOf("x")}})), "corruptEntry(\"/etc/x\")"},
        {"double slash", buildZip(with(base, {{"a//b", bytesOf("x")}})), "corruptEntry(\"a//b\")"},
        {"dot piece", buildZip(with(base, {{"a/./b", bytesOf("x")}})), "corruptEntry(\"a/./b\")"},
        {"step up", buildZip(with(base, {{"assets/artwork/../../x", bytesOf("x")}})),
         "corruptEntry(\"assets/artwork/../../x\")"},
        {"backslash", buildZip(with(base, {{"a\\b", bytesOf("x")}})), "corruptEntry(\"a\\b\")"},
        {"colon", buildZip(with(base, {{"c:x", bytesOf("x")}})), "corruptEntry(\"c:x\")"},
        {"percent", buildZip(with(base, {{"a%2Fb", bytesOf("x")}})), "corruptEntry(\"a%2Fb\")"},
        {"tab", buildZip(with(base, {{"a\tb", bytesOf("x")}})), "corruptEntry(\"a\tb\")"},
        // The ZIP library shows the stored NUL as a space; the stored bytes decide.
        {"NUL", buildZip(with(base, {{std::string("extensions/a\0b", 14), bytesOf("x")}})),
         "corruptEntry(\"extensions/a b\")"},
        {"file named like a folder", buildZip(with(base, {{"notes/", bytesOf("x")}})), "corruptEntry(\"notes/\")"},
        {"symbolic link", buildZip(with(base, {{"assets/artwork/a.raster", bytesOf("/etc/passwd"), {}, 0120777}})),
         "corruptEntry(\"assets/artwork/a.raster\")"},
        {"duplicate before mimetype check", buildZip(with(without(base, "mimetype"), {{"design.json", bytesOf("{}")}})),
         "corruptEntry(\"design.json\")"},
        {"asset over 20 MiB", buildZip(with(base, {{"assets/artwork/a.raster", bytesOf("x"), 20'971'521}})),
         "tooLarge"},
        {"entry over 256 MiB", buildZip(with(base, {{"big.bin", bytesOf("x"), 268'435'457}})),
         "tooLarge(\"big.bin\")"},
        {"total over 512 MiB",
         buildZip(with(base, {{"a.bin", bytesOf("x"), 268'435'456}, {"b.bin", bytesOf("x"), 268'435'456}})),
         "tooLarge"},
        {"zip bomb over its declared size", buildZip(with(base, {{"bomb.bin", zeros, 1000, 0100644, false, true}})),
         "corruptEntry(\"bomb.bin\")"},
        {"entry shorter than declared", buildZip(with(base, {{"short.bin", bytesOf("abc"), 10}})),
         "corruptEntry(\"short.bin\")"},
        {"no mimetype", buildZip(without(base, "mimetype")), "wrongMimeType"},
        {"mimetype with line feed",
         buildZip(with(without(base, "mimetype"), {{"mimetype", bytesOf(std::string(QMDesignDocument::mimeType) + "\n")}})),
         "wrongMimeType"},
        {"mimetype damaged", buildZip(with(without(base, "mimetype"), {badMimetype})), "corruptEntry(\"mimetype\")"},
        {"no meta", buildZip(without(base, "meta.json")), "missingEntry(\"meta.json\")"},
        {"no design", buildZip(without(base, "design.json")), "missingEntry(\"design.json\")"},
        {"meta not a record", buildZip(with(without(base, "meta.json"), {{"meta.json", bytesOf("[1]")}})),
         "corruptEntry(\"meta.json\")"},
        {"meta with a bad date", buildZip(with(without(base, "meta.json"), {{"meta.json", bytesOf(badDate)}})),
         "corruptEntry(\"meta.json\")"},
        {"design not JSON", buildZip(with(without(base, "design.json"), {{"design.json", bytesOf("{\"objects\"")}})),
         "JsonDecodeError"},
        {"design of the wrong shape", buildZip(with(without(base, "design.json"), {{"design.json", bytesOf("[]")}})),
         "corruptEntry(\"design.json\")"},
        {"history damaged", buildZip(with(base, {badHistory})), "corruptEntry(\"history.json\")"},
        {"extra entry damaged", buildZip(with(base, {badExtra})), "corruptEntry(\"extensions/x.json\")"},
        {"asset that is not an image", buildZip(with(base, {{"assets/artwork/x.raster", bytesOf("no image")}})),
         "invalidImage"},
    };
    // The whole case text is compared, including the entry name where there is one, so a package
    // refused by a different check or for a different entry fails its case.
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.package), c.expected) << c.name;
}

TEST(PackageReader, DeclaredSizesAtTheLimitsAreAccepted)
{
    // The counterpart of the size cases in RefusesDamagedPackages: there one byte more gives
    // "tooLarge", here the exact limit must not.
    const Design design = smallDesign();
    // Sizes at the limits pass the entry check; the entries then fail extraction because
    // their data is shorter, which shows the check let them through.
    EXPECT_EQ(outcome(buildZip(with(packageEntries(design), {{"assets/x", bytesOf("x"), 20'971'520}}))),
              "corruptEntry(\"assets/x\")");
    // 256 MiB plus the small base entries is well below the 512 MiB total, so only the limit for a
    // single entry is tried.
    EXPECT_EQ(outcome(buildZip(with(packageEntries(design), {{"a.bin", bytesOf("x"), 268'435'456}}))),
              "corruptEntry(\"a.bin\")");
}

// The format version and the minimum reader version are judged separately. Either one makes the
// document read-only and adds its own warning, and the last case expects both warnings at once.
// The package still opens in each case.
TEST(PackageReader, VersionRules)
{
    const Design design = smallDesign();
    struct Case {
        std::int64_t formatVersion;
        std::string minReaderVersion;
        bool readOnly;
        std::set<Warning> warnings;
    };
    // Versions compare by the number in each piece: "0.2.10" is newer than "0.2.2", although it
    // sorts before it as text. Text that is not three plain numbers, such as "0.2", "0.02.2" or an
    // empty string, counts as unsupported. An older format or reader version, as in the second
    // case, brings no warning.
    const Case cases[] = {
        {1, "0.2.2", false, {}},
        {0, "0.1.9", false, {}},
        {1, "0.2.1", false, {}},
        {2, "0.2.2", true, {Warning::newerFormat(2)}},
        {1, "0.2.10", true, {Warning::unsupportedReader("0.2.10")}},
        {1, "0.3.0", true, {Warning::unsupportedReader("0.3.0")}},
        {1, "1.0.0", true, {Warning::unsupportedReader("1.0.0")}},
        {1, "0.2", true, {Warning::unsupportedReader("0.2")}},
        {1, "0.2.2.0", true, {Warning::unsupportedReader("0.2.2.0")}},
        {1, "0.02.2", true, {Warning::unsupportedReader("0.02.2")}},
        {1, "", true, {Warning::unsupportedReader("")}},
        {1, "0.2.2-beta", true, {Warning::unsupportedReader("0.2.2-beta")}},
        {3, "9.0.0", true, {Warning::newerFormat(3), Warning::unsupportedReader("9.0.0")}},
    };
    for (const auto& c : cases) {
        // The package is a temporary that is gone after this statement, so the checks below work
        // on what the document itself holds.
        auto document = PackageReader::read(ByteView(packageWithMeta(design, [&](QMDesignMeta& meta) {
            meta.formatVersion = c.formatVersion;
            meta.minReaderVersion = c.minReaderVersion;
        })));
        EXPECT_EQ(document.isReadOnly, c.readOnly) << c.minReaderVersion;
        EXPECT_EQ(document.warnings, c.warnings) << c.minReaderVersion;
    }
}

// The record in meta.json decides everything: which entry is the cache, and whether its hash still
// fits the design. A cache that cannot be used costs a warning at most, never the document.
TEST(PackageReader, StitchCacheIsLoadedOnlyWhenItMatches)
{
    const Design design = smallDesign();
    Bytes unsupported = validCache(design);
    // The byte lies in the version field, behind the magic, so the reader reports an unsupported
    // version and not a stale cache.
    unsupported[4] = 2;
    Bytes badMagic = validCache(design);
    badMagic[0] = 'X';
    RawEntry badCRC{"stitches.bin", validCache(design)};
    // The content itself would decode, so this case fails at extraction, before the codec has a
    // say.
    badCRC.badCRC = true;

    // `record` is what meta.json says about the cache, with nullopt for no record, and `extras`
    // lists the paths expected among the extra entries.
    struct Case {
        const char* name;
        std::optional<QMDesignMeta::StitchCache> record;
        std::vector<RawEntry> entries;
        bool loaded;
        std::set<Warning> warnings;
        std::vector<std::string> extras;
    };
    // Two cases lose the cache without a warning: a record whose entry is missing, and a
    // "stitches.bin" without a record, which is not kept as an extra entry either. In the last
    // case the recorded path is the cache, so only notes.txt remains as an extra.
    const Case cases[] = {
        {"matching", cacheRecord(design), {{"stitches.bin", validCache(design)}}, true, {}, {}},
        {"named but missing", cacheRecord(design), {}, false, {}, {}},
        {"stale", QMDesignMeta::StitchCache{"stitches.bin", "sha256:00"}, {{"stitches.bin", validCache(design)}},
         false, {Warning::staleStitchCache()}, {}},
        {"unsupported version", cacheRecord(design), {{"stitches.bin", unsupported}}, false,
         {Warning::unsupportedCacheVersion()}, {}},
        {"undecodable", cacheRecord(design), {{"stitches.bin", badMagic}}, false, {Warning::staleStitchCache()}, {}},
        {"truncated", cacheRecord(design), {{"stitches.bin", Bytes(badMagic.begin(), badMagic.begin() + 30)}}, false,
         {Warning::staleStitchCache()}, {}},
        {"failing its CRC", cacheRecord(design), {badCRC}, false, {Warning::staleStitchCache()}, {}},
        {"no record", std::nullopt, {{"stitches.bin", validCache(design)}}, false, {}, {}},
        {"another path", cacheRecord(design, "cache/v1.bin"),
         {{"cache/v1.bin", validCache(design)}, {"notes.txt", bytesOf("n")}}, true, {}, {"notes.txt"}},
    };
    // Without generation a dropped cache stays absent.
    GenerationScope noGeneration(noStitches);
    for (const auto& c : cases) {
        auto document = PackageReader::read(
            ByteView(packageWithMeta(design, [&](QMDesignMeta& meta) { meta.stitchCache = c.record; }, c.entries)));
        EXPECT_EQ(document.cachedStitches.has_value(), c.loaded) << c.name;
        // Guarded because a failed EXPECT above does not stop the test, and the dropped cases have
        // no stitches to look at.
        if (c.loaded) {
            EXPECT_EQ(document.cachedStitches->blocks, fakeStitches(design)->blocks) << c.name;
        }
        EXPECT_EQ(document.warnings, c.warnings) << c.name;
        std::vector<std::string> extras;
        for (const auto& [path, bytes] : document.extraEntries)
            extras.push_back(path);
        EXPECT_EQ(extras, c.extras) << c.name;
    }
    // With the cache elsewhere, a "stitches.bin" entry would be an extra entry under a
    // reserved name, which the artwork validation refuses: written back it would collide
    // with the cache entry of the next save.
    EXPECT_EQ(outcome(packageWithMeta(
                  design, [&](QMDesignMeta& meta) { meta.stitchCache = cacheRecord(design, "cache/v1.bin"); },
                  {{"cache/v1.bin", validCache(design)}, {"stitches.bin", bytesOf("old")}})),
              "unsafePath");
}

// The same damaged cache is read three times: without generation, with it, and with it in a
// read-only document. Only the second may end up with stitches.
TEST(PackageReader, DroppedCacheIsRegeneratedThroughTheInstalledGeneration)
{
    const Design design = smallDesign();
    Bytes badMagic = validCache(design);
    badMagic[1] = 'X';
    const Bytes package = packageWithMeta(
        design, [&](QMDesignMeta& meta) { meta.stitchCache = cacheRecord(design); }, {{"stitches.bin", badMagic}});

    {
        // The inner block ends this scope before the next one begins. The destructor of
        // GenerationScope resets to the default and not to the previous generation, so overlapping
        // scopes would undo each other.
        GenerationScope noGeneration(noStitches);
        EXPECT_FALSE(PackageReader::read(ByteView(package)).cachedStitches);
    }
    GenerationScope generation(fakeStitches);
    auto document = PackageReader::read(ByteView(package));
    // The warning stays even though the stitches were made again, so a caller can still tell that
    // the saved ones were dropped.
    EXPECT_EQ(document.warnings, std::set<Warning>{Warning::staleStitchCache()});
    ASSERT_TRUE(document.cachedStitches);
    EXPECT_EQ(*document.cachedStitches, *fakeStitches(document.design));

    // A read-only document keeps what it read: nothing is generated from a partial design.
    auto readOnly = PackageReader::read(ByteView(packageWithMeta(
        design,
        [&](QMDesignMeta& meta) {
            meta.stitchCache = cacheRecord(design);
            // Format 2 makes the document read-only. The fake generation is still installed, so
            // the missing stitches must come from that state and not from a lack of generation.
            meta.formatVersion = 2;
        },
        {{"stitches.bin", badMagic}})));
    EXPECT_FALSE(readOnly.cachedStitches);
}

// A stitch cache over the size limits only costs regenerating the stitches: it is left out
// unread and the stitches made from the design, where before the whole document was refused.
// The declared sizes try both limits at their edge: the entry limit, and the package limit
// with the thumbnail (whose failure to extract is silent) taking the room beside the cache.
TEST(PackageReader, AStitchCacheOverTheLimitsIsLeftOutAndRegenerated)
{
    const Design design = smallDesign();
    const auto named = [&](QMDesignMeta& meta) { meta.stitchCache = cacheRecord(design); };
    // The bytes of mimetype, meta.json and design.json. The meta text must be built with the same
    // change the cases use, as the cache record adds to its length.
    const std::uint64_t fixed = QMDesignDocument::mimeType.size() + metaText(design, named).size() +
                                designJsonText(design).size();
    constexpr std::uint64_t entryLimit = QMDesignDocument::maxEntryBytes;
    // With the cache at the entry limit, this thumbnail size brings the five entries to exactly
    // maxTotalBytes, so one byte more crosses the package limit. The thumbnail stays below the
    // entry limit, which keeps that check out of the result.
    const std::uint64_t thumbnailRoom = QMDesignDocument::maxTotalBytes - entryLimit - fixed;
    // ZIP headers hold sizes in 32 bits. The largest value here is 268'435'457, so the cast loses
    // nothing.
    const auto u32 = [](std::uint64_t n) { return static_cast<std::uint32_t>(n); };
    struct Case {
        const char* name;
        std::uint64_t cacheDeclared;
        std::optional<std::uint64_t> thumbnailDeclared;
        std::function<void(QMDesignMeta&)> meta;
        std::string outcome; // "ok" or the error's case text
        std::set<Warning> warnings;
    };
    const Case cases[] = {
        // At the limit the size passes; the entry then does not extract (its data is short).
        {"at the entry limit", entryLimit, std::nullopt, named, "ok", {Warning::staleStitchCache()}},
        {"one byte over the entry limit", entryLimit + 1, std::nullopt, named, "ok",
         {Warning::oversizedStitchCache()}},
        {"filling the package", entryLimit, thumbnailRoom, named, "ok", {Warning::staleStitchCache()}},
        {"one byte over the package", entryLimit, thumbnailRoom + 1, named, "ok", {Warning::oversizedStitchCache()}},
        // With no cache record the entry is never read, whatever its size.
        {"no record", entryLimit + 1, std::nullopt, [](QMDesignMeta&) {}, "ok", {}},
        // Where the record names the cache elsewhere, "stitches.bin" is an ordinary entry.
        {"not the cache", entryLimit + 1, std::nullopt,
         [&](QMDesignMeta& meta) { meta.stitchCache = cacheRecord(design, "cache/v1.bin"); },
         "tooLarge(\"stitches.bin\")", {}},
    };
    GenerationScope generation(fakeStitches);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The data is a complete valid cache and only the declared size is changed. Whether the
        // reader reports a stale or an oversized cache therefore depends on the size alone.
        std::vector<RawEntry> more{{"stitches.bin", validCache(design), u32(c.cacheDeclared)}};
        if (c.thumbnailDeclared)
            more.push_back({"thumbnail.png", bytesOf("png"), u32(*c.thumbnailDeclared)});
        const Bytes package = packageWithMeta(design, c.meta, more);
        EXPECT_EQ(outcome(package), c.outcome);
        if (c.outcome != "ok")
            continue;
        // Read a second time because `outcome` returns only the text and discards the document.
        const auto document = PackageReader::read(ByteView(package));
        EXPECT_EQ(document.warnings, c.warnings);
        EXPECT_EQ(document.design, design);
        // Where a thumbnail is present its three bytes do not fit the declared size, so it is left
        // out, and the exact warnings above show that this adds none.
        EXPECT_FALSE(document.thumbnailPNG);
        // Among the cases that open, a warning means that a recorded cache was dropped, and only
        // then are stitches generated. Without a record there is neither a warning nor a sequence,
        // although generation is installed.
        const bool dropped = !c.warnings.empty();
        ASSERT_EQ(document.cachedStitches.has_value(), dropped);
        if (dropped) {
            EXPECT_EQ(*document.cachedStitches, *fakeStitches(design));
        }
        // Only the oversized cache has a notice for the user; a stale one is replaced with a
        // warning but no notice.
        const bool told = c.warnings.contains(Warning::oversizedStitchCache());
        EXPECT_EQ(PackageReader::stitchCacheNotice(document),
                  told ? std::optional<std::string>("The saved stitches were too large to open and were left out; "
                                                    "they were made again from the design.")
                       : std::nullopt);
    }
}

TEST(PackageReader, OptionalEntriesAndExtraEntries)
{
    const Design design = smallDesign();
    RawEntry badThumbnail{"thumbnail.png", bytesOf("png")};
    badThumbnail.badCRC = true;
    // The length of 10 is needed because the text starts with a NUL: three control bytes and the
    // seven characters of " nested". It shows that extra entries are kept as bytes, not as text.
    const Bytes nested = bytesOf(std::string("\0\1\2 nested", 10));
    // The "extensions/" entry has a folder's mode, so it is accepted and not counted as an extra
    // entry. In RefusesDamagedPackages a name ending in a slash with a regular file's mode is
    // refused.
    auto document = PackageReader::read(ByteView(buildZip(with(
        packageEntries(design), {{"extensions/", {}, {}, 040755}, {"extensions/sub/data.bin", nested},
                                 {"history.json", bytesOf("{\"steps\":[]}")}, badThumbnail}))));
    EXPECT_FALSE(document.thumbnailPNG);
    EXPECT_TRUE(document.warnings.empty());
    EXPECT_EQ(document.history, bytesOf("{\"steps\":[]}"));
    ASSERT_EQ(document.extraEntries.size(), 1u);
    EXPECT_EQ(document.extraEntries.at("extensions/sub/data.bin"), nested);
    EXPECT_EQ(document.design, design);
    ASSERT_TRUE(document.originalDesignJSON);
    // The design text is kept byte for byte beside the decoded design.
    EXPECT_EQ(document.originalDesignJSON->bytes(), bytesOf(designJsonText(design)));

    auto plain = PackageReader::read(ByteView(buildZip(packageEntries(design))));
    EXPECT_FALSE(plain.thumbnailPNG);
    EXPECT_FALSE(plain.history);
    EXPECT_FALSE(plain.isReadOnly);
}

TEST(PackageReader, ForeignObjectsAreKeptWithAWarning)
{
    const Design design = smallDesign(4);
    Json json = parseJson(designJsonText(design));
    // Inserted between the second and third of four known objects. The reader must take it out of
    // the design, leaving four, and remember its position 2 in the original array.
    json["objects"].insert(json["objects"].begin() + 2, Json{{"kind", "laser"}, {"laser", {{"power", 3}}}});
    auto document = PackageReader::read(ByteView(buildZip(packageEntries(design, dumpJsonPretty(json)))));
    EXPECT_EQ(document.design.objects.size(), 4u);
    ASSERT_EQ(document.foreignObjects.size(), 1u);
    EXPECT_EQ(document.foreignObjects[0].index, 2);
    EXPECT_EQ(document.foreignObjects[0].kind, "laser");
    // The warning carries the number of foreign objects. They alone do not make the document
    // read-only.
    EXPECT_EQ(document.warnings, std::set<Warning>{Warning::foreignObjects(1)});
    EXPECT_FALSE(document.isReadOnly);
}

TEST(PackageReader, ArtworkIsValidated)
{
    Design design = smallDesign();
    ArtworkLayer layer;
    layer.id = testID(77);
    layer.assetPath = "assets/artwork/a.raster";
    layer.name = "a";
    layer.a = 100;
    layer.d = 100;
    layer.opacity = 0.5;
    design.artwork.push_back(layer);
    // The layer names an asset, but the package has no such entry.
    EXPECT_EQ(outcome(buildZip(packageEntries(design))), "missingAsset");
    // A PNG under a ".raster" name is accepted, while the same kind of name with the text "no
    // image" gives invalidImage in RefusesDamagedPackages: the content decides, not the ending.
    EXPECT_EQ(outcome(buildZip(with(packageEntries(design),
                                    {{"assets/artwork/a.raster", PackageWriter::placeholderThumbnailPNG()}}))),
              "ok");
    // No entry has this path either, yet the answer is unsafePath and not missingAsset, so the
    // path is judged before the asset is looked up.
    design.artwork[0].assetPath = "assets/../x.raster";
    EXPECT_EQ(outcome(buildZip(packageEntries(design))), "unsafePath");
}

TEST(PackageReader, EntryUtilities)
{
    ScratchFolder folder;
    const auto file = folder / "a.qmdesign";
    writeBytes(file, buildZip(with(packageEntries(smallDesign()), {{"x/", {}, {}, 040755}})));
    // Names come in archive order and include the folder entry, unlike the extra entries of a
    // document.
    EXPECT_EQ(PackageReader::entryNames(file),
              (std::vector<std::string>{"mimetype", "meta.json", "design.json", "x/"}));
    EXPECT_EQ(PackageReader::entryData(file, "mimetype"), bytesOf(QMDesignDocument::mimeType));
    // Caught by hand because EXPECT_THROW checks only the type, and here the error must also carry
    // the name that was asked for.
    try {
        QMDesignDocument::entryData(file, "nope");
        ADD_FAILURE() << "no error";
    } catch (const QMDesignDocument::Error& error) {
        EXPECT_EQ(error, QMDesignDocument::Error::missingEntry("nope"));
    }
    writeBytes(folder / "b.qmdesign", bytesOf("not a zip"));
    EXPECT_THROW(PackageReader::entryNames(folder / "b.qmdesign"), QMDesignDocument::Error);
    // A file that does not exist gives the same error type as one that is not an archive.
    EXPECT_THROW(PackageReader::entryNames(folder / "missing.qmdesign"), QMDesignDocument::Error);
}

// Damaged copies of a good package (flipped bytes, cut ends) end in documented errors.
TEST(PackageReader, MutatedPackagesFailCleanly)
{
    const Design design = smallDesign();
    auto entries = packageEntries(design);
    // The only deflated entry, so that damage can also land in compressed data.
    entries.push_back({"extensions/a.txt", bytesOf(std::string(300, 'a')), std::nullopt, 0100644, false, true});
    const Bytes good = buildZip(entries);
    // A fixed seed gives the same damaged copies in each run, so a failing round can be repeated.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Takes the upper 31 bits, since the low bits of a generator that wraps at a power of two
        // repeat after short periods.
        return static_cast<std::size_t>(state >> 33);
    };
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        Bytes damaged = good;
        // Rounds 3, 7, 11 and so on, 100 of the 400, cut the end off. The new length is below the
        // old one, so at least one byte goes and an empty package is possible.
        if (round % 4 == 3) {
            damaged.resize(next() % damaged.size());
        } else {
            // One to three flips of a single bit each; the count is drawn once, before the loop
            // runs.
            for (int flips = 1 + static_cast<int>(next() % 3); flips > 0; --flips)
                damaged[next() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (next() % 8));
        }
        const std::string result = outcome(damaged);
        if (result != "ok")
            ++refused;
    }
    // The 100 cut copies cannot reach this alone, so some flipped copies must be refused as well.
    // Copies that still open are allowed, because not all damage has to be noticed.
    EXPECT_GT(refused, 100);
}
