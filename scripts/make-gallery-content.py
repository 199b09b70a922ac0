#!/usr/bin/env python3
"""The gallery scenes: "MapGallery" and "MapMyGallery" (the battle scene with the runner and its
menu beside the game manager) and their runtime scenes (the generic map level with the runtime
builder beside the document loader)."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "bundles")
LEVELS = os.path.join(ROOT, "prefabs.ab", "Prefabs", "Level")
SCENES = os.path.join(ROOT, "scene")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(json.dumps(data, ensure_ascii=False, indent=1) + "\n")


def with_components(template, owner_type, kinds):
    """The template's objects with components `kinds` added to the first object carrying
    `owner_type`, under ids after the template's own."""
    with open(os.path.join(LEVELS, template)) as f:
        doc = json.load(f)

    def ids(o):
        yield o["id"]
        for c in o["components"]:
            yield c["id"]
        for child in o["children"]:
            yield from ids(child)

    top = max(i for o in doc["objects"] for i in ids(o))

    def add(o):
        if any(c["type"] == owner_type for c in o["components"]):
            for n, kind in enumerate(kinds):
                o["components"].append({"type": kind, "id": top + 1 + n, "data": {}})
            return True
        return any(add(child) for child in o["children"])

    assert any(add(o) for o in doc["objects"]), owner_type
    return doc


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


if __name__ == "__main__":
    write_scenes()
