#!/usr/bin/env python3
"""Writes the offline map play's scenes: "GameOfflineMode" (the packaged battle template with the
offline runner beside its game manager, the start countdowns and the offline HUD: the time left
and three star gauges) and the two level scenes that take turns holding the map (scene-table
entries 14 and 15: the generic map level with its kill zone and the offline map reader), and their rows of the
scene table. The same bytes on every run; rerun after changing anything here and commit the
result."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "bundles")
LEVELS = os.path.join(ROOT, "prefabs.ab", "Prefabs", "Level")
SCENES = os.path.join(ROOT, "scene")
TABLE = os.path.join(ROOT, "config.ab", "Config", "ConfigScene.asset")
UI_LAYER = 5
MAP_SCENES = [(14, "OfflineModeLevel14"), (15, "OfflineModeLevel15")]
STARS = 3


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(json.dumps(data, ensure_ascii=False, indent=1) + "\n")


def template(name):
    with open(os.path.join(LEVELS, name)) as f:
        return json.load(f)


def ids(o):
    yield o["id"]
    for c in o["components"]:
        yield c["id"]
    for child in o["children"]:
        yield from ids(child)


class Ids:
    def __init__(self, doc):
        self.next = max(i for o in doc["objects"] for i in ids(o))

    def __call__(self):
        self.next += 1
        return self.next


def add_to(doc, owner_type, kind, nid, data=None):
    """Component `kind` on the first object carrying `owner_type`."""
    def add(o):
        if any(c["type"] == owner_type for c in o["components"]):
            o["components"].append({"type": kind, "id": nid(), "data": data or {}})
            return True
        return any(add(child) for child in o["children"])

    assert any(add(o) for o in doc["objects"]), owner_type


def map_level():
    """The generic level of user-made maps with its kill zone, as the battle's map level scene has
    it; its arrival animator and background stay in that scene's bundle."""
    with open(os.path.join(SCENES, "maplevel.ab", "Scene", "MapLevel.scene")) as f:
        doc = json.load(f)
    for o in doc["objects"]:
        o["components"] = [c for c in o["components"] if c["type"] != "Animator"]
        o["children"] = [c for c in o["children"] if c["name"] != "Background"]
    return doc


def rect(nid, anchor, pivot, size, pos):
    return {"type": "RectTransform", "id": nid(), "data": {
        "anchorMin": {"x": anchor[0], "y": anchor[1]}, "anchorMax": {"x": anchor[0], "y": anchor[1]},
        "pivot": {"x": pivot[0], "y": pivot[1]}, "sizeDelta": {"x": size[0], "y": size[1]},
        "anchoredPosition": {"x": pos[0], "y": pos[1]}}}


def full(nid):
    return {"type": "RectTransform", "id": nid(), "data": {
        "anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 1, "y": 1}, "pivot": {"x": 0.5, "y": 0.5},
        "sizeDelta": {"x": 0, "y": 0}, "anchoredPosition": {"x": 0, "y": 0}}}


def node(nid, name, components, children=()):
    return {"name": name, "id": nid(), "active": True, "layer": UI_LAYER, "components": components,
            "children": list(children)}


def hud(nid):
    """The offline HUD: the time left at the top and the star gauges under it."""
    time_text = {"type": "Text", "id": nid(), "data": {"text": "", "fontSize": 28,
                                                       "color": {"r": 1, "g": 1, "b": 1, "a": 1}}}
    clock = node(nid, "txt_time", [rect(nid, (0.5, 1), (0.5, 1), (300, 40), (0, -12)), time_text])
    stars, images = [], []
    for i in range(STARS):
        image = {"type": "Image", "id": nid(), "data": {"color": {"r": 1, "g": 0.85, "b": 0.2, "a": 1},
                                                        "fillAmount": 0}}
        stars.append(node(nid, "img_star%d" % (i + 1),
                          [rect(nid, (0.5, 1), (0.5, 1), (36, 36), (-48 + 48 * i, -60)), image]))
        images.append({"ref": image["id"]})
    panel = node(nid, "UIOfflineModeBattle", [full(nid), {"type": "UIOfflineModeBattle", "id": nid(), "data": {
        "CurrTime": {"ref": time_text["id"]}, "imgups": images}}], [clock] + stars)
    counts = [node(nid, kind, [full(nid), {"type": kind, "id": nid(), "data": {}}])
              for kind in ("UICountDown", "UICountDownGo")]
    return node(nid, "OfflineHud", [full(nid), {"type": "Canvas", "id": nid(), "data": {}}], [panel] + counts)


def main():
    battle = template("GameLobby.prefab")
    nid = Ids(battle)
    add_to(battle, "GameMgr", "GameOfflineMode", nid)
    battle["objects"].append(hud(nid))
    write(os.path.join(SCENES, "gameofflinemode.ab", "Scene", "GameOfflineMode.scene"), battle)
    for _, name in MAP_SCENES:
        level = map_level()
        add_to(level, "RuntimeSerialize", "OfflineModeRuntimeRunner", Ids(level))
        write(os.path.join(SCENES, name.lower() + ".ab", "Scene", name + ".scene"), level)
    # The scene table keeps its other rows.
    with open(TABLE) as f:
        table = json.load(f)
    names = {n for _, n in MAP_SCENES}
    rows = [r for r in table["data"]["scenes"] if r["name"] not in names]
    rows += [{"index": i, "name": n} for i, n in MAP_SCENES]
    rows.sort(key=lambda r: r["index"])
    lines = ",\n".join('  {"index": %d, "name": "%s"}' % (r["index"], r["name"]) for r in rows)
    with open(TABLE, "w", encoding="utf-8", newline="\n") as f:
        f.write('{"type": "ConfigScene", "data": {"scenes": [\n' + lines + "\n]}}\n")


if __name__ == "__main__":
    main()
