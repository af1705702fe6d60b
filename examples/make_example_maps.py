#!/usr/bin/env python3
"""Writes the example maps: quillmere_example.vmf (editor map) and quillmere_example.bsp
(compiled map) of one small arena with three weapon spawners and two item spawners.

The editor map is laid out the way the map editor saves it (tab indentation, CR LF line breaks,
versioninfo/visgroups/viewsettings/world/entity/cameras/cordon). The compiled map has a version 20
header with 64 lump entries, a few lumps of binary data, and lump 0 holding the entity text the
way the compiler writes it: one "{", its "key" "value" lines (in the reverse of the editor's
order, the editor id becoming "hammerid"), one "}" per entity, and a single NUL at the end.

Run it from anywhere; it rewrites both files next to this script.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
EOL = "\r\n"

# (id, editor colour, keys in the editor's order) for every point entity of the map.
ENTITIES = [
    (20, "220 30 220", [("classname", "qm_weaponspawner"), ("uniquename", "weapon_spawn_hall"),
                        ("angles", "0 90 0"), ("origin", "-256 128 16")]),
    (21, "220 30 220", [("classname", "qm_itemspawner"), ("uniquename", "item_spawn_roof"),
                        ("angles", "0 0 0"), ("origin", "192 -320 272")]),
    (22, "255 255 0", [("classname", "light"), ("_light", "255 240 200 300"),
                       ("_lightHDR", "-1 -1 -1 1"), ("_quadratic_attn", "1"),
                       ("style", "0"), ("origin", "0 0 240")]),
    (23, "220 30 220", [("classname", "qm_weaponspawner"), ("uniquename", "weapon_spawn_bridge"),
                        ("angles", "0 180 0"), ("origin", "320 256 144")]),
    (24, "0 255 0", [("classname", "info_player_start"), ("angles", "0 45 0"),
                     ("origin", "-384 -384 16")]),
    (25, "220 30 220", [("classname", "qm_itemspawner"), ("uniquename", "item_spawn_cellar"),
                        ("angles", "0 0 0"), ("origin", "-128 -96 -112")]),
    (26, "220 30 220", [("classname", "qm_weaponspawner"), ("uniquename", "weapon_spawn_tower"),
                        ("angles", "0 270 0"), ("origin", "416 -416 400")]),
]

WORLD = [("mapversion", "7"), ("classname", "worldspawn"), ("skyname", "sky_day01_01"),
         ("maxpropscreenwidth", "-1"), ("detailvbsp", "detail.vbsp"),
         ("detailmaterial", "detail/detailsprites")]

# Two brushes: the floor and one wall, each a box given by its two corners.
BRUSHES = [(2, (-512, -512, -16), (512, 512, 0), "DEV/DEV_MEASUREGENERIC01B"),
           (9, (-512, 496, 0), (512, 512, 256), "DEV/DEV_MEASUREWALL01A")]


def keyvalues(pairs, indent):
    return "".join(f'{indent}"{key}" "{value}"{EOL}' for key, value in pairs)


def block(name, body, indent):
    return f"{indent}{name}{EOL}{indent}{{{EOL}{body}{indent}}}{EOL}"


def box_sides(low, high):
    (x0, y0, z0), (x1, y1, z1) = low, high
    return [
        (f"({x0} {y1} {z1}) ({x1} {y1} {z1}) ({x1} {y0} {z1})", "[1 0 0 0] 0.25", "[0 -1 0 0] 0.25"),
        (f"({x0} {y0} {z0}) ({x1} {y0} {z0}) ({x1} {y1} {z0})", "[1 0 0 0] 0.25", "[0 -1 0 0] 0.25"),
        (f"({x0} {y1} {z1}) ({x0} {y0} {z1}) ({x0} {y0} {z0})", "[0 1 0 0] 0.25", "[0 0 -1 0] 0.25"),
        (f"({x1} {y1} {z0}) ({x1} {y0} {z0}) ({x1} {y0} {z1})", "[0 1 0 0] 0.25", "[0 0 -1 0] 0.25"),
        (f"({x1} {y1} {z1}) ({x0} {y1} {z1}) ({x0} {y1} {z0})", "[1 0 0 0] 0.25", "[0 0 -1 0] 0.25"),
        (f"({x1} {y0} {z0}) ({x0} {y0} {z0}) ({x0} {y0} {z1})", "[1 0 0 0] 0.25", "[0 0 -1 0] 0.25"),
    ]


def editor(colour, indent, logical=None):
    pairs = [("color", colour), ("visgroupshown", "1"), ("visgroupautoshown", "1")]
    if logical:
        pairs.append(("logicalpos", logical))
    return block("editor", keyvalues(pairs, indent + "\t"), indent)


def vmf_text():
    out = block("versioninfo", keyvalues([("editorversion", "400"), ("editorbuild", "8864"),
                                          ("mapversion", "7"), ("formatversion", "100"),
                                          ("prefab", "0")], "\t"), "")
    out += block("visgroups", "", "")
    out += block("viewsettings", keyvalues([("bSnapToGrid", "1"), ("bShowGrid", "1"),
                                            ("bShowLogicalGrid", "0"), ("nGridSpacing", "16"),
                                            ("bShow3DGrid", "0")], "\t"), "")
    world = keyvalues([("id", "1")] + WORLD, "\t")
    side_id = 1
    for brush_id, low, high, material in BRUSHES:
        body = keyvalues([("id", str(brush_id))], "\t\t")
        for plane, uaxis, vaxis in box_sides(low, high):
            body += block("side", keyvalues([
                ("id", str(side_id)), ("plane", plane), ("material", material),
                ("uaxis", uaxis), ("vaxis", vaxis), ("rotation", "0"),
                ("lightmapscale", "16"), ("smoothing_groups", "0")], "\t\t\t"), "\t\t")
            side_id += 1
        body += editor("0 180 0", "\t\t")
        world += block("solid", body, "\t")
    out += block("world", world, "")
    for row, (entity_id, colour, pairs) in enumerate(ENTITIES):
        body = keyvalues([("id", str(entity_id))] + pairs, "\t")
        body += editor(colour, "\t", f"[0 {500 * (row + 1)}]")
        out += block("entity", body, "")
    out += block("cameras", keyvalues([("activecamera", "-1")], "\t"), "")
    out += block("cordon", keyvalues([("mins", "(-1024 -1024 -1024)"), ("maxs", "(1024 1024 1024)"),
                                      ("active", "0")], "\t"), "")
    return out


def compiled_entity(pairs):
    return "{\n" + "".join(f'"{key}" "{value}"\n' for key, value in pairs) + "}\n"


def entity_lump():
    world = [("world_maxs", "512 512 256"), ("world_mins", "-512 -512 -16")]
    world += list(reversed(WORLD[2:])) + [WORLD[1], WORLD[0], ("hammerid", "1")]
    text = compiled_entity(world)
    for entity_id, _, pairs in ENTITIES:
        text += compiled_entity(list(reversed(pairs)) + [("hammerid", str(entity_id))])
    return text.encode("ascii") + b"\0"


def binary_lump(seed, length):
    # Stand-in for planes, vertices and the other geometry lumps: little-endian floats.
    values = [((i * 7919 + seed * 104729) % 2048) - 1024.0 for i in range(length)]
    return struct.pack(f"<{length}f", *values)


def bsp_bytes():
    header_size = 8 + 64 * 16 + 4
    lumps = {1: binary_lump(1, 96), 3: binary_lump(3, 48), 12: binary_lump(12, 24),
             40: bytes(64), 0: entity_lump()}
    entries = [(0, 0)] * 64
    body = b""
    for index in (1, 3, 12, 40, 0):
        data = lumps[index]
        entries[index] = (header_size + len(body), len(data))
        body += data + bytes(-len(data) % 4)
    header = b"VBSP" + struct.pack("<i", 20)
    for offset, length in entries:
        header += struct.pack("<iii", offset, length, 0) + b"\0\0\0\0"
    header += struct.pack("<i", 7)
    return header + body


def main():
    with open(os.path.join(HERE, "quillmere_example.vmf"), "wb") as out:
        out.write(vmf_text().encode("ascii"))
    with open(os.path.join(HERE, "quillmere_example.bsp"), "wb") as out:
        out.write(bsp_bytes())


if __name__ == "__main__":
    main()
