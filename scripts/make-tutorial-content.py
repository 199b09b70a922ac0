#!/usr/bin/env python3
"""Writes the tutorial's content: its dramas and tables, its map pieces, its map and the
completion mark. The same bytes on every run; rerun after changing anything here and commit the
result."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "bundles")
CONFIG = os.path.join(ROOT, "config.ab", "Config")
PIECES = os.path.join(ROOT, "prefabs.ab", "Prefabs", "MapObject")
MAPS = os.path.join(ROOT, "maps.ab", "Maps")
HOOK = os.path.join(ROOT, "misc", "guide", "hook.ab", "Misc", "Guide", "Hook")
LEVELS = os.path.join(ROOT, "prefabs.ab", "Prefabs", "Level")
SCENES = os.path.join(ROOT, "scene")

# Component ids of the tutorial pieces in the scripts' piece table (Lua64/Config/MapEditor.lua).
PIECE_IDS = {
    "guide_tip_1": 1101, "guide_tip_2": 1102, "guide_tip_3": 1103,
    "guide_pos_1": 1111, "guide_pos_2": 1112,
    "guide_spawn_1": 1121, "guide_npc_point_1": 1131,
    "guide_edge_1": 1141, "guide_edge_2": 1142,
    "guide_checkpoint": 1151,
}


def write(path, data, compact=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        if compact:
            f.write(json.dumps(data, ensure_ascii=False, separators=(",", ":")))
        else:
            f.write(json.dumps(data, ensure_ascii=False, indent=1) + "\n")


def vec(x, y, z):
    return {"x": x, "y": y, "z": z}


def color(r, g, b, a=1):
    return {"r": r, "g": g, "b": b, "a": a}


# ---- dramas ----
def act(kind, target=-1, delay=-1):
    return {"actionType": kind, "targetId": target, "delay": delay}


def step(trigger, actions, conditions=None, finish="", die=""):
    s = {"triggerType": trigger, "actionList": actions}
    if conditions:
        s["triggerConditions"] = [{"key": k, "value": v} for k, v in conditions]
    if finish:
        s["reportFinishEvent"] = finish
    if die:
        s["reportDieEvent"] = die
    return s


DRAMAS = {
    1: ("Moving and jumping: walk to the first mark, jump onto the ledge, reach the second mark.", [
        # The director starts before the map is built: the level's objects wait for MapCreate.
        step("DramaStart", [act("HideFireJoyStick"), act("HideThrowJoyStick"), act("HideBlockJoyStick"),
                            act("HideJumpBtn")]),
        step("MapCreate", [act("HideGuideTip", 2), act("HideGuideTip", 3), act("EnableEdge", 1)]),
        step("PlayerCreate", [act("ShowMoveGuide"), act("ShowGuideTip", 1)], finish="_guide_step_1_start"),
        step("PosTrigger", [act("HideMoveGuide"), act("HideGuideTip", 1), act("ShowJumpBtn"),
                            act("ShowJumpGuide"), act("ShowGuideTip", 2)],
             conditions=[("posId", "1")], finish="_guide_step_1_move", die="_guide_die_1"),
        step("PosTrigger", [act("HideJumpGuide"), act("HideGuideTip", 2), act("ShowEffectSuccess"),
                            act("TriggerDrama", 2, 1)],
             conditions=[("posId", "2")], finish="_guide_step_1_jump", die="_guide_die_1"),
    ]),
    2: ("Fighting: take the bat from the spawn point and beat the dummy.", [
        step("DramaStart", [act("ShowFireJoyStick"), act("EnableSpawnPoint", 1), act("ShowGuideTip", 3),
                            act("EnableEdge", 2)]),
        step("PickWeapon", [act("DisableSpawnPoint", 1), act("HideGuideTip", 3), act("ShowFireGuide"),
                            act("CreateNPC", 1, 1)],
             finish="_guide_step_2_pick", die="_guide_die_2"),
        step("NpcAllDead", [act("HideFireGuide"), act("ShowEffectKill"), act("TriggerDrama", 3, 1.5)],
             finish="_guide_step_2_kill", die="_guide_die_2"),
    ]),
    3: ("Defending: raise the shield once, and the tutorial is done.", [
        step("DramaStart", [act("ShowThrowJoyStick"), act("ShowBlockJoyStick"), act("ShowBlockGuide")]),
        step("UseShield", [act("HideBlockGuide"), act("ResetEdge", 2), act("ShowCompleteHook"),
                           act("ShowEffectComplete", -1, 1)],
             finish="_guide_step_3_shield", die="_guide_die_3"),
    ]),
}


def write_tables():
    for number, (intro, steps) in DRAMAS.items():
        write(os.path.join(CONFIG, "GuideDrama_%d.asset" % number),
              {"type": "GuideDrama", "data": {"intro": intro, "GuideSteps": steps}})
    write(os.path.join(CONFIG, "ConfigGuideExtra.asset"),
          {"type": "ConfigGuideExtra",
           "data": {"_GuideThrowAngleMin": 20, "_GuideThrowAngleMax": 70, "_GuideThrowAngleTarget": 45}})
    # The dummy: unarmed, no behaviour, a few hits, pinned once it stands.
    write(os.path.join(CONFIG, "ConfigNPC_1.asset"),
          {"type": "ConfigNPC", "data": {"npcList": [
              {"posId": 1, "weaponId": -1, "skinId": 0, "ai": 0, "hp": 40, "npcFixedPosition": True}]}})


# ---- pieces ----
class Tree:
    def __init__(self):
        self.next_id = 0

    def nid(self):
        self.next_id += 1
        return self.next_id

    def obj(self, name, layer, components, children=(), active=True):
        oid = self.nid()
        comps = [{"type": "Transform", "id": self.nid(), "data": {"localPosition": vec(0, 0, 0)}}]
        for kind, data in components:
            comps.append({"type": kind, "id": self.nid(), "data": data})
        return {"name": name, "id": oid, "active": active, "layer": layer, "components": comps,
                "children": list(children)}


def line(length, width, rgba, vertical=False):
    a, b = (vec(0, -length / 2, 0), vec(0, length / 2, 0)) if vertical else (vec(0, 0, -length / 2), vec(0, 0, length / 2))
    return ("LineRenderer", {"positions": [a, b], "startWidth": width, "endWidth": width,
                             "startColor": rgba, "endColor": rgba, "useWorldSpace": False})


def piece(name, make):
    tree = Tree()
    write(os.path.join(PIECES, name + ".prefab"), {"objects": [make(tree)]})


def write_pieces():
    sign = color(0.95, 0.85, 0.3)
    for n in (1, 2, 3):
        piece("guide_tip_%d" % n, lambda t, n=n: t.obj(
            "guide_tip_%d" % n, 0, [("GuideTip", {"tipId": n}), line(1.5, 0.3, sign)]))
    for n in (1, 2):
        piece("guide_pos_%d" % n, lambda t, n=n: t.obj(
            "guide_pos_%d" % n, 0, [("BoxCollider", {"isTrigger": True, "size": vec(1, 6, 1)}),
                                    ("GuidePosTrigger", {"posId": n})]))
    piece("guide_spawn_1", lambda t: t.obj(
        "guide_spawn_1", 0, [("GuideSpawnPoint", {"pointId": 1, "spawnInterval": 6, "removeTime": 5,
                                                  "spawnWeapons": [0], "enableOnStart": False})]))
    piece("guide_npc_point_1", lambda t: t.obj(
        "guide_npc_point_1", 0, [("GuideNpcRevivePoint", {"pointId": 1})]))
    for n, kind in ((1, "Left"), (2, "Right")):
        piece("guide_edge_%d" % n, lambda t, n=n, kind=kind: t.obj(
            "guide_edge_%d" % n, 14, [("BoxCollider", {"size": vec(1, 12, 1)}),
                                      ("GuideEdge", {"edgeId": n, "edgeType": kind, "edgeForce": 20}),
                                      line(12, 0.2, color(0.6, 0.8, 1, 0.4), vertical=True)]))

    def checkpoint(t):
        marker = t.obj("marker", 0, [line(1, 0.5, color(0.3, 0.9, 0.4))], active=False)
        return t.obj("guide_checkpoint", 0, [("BoxCollider", {"isTrigger": True, "size": vec(1, 4, 1)}),
                                             ("GuideRevivePoint", {})], [marker])
    piece("guide_checkpoint", checkpoint)


# ---- the map ----
def placed(prefab, x, y, z):
    return {"prefab": str(prefab), "transform": {"position": vec(x, y, z), "rotation": vec(0, 0, 0),
                                                 "scale": vec(1, 1, 1)},
            "layerIndex": 21, "decorateIndex": 0}


def write_map():
    objects = [
        placed(1001, 0, -0.5, 10), placed(1001, 0, -0.5, -10),     # two floors of 20
        placed(1003, 0, 1.5, -14),                                   # the ledge to jump on
        placed(PIECE_IDS["guide_tip_1"], 0, 3, 12), placed(PIECE_IDS["guide_tip_2"], 0, 3, -10),
        placed(PIECE_IDS["guide_tip_3"], 0, 4, -16),
        placed(PIECE_IDS["guide_pos_1"], 0, 2, -6), placed(PIECE_IDS["guide_pos_2"], 0, 4, -14),
        placed(PIECE_IDS["guide_checkpoint"], 0, 1.5, -6),
        placed(PIECE_IDS["guide_spawn_1"], 0, 4, -17),
        placed(PIECE_IDS["guide_npc_point_1"], 0, 3.5, -13),
        placed(PIECE_IDS["guide_edge_1"], 0, 5, 19), placed(PIECE_IDS["guide_edge_2"], 0, 5, -19.5),
    ]
    doc = {"TAG_FOR_MAP_JSON": True, "version": "1.1", "uuid": 0, "creator": 0, "theme": 1, "background": 1,
           "layers": [{"layerIndex": 21, "moveFactorX": 1, "moveFactorY": 1}], "blocks": [], "objects": objects,
           "terrain": [], "colliders": [], "spawn": {"points": [vec(0, 1, 16)]},
           "weapon_spawn_points": {"points": [], "ids": []},
           "name": "教程 Tutorial", "brief": "Move, jump, fight and defend.", "MapInfoMode": 1,
           "map_parkour": {"edgebox_left": 21, "edgebox_right": -21, "edgebox_down": -10, "edgebox_up": 14},
           "map_expansion": None}
    write(os.path.join(MAPS, "tutorial.json"), doc, compact=True)


# ---- the completion mark over the head ----
def write_hook():
    tree = Tree()
    tick = tree.obj("tick", 0, [line(0.5, 0.15, color(0.3, 1, 0.4))])
    write(os.path.join(HOOK, "Effects_btn_Hook01_ani.prefab"),
          {"objects": [tree.obj("Effects_btn_Hook01_ani", 5, [], [tick])]})


# ---- the map preview's scenes (the tutorial plays there) ----
def with_components(template, owner_type, kinds):
    """The template's objects with components `kinds` added to the first object carrying
    `owner_type`, under ids after the template's own."""
    with open(os.path.join(LEVELS, template)) as f:
        doc = json.load(f)
    top = max(i for o in doc["objects"] for i in object_ids(o))

    def add(o):
        if any(c["type"] == owner_type for c in o["components"]):
            for n, kind in enumerate(kinds):
                o["components"].append({"type": kind, "id": top + 1 + n, "data": {}})
            return True
        return any(add(child) for child in o["children"])

    assert any(add(o) for o in doc["objects"]), owner_type
    return doc


def object_ids(o):
    """The ids of an object, its components and everything below it."""
    yield o["id"]
    for c in o["components"]:
        yield c["id"]
    for child in o["children"]:
        yield from object_ids(child)


def write_scenes():
    write(os.path.join(SCENES, "mappreview.ab", "Scene", "MapPreview.scene"),
          with_components("GameLobby.prefab", "GameMgr", ["MapPreviewRunner"]))
    write(os.path.join(SCENES, "mappreviewruntime.ab", "Scene", "MapPreviewRuntime.scene"),
          with_components("MapLevel.prefab", "RuntimeSerialize", ["MapPreviewRuntimeRunner"]))


if __name__ == "__main__":
    write_tables()
    write_pieces()
    write_map()
    write_hook()
    write_scenes()
