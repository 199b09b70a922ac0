#!/usr/bin/env python3
"""Writes the two boss levels into content/: level 104, the three-against-one level with the boss
hat (a body, a collider and its look as first child) and the runner that registers it at the
game's start; level 105, the four-against-one level of the boss-3 level object (head, six laser
lines sweeping the floor, the hurt and death particles) with the blast and bullet templates it
spawns (oldres "Prefabs/Game/Boss/Boss3/BoomRoot" and "BulletSweep"). Each level is built as
scripts/make-level-scenes.py builds the others (floors, start points, kill zone and the deadly
zones beyond the floor's ends, background, arrival animator); their rows of the scene table are
written here. The same bytes on every run; rerun after changing anything here and commit the
result."""
import json
import os
import types

HERE = os.path.dirname(os.path.abspath(__file__))


def load_script(name, path):
    """Loads a sibling script (its file name is no module name) as a module."""
    module = types.ModuleType(name)
    module.__file__ = path
    with open(path, encoding="utf-8") as f:
        exec(compile(f.read(), path, "exec"), module.__dict__)
    return module


L = load_script("level_scenes", os.path.join(HERE, "make-level-scenes.py"))

BOSS_LEVELS = [(104, "Level104"), (105, "Level105")]
BOSS3_PREFABS = os.path.join(L.BUNDLES, "oldres.ab", "oldres", "Prefabs", "Game", "Boss", "Boss3")
BOOM = os.path.join(BOSS3_PREFABS, "BoomRoot.prefab")
SWEEP = os.path.join(BOSS3_PREFABS, "BulletSweep.prefab")


def line(colour, length, width=0.2):
    c = {"r": colour[0], "g": colour[1], "b": colour[2], "a": 1}
    return ("LineRenderer", {"positions": [L.vec(0, 0, 0), L.vec(0, length, 0)], "startWidth": width,
                             "endWidth": width, "startColor": c, "endColor": c, "useWorldSpace": False})


def level(name, extras, root_components=()):
    bundle = "scene/%s.ab" % name.lower()
    tree = L.Tree()
    children = [L.floor(tree, "Floor1", -12, 12, 0)]
    spawn, refs = L.start_points(tree, [(0, 1, 6), (0, 1, 2), (0, 1, -2), (0, 1, -6)])
    children.append(spawn)
    children.extend(extras(tree))
    # With the deadly zones beyond the floor's ends, which the bots' feelers see before the drop.
    children.extend(L.level_extras(tree, bundle, name, (-12, 12)))
    root, _ = tree.obj(name, components=[
        ("SceneLevelInfo", {"playerInitedPos": refs}),
        ("MapSceneRoot", {}),
        ("Animator", {"runtimeAnimatorController": L.asset(bundle, "Scene/%s.controller" % name)}),
    ] + list(root_components), children=children)
    return bundle, {"objects": [root]}


def hat(tree):
    look, _ = tree.obj("Look", (0, -0.5, 0), 0, [line((0.95, 0.8, 0.1), 1, 2)])
    node, _ = tree.obj("BossHat", (0, 2.5, 0), 0, [
        ("Rigidbody", {"mass": 1}),
        ("BoxCollider", {"size": L.vec(2, 1, 2)}),
        ("ChangeToBossTicker", {}),
    ], children=[look])
    return [node]


# What the boss's lasers meet: the floors and the fighters (one layer per seat), not the boss's own box.
RAY_MASK = (1 << 13) | (1 << 14) | sum(1 << layer for layer in range(20, 27))
# A line turns 10 degrees a second for the 3.04 s its laser runs; from 7 up its ray's foot moves
# about 4 along the floor. Six lines, three turning each way, sweep the whole floor (z -12 to 12),
# so no fighter outlasts the boss by standing still.
RAY_LINES = [(-12, True), (-8, True), (-4, True), (12, False), (8, False), (4, False)]


def boss3(tree):
    def ray(name, z, left):
        beam, _ = tree.obj("Beam", (0, 0, 0), 0, [("MapRayLine", {}), line((1, 0.2, 0.2), 1, 0.15)])
        end, _ = tree.obj("End", (0, -1, 0), 0, [("MapRayLineParticle", {})])
        node, _ = tree.obj(name, (0, 0, z), 0, [("Boss3RayLineTag", {"DirectionIsLeft": left, "Speed": 10,
                                                                     "RayLineMaskForDistance": RAY_MASK})],
                           children=[beam, end])
        return node

    lines, _ = tree.obj("RayLines", (0, 0, 0), 0, [("Boss3RayLines", {})],
                        children=[ray("Line%d" % (i + 1), z, left) for i, (z, left) in enumerate(RAY_LINES)])
    lines["active"] = False  # shown while the lasers run
    head, _ = tree.obj("Head", (0, 1, 0), 0, [("Boss3Head", {})])
    hurt, _ = tree.obj("Hurt", (0, 0, 0), 0, [("Boss3DamageParticle", {})])
    death, _ = tree.obj("Death", (0, 0, 0), 0, [("Boss3DieParticle", {})])
    node, _ = tree.obj("Boss3", (0, 7, 0), 0, [
        ("BoxCollider", {"size": L.vec(2, 2, 2)}),
        ("CommonHealthHandler", {}),
        ("MapObjectBoss3", {}),
        line((0.5, 0.3, 0.8), 2, 2),
    ], children=[head, lines, hurt, death])
    return [node]


def boom_root():
    """Blasts at a standing fighter's hip height, 1.5 apart over the whole floor (each reaches 1)."""
    tree = L.Tree()
    blasts = [tree.obj("Blast%d" % (i + 1), (0, 1.15, -11.25 + 1.5 * i), 0, [("Boss3BoomBlastObject", {})])[0]
              for i in range(16)]
    root, _ = tree.obj("BoomRoot", children=blasts)
    return {"objects": [root]}


def bullet_sweep():
    """A row of bullets under the boss, 2 apart over the floor: each falls, hurts the first
    fighter it meets (on the host) and is spent by whatever it touches."""
    tree = L.Tree()
    bullets = [tree.obj("Bullet%d" % (i + 1), (0, 5, -11 + 2 * i), 0, [
        ("Rigidbody", {"mass": 0.2}),
        ("SphereCollider", {"radius": 0.25}),
        ("ColliderPlayerDamageHolder", {"damage": 20}),
        line((1, 0.6, 0.1), 0.5, 0.5),
    ])[0] for i in range(12)]
    root, _ = tree.obj("BulletSweep", children=bullets)
    return {"objects": [root]}


def main():
    colours = {"Level104": ((150, 120, 200), (230, 215, 250)), "Level105": ((200, 110, 110), (250, 215, 200))}
    made = [level("Level104", hat, [("BossSceneRunner", {})]), level("Level105", boss3)]
    for (bundle, doc), (_, name) in zip(made, BOSS_LEVELS):
        folder = os.path.join(L.BUNDLES, bundle, "Scene")
        L.write(os.path.join(folder, name + ".scene"), (json.dumps(doc, indent=1) + "\n").encode())
        L.write(os.path.join(folder, name + ".controller"), (json.dumps(L.CONTROLLER, indent=1) + "\n").encode())
        L.write(os.path.join(folder, name + "_bg.png"), L.png(64, 32, *colours[name]))
    L.write(BOOM, (json.dumps(boom_root(), indent=1) + "\n").encode())
    L.write(SWEEP, (json.dumps(bullet_sweep(), indent=1) + "\n").encode())
    table_path = os.path.join(L.BUNDLES, "config.ab", "Config", "ConfigScene.asset")
    with open(table_path) as f:
        table = json.load(f)
    names = {n for _, n in BOSS_LEVELS}
    rows = [r for r in table["data"]["scenes"] if r["name"] not in names]
    rows += [{"index": i, "name": n} for i, n in BOSS_LEVELS]
    rows.sort(key=lambda r: r["index"])
    lines = ",\n".join('  {"index": %d, "name": "%s"}' % (r["index"], r["name"]) for r in rows)
    L.write(table_path, ('{"type": "ConfigScene", "data": {"scenes": [\n' + lines + "\n]}}\n").encode())


if __name__ == "__main__":
    main()
