#!/usr/bin/env python3
"""Writes the game's own level scenes into content/: the scene table, two hand-made levels and the
generic level of user-made maps, each in its scene bundle with its arrival/exit animator and its
background picture; the menu scene's walkable practice ground; and the battle scene "GameLobby". The same input gives the same bytes. Not part of the build: run it by hand
after changing a level here, and commit the result."""
import json
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUNDLES = os.path.join(ROOT, "content", "bundles")
TERRAIN_LAYER = 13  # the characters' ground layer
GROUND_DEPTH = 20  # deep in x like the map pieces, so knocked bodies do not drift off

# Scene table numbers of the levels (the relay hands them out), after the app's own scenes.
LEVELS = [(101, "Level1"), (102, "Level2"), (103, "MapLevel")]


class Tree:
    """Object trees in the template form, with ids handed out in order."""

    def __init__(self):
        self.next_id = 0

    def nid(self):
        self.next_id += 1
        return self.next_id

    def obj(self, name, pos=(0, 0, 0), layer=0, components=(), children=(), tag=None):
        oid = self.nid()
        tid = self.nid()
        comps = [{"type": "Transform", "id": tid,
                  "data": {"localPosition": {"x": pos[0], "y": pos[1], "z": pos[2]}}}]
        for ctype, data in components:
            comps.append({"type": ctype, "id": self.nid(), "data": data})
        node = {"name": name, "id": oid, "active": True, "layer": layer, "components": comps,
                "children": list(children)}
        if tag:
            node["tag"] = tag
        return node, tid


def vec(x, y, z):
    return {"x": x, "y": y, "z": z}


def asset(bundle, path):
    return {"bundle": bundle, "path": "Assets/RawResources/" + path}


def png(width, height, top, bottom):
    """A vertical gradient, RGBA, as PNG bytes."""
    rows = b""
    for y in range(height):
        t = y / max(1, height - 1)
        px = bytes(round(a + (b - a) * t) for a, b in zip(top, bottom)) + b"\xff"
        rows += b"\x00" + px * width

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


CONTROLLER = {
    "layers": [{"name": "Base Layer", "defaultState": 0,
                "states": [{"name": "idle"}, {"name": "ru"}, {"name": "chu"}]}],
}


def floor(tree, name, z_from, z_to, top):
    """A static floor piece with its top at `top`, drawn as a thick line."""
    length = z_to - z_from
    node, _ = tree.obj(name, ((0), top - 0.5, (z_from + z_to) / 2), TERRAIN_LAYER, [
        ("BoxCollider", {"size": vec(GROUND_DEPTH, 1, length)}),
        ("LineRenderer", {"positions": [vec(0, 0, -length / 2), vec(0, 0, length / 2)],
                          "startWidth": 1, "endWidth": 1,
                          "startColor": {"r": 0.35, "g": 0.3, "b": 0.25, "a": 1},
                          "endColor": {"r": 0.35, "g": 0.3, "b": 0.25, "a": 1},
                          "useWorldSpace": False}),
    ])
    return node


def start_points(tree, points):
    nodes, refs = [], []
    for i, p in enumerate(points):
        node, tid = tree.obj("P%d" % (i + 1), p)
        nodes.append(node)
        refs.append({"ref": tid})
    spawn, _ = tree.obj("Spawn", children=nodes)
    return spawn, refs


def kill_zone(tree, name, pos, length, tag=None):
    node, _ = tree.obj(name, pos, 0, [
        ("BoxCollider", {"isTrigger": True, "size": vec(GROUND_DEPTH, 2, length)}),
        ("Kill", {}),
        ("DontChangeColliderWhenMapStart", {}),
    ], tag=tag)
    return node


def level_extras(tree, bundle, name, ends=None):
    """The pieces every level of ours has: a kill zone below and the background picture. A level
    whose floor spans `ends` (lowest and highest z) also has deadly zones, tagged so, beyond each
    end, where the bots' ground feelers see them before the drop: the kill zone below reads as
    ground to them (tagged, it would read as deadly under the floor too)."""
    zones = [kill_zone(tree, "KillZone", (0, -12, 0), 80)]
    if ends is not None:
        low, high = ends
        zones += [kill_zone(tree, "DeathZoneLow", (0, -12, low - 20), 40, "Death"),
                  kill_zone(tree, "DeathZoneHigh", (0, -12, high + 20), 40, "Death")]
    background, _ = tree.obj("Background", (9000, 0, 0), 0, [
        ("SpriteRenderer", {"sprite": asset(bundle, "Scene/%s_bg.png" % name),
                            "color": {"r": 1, "g": 1, "b": 1, "a": 1}}),
        ("SceneLevelBackwardsRenderer", {}),
    ])
    # Turned as the battle camera is, so that the picture faces it (a sprite faces its own -z).
    background["components"][0]["data"]["localRotation"] = {"x": 0, "y": 0.70710677, "z": 0, "w": 0.70710677}
    return zones + [background]


def hand_made(name, floors, points, weapon_points):
    bundle = "scene/%s.ab" % name.lower()
    tree = Tree()
    children = [floor(tree, "Floor%d" % (i + 1), *f) for i, f in enumerate(floors)]
    spawn, refs = start_points(tree, points)
    children.append(spawn)
    wps = [tree.obj("W%d" % (i + 1), p, 0, [("WeaponSpawnPointFixed", {"WeaponSpawnIds": ids})])[0]
           for i, (p, ids) in enumerate(weapon_points)]
    children.append(tree.obj("WeaponPoints", children=wps)[0])
    ends = (min(f[0] for f in floors), max(f[1] for f in floors))
    children.extend(level_extras(tree, bundle, name, ends))
    root, _ = tree.obj(name, components=[
        ("SceneLevelInfo", {"playerInitedPos": refs}),
        ("MapSceneRoot", {}),
        ("Animator", {"runtimeAnimatorController": asset(bundle, "Scene/%s.controller" % name)}),
    ], children=children)
    return bundle, {"objects": [root]}


def map_level():
    """The generic level of user-made maps: the packaged map level template as a scene."""
    name = "MapLevel"
    bundle = "scene/maplevel.ab"
    with open(os.path.join(BUNDLES, "prefabs.ab", "Prefabs", "Level", "MapLevel.prefab")) as f:
        doc = json.load(f)
    root = doc["objects"][0]
    tree = Tree()
    tree.next_id = 1000  # after the template's own ids
    root["components"].append({"type": "Animator", "id": tree.nid(), "data": {
        "runtimeAnimatorController": asset(bundle, "Scene/%s.controller" % name)}})
    # Its deadly zones stand beyond a floor like the hand-made ones' until a map is loaded; the
    # level then moves them beyond the loaded pieces' ends (MapSceneRoot.FitDeathZones).
    root["children"].extend(level_extras(tree, bundle, name, (-12, 12)))
    return bundle, {"objects": [root]}


# The menu scene's portals: (component, place z, sign-post colour). The room and mode portals push
# toward -z, so they stand on the +z side; the hero path and the closed local game push toward +z.
PORTALS = [("GoGameRoom", 9, (0.3, 0.8, 1.0)), ("GoGameSelector", 14, (1.0, 0.8, 0.2)),
           ("GoHeroWay", -9, (0.4, 1.0, 0.4)), ("GoLanGame", -14, (0.6, 0.6, 0.6)),
           ("GoMapEditorEntry", 0, (1.0, 0.4, 0.8))]


def menu_scene():
    """The menu scene "GameLogin": a floor, the camera, the portals with their sign posts, the
    practice ground (free weapons drop at (0, 3, 0)) and a fall-out volume that reloads the scene."""
    name = "GameLogin"
    bundle = "scene/gamelogin.ab"
    tree = Tree()
    children = [floor(tree, "Floor", -17, 17, 0)]
    camera, _ = tree.obj("MainCamera", (-30, 4, 0), 0, [
        ("Camera", {"clearFlags": 2, "backgroundColor": {"r": 0.55, "g": 0.75, "b": 0.95, "a": 1},
                    "orthographic": True, "orthographicSize": 9}),
    ])
    camera["components"][0]["data"]["localRotation"] = {"x": 0, "y": 0.70710677, "z": 0, "w": 0.70710677}
    camera_ref = {"ref": camera["components"][1]["id"]}
    children.append(camera)
    posts = []
    for component, z, colour in PORTALS:
        # The map editor's entry is a low pad in the middle; the others are gates to walk into.
        height = 0.5 if component == "GoMapEditorEntry" else 4
        portal, _ = tree.obj(component, (0, height / 2, z), 0, [
            ("BoxCollider", {"isTrigger": True, "size": vec(GROUND_DEPTH, height, 1.5)}),
            (component, {}),
        ])
        children.append(portal)
        c = {"r": colour[0], "g": colour[1], "b": colour[2], "a": 1}
        post, _ = tree.obj(component + "Sign", (0, 0, z), 0, [
            ("LineRenderer", {"positions": [vec(0, 0, 0), vec(0, 5, 0)], "startWidth": 0.4, "endWidth": 0.4,
                              "startColor": c, "endColor": c, "useWorldSpace": False}),
        ])
        children.append(post)
        posts.append({"ref": post["id"]})
    fall, _ = tree.obj("FallOut", (0, -15, 0), 0, [
        ("BoxCollider", {"isTrigger": True, "size": vec(GROUND_DEPTH, 2, 120)}),
        ("GoGameLogin", {}),
    ])
    children.append(fall)
    # The login view's light and the points the menus place showcase characters under.
    light, _ = tree.obj("LoginLight", (-10, 10, 0), 0, [("Light", {"intensity": 1.2})])
    children.append(light)
    places = []
    for i, z in enumerate((-4, 0, 4)):
        place, _ = tree.obj("Pos%d" % i, (-5, 0, z), 0)
        children.append(place)
        places.append({"ref": place["components"][0]["id"]})
    root, _ = tree.obj(name, components=[
        ("SceneGameLogin", {"spawnPoint": vec(0, 3, 0), "LoginScene_Cameras": [camera_ref],
                            "m_MainCityCamera": camera_ref, "m_LoginLight": {"ref": light["components"][1]["id"]},
                            "m_PosList": places}),
        ("HideChangeSceneObject", {"SignPosts": posts}),
        ("SceneGameLoginIns", {}),
    ], children=children)
    return bundle, {"objects": [root]}


def battle_scene():
    """The battle scene "GameLobby": the packaged battle template (game manager, room client, edge
    walls) with the battle server facade and the scene runner on the game manager's object, and the
    lobby terrains: the walled lobby floor (gone with the first level), the custom room's floor,
    and a wide floor far below the levels' kill zones, shown from the first level on."""
    name = "GameLobby"
    bundle = "scene/gamelobby.ab"
    with open(os.path.join(BUNDLES, "prefabs.ab", "Prefabs", "Level", "GameLobby.prefab")) as f:
        doc = json.load(f)
    root = doc["objects"][0]
    tree = Tree()
    tree.next_id = 1000  # after the template's own ids

    def walled(name):
        wall = [("BoxCollider", {"size": vec(GROUND_DEPTH, 12, 1)})]
        return tree.obj(name, children=[
            floor(tree, "Floor", -12, 12, 0),
            tree.obj("WallLeft", (0, 6, 12.5), TERRAIN_LAYER, wall)[0],
            tree.obj("WallRight", (0, 6, -12.5), TERRAIN_LAYER, wall)[0],
        ])[0]

    box = walled("TerrainBox")
    room = walled("Terrain3")
    below, _ = tree.obj("TerrainWithoutBox", (0, -30.5, 0), TERRAIN_LAYER, [
        ("BoxCollider", {"size": vec(GROUND_DEPTH, 1, 120)}),
    ])
    gm = next(c for c in root["components"] if c["type"] == "GameMgr")
    gm["data"].update({"TerrainBox": {"ref": box["id"]}, "Terrain3": {"ref": room["id"]},
                       "TerrainWithoutBox": {"ref": below["id"]}})
    root["components"].append({"type": "BattleServer", "id": tree.nid(), "data": {}})
    root["components"].append({"type": "GameLobbyRunner", "id": tree.nid(), "data": {}})
    lobby, _ = tree.obj("Lobby", children=[box, room, below])
    return bundle, name, {"objects": [root, lobby]}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    levels = [
        hand_made("Level1", [(-12, 12, 0)], [(0, 1, 6), (0, 1, 2), (0, 1, -2), (0, 1, -6)],
                  [((0, 3, 0), [0, 1])]),
        hand_made("Level2", [(-12, -2, 0), (2, 12, 0), (-2, 2, 1.5)],
                  [(0, 1, 9), (0, 1, 5), (0, 1, -5), (0, 1, -9)],
                  [((0, 4, 0), [1, 0])]),
        map_level(),
    ]
    colours = {"Level1": ((120, 170, 230), (210, 230, 250)), "Level2": ((240, 170, 110), (250, 225, 190)),
               "MapLevel": ((110, 190, 160), (200, 240, 220))}
    for (bundle, doc), (_, name) in zip(levels, LEVELS):
        folder = os.path.join(BUNDLES, bundle, "Scene")
        write(os.path.join(folder, name + ".scene"), (json.dumps(doc, indent=1) + "\n").encode())
        write(os.path.join(folder, name + ".controller"), (json.dumps(CONTROLLER, indent=1) + "\n").encode())
        write(os.path.join(folder, name + "_bg.png"), png(64, 32, *colours[name]))
    bundle, doc = menu_scene()
    write(os.path.join(BUNDLES, bundle, "Scene", "GameLogin.scene"), (json.dumps(doc, indent=1) + "\n").encode())
    bundle, name, doc = battle_scene()
    write(os.path.join(BUNDLES, bundle, "Scene", name + ".scene"), (json.dumps(doc, indent=1) + "\n").encode())
    # The scene table keeps its other rows; the levels' rows are written anew, in number order.
    table_path = os.path.join(BUNDLES, "config.ab", "Config", "ConfigScene.asset")
    with open(table_path) as f:
        table = json.load(f)
    names = {n for _, n in LEVELS}
    rows = [r for r in table["data"]["scenes"] if r["name"] not in names]
    rows += [{"index": i, "name": n} for i, n in LEVELS]
    rows.sort(key=lambda r: r["index"])
    lines = ",\n".join('  {"index": %d, "name": "%s"}' % (r["index"], r["name"]) for r in rows)
    write(table_path, ('{"type": "ConfigScene", "data": {"scenes": [\n' + lines + "\n]}}\n").encode())

if __name__ == "__main__":
    main()
