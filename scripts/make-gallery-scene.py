#!/usr/bin/env python3
"""Writes the skin gallery menu scene into content/: the scene "SkinGallery" in its scene bundle
(camera, the fill and gallery-block templates and their holders, the marker, three statues with
their sprite slots and tap detectors) with its pictures, and the gallery character the scripts can
place. The same input gives the same bytes. Not part of the build: run it by hand after changing
the gallery here, and commit the result."""
import importlib.util
import json
import os

_spec = importlib.util.spec_from_file_location(
    "level_scenes", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-level-scenes.py"))
levels = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(levels)
Tree, asset, png, write, BUNDLES = levels.Tree, levels.asset, levels.png, levels.write, levels.BUNDLES

BUNDLE = "scene/skingallery.ab"
NPC_BUNDLE = "misc/game/skingallerynpc.ab"
STATUES = [(1, -3.0), (2, 0.0), (3, 3.0)]
# Pictures of the scene: (file, width, height, top colour, bottom colour, pixels per unit).
PICTURES = [
    ("fill.png", 32, 32, (60, 52, 90), (30, 26, 50), 4),
    ("block.png", 32, 16, (150, 140, 170), (90, 84, 110), 8),
    ("pedestal.png", 32, 16, (230, 220, 200), (160, 150, 130), 16),
    ("marker.png", 8, 8, (250, 210, 60), (220, 150, 20), 8),
]
WHITE = {"r": 1, "g": 1, "b": 1, "a": 1}


def sprite(bundle, path, order):
    return ("SpriteRenderer", {"sprite": asset(bundle, path), "color": WHITE, "sortingOrder": order})


def node_ref(node):
    return {"ref": node["id"]}


def statue(tree, statue_id, x):
    pedestal, _ = tree.obj("Pedestal", (0, 0, 0), components=[sprite(BUNDLE, "Scene/pedestal.png", 1)])
    # The figure's picture and its effects come from the scripts.
    figure, _ = tree.obj("Figure", (0, 1.2, 0), components=[("SpriteRenderer", {"color": WHITE, "sortingOrder": 2})])
    effects, _ = tree.obj("Effects", (0, 1.2, 0))
    node, _ = tree.obj("Statue%d" % statue_id, (x, 0, 0), components=[
        ("SkinGallerySpriteController", {"CurrentStatueID": statue_id}),
        ("RaycasDetectOnSprite", {"CurrentStatue": statue_id}),
    ], children=[pedestal, figure, effects])
    return node


def gallery():
    tree = Tree()
    camera, _ = tree.obj("Main Camera", (0, 1, -10), components=[
        ("Camera", {"clearFlags": 2, "backgroundColor": {"r": 0.08, "g": 0.07, "b": 0.12, "a": 1},
                    "orthographic": True, "orthographicSize": 3, "nearClipPlane": 0.3, "farClipPlane": 100}),
    ])
    camera["tag"] = "MainCamera"
    fill, _ = tree.obj("Fill", components=[sprite(BUNDLE, "Scene/fill.png", -10)])
    block, _ = tree.obj("Block", components=[sprite(BUNDLE, "Scene/block.png", -5)])
    templates, _ = tree.obj("Templates", children=[fill, block])
    templates["active"] = False  # copies of the templates are made active under their holders
    bg_holder, bg_t = tree.obj("BGHolder", (0, 0, 1))
    block_holder, block_t = tree.obj("SkinGalleryHolder", (0, -0.5, 0.5))
    npc_holder, npc_t = tree.obj("NPCHolder", (-5, 0, 0))
    marker, _ = tree.obj("RightCubePos", (5, 0, 0), components=[sprite(BUNDLE, "Scene/marker.png", 3)])
    statues, _ = tree.obj("Statues", children=[statue(tree, i, x) for i, x in STATUES])
    root, _ = tree.obj("SkinGallery", components=[
        ("SkinGalleryTerrainController", {
            "Background": node_ref(fill), "BGHolder": {"ref": bg_t},
            "SkinGalleryObj": node_ref(block), "SkinGalleryHolder": {"ref": block_t},
            "NPCHolder": {"ref": npc_t}, "RightCubePos": node_ref(marker)}),
        ("SkinGallerySpriteMgr", {}),
    ], children=[camera, templates, bg_holder, block_holder, npc_holder, marker, statues])
    return {"objects": [root]}


def guide():
    tree = Tree()
    root, _ = tree.obj("Guide", components=[sprite(NPC_BUNDLE, "Misc/Game/SkinGalleryNPC/Guide.png", 4)])
    return {"objects": [root]}


def main():
    folder = os.path.join(BUNDLES, BUNDLE)
    write(os.path.join(folder, "Scene", "SkinGallery.scene"), (json.dumps(gallery(), indent=1) + "\n").encode())
    settings = {"assets": {}}
    for name, w, h, top, bottom, ppu in PICTURES:
        write(os.path.join(folder, "Scene", name), png(w, h, top, bottom))
        settings["assets"]["Scene/" + name] = {"meta": {"pixelsPerUnit": ppu}}
    write(os.path.join(folder, "bundle.json"), (json.dumps(settings, indent=1) + "\n").encode())
    npc = os.path.join(BUNDLES, NPC_BUNDLE)
    write(os.path.join(npc, "Misc", "Game", "SkinGalleryNPC", "Guide.prefab"), (json.dumps(guide(), indent=1) + "\n").encode())
    write(os.path.join(npc, "Misc", "Game", "SkinGalleryNPC", "Guide.png"), png(16, 32, (90, 200, 120), (40, 120, 70)))
    write(os.path.join(npc, "bundle.json"),
          (json.dumps({"assets": {"Misc/Game/SkinGalleryNPC/Guide.png": {"meta": {"pixelsPerUnit": 16}}}}, indent=1)
           + "\n").encode())


if __name__ == "__main__":
    main()
