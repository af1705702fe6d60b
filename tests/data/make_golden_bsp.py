#!/usr/bin/env python3
"""Writes the small compiled maps of the golden cases (map.bsp in each case's folder).

A compiled map here is the 1,036-byte header ("VBSP", version, 64 lump entries of offset, length,
version and four-character code, map revision), a lump of binary filler, and the entity lump: the
entity text and a NUL, either plain or LZMA-compressed the way the engine stores it ("LZMA",
uncompressed size, compressed size, five property bytes, then the raw stream).
Run it from anywhere; it rewrites the files in place.
"""
import lzma
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")

BOTH = (
    '{\n"world_maxs" "512 512 512"\n"classname" "worldspawn"\n}\n'
    '{\n"origin" "0 0 0"\n"uniquename" "spawn_a"\n"classname" "qm_weaponspawner"\n}\n'
    '{\n"classname" "light"\n"_light" "255 255 255 200"\n}\n'
    '{\n"classname" "qm_itemspawner"\n"uniquename" "spawn_b"\n"origin" "64 0 0"\n}\n'
    '{\n"classname" "info_player_start"\n"origin" "0 0 64"\n}\n'
)

LZMA_CASE = (
    '{\n"classname" "worldspawn"\n}\n'
    '{\n"classname" "qm_itemspawner"\n"uniquename" "crate_1"\n}\n'
    '{\n"classname" "qm_weaponspawner"\n"uniquename" "rack_1"\n}\n'
)

# A spawner's editor id as the compiler writes it, none, one that is no number, and an "id" key
# that a compiled map does not use for it.
IDS_CASE = (
    '{\n"world_maxs" "512 512 512"\n"classname" "worldspawn"\n"hammerid" "1"\n}\n'
    '{\n"origin" "0 0 0"\n"hammerid" "4021"\n"uniquename" "rack"\n"classname" "qm_weaponspawner"\n}\n'
    '{\n"origin" "64 0 0"\n"uniquename" "no_id"\n"classname" "qm_weaponspawner"\n}\n'
    '{\n"classname" "qm_itemspawner"\n"uniquename" "letters"\n"hammerid" "40x"\n}\n'
    '{\n"classname" "qm_itemspawner"\n"id" "77"\n"uniquename" "editor_key"\n}\n'
)


def lzma_lump(data: bytes) -> bytes:
    raw = lzma.compress(
        data,
        format=lzma.FORMAT_RAW,
        filters=[{"id": lzma.FILTER_LZMA1, "dict_size": 1 << 16, "lc": 3, "lp": 0, "pb": 2}],
    )
    properties = bytes([(2 * 5 + 0) * 9 + 3]) + struct.pack("<I", 1 << 16)
    return b"LZMA" + struct.pack("<II", len(data), len(raw)) + properties + raw


def build(entities: str, compressed: bool) -> bytes:
    text = entities.encode("cp1252") + b"\0"
    entity_lump = lzma_lump(text) if compressed else text
    filler = bytes((i * 37 + 11) % 256 for i in range(96)).replace(b"{", b"(").replace(b"}", b")")
    header_size = 8 + 64 * 16 + 4
    lumps = [(0, 0)] * 64
    lumps[1] = (header_size, len(filler))
    lumps[0] = (header_size + len(filler), len(entity_lump))
    header = b"VBSP" + struct.pack("<i", 20)
    for offset, length in lumps:
        header += struct.pack("<iii", offset, length, 0) + b"\0\0\0\0"
    header += struct.pack("<i", 1)
    return header + filler + entity_lump


def main() -> None:
    for case, entities, compressed in (
        ("both", BOTH, False),
        ("lzma-entity-lump", LZMA_CASE, True),
        ("scan-json-compiled-ids", IDS_CASE, False),
    ):
        folder = os.path.join(HERE, case)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "map.bsp"), "wb") as out:
            out.write(build(entities, compressed))


if __name__ == "__main__":
    main()
