#!/usr/bin/env python3
"""Writes the map editor's content into content/: the editor scene "MapEditor" in its scene bundle
(the side-on camera looking along x, the map writer's subtree with its four start points and one
weapon tag, the map object root, the runner), the editor template of every palette row of
Lua64/Config/MapEditor.lua (a box collider on the layer "MapEditorObject", the look under the child
"main", grid pieces with their look variants under "change"), the two kinds of spawn marker, the
click effect and the cube mesh they draw with; and the two test-play scenes, "MapEditorPreview" (the
battle template with the test-play runner beside its game manager) and "MapEditorPreviewRuntime"
(the generic map level with its builder); and the editor hub "MapEditorEntry" (three tagged pads and
the character); and the map-picture scene "MapRuntimeCapture", the icon renderer and its four
templates; the layer panels' templates; the theme-choice scene "MapEditorSelectTheme", its table and
pictures; the three property panels and the parkour edge panel. The same input gives the same bytes. Not part of
the build: run it by hand after changing the editor content here, and commit the result."""
import importlib.util
import json
import os
import re
import zlib

_spec = importlib.util.spec_from_file_location(
    "level_scenes", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-level-scenes.py"))
levels = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(levels)
Tree, asset, vec, write, BUNDLES = levels.Tree, levels.asset, levels.vec, levels.write, levels.BUNDLES
_spec = importlib.util.spec_from_file_location(
    "tutorial_content", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-tutorial-content.py"))
tutorial = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(tutorial)

EDITOR_LAYER = 17  # "MapEditorObject" in PhysicsSettings.json
PREFABS = "prefabs.ab"
SCENE_BUNDLE = "scene/mapeditor.ab"
MAP_OBJECTS = os.path.join(BUNDLES, PREFABS, "Prefabs", "MapObject")
EDITOR = os.path.join(BUNDLES, PREFABS, "Prefabs", "Editor")
TABLE = os.path.join(BUNDLES, "lua64", "lua_config.ab", "Lua64", "Config", "MapEditor.lua")
CUBE = asset(PREFABS, "Prefabs/Editor/cube.mesh")
# Grid pieces: id and template name.
GRID = [(14001, "grid_dirt"), (14002, "grid_stone")]
# Look variants under "change": 2..17 and the alternates of 6 and 16.
VARIANTS = [str(n) for n in range(2, 18)] + ["106", "116"]


def cube_mesh():
    """A unit cube centred on the origin: 24 vertices (four per face) and 36 indices."""
    faces = [((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (0, 0, 1), (1, 0, 0)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (0, 1, 0), (1, 0, 0))]
    vertices, triangles = [], []
    for n, u, v in faces:
        base = len(vertices)
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            vertices.append([0.5 * (n[i] + su * u[i] + sv * v[i]) for i in range(3)])
        triangles += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {"vertices": vertices, "triangles": triangles}


def template(node):
    return (json.dumps({"objects": [node]}, indent=1) + "\n").encode()


def box_look(tree, name, size, pos=(0, 0, 0)):
    """A cube of the given size under its own object (the highlight switches collider meshes, not
    this one)."""
    node, tid = tree.obj(name, pos, EDITOR_LAYER, [
        ("MeshFilter", {"sharedMesh": CUBE}),
        ("MeshRenderer", {}),
    ])
    node["components"][0]["data"]["localScale"] = vec(*size)
    return node


def piece_size(prefab_name):
    """The box of the play template (its first box collider), else a unit box."""
    path = os.path.join(MAP_OBJECTS, prefab_name + ".prefab")
    if not os.path.exists(path):
        return (1, 1, 1)
    with open(path) as f:
        doc = json.load(f)
    for comp in doc["objects"][0]["components"]:
        if comp["type"] == "BoxCollider":
            s = comp["data"].get("size", {"x": 1, "y": 1, "z": 1})
            return (1, s["y"], s["z"])
    return (1, 1, 1)


def editor_piece(name, size):
    tree = Tree()
    main = box_look(tree, "main", size)
    root, _ = tree.obj(name, (0, 0, 0), EDITOR_LAYER, [
        ("BoxCollider", {"size": vec(*size)}),
        ("MapObject", {}),
    ], children=[main])
    return root


def grid_piece(name):
    tree = Tree()
    main = box_look(tree, "main", (1, 1, 1))
    variants = []
    for v in VARIANTS:
        # Variant 17 (all four neighbours) shows no child.
        node, _ = tree.obj(v, (-0.05, 0, 0), EDITOR_LAYER)
        node["active"] = False
        variants.append(node)
    change, _ = tree.obj("change", (0, 0, 0), EDITOR_LAYER, children=variants)
    root, _ = tree.obj(name, (0, 0, 0), EDITOR_LAYER, [
        ("BoxCollider", {"size": vec(1, 1, 1)}),
        ("MapObject", {}),
    ], children=[main, change])
    return root


def grid_play_piece(name):
    """The battle's look of a grid piece: a solid unit block on the terrain layer, deep in x like
    the other pieces."""
    with open(os.path.join(MAP_OBJECTS, "block.prefab")) as f:
        doc = json.load(f)
    node = doc["objects"][0]
    node["name"] = name
    for comp in node["components"]:
        if comp["type"] == "BoxCollider":
            comp["data"]["size"] = vec(20, 1, 1)
        if comp["type"] == "LineRenderer":
            comp["data"]["positions"] = [vec(0, 0, -0.5), vec(0, 0, 0.5)]
            comp["data"]["startWidth"] = comp["data"]["endWidth"] = 1
    return node


def marker(kind, size):
    tree = Tree()
    label, _ = tree.obj("label", (-0.6, 0, 0), EDITOR_LAYER, [("TextMesh", {"text": "", "characterSize": 0.2})])
    look = box_look(tree, "look", (0.02, size[1], size[2]))
    children = [look, label]
    if kind == "MapObjectWeaponSpawnPoint":
        # The first child is the selection mark.
        select = box_look(tree, "select", (0.01, size[1] + 0.4, size[2] + 0.4))
        select["active"] = False
        children = [select] + children
    root, _ = tree.obj("One" + ("WeaponSpawnPoint" if "Weapon" in kind else "SpawnPoint"), (0, 0, 0),
                       EDITOR_LAYER, [
                           ("BoxCollider", {"size": vec(0.02, size[1], size[2])}),
                           (kind, {}),
                           ("DontSerializeThisToJson", {}),
                       ], children=children)
    return root


def click_effect():
    tree = Tree()
    root, _ = tree.obj("Effect_add_remove_obj", components=[
        ("ParticleSystem", {"main": {"startColor": {"r": 1, "g": 1, "b": 1, "a": 0.8}, "startLifetime": 0.3,
                                     "startSize": 0.4, "duration": 0.3, "loop": False, "maxParticles": 8,
                                     "playOnAwake": True}}),
        ("RecyleClickEffectAfterTime", {"time": 0.5}),
    ])
    return root


def editor_scene():
    tree = Tree()
    camera, _ = tree.obj("Main Camera", (-5000, 2, 0), 0, [
        ("Camera", {"clearFlags": 2, "backgroundColor": {"r": 0.6, "g": 0.78, "b": 0.92, "a": 1},
                    "orthographic": True, "orthographicSize": 12, "nearClipPlane": 0.3, "farClipPlane": 30000}),
    ])
    camera["tag"] = "MainCamera"
    # Looking along +x: the back layers (x 2100..4000) are far, the fore layers (x < 0) near.
    camera["components"][0]["data"]["localRotation"] = {"x": 0, "y": 0.70710677, "z": 0, "w": 0.70710677}
    spawns = [tree.obj("s%d" % i, (0, 6, 6 * i - 10))[0] for i in range(4)]
    spawn_root, _ = tree.obj("SpawnPoints", components=[("EditorSpawnPointsRoot", {})], children=spawns)
    tag, _ = tree.obj("p1", (0, 3, -10), components=[("EditorWeaponSpawnPointTag", {})])
    weapon_root, _ = tree.obj("WeaponSpawnPoints", components=[("EditorWeaponSpawnPointsRoot", {})], children=[tag])
    objects, _ = tree.obj("MapObjectRoot", components=[
        ("EditorSerializeObjectsRoot", {}),
        ("MapObjectRoot", {}),
    ])
    background, _ = tree.obj("BackGround", (6000, 0, 0), components=[("SpriteRenderer", {"sortingOrder": -100})])
    edge, grid = map_edges(tree)
    maps, _ = tree.obj("Maps", children=[background, grid])
    top, _ = tree.obj("MapEditor", components=[
        ("EditorSerialize", {}),
        ("MapEditorRunner", {}),
    ], children=[camera, objects, spawn_root, weapon_root, maps, edge])
    return {"objects": [top] + editor_canvas(tree)}


def hub_scene():
    """The editor hub: a floor, the camera, three tagged pads (kinematic bodies with trigger boxes,
    a ring and an animator each) and the controller with the character template."""
    tree = Tree()
    camera, _ = tree.obj("Main Camera", (-30, 2, 6), 0, [
        ("Camera", {"clearFlags": 2, "backgroundColor": {"r": 0.3, "g": 0.34, "b": 0.45, "a": 1},
                    "orthographic": True, "orthographicSize": 8}),
    ])
    camera["tag"] = "MainCamera"
    camera["components"][0]["data"]["localRotation"] = {"x": 0, "y": 0.70710677, "z": 0, "w": 0.70710677}
    floor, _ = tree.obj("Floor", (0, -2.5, 6), 13, [("BoxCollider", {"size": vec(20, 1, 30)})])
    pads, rings, animators = [], {}, {}
    for tag, z in (("CreateRoom", 0), ("JoinRoom", 6), ("RandomRoom", -6)):
        ring, _ = tree.obj("cricle", (0, 0.2, 0), components=[
            ("ParticleSystem", {"main": {"startLifetime": 1.0, "startSize": 0.3, "maxParticles": 16,
                                         "playOnAwake": False}})])
        pad, _ = tree.obj("Pad" + tag, (0, -1.5, z), 0, [
            ("BoxCollider", {"size": vec(4, 1, 2), "isTrigger": True}),
            ("Rigidbody", {"isKinematic": True}),
            ("Animator", {"enabled": False}),
            ("GameMapEditorEntryTicker", {}),
        ], children=[ring])
        pad["tag"] = tag
        rings[tag] = {"ref": ring["id"]}
        animators[tag] = {"ref": pad["components"][3]["id"]}
        pads.append(pad)
    root, _ = tree.obj("MapEditorEntry", components=[
        ("GameMapEditorEntry", {
            "ani_create_room": animators["CreateRoom"], "ani_join_room": animators["JoinRoom"],
            "ani_random_join_room": animators["RandomRoom"],
            "cricle_create": rings["CreateRoom"], "cricle_join_room": rings["JoinRoom"],
            "cricle_random": rings["RandomRoom"],
            "player": asset("misc/game/character.ab", "Misc/Game/Character/Character.prefab")}),
        ("GameMapEditorEntryRunner", {}),
    ], children=[camera, floor] + pads)
    return {"objects": [root]}


def capture_scene():
    """The map-picture scene "MapRuntimeCapture": the root with the capture component, the map loader
    and its disabled camera (looking along +x at the whole edge box), the three save roots the loader
    fills, and "WeaponSpawn" inactive, its one marker drawn as a small cube."""
    tree = Tree()
    # In front of the fore layers (x down to -2000), seeing past the back ones (up to 4000).
    camera, _ = tree.obj("CaptureCamera", (-5000, 0, 0), 0, [
        ("Camera", {"enabled": False, "clearFlags": 2,
                    "backgroundColor": {"r": 0.55, "g": 0.74, "b": 0.9, "a": 1},
                    "orthographic": True, "orthographicSize": 25, "nearClipPlane": 0.3, "farClipPlane": 12000}),
    ])
    camera["components"][0]["data"]["localRotation"] = {"x": 0, "y": 0.70710677, "z": 0, "w": 0.70710677}
    objects, _ = tree.obj("Objects", components=[("EditorSerializeObjectsRoot", {})])
    spawns = [tree.obj("P%d" % (i + 1), (0, 1, 6 - 4 * i))[0] for i in range(4)]
    spawn_root, _ = tree.obj("Spawn", components=[("EditorSpawnPointsRoot", {})], children=spawns)
    look = box_look(tree, "look", (0.1, 1, 1))
    marker_node, _ = tree.obj("W1", (0, 3, 0), components=[("EditorWeaponSpawnPointTag", {})], children=[look])
    weapons, _ = tree.obj("WeaponSpawn", components=[("EditorWeaponSpawnPointsRoot", {})], children=[marker_node])
    weapons["active"] = False
    root, _ = tree.obj("MapRuntimeCapture", components=[
        ("RuntimeSerialize", {}),
        ("MapRuntimeCapture", {}),
    ], children=[camera, objects, spawn_root, weapons])
    cam_id = camera["components"][1]["id"]
    root["components"][2]["data"]["camera"] = {"ref": cam_id}
    return {"objects": [root]}


# The palette icon templates of the icon renderer: theme, then id, colour and staging scale.
ICON_THEME = 4
ICONS = [(1, (0.85, 0.3, 0.25), 1.0), (2, (0.3, 0.7, 0.35), 0.8), (4, (0.3, 0.45, 0.85), 1.2),
         (5, (0.9, 0.75, 0.2), 0.6)]


def icon_template(tree, ident, colour, scale):
    """A square of one colour drawn by a line, with the scale it is staged at."""
    rgba = {"r": colour[0], "g": colour[1], "b": colour[2], "a": 1}
    node, _ = tree.obj(str(ident), components=[
        ("LineRenderer", {"positions": [vec(0, 0, -0.5), vec(0, 0, 0.5)], "startWidth": 1, "endWidth": 1,
                          "startColor": rgba, "endColor": rgba, "useWorldSpace": False}),
        ("RenderToTextureInfo", {"scale": vec(scale, scale, scale)}),
    ])
    return node


def icon_renderer():
    """The icon renderer: its camera (disabled; looking along +x at the staging point "Root") and
    the theme whose templates it stages."""
    tree = Tree()
    camera, _ = tree.obj("IconCamera", (-10, 0, 0), 0, [
        ("Camera", {"enabled": False, "clearFlags": 2, "backgroundColor": {"r": 0.2, "g": 0.2, "b": 0.24, "a": 1},
                    "orthographic": True, "orthographicSize": 0.8, "nearClipPlane": 0.3, "farClipPlane": 100}),
    ])
    camera["components"][0]["data"]["localRotation"] = {"x": 0, "y": 0.70710677, "z": 0, "w": 0.70710677}
    stage, _ = tree.obj("Root")
    root, _ = tree.obj("GameObjectTextureRenderer", components=[
        ("GameObjectTextureRenderer", {"theme": ICON_THEME}),
    ], children=[camera, stage])
    root["components"][1]["data"]["renderer"] = {"ref": camera["components"][1]["id"]}
    return root


# ---- UI templates of the editor panels ----

UI_LAYER = 5
PANEL_BG = {"r": 0.12, "g": 0.14, "b": 0.18, "a": 0.92}
BUTTON_BG = {"r": 0.3, "g": 0.45, "b": 0.7, "a": 1}
WHITE = {"r": 1, "g": 1, "b": 1, "a": 1}


def v2(x, y):
    return {"x": x, "y": y}


def ui_obj(tree, name, size, pos=(0, 0), components=(), children=(), anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    """A UI object: its rectangle (anchored at `anchor`, placed at `pos` from it) and components."""
    oid = tree.nid()
    comps = [{"type": "RectTransform", "id": tree.nid(), "data": {
        "anchorMin": v2(*anchor), "anchorMax": v2(*anchor), "pivot": v2(*pivot),
        "sizeDelta": v2(*size), "anchoredPosition": v2(*pos)}}]
    for ctype, data in components:
        comps.append({"type": ctype, "id": tree.nid(), "data": data})
    return {"name": name, "id": oid, "active": True, "layer": UI_LAYER, "components": comps,
            "children": list(children)}


def comp_id(node, ctype):
    return next(c["id"] for c in node["components"] if c["type"] == ctype)


def ref(node, ctype):
    return {"ref": comp_id(node, ctype)}


def ui_label(tree, text, size, font_size=20):
    return ui_obj(tree, "Text", size, components=[("Text", {"text": text, "fontSize": font_size, "color": WHITE,
                                                         "alignment": 4})])


def ui_button(tree, name, text, size, pos):
    return ui_obj(tree, name, size, pos, [("Image", {"color": BUTTON_BG}), ("Button", {})],
              [ui_label(tree, text, size)])


def ui_input(tree, name, size, pos):
    text = ui_label(tree, "", size)
    node = ui_obj(tree, name, size, pos, [("Image", {"color": {"r": 0.9, "g": 0.9, "b": 0.9, "a": 1}}),
                                      ("InputField", {"contentType": 3})], [text])
    node["components"][2]["data"]["textComponent"] = ref(text, "Text")
    return node


def ui_panel_doc(tree, name, size, components, children):
    """A panel's root: its background (which takes the drags) and its main class."""
    return {"objects": [ui_obj(tree, name, size, components=[("Image", {"color": PANEL_BG})] + components,
                           children=children)]}


def layer_item():
    """One row of the layer lists: label, highlight, select, visibility toggle, up, down, delete."""
    tree = Tree()
    selected = ui_obj(tree, "objSelectedBkg", (300, 56), components=[("Image", {"color": {"r": 0.9, "g": 0.7, "b": 0.2,
                                                                                     "a": 0.5}})])
    selected["active"] = False
    name = ui_obj(tree, "txtName", (120, 40), (-80, 0), [("Text", {"text": "", "fontSize": 20, "color": WHITE})])
    select = ui_obj(tree, "btnLayerClick", (300, 56), components=[("Image", {"color": {"r": 0, "g": 0, "b": 0, "a": 0}}),
                                                              ("Button", {})])
    check = ui_obj(tree, "Checkmark", (24, 24), components=[("Image", {"color": WHITE})])
    toggle = ui_obj(tree, "toggleVisible", (32, 32), (20, 0), [("Image", {"color": BUTTON_BG}),
                                                           ("Toggle", {"isOn": True})], [check])
    toggle["components"][2]["data"]["graphic"] = ref(check, "Image")
    up = ui_button(tree, "btnMoveUp", "↑", (36, 36), (62, 0))
    down = ui_button(tree, "btnMoveDown", "↓", (36, 36), (102, 0))
    delete = ui_button(tree, "btnDelete", "×", (36, 36), (132, 0))
    root = ui_obj(tree, "LayerItem", (300, 56), components=[("Image", {"color": {"r": 0.2, "g": 0.22, "b": 0.28, "a": 1}}),
                                                        ("UIPanelLayerItem", {})],
              children=[selected, select, name, toggle, up, down, delete])
    root["components"][2]["data"].update({
        "txtName": ref(name, "Text"), "objSelectedBkg": {"ref": selected["id"]},
        "btnDelete": ref(delete, "Button"), "btnMoveUp": ref(up, "Button"), "btnMoveDown": ref(down, "Button"),
        "btnLayerClick": ref(select, "Button"), "toggleVisible": ref(toggle, "Toggle")})
    return {"objects": [root]}


def layer_list_panel(kind):
    """The layer list "UIPanelMapEditorMapLayer", or the simpler "UIPanelLayer" (no terrain button,
    a confirmation box)."""
    tree = Tree()
    top = ui_obj(tree, "Top", (320, 50), (0, 245), children=[
        ui_button(tree, "btnSave", "保存", (80, 40), (-110, 0)), ui_button(tree, "btnClose", "关闭", (80, 40), (110, 0))])
    # Rows stack 60 apart from 10 below the top, as the list's height (count x 60 + 20) allows.
    rows = {"padding": {"left": 0, "right": 0, "top": 10, "bottom": 10}, "childAlignment": 1, "spacing": 4,
            "childForceExpandWidth": False, "childForceExpandHeight": False, "childControlWidth": False,
            "childControlHeight": False}
    content = ui_obj(tree, "ListContent", (300, 80), (0, 0), [("VerticalLayoutGroup", rows)], anchor=(0.5, 1),
                     pivot=(0.5, 1))
    viewport = ui_obj(tree, "Viewport", (300, 360), children=[content])
    listing = ui_obj(tree, "List", (300, 360), (0, -40), children=[viewport])
    adds = [ui_button(tree, "btnAddBackDec", "+背景", (90, 40), (-100, 180)),
            ui_button(tree, "btnAddForeDec", "+前景", (90, 40), (0, 180))]
    if kind == "UIPanelMapEditorMapLayer":
        adds.append(ui_button(tree, "btnAddTerrain", "+地形", (90, 40), (100, 180)))
    mid = ui_obj(tree, "Mid", (320, 440), (0, -20), children=adds + [listing])
    children = [top, mid]
    if kind == "UIPanelLayer":
        box = ui_obj(tree, "MessageBox", (300, 120), components=[("Image", {"color": PANEL_BG})], children=[
            ui_button(tree, "btnOK", "确定", (100, 40), (-70, -30)), ui_button(tree, "btnCancel", "取消", (100, 40), (70, -30))])
        box["active"] = False
        children.append(ui_obj(tree, "Bottom", (320, 120), (0, -200), children=[box]))
    return ui_panel_doc(tree, kind, (340, 540), [(kind, {})], children)


def layer_property_panel():
    tree = Tree()
    top = ui_obj(tree, "Top", (300, 50), (0, 90), children=[
        ui_button(tree, "btnSave", "保存", (80, 40), (-100, 0)), ui_button(tree, "btnClose", "关闭", (80, 40), (100, 0))])
    mid = ui_obj(tree, "Mid", (300, 120), (0, -20), children=[
        ui_input(tree, "input_Xspeed", (200, 40), (40, 30)), ui_input(tree, "input_Yspeed", (200, 40), (40, -30))])
    return ui_panel_doc(tree, "UIPanelMapEditorMapLayerProperty", (320, 240), [("UIPanelMapEditorMapLayerProperty", {})],
                 [top, mid])


def ui_slider(tree, name, pos):
    return ui_obj(tree, name, (180, 24), pos, [("Image", {"color": BUTTON_BG}), ("Slider", {})])


def ui_toggle(tree, name, pos):
    check = ui_obj(tree, "Checkmark", (20, 20), components=[("Image", {"color": WHITE})])
    node = ui_obj(tree, name, (28, 28), pos, [("Image", {"color": BUTTON_BG}), ("Toggle", {})], [check])
    node["components"][2]["data"]["graphic"] = ref(check, "Image")
    return node


def ui_value(tree, name, pos):
    return ui_obj(tree, name, (60, 24), pos, [("Text", {"text": "", "fontSize": 16, "color": WHITE})])


def property_sheet():
    """UIPanelProperty2: the sheet's basic, physics and custom parameter groups under the scroll
    view's content."""
    tree = Tree()
    basic = ui_obj(tree, "basic", (300, 120), (0, 120), children=[
        ui_slider(tree, "SliderLayer", (-40, 40)), ui_value(tree, "txtLayer", (110, 40)),
        ui_toggle(tree, "ToggleLeftRight", (-120, 0)), ui_toggle(tree, "ToggleUpDown", (-80, 0)),
        ui_toggle(tree, "ToogleValid", (-40, 0)), ui_toggle(tree, "ToggleVisilbe", (0, 0))])
    physic = ui_obj(tree, "physic", (300, 120), (0, 0), children=[
        ui_slider(tree, "SliderMass", (-40, 40)), ui_value(tree, "txtMass", (110, 40)),
        ui_slider(tree, "SliderBounciness", (-40, 0)), ui_value(tree, "txtBounciness", (110, 0)),
        ui_toggle(tree, "ToggleGravity", (-120, -40)), ui_toggle(tree, "ToggleCollision", (-80, -40))])
    caption = ui_label(tree, "", (180, 30), 16)
    dropdown = ui_obj(tree, "Dropdown", (180, 30), (-40, 40), [("Image", {"color": BUTTON_BG}), ("Dropdown", {})],
                      [caption])
    dropdown["components"][2]["data"]["captionText"] = ref(caption, "Text")
    custom = ui_obj(tree, "customproperty", (300, 120), (0, -120), children=[
        dropdown, ui_slider(tree, "SliderParameter", (-40, 0)), ui_value(tree, "txtParameter", (110, 0)),
        ui_toggle(tree, "ToggleParameterValid", (-120, -40))])
    content = ui_obj(tree, "content", (300, 380), children=[basic, physic, custom])
    viewport = ui_obj(tree, "Viewport", (300, 380), children=[content])
    body = ui_obj(tree, "body", (320, 400), children=[ui_obj(tree, "Scroll_View_1", (300, 380), children=[viewport])])
    return ui_panel_doc(tree, "UIPanelProperty2", (340, 440), [("UIPanelProperty2", {})], [body])


def property_panels():
    tree = Tree()
    write_ui_panel("UIPanelProperty", ui_panel_doc(tree, "UIPanelProperty", (340, 440), [("UIPanelProperty", {})], []))
    write_ui_panel("UIPanelProperty2", property_sheet())
    tree = Tree()
    corners = [ui_button(tree, name, "", (30, 30), pos) for name, pos in (
        ("btnTopLeft", (-150, 200)), ("btnTopRight", (150, 200)), ("btnBottomLeft", (-150, -200)),
        ("btnBottomRight", (150, -200)))]
    basic = ui_obj(tree, "basic", (300, 100), children=[
        ui_button(tree, "btn_mapOwned", "", (120, 40), (-60, 0)),
        ui_obj(tree, "btnCheck", (30, 30), (60, 0), [("Image", {"color": WHITE})])])
    content = ui_obj(tree, "content", (300, 300), children=[basic])
    body = ui_obj(tree, "body", (320, 380), children=[
        ui_button(tree, "btn_factory", "", (120, 40), (0, 160)),
        ui_obj(tree, "Scroll_View_1", (300, 300), children=[ui_obj(tree, "Viewport", (300, 300), children=[content])])])
    write_ui_panel("UIPanelProperty3", ui_panel_doc(tree, "UIPanelProperty3", (340, 440), [("UIPanelProperty3", {})],
                                                    corners + [body]))


def parkour_panel():
    """UIPanelMapEditorParkour: the four edge buttons with the step field, and the camera pad."""
    tree = Tree()
    step = ui_input(tree, "InputField", (80, 36), (0, 0))
    step["components"][2]["data"]["text"] = "1"
    edges = ui_obj(tree, "WidthHeight", (240, 120), (0, 70), children=[
        ui_button(tree, "btn_width_left", "←", (50, 36), (-90, 0)), ui_button(tree, "btn_width_right", "→", (50, 36), (90, 0)),
        ui_button(tree, "btn_height_up", "↑", (50, 36), (0, 45)), ui_button(tree, "btn_height_down", "↓", (50, 36), (0, -45)),
        step])
    pad = ui_obj(tree, "CameraView", (240, 120), (0, -70), children=[
        ui_button(tree, "btn_left", "◀", (50, 36), (-90, 0)), ui_button(tree, "btn_right", "▶", (50, 36), (90, 0)),
        ui_button(tree, "btn_up", "▲", (50, 36), (0, 45)), ui_button(tree, "btn_down", "▼", (50, 36), (0, -45)),
        ui_button(tree, "btn_reset", "○", (50, 36), (0, 0))])
    doc = ui_panel_doc(tree, "UIPanelMapEditorParkour", (260, 300), [("UIPanelMapEditorParkour", {})], [edges, pad])
    # At the left edge of the screen, clear of the palette.
    doc["objects"][0]["components"][0]["data"].update({"anchorMin": v2(0, 0.5), "anchorMax": v2(0, 0.5),
                                                        "pivot": v2(0, 0.5), "anchoredPosition": v2(20, 0)})
    return doc


def write_ui_panel(name, doc):
    write(os.path.join(BUNDLES, "ui", "panel", name.lower() + ".ab", "UI", "Panel", name, name + ".prefab"),
          (json.dumps(doc, indent=1, ensure_ascii=False) + "\n").encode())


# ---- the theme choice ----

# Themes offered, in order; the pictures of those that have one are the backgrounds' pictures.
THEMES = [1, 4, 5]


def theme_scene():
    """"MapEditorSelectTheme": an overlay canvas with the theme panel (its picture, a button each
    way, the start button sending GoNextScene to the panel) and the event system."""
    tree = Tree()
    picture = ui_obj(tree, "ShowImage", (568, 320), (0, 40), [("Image", {"color": WHITE})])
    back = ui_obj(tree, "btnPrev", (80, 80), (-360, 40), [("Image", {"color": BUTTON_BG}), ("Button", {}),
                                                        ("UIChangeThemeIndex", {"changeValue": -1})],
                  [ui_label(tree, "<", (80, 80), 40)])
    ahead = ui_obj(tree, "btnNext", (80, 80), (360, 40), [("Image", {"color": BUTTON_BG}), ("Button", {}),
                                                        ("UIChangeThemeIndex", {"changeValue": 1})],
                   [ui_label(tree, ">", (80, 80), 40)])
    start = ui_button(tree, "btnStart", "开始编辑", (200, 60), (0, -200))
    panel = ui_obj(tree, "UISelectTheme", (1136, 640), components=[("Image", {"color": PANEL_BG}),
                                                                   ("UISelectTheme", {})],
                   children=[picture, back, ahead, start])
    panel["components"][2]["data"]["ShowImage"] = ref(picture, "Image")
    start["components"].append({"type": "ButtonMessage", "id": tree.nid(),
                                "data": {"target": {"ref": panel["id"]}, "method": "GoNextScene"}})
    canvas = ui_obj(tree, "UICanvas", (1136, 640), components=[("Canvas", {}), ("GraphicRaycaster", {})],
                    children=[panel])
    events, _ = tree.obj("EventSystem", layer=UI_LAYER, components=[("EventSystem", {})])
    return {"objects": [canvas, events]}


def theme_content():
    write(os.path.join(BUNDLES, "config.ab", "Config", "ConfigMapEditorThemeRoot.asset"),
          (json.dumps({"type": "ConfigMapEditorThemeRoot", "data": {"themes_ids": THEMES}}) + "\n").encode())
    images = os.path.join(BUNDLES, "image.ab", "Image")
    for theme in THEMES:
        source = os.path.join(images, "theme_bg", "%d.jpg" % theme)
        if os.path.exists(source):
            with open(source, "rb") as f:
                write(os.path.join(images, "theme", "%d.jpg" % theme), f.read())
    write(os.path.join(BUNDLES, "scene", "mapeditorselecttheme.ab", "Scene", "MapEditorSelectTheme.scene"),
          (json.dumps(theme_scene(), indent=1, ensure_ascii=False) + "\n").encode())


def grid_rows():
    """Adds the grid pieces' palette rows to the editor table (kept when already there)."""
    with open(TABLE) as f:
        text = f.read()
    rows = ""
    for gid, name in GRID:
        if re.search(r"\[%d\]" % gid, text):
            continue
        rows += ('  [%d] = { name = "%s", prefab_name = "%s", theme_id = "1", group_id = "4", game_mode = "0,1,2",'
                 ' finger_allow = 1 },\n' % (gid, name.replace("grid_", "Terrain ").title(), name))
    if rows:
        text = text.replace("}\nTBX.OldComponentIndex_config", rows + "}\nTBX.OldComponentIndex_config", 1)
        write(TABLE, text.encode())
    return re.findall(r'\[(\d+)\] = \{[^}]*prefab_name = "([^"]+)"', text)


# ---- Editor panels: the UI canvas of the editor scene, the panel templates, palette cells and icons.

UI_LAYER = 5
UI_PANELS = os.path.join(BUNDLES, "ui", "panel")
IMAGES = os.path.join(BUNDLES, "image.ab", "Image")
WHITE = {"r": 1, "g": 1, "b": 1, "a": 1}


def rgba(r, g, b, a=1.0):
    return {"r": r, "g": g, "b": b, "a": a}


def rect(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), size=(100, 100), pos=(0, 0)):
    amax = amax or amin
    return {"anchorMin": v2(*amin), "anchorMax": v2(*amax), "pivot": v2(*pivot), "sizeDelta": v2(*size),
            "anchoredPosition": v2(*pos)}


class UITree:
    """UI object trees: a RectTransform on every object, ids handed out in order."""

    def __init__(self):
        self.next_id = 0

    def nid(self):
        self.next_id += 1
        return self.next_id

    def node(self, name, r, components=(), children=(), active=True):
        comps = [{"type": "RectTransform", "id": self.nid(), "data": r}]
        for ctype, data in components:
            comps.append({"type": ctype, "id": self.nid(), "data": data})
        return {"name": name, "id": self.nid(), "active": active, "layer": UI_LAYER, "components": comps,
                "children": list(children)}

    def image(self, name, r, colour, children=(), active=True, raycast=True):
        return self.node(name, r, [("Image", {"color": colour, "raycastTarget": raycast})], children, active)

    def label(self, name, r, text, size=14, active=True):
        return self.node(name, r, [("Text", {"text": text, "fontSize": size, "color": WHITE, "raycastTarget": False})],
                         active=active)

    def button(self, name, r, colour, children=(), extra=(), active=True):
        return self.node(name, r, [("Image", {"color": colour}), ("Button", {})] + list(extra), children, active)

    def highlight(self, name, size):
        """A frame over its button that shows while the button's state is on (a tap on it is the
        button's: the hide button shows only its frame while the toolbars are hidden)."""
        return self.image(name, rect(size=(size[0] + 6, size[1] + 6)), rgba(1, 0.85, 0.2, 0.55), active=False)


def ui_template(node):
    return (json.dumps({"objects": [node]}, indent=1) + "\n").encode()


def write_panel(name, node):
    write(os.path.join(UI_PANELS, name.lower() + ".ab", "UI", "Panel", name, name + ".prefab"), ui_template(node))


TOP_BUTTONS = ["btn_save_out", "btn_disaster", "btn_rule", "btn_data", "btn_layer_select", "btn_layer_property",
               "btn_hide", "btn_pen", "btn_delete", "btn_finger", "btn_net", "btn_cancel", "btn_run", "btn_preview"]
TOP_IMAGES = {"btn_hide": "img_hide", "btn_pen": "img_pen", "btn_delete": "img_delete", "btn_finger": "img_finger",
              "btn_net": "img_net", "btn_cancel": "img_cancel"}
TABS = ["btn_script", "btn_ground", "btn_platform", "btn_decoration", "btn_item", "btn_motive", "btn_organ",
        "btn_organ_attack", "btn_grid", "btn_fragile", "btn_decoration_layer", "btn_player_point",
        "btn_weapon_point"]
SIZE_BUTTONS = ["btn_width_left_plus", "btn_width_left_reduce", "btn_width_right_plus", "btn_width_right_reduce",
                "btn_height_up_plus", "btn_height_up_reduce"]
TOP_HEIGHT, BOTTOM_HEIGHT = 70, 110


def main_panel():
    """UIPanelMapEditor: the edit rectangle between the two toolbars, the toolbars and the size
    buttons (drawn over the rectangle, so they take their own touches)."""
    t = UITree()
    mask = t.image("ClickMask", rect((0, 0), (1, 1), size=(0, -(TOP_HEIGHT + BOTTOM_HEIGHT)),
                                     pos=(0, (BOTTOM_HEIGHT - TOP_HEIGHT) / 2)), rgba(1, 1, 1, 0))
    top = []
    for i, name in enumerate(TOP_BUTTONS):
        kids = [t.highlight(TOP_IMAGES[name], (60, 60))] if name in TOP_IMAGES else []
        # The pen and the eraser share one place: one of them shows at a time.
        slot = i if i <= TOP_BUTTONS.index("btn_pen") else i - 1
        top.append(t.button(name, rect((0, 0.5), pivot=(0, 0.5), size=(60, 60), pos=(8 + 70 * slot, 0)),
                            rgba(0.25, 0.3, 0.4, 0.9), kids))
    panel_top = t.image("Panel_Top", rect((0, 1), (1, 1), pivot=(0.5, 1), size=(0, TOP_HEIGHT)),
                        rgba(0.1, 0.12, 0.16, 0.7), top)
    tabs = []
    for i, name in enumerate(TABS):
        tabs.append(t.button(name, rect((0, 0.5), pivot=(0, 0.5), size=(76, 40), pos=(4 + 80 * i, 0)),
                             rgba(0.3, 0.35, 0.45, 0.9), [t.highlight(name.replace("btn_", "img_"), (76, 40))]))
    types = t.node("Panel_bottom_types", rect((0, 0), (1, 0), pivot=(0.5, 0), size=(-80, 50), pos=(-40, 4)),
                   children=tabs)
    change = t.button("btn_change", rect((1, 0), pivot=(1, 0), size=(70, 50), pos=(-4, 56)), rgba(0.3, 0.3, 0.3, 0.9),
                      [t.image("img_type", rect(size=(30, 30)), WHITE, raycast=False),
                       t.label("Text_type_name", rect(size=(70, 20), pos=(0, -18)), "", 12)])
    bottom = t.image("Panel_Bottom", rect((0, 0), (1, 0), pivot=(0.5, 0), size=(0, BOTTOM_HEIGHT)),
                     rgba(0.1, 0.12, 0.16, 0.7), [
                         t.button("btn_help", rect((1, 0), pivot=(1, 0), size=(70, 50), pos=(-4, 4)),
                                  rgba(0.3, 0.3, 0.3, 0.9)), types, change])
    size_buttons = [t.button(name, rect((1, 0.5), pivot=(1, 0.5), size=(44, 44), pos=(-6, 185 - 54 * i)),
                             rgba(0.45, 0.35, 0.2, 0.9)) for i, name in enumerate(SIZE_BUTTONS)]
    adjust = t.node("Panel_MapSize_Adjust", rect((0, 0), (1, 1), size=(0, 0)), children=size_buttons)
    return t.node("UIPanelMapEditor", rect((0, 0), (1, 1), size=(0, 0)), [("UIPanelMapEditor", {})],
                  [mask, panel_top, bottom, adjust])


PALETTE_HEIGHT = 100


def palette_panel():
    """UIPanelMapEditorDown: a strip above the bottom toolbar with the cell list and the frame."""
    t = UITree()
    content = t.node("ListContent", rect((0, 0), (0, 1), pivot=(0, 0.5), size=(20, 0)))
    viewport = t.node("Viewport", rect((0, 0), (1, 1), size=(0, 0)), [("RectMask2D", {})], [content])
    listup = t.node("ListUp", rect((0, 0), (1, 1), size=(0, 0)), children=[viewport])
    none = t.label("Text_none", rect(size=(300, 30)), "没有可用的组件", 16)
    frame = t.image("img_selected", rect(size=(90, 90)), rgba(1, 0.85, 0.2, 0.6), raycast=False)
    return t.node("UIPanelMapEditorDown", rect((0, 0), (1, 0), pivot=(0.5, 0), size=(0, PALETTE_HEIGHT),
                                              pos=(0, BOTTOM_HEIGHT)),
                  [("Image", {"color": rgba(0.12, 0.14, 0.2, 0.75)}), ("UIPanelMapEditorDown", {})],
                  [listup, none, frame])


def operation_panel():
    """UIPanelMapEditorOperation: the square over the selected piece and its four handles."""
    t = UITree()
    mask = t.image("Image_mask", rect(size=(100, 100)), rgba(0.3, 0.8, 1, 0.25))
    handles = []
    # The side handles last: drawn over the others, they keep their touches on small pieces.
    for index, name in ((2, "btn_up"), (3, "btn_down"), (0, "btn_left"), (1, "btn_right")):
        colour = rgba(0.2, 0.6, 1, 0.9) if index < 2 else rgba(1, 0.5, 0.2, 0.9)
        handles.append(t.button(name, rect(size=(24, 24)), colour, extra=[("UIPanelOperationButton",
                                                                            {"index": index})]))
    # Anchored at the lower left: the handles' anchored positions are screen pixels.
    root = t.node("UIPanelMapEditorOperation", rect((0, 0), pivot=(0.5, 0.5), size=(0, 0)),
                  [("UIPanelMapEditorOperation", {})], [mask] + handles)
    for child in root["children"]:
        child["components"][0]["data"]["anchorMin"] = v2(0, 0)
        child["components"][0]["data"]["anchorMax"] = v2(0, 0)
    return root


def cell_templates():
    """The palette cells: a piece button, and a weapon button with its number badge beside it."""
    t = UITree()
    piece = t.node("OneMapObject", rect(size=(86, 86)), [("Image", {"color": WHITE}), ("Button", {}),
                                                         ("OneMapObject", {})])
    write(os.path.join(EDITOR, "OneMapObject.prefab"), ui_template(piece))
    t = UITree()
    badge = t.image("num", rect((1, 1), pivot=(1, 1), size=(28, 28)), rgba(0.9, 0.2, 0.2, 1),
                    [t.label("Text", rect((0, 0), (1, 1), size=(0, 0)), "", 16)], raycast=False)
    button = t.node("btn", rect((0, 0), (1, 1), size=(0, 0)), [("Image", {"color": WHITE}), ("Button", {}),
                                                                ("OneMapObjectWeapon", {})])
    write(os.path.join(EDITOR, "OneMapObjectWeapon.prefab"),
          ui_template(t.node("OneMapObjectWeapon", rect(size=(86, 86)), children=[button, badge])))


def icon_colour(key):
    h = zlib.crc32(key.encode())
    return tuple(60 + (h >> s) % 160 for s in (0, 8, 16))


def palette_icons():
    """A picture per palette row (the row's "icon") and per theme weapon; rows get their icon."""
    with open(TABLE) as f:
        text = f.read()
    def add_icon(m):
        row = m.group(0)
        if "icon =" in row:
            return row
        name = re.search(r'prefab_name = "([^"]+)"', row).group(1)
        return row[:-1].rstrip() + ', icon = "icon/%s" }' % name
    new = re.sub(r"\[\d+\] = \{[^}]*\}", add_icon, text.split("TBX.OldComponentIndex_config")[0])
    new += text[len(text.split("TBX.OldComponentIndex_config")[0]):]
    if new != text:
        write(TABLE, new.encode())
    for name in sorted(set(re.findall(r'icon = "icon/([^"]+)"', new))):
        c = icon_colour(name)
        write(os.path.join(IMAGES, "icon", name + ".png"), levels.png(48, 48, c, tuple(v // 2 for v in c)))
    for weapon in sorted({w for ids in re.findall(r'weapon_id = "([^"]*)"', new) for w in ids.split(",") if w}):
        c = icon_colour("weapon" + weapon)
        write(os.path.join(IMAGES, "weapon", weapon + ".png"), levels.png(48, 48, c, (40, 40, 40)))


# Rows the finger edits with every handle of the selection overlay.
OVERLAY_ROWS = {1005}


def overlay_rows():
    with open(TABLE) as f:
        text = f.read()
    new = text
    for rid in sorted(OVERLAY_ROWS):
        m = re.search(r"\[%d\] = \{[^}]*\}" % rid, new)
        if m and "rotate_zoom_allow" not in m.group(0):
            row = m.group(0)[:-1].rstrip() + ", finger_allow = 1, rotate_zoom_allow = 1, delete_allow = 1 }"
            new = new.replace(m.group(0), row)
    if new != text:
        write(TABLE, new.encode())


def editor_panels():
    overlay_rows()
    write_panel("UIPanelMapEditor", main_panel())
    write_panel("UIPanelMapEditorDown", palette_panel())
    write_panel("UIPanelMapEditorOperation", operation_panel())
    cell_templates()
    palette_icons()


def editor_canvas(tree):
    """The editor scene's UI: the overlay canvas with the panel manager and its four sort layers,
    the guide and the common overlay above them; and the event system."""
    t = UITree()
    t.next_id = 100000  # clear of the scene tree's ids
    layers = [t.node("Layer%d" % i, rect((0, 0), (1, 1), size=(0, 0))) for i in range(4)]
    root = t.node("Root", rect((0, 0), (1, 1), size=(0, 0)), children=layers)
    centre = t.label("txt_center", rect(size=(700, 200), pos=(0, 40)), "", 18)
    tip = t.label("txt_tip", rect(size=(500, 40), pos=(0, -120)), "", 16)
    box = t.button("hide", rect((0, 0), (1, 1), size=(0, 0)), rgba(0, 0, 0, 0.55), [centre, tip], active=False)
    guide = t.node("UIEditorGuide", rect((0, 0), (1, 1), size=(0, 0)), [("UIEditorGuide", {
        "txt_center": {"ref": centre["components"][1]["id"]}, "txt_tip": {"ref": tip["components"][1]["id"]},
        "hide": {"ref": box["id"]}})], [box])
    tips_label = t.label("Text", rect((0, 0), (1, 1), size=(0, 0)), "", 16)
    tips = t.image("tips", rect((0.5, 1), pivot=(0.5, 1), size=(420, 40), pos=(0, -80)), rgba(0, 0, 0, 0.6),
                   [tips_label], active=False, raycast=False)
    overlay = t.node("UIPanelCommonOverlay", rect((0, 0), (1, 1), size=(0, 0)), [("UIPanelCommonOverlay", {
        "tips": {"ref": tips["id"]}})], [tips])
    canvas = t.node("UICanvas", rect((0, 0), (1, 1), size=(0, 0)), [
        ("Canvas", {}),
        ("GraphicRaycaster", {}),
        ("MapEditorUIMgr", {}),
        ("UITips", {}),
    ], [root, guide, overlay])
    events = {"name": "EventSystem", "id": t.nid(), "active": True, "layer": UI_LAYER,
              "components": [{"type": "Transform", "id": t.nid(), "data": {}},
                             {"type": "EventSystem", "id": t.nid(), "data": {}}], "children": []}
    return [canvas, events]


def map_edges(tree):
    """The map's edge markers at the default edge box, and the background grid under "Maps"."""
    edges = [tree.obj(name, pos)[0] for name, pos in (("left", (0, 0, 44.87)), ("right", (0, 0, -44.3)),
                                                       ("down", (0, -40, 0)), ("up", (0, 39.8, 0)))]
    edge, _ = tree.obj("MapEdge", children=edges)
    grid, _ = tree.obj("Grid", (5000, 0, 0))
    return edge, grid


def main():
    write(os.path.join(EDITOR, "cube.mesh"), (json.dumps(cube_mesh()) + "\n").encode())
    grid = {name for _, name in GRID}
    for _, prefab_name in grid_rows():
        node = grid_piece(prefab_name) if prefab_name in grid else editor_piece(prefab_name, piece_size(prefab_name))
        write(os.path.join(EDITOR, prefab_name + ".prefab"), template(node))
        if prefab_name in grid:
            write(os.path.join(MAP_OBJECTS, prefab_name + ".prefab"), template(grid_play_piece(prefab_name)))
    common = os.path.join(MAP_OBJECTS, "Common")
    write(os.path.join(common, "OneSpawnPoint.prefab"), template(marker("MapObjectSpawnPoint", (1, 2, 1))))
    write(os.path.join(common, "OneWeaponSpawnPoint.prefab"),
          template(marker("MapObjectWeaponSpawnPoint", (1, 1, 1))))
    write(os.path.join(BUNDLES, "effects", "battle.ab", "Effects", "Battle", "Effect_add_remove_obj.prefab"),
          template(click_effect()))
    editor_panels()
    write(os.path.join(BUNDLES, SCENE_BUNDLE, "Scene", "MapEditor.scene"),
          (json.dumps(editor_scene(), indent=1) + "\n").encode())
    write(os.path.join(BUNDLES, "scene", "mapeditorentry.ab", "Scene", "MapEditorEntry.scene"),
          (json.dumps(hub_scene(), indent=1) + "\n").encode())
    # The hub's character template comes from its own bundle, opened with the scene's.
    write(os.path.join(BUNDLES, "scene", "mapeditorentry.ab", "bundle.json"),
          (json.dumps({"dependencies": ["misc/game/character.ab"]}, indent=1) + "\n").encode())
    for ident, colour, scale in ICONS:
        write(os.path.join(MAP_OBJECTS, str(ICON_THEME), "%d.prefab" % ident),
              template(icon_template(Tree(), ident, colour, scale)))
    write(os.path.join(EDITOR, "GameObjectTextureRenderer.prefab"), template(icon_renderer()))
    write(os.path.join(EDITOR, "LayerItem.prefab"), (json.dumps(layer_item(), indent=1, ensure_ascii=False) + "\n").encode())
    for kind in ("UIPanelMapEditorMapLayer", "UIPanelLayer"):
        write_ui_panel(kind, layer_list_panel(kind))
    write_ui_panel("UIPanelMapEditorMapLayerProperty", layer_property_panel())
    theme_content()
    property_panels()
    write_ui_panel("UIPanelMapEditorParkour", parkour_panel())
    capture = os.path.join(BUNDLES, "scene", "mapruntimecapture.ab")
    write(os.path.join(capture, "Scene", "MapRuntimeCapture.scene"),
          (json.dumps(capture_scene(), indent=1) + "\n").encode())
    # The marker's cube mesh lives with the editor templates.
    write(os.path.join(capture, "bundle.json"), (json.dumps({"dependencies": [PREFABS]}, indent=1) + "\n").encode())
    for name, source, owner, kind in (
            ("MapEditorPreview", "GameLobby.prefab", "GameMgr", "MapEditorPreviewRunner"),
            ("MapEditorPreviewRuntime", "MapLevel.prefab", "RuntimeSerialize", "MapEditorPreviewRuntimeRunner")):
        write(os.path.join(BUNDLES, "scene", name.lower() + ".ab", "Scene", name + ".scene"),
              (json.dumps(tutorial.with_components(source, owner, [kind]), indent=1) + "\n").encode())


if __name__ == "__main__":
    main()
