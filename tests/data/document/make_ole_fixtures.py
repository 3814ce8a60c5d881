#!/usr/bin/python3
"""Builds the small OLE2 compound files used by the compound-file, property-set and
preview-reader tests, checks every one of them with olefile (Debian's python3-olefile),
and writes what olefile read into ole_fixtures.json, which the C++ tests compare against.

Run from anywhere:  /usr/bin/python3 tests/data/document/make_ole_fixtures.py
Not run by CI; the generated files are committed.
"""

import hashlib
import json
import os
import struct
import zlib

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))

FREESECT = 0xFFFFFFFF
ENDOFCHAIN = 0xFFFFFFFE
FATSECT = 0xFFFFFFFD
DIFSECT = 0xFFFFFFFC
NOSTREAM = 0xFFFFFFFF
SIGNATURE = bytes.fromhex("D0CF11E0A1B11AE1")

FMTID_SUMMARY = bytes.fromhex("E0859FF2F94F6810AB9108002B27B3D9")
FMTID_VENDOR = bytes.fromhex("00112233445566778899AABBCCDDEEFF")

VT_I2, VT_I4, VT_LPSTR, VT_LPWSTR, VT_FILETIME, VT_BLOB = 2, 3, 30, 31, 64, 65


# ---------------------------------------------------------------- property sets

def prop_value(vtype, value, codepage_name):
    head = struct.pack("<HH", vtype, 0)
    if vtype == VT_I2:
        body = struct.pack("<hH", value, 0)
    elif vtype == VT_I4:
        body = struct.pack("<i", value)
    elif vtype == VT_LPSTR:
        raw = value.encode(codepage_name) + b"\0"
        body = struct.pack("<I", len(raw)) + raw
    elif vtype == VT_LPWSTR:
        raw = value.encode("utf-16-le") + b"\0\0"
        body = struct.pack("<I", len(raw) // 2) + raw
    elif vtype == VT_FILETIME:
        body = struct.pack("<Q", value)
    elif vtype == VT_BLOB:
        body = struct.pack("<I", len(value)) + value
    else:
        raise ValueError(vtype)
    data = head + body
    return data + b"\0" * (-len(data) % 4)


def property_set(props, fmtid=FMTID_SUMMARY, codepage=1252):
    """props: list of (id, type, value); property 1 (code page) is added first."""
    codepage_name = {1252: "cp1252", 65001: "utf-8", 1251: "cp1251"}[codepage]
    cp_stored = codepage - 65536 if codepage >= 32768 else codepage
    entries = [(1, VT_I2, cp_stored)] + list(props)
    values = [prop_value(t, v, codepage_name) for (_, t, v) in entries]
    offset = 8 + 8 * len(entries)
    pairs = b""
    for (pid, _, _), blob in zip(entries, values):
        pairs += struct.pack("<II", pid, offset)
        offset += len(blob)
    section_body = pairs + b"".join(values)
    section = struct.pack("<II", 8 + len(section_body), len(entries)) + section_body
    header = struct.pack("<HHI", 0xFFFE, 0, 0x00020006) + b"\0" * 16 + struct.pack("<I", 1)
    header += fmtid + struct.pack("<I", 48)
    assert len(header) == 48
    return header + section


# ---------------------------------------------------------------- pictures

def bmp_2x2():
    pixels = b"".join([b"\x00\x00\xff\x00\xff\x00\x00\x00", b"\xff\x00\x00\xff\xff\xff\x00\x00"])
    info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    size = 14 + len(info) + len(pixels)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, 14 + len(info)) + info + pixels


def jpeg_stub():
    # SOI, a JFIF APP0 segment and EOI: enough to be recognised as JPEG data.
    app0 = b"JFIF\0" + bytes([1, 1, 0]) + struct.pack(">HH", 1, 1) + b"\0\0"
    return b"\xff\xd8\xff\xe0" + struct.pack(">H", len(app0) + 2) + app0 + b"\xff\xd9"


def compressed_picture(data, declared=None):
    return struct.pack("<I", len(data) if declared is None else declared) + zlib.compress(data, 9)


# ---------------------------------------------------------------- compound files

class Stream:
    def __init__(self, name, data):
        self.name, self.data = name, data


class Storage:
    def __init__(self, name, children):
        self.name, self.children = name, children


def ole_key(node):
    return (len(node.name.encode("utf-16-le")), node.name.upper())


def build_compound_file(version, children, pad_fat_sectors=0):
    ss = 512 if version == 3 else 4096
    per_sector = ss // 4

    # Directory entries: root first, then the members of each storage breadth first; the
    # members of a storage form a balanced search tree in the usual (length, upper-case) order.
    entries = [{"name": "Root Entry", "type": 5, "node": None, "left": NOSTREAM, "right": NOSTREAM,
                "child": NOSTREAM}]
    queue = [(0, children)]
    while queue:
        parent, members = queue.pop(0)
        members = sorted(members, key=ole_key)
        base = len(entries)
        for m in members:
            entries.append({"name": m.name, "type": 1 if isinstance(m, Storage) else 2, "node": m,
                            "left": NOSTREAM, "right": NOSTREAM, "child": NOSTREAM})

        def tree(lo, hi):
            if lo >= hi:
                return NOSTREAM
            mid = (lo + hi) // 2
            entries[base + mid]["left"] = tree(lo, mid)
            entries[base + mid]["right"] = tree(mid + 1, hi)
            return base + mid

        entries[parent]["child"] = tree(0, len(members))
        for i, m in enumerate(members):
            if isinstance(m, Storage):
                queue.append((base + i, m.children))

    streams = [e for e in entries if e["type"] == 2]
    small = [e for e in streams if len(e["node"].data) < 4096]
    large = [e for e in streams if len(e["node"].data) >= 4096]

    mini_stream = b""
    mini_fat = []
    for e in small:
        data = e["node"].data
        if not data:
            e["start"], e["size"] = ENDOFCHAIN, 0
            continue
        count = (len(data) + 63) // 64
        first = len(mini_fat)
        mini_fat += [first + i + 1 for i in range(count - 1)] + [ENDOFCHAIN]
        e["start"], e["size"] = first, len(data)
        mini_stream += data + b"\0" * (-len(data) % 64)

    def sectors_for(n):
        return (n + ss - 1) // ss

    dir_sectors = sectors_for(len(entries) * 128)
    minifat_sectors = sectors_for(len(mini_fat) * 4)
    ministream_sectors = sectors_for(len(mini_stream))
    stream_sectors = [sectors_for(len(e["node"].data)) for e in large]
    content = dir_sectors + minifat_sectors + ministream_sectors + sum(stream_sectors)

    fat_sectors, difat_sectors = 1, 0
    while True:
        difat_sectors = max(0, -(-(fat_sectors - 109) // (per_sector - 1)))
        if fat_sectors * per_sector >= content + fat_sectors + difat_sectors:
            break
        fat_sectors += 1
    if pad_fat_sectors:
        fat_sectors = max(fat_sectors, pad_fat_sectors)
        difat_sectors = max(0, -(-(fat_sectors - 109) // (per_sector - 1)))

    fat = []
    fat_ids = list(range(fat_sectors))
    fat += [FATSECT] * fat_sectors
    difat_ids = list(range(len(fat), len(fat) + difat_sectors))
    fat += [DIFSECT] * difat_sectors

    def chain(count):
        if count == 0:
            return ENDOFCHAIN
        first = len(fat)
        fat.extend([first + i + 1 for i in range(count - 1)] + [ENDOFCHAIN])
        return first

    dir_start = chain(dir_sectors)
    minifat_start = chain(minifat_sectors)
    ministream_start = chain(ministream_sectors)
    for e, n in zip(large, stream_sectors):
        e["start"], e["size"] = chain(n), len(e["node"].data)
    total_sectors = len(fat)
    fat += [FREESECT] * (fat_sectors * per_sector - len(fat))

    sectors = [b""] * total_sectors
    for i, s in enumerate(fat_ids):
        sectors[s] = struct.pack("<%dI" % per_sector, *fat[i * per_sector:(i + 1) * per_sector])
    overflow = fat_ids[109:]
    for i, s in enumerate(difat_ids):
        part = overflow[i * (per_sector - 1):(i + 1) * (per_sector - 1)]
        part += [FREESECT] * (per_sector - 1 - len(part))
        nxt = difat_ids[i + 1] if i + 1 < len(difat_ids) else ENDOFCHAIN
        sectors[s] = struct.pack("<%dI" % per_sector, *(part + [nxt]))

    entries[0]["start"] = ministream_start if mini_stream else ENDOFCHAIN
    entries[0]["size"] = len(mini_stream)
    directory = b""
    for e in entries:
        name = e["name"].encode("utf-16-le") + b"\0\0"
        assert len(name) <= 64
        if e["type"] == 1:
            e["start"], e["size"] = 0, 0
        record = name + b"\0" * (64 - len(name))
        record += struct.pack("<HBB", len(name), e["type"], 1)
        record += struct.pack("<III", e["left"], e["right"], e["child"])
        record += b"\0" * 36 + struct.pack("<IQ", e["start"], e["size"])
        assert len(record) == 128
        directory += record
    directory += (b"\0" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<III", NOSTREAM, NOSTREAM, NOSTREAM)
                  + b"\0" * 36 + struct.pack("<IQ", 0, 0)) * ((dir_sectors * ss - len(directory)) // 128)

    def place(start, data):
        s, at = start, 0
        while s != ENDOFCHAIN:
            sectors[s] = data[at:at + ss]
            at += ss
            s = fat[s]

    place(dir_start, directory)
    place(minifat_start, struct.pack("<%dI" % len(mini_fat), *mini_fat)
          + struct.pack("<I", FREESECT) * (minifat_sectors * per_sector - len(mini_fat)))
    if mini_stream:
        place(ministream_start, mini_stream)
    for e in large:
        place(e["start"], e["node"].data)

    header_difat = fat_ids[:109] + [FREESECT] * (109 - len(fat_ids[:109]))
    header = SIGNATURE + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, version, 0xFFFE, 9 if version == 3 else 12, 6)
    header += b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0 if version == 3 else dir_sectors, fat_sectors, dir_start, 0, 4096,
                          minifat_start, minifat_sectors,
                          difat_ids[0] if difat_ids else ENDOFCHAIN, difat_sectors)
    header += struct.pack("<109I", *header_difat)
    assert len(header) == 512
    header += b"\0" * (ss - 512)

    body = b"".join(s + b"\0" * (ss - len(s)) for s in sectors)
    return header + body


# ---------------------------------------------------------------- fixtures

def summary_v3():
    return property_set([
        (2, VT_LPSTR, "Rose garden"),
        (4, VT_LPSTR, "Anaïs"),
        (6, VT_LPSTR, ""),
        (12, VT_FILETIME, 132223104000000000),  # 2020-01-01T00:00:00Z
        (14, VT_I4, 7),
    ])


def design_info():
    return property_set([(3, VT_I4, 12), (27, VT_I4, 11)], fmtid=FMTID_VENDOR)


FIXTURES = {
    # Version 3 with every stream the preview reads, streams on both sides of the mini
    # stream cutoff, an empty stream, a non-ASCII name and a sub-storage.
    "ole_v3.cfb": lambda: build_compound_file(3, [
        Stream("\x05SummaryInformation", summary_v3()),
        Stream("\x05WilcomDesignInformationDDD", design_info()),
        Stream("DESIGN_ICON", compressed_picture(bmp_2x2())),
        Stream("Big", bytes((i * 7 + 3) % 256 for i in range(5000))),
        Stream("Exact", bytes((i * 13) % 251 for i in range(4096))),
        Stream("Below", bytes((i * 5) % 253 for i in range(4095))),
        Stream("Empty", b""),
        Stream("Données", b"caf\xc3\xa9"),
        Storage("Sub", [Stream("Inner", b"inner stream"), Stream("Deeper", b"x" * 100)]),
        Storage("Folder", []),
    ]),
    # Version 4 (4096-byte sectors) with a TrueView picture and a UTF-8 summary.
    "ole_v4.cfb": lambda: build_compound_file(4, [
        Stream("\x05SummaryInformation", property_set([
            (2, VT_LPSTR, "Fleur – bleue"),
            (4, VT_LPWSTR, "Zoë Ω"),
            (6, VT_LPSTR, "Two colours"),
        ], codepage=65001)),
        Stream("TRUEVIEW_ICON", compressed_picture(jpeg_stub())),
        Stream("DESIGN_ICON", compressed_picture(bmp_2x2())),
        Stream("Stitches", bytes((i * 3) % 256 for i in range(10000))),
        Stream("Small", b"tiny"),
    ]),
    # Version 3 with 110 FAT sectors, so the last FAT sector is listed in a DIFAT sector.
    "ole_difat.cfb": lambda: build_compound_file(3, [
        Stream("TRUEVIEW_ICON", compressed_picture(jpeg_stub())),
        Stream("Payload", bytes((i * 11) % 256 for i in range(6000))),
    ], pad_fat_sectors=110),
    # Only a summary-information stream, as any office document has.
    "ole_summary_only.cfb": lambda: build_compound_file(3, [
        Stream("\x05SummaryInformation", property_set([(2, VT_LPSTR, "Quarterly report"), (4, VT_LPSTR, "")])),
        Stream("WordDocument", b"\0" * 600),
    ]),
    # None of the four preview streams; a DESIGN_ICON whose picture inflates short of its
    # announced length is not a picture either.
    "ole_no_preview.cfb": lambda: build_compound_file(3, [
        Stream("Contents", b"opaque design data"),
        Stream("DESIGN_ICON", compressed_picture(bmp_2x2(), declared=len(bmp_2x2()) + 1)),
    ]),
}


def olefile_view(path):
    """What olefile reads: root-level streams (size, SHA-256) and the summary properties."""
    # Strict: any defect olefile notices (not only fatal ones) fails the build.
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    view = {"streams": {}, "summary": {}}
    for entry in ole.listdir(streams=True, storages=False):
        if len(entry) != 1:
            continue
        data = ole.openstream(entry).read()
        view["streams"][entry[0]] = {"size": len(data), "sha256": hashlib.sha256(data).hexdigest()}
    if ole.exists("\x05SummaryInformation"):
        props = ole.getproperties("\x05SummaryInformation")
        codepage = props.get(1, 1252)
        codepage = codepage + 65536 if codepage < 0 else codepage
        encoding = {1252: "cp1252", 65001: "utf-8"}[codepage]
        for pid, value in sorted(props.items()):
            if isinstance(value, bytes):
                value = value.decode(encoding)
            if isinstance(value, str):
                value = value.split("\0")[0]  # olefile keeps a VT_LPWSTR's terminating zero
            if pid in (1, 12):
                continue  # the code page and the date are checked by the C++ tests directly
            view["summary"][str(pid)] = value
    ole.close()
    return view


def main():
    manifest = {}
    for name, build in FIXTURES.items():
        data = build()
        path = os.path.join(HERE, name)
        with open(path, "wb") as f:
            f.write(data)
        assert olefile.isOleFile(path), name
        manifest[name] = olefile_view(path)
        print("%-22s %7d bytes, streams: %s" % (name, len(data), sorted(manifest[name]["streams"])))
    with open(os.path.join(HERE, "ole_fixtures.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=2, sort_keys=True, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
