#!/usr/bin/env python3
"""The gallery scenes: "MapGallery" and "MapMyGallery" (the battle scene with the runner and its
menu beside the game manager) and their runtime scenes (the generic map level with the runtime
builder beside the document loader); and the custom-map panel on the battle scene's HUD (counts,
like and hate), which the game shows on each level that plays a published map. The same bytes on
every run; rerun after changing anything here and commit the result."""
import importlib.util
import json
import os

_spec = importlib.util.spec_from_file_location(
    "tutorial_content", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-tutorial-content.py"))
T = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(T)
SCENES, write, with_components, object_ids = T.SCENES, T.write, T.with_components, T.object_ids
LOBBY = os.path.join(SCENES, "gamelobby.ab", "Scene", "GameLobby.scene")
WHITE = {"r": 1, "g": 1, "b": 1, "a": 1}


def write_scenes():
    for scene, runner, menu, builder in (("MapGallery", "MapGalleryRunner", "UIPanelGalleryMenu",
                                          "MapGalleryRuntimeRunner"),
                                         ("MapMyGallery", "MapMyGalleryRunner", "UIPanelMyGalleryMenu",
                                          "MapMyGalleryRuntimeRunner")):
        write(os.path.join(SCENES, scene.lower() + ".ab", "Scene", scene + ".scene"),
              with_components("GameLobby.prefab", "GameMgr", [runner, menu]))
        runtime = scene + "Runtime"
        write(os.path.join(SCENES, runtime.lower() + ".ab", "Scene", runtime + ".scene"),
              with_components("MapLevel.prefab", "RuntimeSerialize", [builder]))


def rect(ids, anchor, size, at):
    return {"type": "RectTransform", "id": next(ids),
            "data": {"anchorMin": {"x": anchor[0], "y": anchor[1]}, "anchorMax": {"x": anchor[0], "y": anchor[1]},
                     "pivot": {"x": 0.5, "y": 0.5}, "sizeDelta": {"x": size[0], "y": size[1]},
                     "anchoredPosition": {"x": at[0], "y": at[1]}}}


def node(ids, name, components, children=()):
    oid = next(ids)
    return {"name": name, "id": oid, "active": True, "layer": 5, "components": components, "children": list(children)}


def text(ids, name, at, value=""):
    go = node(ids, name, [rect(ids, (0.5, 0.5), (80, 32), at)])
    go["components"].append({"type": "Text", "id": next(ids),
                             "data": {"text": value, "fontSize": 24, "color": WHITE, "alignment": 4}})
    return go


def lobby_panel(top):
    """The panel at the HUD's top right: its first child holds everything shown."""
    ids = iter(range(top + 1, top + 1000))
    panel_id = next(ids)
    counts = {name: text(ids, name, at) for name, at in (("txt_like", (-60, 30)), ("txt_hate", (60, 30)),
                                                          ("like_plus1", (-60, 62)), ("hate_plus1", (60, 62)))}

    def button(name, at, label, method):
        go = node(ids, name, [rect(ids, (0.5, 0.5), (100, 40), at),
                              {"type": "Image", "id": next(ids), "data": {"color": {"r": 0.3, "g": 0.45, "b": 0.7, "a": 1}}},
                              {"type": "Button", "id": next(ids), "data": {}},
                              {"type": "ButtonMessage", "id": next(ids),
                               "data": {"target": {"ref": panel_id}, "method": method}}],
                  [text(ids, "Text", (0, 0), label)])
        return go

    root = node(ids, "Root", [rect(ids, (0.5, 0.5), (260, 140), (0, 0))],
                list(counts.values()) + [button("btn_like", (-60, -20), "赞", "OnClickLike"),
                                         button("btn_hate", (60, -20), "踩", "OnClickHate")])
    fields = {name: {"ref": next(c["id"] for c in go["components"] if c["type"] == "Text")}
              for name, go in counts.items()}
    return {"name": "LobbyCustoms", "id": panel_id, "active": True, "layer": 5,
            "components": [rect(ids, (1, 1), (260, 140), (-140, -90)),
                           {"type": "UIPanelLobbyCustoms", "id": next(ids), "data": fields}],
            "children": [root]}


def write_lobby_panel():
    with open(LOBBY, encoding="utf-8") as f:
        doc = json.load(f)
    hud = next(o for o in doc["objects"] if o["name"] == "BattleHud")
    hud["children"] = [c for c in hud["children"] if c["name"] != "LobbyCustoms"]
    top = max(i for o in doc["objects"] for i in object_ids(o))
    hud["children"].append(lobby_panel(top))
    write(LOBBY, doc)


if __name__ == "__main__":
    write_scenes()
    write_lobby_panel()
