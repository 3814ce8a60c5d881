/*
 * Checks how preview pictures and descriptive texts are pulled out of compound files made by
 * embroidery software. Tests read stored fixture files, sometimes after patching one stream in
 * place, and look at which parts come back. A damaged or absent stream merely leaves its part
 * empty, but a file that yields no part, or is no compound file, is an error. Pictures are also
 * inflated directly from streams built here, to test the limits on their length.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>

#include "Engine/Document/CompoundFile.h"
#include "Engine/Document/WilcomPreview.h"
#include "Engine/Formats/CodecError.h"
#include "tests/Engine/Document/OLETestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

using Kind = WilcomPreview::Kind;

// A picture stream: little-endian length prefix, then a zlib stream of `data`.
Bytes pictureStream(const Bytes& data, std::uint32_t declared)
{
    // The variable goes in as the buffer's capacity and comes out as the number of bytes written,
    // so the buffer is cut to it afterwards.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes z(size);
    EXPECT_EQ(compress2(z.data(), &size, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
    z.resize(size);
    Bytes out(4);
    putU32(out, 0, declared);
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

Bytes pictureStream(const Bytes& data)
{
    return pictureStream(data, static_cast<std::uint32_t>(data.size()));
}

// Gives 202 bytes: the two letters of the BMP signature and 200 filler bytes, where the
// multiplication wraps at 256. It is not a real bitmap, which is enough because inflating does not
// look at the content.
Bytes sampleBMP()
{
    Bytes b = {'B', 'M'};
    for (int i = 0; i < 200; ++i)
        b.push_back(static_cast<std::uint8_t>(i * 7));
    return b;
}

// An exception of another type passes through and fails the test. If nothing is thrown there is no
// value of E to return, so this throws as well and ends the test.
template <class E>
E errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "expected error not thrown";
    throw std::runtime_error("no error");
}

// Replaces the bytes of one stream in place (the fixture keeps each small stream contiguous).
void patchStream(Bytes& file, const std::string& name, const std::function<void(Bytes&)>& change)
{
    Bytes stream = CompoundFile(file).stream(name);
    auto at = std::search(file.begin(), file.end(), stream.begin(), stream.end());
    ASSERT_NE(at, file.end());
    Bytes changed = stream;
    change(changed);
    ASSERT_EQ(changed.size(), stream.size());
    std::copy(changed.begin(), changed.end(), at);
}

} // namespace

TEST(WilcomPreview, KindFromFileName)
{
    struct Case {
        const char* name;
        std::optional<Kind> kind;
    };
    // Case is ignored and the last extension counts. A trailing slash is dropped, so "file.emb/"
    // is still EMB, whereas a dot in a folder name does not count. A name without a dot has no
    // extension, even if it reads "emb".
    const std::vector<Case> cases = {
        {"rose.emb", Kind::emb},         {"ROSE.EMB", Kind::emb},      {"/designs/Rose.Art", Kind::art},
        {"a.b.jan", Kind::jan},          {"design.pes", std::nullopt}, {"emb", std::nullopt},
        {"folder.emb/file", std::nullopt}, {"file.emb/", Kind::emb},   {"file.", std::nullopt},
        {"", std::nullopt},              {"file.embx", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WilcomPreview::kindForFileName(c.name), c.kind) << c.name;

    // Unlike file names, raw values must match exactly, so capitals are refused.
    EXPECT_EQ(WilcomPreview::kindFromRawValue("jan"), Kind::jan);
    EXPECT_EQ(WilcomPreview::kindFromRawValue("EMB"), std::nullopt);
    EXPECT_EQ(WilcomPreview::allKinds(), (std::vector<Kind>{Kind::art, Kind::emb, Kind::jan}));
    EXPECT_EQ(WilcomPreview::extensions(), (std::vector<std::string>{"art", "emb", "jan"}));
    EXPECT_EQ(WilcomPreview::formatName(Kind::art), "Bernina ART");
    EXPECT_EQ(WilcomPreview::formatName(Kind::emb), "Wilcom EMB");
    EXPECT_EQ(WilcomPreview::formatName(Kind::jan), "Janome JAN");
    EXPECT_EQ(WilcomPreview::streamsRead(),
              (std::set<std::string>{"\x05SummaryInformation", "\x05WilcomDesignInformationDDD", "DESIGN_ICON",
                                     "TRUEVIEW_ICON"}));
    EXPECT_EQ(WilcomPreview::guidance(Kind::jan),
              "Quillmarsh shows Janome JAN files as previews only. Their stitch data is stored in a protected, "
              "undocumented form. To sew or edit this design, open it in BERNINA ARTlink (free) or the software "
              "that created it, export it as EXP, PES or DST, and open that file here.");
}

TEST(WilcomPreview, ReadsEverythingFromAFullFile)
{
    WilcomPreview p = WilcomPreview::read(documentFixture("ole_v3.cfb"), "Rose.EMB");
    EXPECT_EQ(p.kind, Kind::emb);
    EXPECT_EQ(p.title, "Rose garden");
    EXPECT_EQ(p.author, "Ana\xC3\xAFs");
    EXPECT_EQ(p.comments, std::nullopt); // stored as an empty string
    EXPECT_EQ(p.reportedColorCount, 12);
    ASSERT_TRUE(p.designIconBMP);
    EXPECT_EQ(p.designIconBMP->size(), 70u);
    EXPECT_EQ((*p.designIconBMP)[0], 'B');
    EXPECT_EQ(p.trueViewJPEG, std::nullopt);
    // There is no TrueView picture in this file, so the design icon is the best one available.
    EXPECT_EQ(p.bestImage(), p.designIconBMP);
    EXPECT_EQ(p.guidance(), WilcomPreview::guidance(Kind::emb));
}

TEST(WilcomPreview, PrefersTheTrueViewPicture)
{
    WilcomPreview p = WilcomPreview::read(documentFixture("ole_v4.cfb"), "design.art");
    EXPECT_EQ(p.title, "Fleur \xE2\x80\x93 bleue");
    EXPECT_EQ(p.author, "Zo\xC3\xAB \xCE\xA9");
    EXPECT_EQ(p.comments, "Two colours");
    EXPECT_EQ(p.reportedColorCount, std::nullopt);
    ASSERT_TRUE(p.trueViewJPEG && p.designIconBMP);
    // FF D8 FF is how a JPEG begins, which shows that the picture was inflated and its length
    // prefix removed.
    EXPECT_TRUE(std::equal(p.trueViewJPEG->begin(), p.trueViewJPEG->begin() + 3, Bytes{0xFF, 0xD8, 0xFF}.begin()));
    EXPECT_EQ(p.bestImage(), p.trueViewJPEG);
}

TEST(WilcomPreview, EachStreamIsOptional)
{
    // Only a TrueView picture (and a name with another extension, read as ART).
    WilcomPreview onlyPicture = WilcomPreview::read(documentFixture("ole_difat.cfb"), "picture.xyz");
    // The extension only labels the result. An unknown one falls back to ART and does not stop the
    // file from being read.
    EXPECT_EQ(onlyPicture.kind, Kind::art);
    EXPECT_EQ(onlyPicture.title, std::nullopt);
    EXPECT_EQ(onlyPicture.author, std::nullopt);
    EXPECT_EQ(onlyPicture.comments, std::nullopt);
    EXPECT_EQ(onlyPicture.reportedColorCount, std::nullopt);
    EXPECT_EQ(onlyPicture.designIconBMP, std::nullopt);
    EXPECT_TRUE(onlyPicture.bestImage().has_value());

    // Only a summary, as any office document has.
    WilcomPreview office = WilcomPreview::read(documentFixture("ole_summary_only.cfb"), "report.jan");
    EXPECT_EQ(office.title, "Quarterly report");
    EXPECT_EQ(office.author, std::nullopt);
    EXPECT_FALSE(office.bestImage().has_value());

    // None of the four (the icon there inflates one byte short of its announced length).
    EXPECT_EQ(errorOf<CodecError>([] { WilcomPreview::read(documentFixture("ole_no_preview.cfb"), "x.emb"); }),
              CodecError::corrupt("no Wilcom preview streams"));
}

TEST(WilcomPreview, CompoundFileErrorsPassThrough)
{
    Bytes zip = {'P', 'K', 3, 4};
    // Padded beyond the 512 bytes of a compound file header, so the wrong signature is a reason to
    // refuse it and not just its length.
    zip.resize(600, 0);
    EXPECT_EQ(errorOf<CompoundFile::Error>([&] { WilcomPreview::read(zip, "a.emb"); }),
              CompoundFile::Error::notCompoundFile());
    Bytes v5 = documentFixture("ole_v3.cfb");
    // The major version of a compound file is the 16-bit number at offset 26. The formats in use
    // have 3 or 4 there, so 5 must be refused and named in the error.
    putU16(v5, 26, 5);
    EXPECT_EQ(errorOf<CompoundFile::Error>([&] { WilcomPreview::read(v5, "a.emb"); }),
              CompoundFile::Error::unsupportedVersion(5));
}

TEST(WilcomPreview, ColourCountRule)
{
    // The design information stream holds property 3 (type at 88, value at 92) and property 27
    // (type at 96, value at 100).
    struct Case {
        const char* what;
        std::uint32_t c;
        std::uint32_t d;
        std::uint16_t typeOf3;
        std::optional<std::int64_t> expected;
    };
    // The count is property 3, and it is believed only if property 27 is exactly one less and the
    // count lies from 1 to 1000. The pair 0 and -1 passes the first condition but not the second,
    // as does 1001 with 1000. The type must be a signed or unsigned integer, here 3 or 19.
    const std::vector<Case> cases = {
        {"12 and 11", 12, 11, 3, 12},
        {"12 and 12", 12, 12, 3, std::nullopt},
        {"1 and 0", 1, 0, 3, 1},
        {"0 and -1", 0, 0xFFFFFFFF, 3, std::nullopt},
        {"1000 and 999", 1000, 999, 3, 1000},
        {"1001 and 1000", 1001, 1000, 3, std::nullopt},
        {"property 3 not an integer", 12, 11, 11, std::nullopt},
        {"property 3 unsigned", 12, 11, 19, 12},
    };
    for (const auto& c : cases) {
        // Loads a fresh copy for each case, so that one patch does not carry over into the next.
        Bytes file = documentFixture("ole_v3.cfb");
        patchStream(file, "\x05WilcomDesignInformationDDD", [&](Bytes& s) {
            // Guards the fixed offsets: the last value written starts at 100 and takes four bytes,
            // which ends exactly at 104.
            ASSERT_EQ(s.size(), 104u);
            putU16(s, 88, c.typeOf3);
            putU32(s, 92, c.c);
            putU32(s, 100, c.d);
        });
        EXPECT_EQ(WilcomPreview::read(file, "x.emb").reportedColorCount, c.expected) << c.what;
    }
}

TEST(WilcomPreview, DamagedStreamsAreDroppedSilently)
{
    Bytes file = documentFixture("ole_v3.cfb");
    patchStream(file, "\x05SummaryInformation", [](Bytes& s) { s[0] = 0; }); // byte order mark
    // Byte 4 is the first one after the length prefix and opens the zlib header. Its low four bits
    // name the compression method, and 9 is not deflate, which is 8.
    patchStream(file, "DESIGN_ICON", [](Bytes& s) { s[4] = 0x79; });         // not deflate
    WilcomPreview p = WilcomPreview::read(file, "x.art");
    EXPECT_EQ(p.title, std::nullopt);
    EXPECT_EQ(p.designIconBMP, std::nullopt);
    EXPECT_EQ(p.reportedColorCount, 12); // the design information still counts
}

TEST(WilcomPreview, InflatesPicturesOnlyToTheirAnnouncedLength)
{
    Bytes bmp = sampleBMP();
    Bytes good = pictureStream(bmp);
    EXPECT_EQ(WilcomPreview::inflatePicture(good), bmp);

    auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    struct Case {
        const char* what;
        Bytes stream;
    };
    // The output must match the announced length exactly, neither short nor long. Six bytes hold
    // the prefix and the zlib header but no data. Raising the second header byte by one breaks the
    // rule that the two header bytes form a multiple of 31. An FF at byte 6 selects the reserved
    // block type, so the deflate data itself is invalid.
    const std::vector<Case> refused = {
        {"six bytes", Bytes(good.begin(), good.begin() + 6)},
        {"length 0", pictureStream(bmp, 0)},
        {"length above 8 MiB", pictureStream(bmp, WilcomPreview::maxPictureLength + 1)},
        {"one byte short of the announced length", pictureStream(bmp, static_cast<std::uint32_t>(bmp.size() + 1))},
        {"one byte beyond the announced length", pictureStream(bmp, static_cast<std::uint32_t>(bmp.size() - 1))},
        {"not deflate", with(4, 0x77)},
        {"header check fails", with(5, static_cast<std::uint8_t>(good[5] + 1))},
        {"damaged deflate data", with(6, 0xFF)},
        {"cut short", Bytes(good.begin(), good.begin() + 20)},
    };
    for (const auto& c : refused)
        EXPECT_EQ(WilcomPreview::inflatePicture(c.stream), std::nullopt) << c.what;

    // The trailer is not checked.
    Bytes badTrailer = good;
    // The last byte belongs to the Adler-32 checksum that closes a zlib stream. Files with a wrong
    // checksum still show their picture.
    badTrailer.back() ^= 0xFF;
    EXPECT_EQ(WilcomPreview::inflatePicture(badTrailer), bmp);
}

TEST(WilcomPreview, DecompressionBombStopsAtTheAnnouncedLength)
{
    // 16 MiB of zeros compress to about 16 KB; the stream claims the largest picture allowed.
    Bytes zeros(16u << 20, 0);
    // Announces 8 MiB for data that inflates to 16 MiB, so the length passes the limit but the
    // data does not fit it.
    Bytes bomb = pictureStream(zeros, WilcomPreview::maxPictureLength);
    // Frees the 16 MiB, as only the compressed form is needed from here on.
    zeros = Bytes();
    EXPECT_LT(bomb.size(), 100000u);
    EXPECT_EQ(WilcomPreview::inflatePicture(bomb), std::nullopt);
    // The same data with a small announced length must be refused as well, so the limit that
    // counts is the announced one and not just the general maximum.
    putU32(bomb, 0, 1000);
    EXPECT_EQ(WilcomPreview::inflatePicture(bomb), std::nullopt);
}
