#!/usr/bin/env python3
"""Builds content/scenes/sandbox.json: the drivable sandbox.

An oval asphalt circuit (two 180 m straights joined by 40 m hairpins) on a grass field, with an
infield of sand, dirt and ice patches and two kicker ramps; three computer-driven cars lap the
oval while the player drives one of the test cars from the start straight. Run from the
repository root:

    python3 content/scenes/generate_sandbox.py

The game controller takes the player's car from its first eight cars by the saved car index and
parks the other seven, so the scene pre-fills its car list with eight player cars on the start
grid; the computer-driven cars come after them and keep driving.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import level_flow  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LAYER_DEFAULT, LAYER_ROAD, LAYER_TERRAIN, LAYER_OBSTACLE = 0, 9, 10, 11

STRAIGHT, RADIUS, WIDTH = 180.0, 40.0, 12.0
# In the roster's vehicle order (content/resources/Roster.json): grid car i is vehicle i, the one
# the saved "Current_Car" picks.
PLAYER_CARS = ["cars/hatchback", "cars/coupe", "cars/awd", "cars/pickup",
               "cars/police", "cars/rally", "bikes/road_bike", "bikes/dirt_bike"]
AI_CARS = [("cars/coupe", -3.0, 70.0), ("cars/awd", 3.0, 85.0), ("cars/pickup", -3.0, 100.0)]


def r3(v):
    return round(v, 3)


def oval_points(step=6.0):
    """Centre line, clockwise seen from above: north along x = 0, hairpin right, south along
    x = 2R, hairpin right back to the start."""
    pts = []
    n = int(STRAIGHT / step)
    for i in range(n):
        pts.append((0.0, i * step, None))
    arc_n = int(math.pi * RADIUS / step)
    for i in range(arc_n):
        a = math.pi * i / arc_n
        pts.append((RADIUS - RADIUS * math.cos(a), STRAIGHT + RADIUS * math.sin(a), RADIUS))
    for i in range(n):
        pts.append((2 * RADIUS, STRAIGHT - i * step, None))
    for i in range(arc_n):
        a = math.pi * i / arc_n
        pts.append((RADIUS + RADIUS * math.cos(a), -RADIUS * math.sin(a), RADIUS))
    return pts


def speed_limits(pts, top=32.0, grip=5.0, brake=4.0):
    """Corner speed from lateral grip, and a braking ramp before every corner so a driver that
    keeps to the limit where it is arrives slow enough (looped: two backward passes)."""
    v = [min(top, math.sqrt(grip * r)) if r else top for (_, _, r) in pts]
    n = len(pts)
    for _ in range(2):
        for i in range(n - 1, -1, -1):
            j = (i + 1) % n
            ds = math.hypot(pts[j][0] - pts[i][0], pts[j][1] - pts[i][1])
            v[i] = min(v[i], math.sqrt(v[j] ** 2 + 2 * brake * ds))
    return v


# The ground and the road shadow nothing but themselves: they stay out of the shadow map, which
# saves filling it twice a frame. A road's kerbs and shoulders carry their own vertex colours (red and white, earth): their
# materials are white so the colours show as they are, the kerbs' paint a little glossy.
ROAD_EDGE_MATERIALS = [{"color": [1, 1, 1, 1], "smoothness": 0.35}, {"color": [1, 1, 1, 1], "smoothness": 0.05}]


def mesh(name, layer, pos, gen, color, collider=None, ground=None, rot=None, shadows=True, extra_materials=()):
    comps = [{"type": "MeshFilter", "generator": gen},
             {"type": "MeshRenderer", "materials": [{"color": color}] + list(extra_materials), "castShadows": shadows}]
    if collider == "box":
        comps.append({"type": "BoxCollider", "size": gen["size"]})
    elif collider == "mesh":
        comps.append({"type": "MeshCollider"})
    if ground:
        comps.append({"type": "ObjectGroundEntity", "GroundConfig": ground})
    o = {"name": name, "layer": layer, "position": [r3(p) for p in pos], "components": comps}
    if rot:
        o["rotation"] = rot
    return o


def patch(name, centre, size, color, ground):
    # A slab whose top sits 2 cm above the grass so wheels find it first.
    return mesh(name, LAYER_TERRAIN, [centre[0], 0.02 - 0.1, centre[1]],
                {"kind": "box", "size": [size[0], 0.2, size[1]]}, color, collider="box", ground=ground)


def main():
    pts = oval_points()
    limits = speed_limits(pts)
    waypoints, wp_objects = [], []
    for i, ((x, z, r), lim) in enumerate(zip(pts, limits)):
        name = "WP_%03d" % i
        wp_objects.append({"name": name, "position": [r3(x), 0.3, r3(z)]})
        wide = 1.0 if r else 3.5
        waypoints.append({"Point": "Track/Path/%s:Transform" % name, "OvertakeZoneLeft": wide,
                          "OvertakeZoneRight": wide, "SpeedLimit": r3(lim)})

    track_children = [
        mesh("Road", LAYER_ROAD, [0, 0, 0],
             {"kind": "road", "points": [[r3(x), 0.03, r3(z)] for (x, z, _) in pts], "width": WIDTH,
              "kerbWidth": 0.8, "closed": True, "segments": len(pts) * 2},
             [0.23, 0.23, 0.25, 1], collider="mesh", ground="asset:ground/asphalt", extra_materials=ROAD_EDGE_MATERIALS,
             shadows=False),
        {"name": "Path", "children": wp_objects,
         "components": [{"type": "AIPath", "LoopedPath": True, "MaxSpeedLimit": 150,
                         "AIConfigAsset": "asset:ai/race", "Waypoints": waypoints}]},
    ]

    objects = [
        {"name": "GameController",
         "components": [{"type": "GameController", "TimeScaleText": "UI/TimeScaleText:Text",
                         "AllCars": ["Car_%d:CarController" % i for i in range(len(PLAYER_CARS))]}]},
        level_flow.timescale_ui(),
        {"template": "rigs/mobile_controls", "name": "MobileUI"},
        {"template": "AdsController"},
        {"name": "Sun", "rotation": [48, -35, 0],
         "components": [{"type": "Light", "lightType": "Directional", "intensity": 1.15,
                         "color": [1, 0.96, 0.88, 1], "shadows": True}]},
        mesh("Ground", LAYER_TERRAIN, [RADIUS, -0.5, STRAIGHT / 2], {"kind": "box", "size": [420, 1, 520]},
             [0.3, 0.45, 0.21, 1], collider="box", ground="asset:ground/grass", shadows=False),
        {"name": "Track", "children": track_children},
        # Infield: three surfaces in a row along the start straight, then the ramps.
        patch("Sand", (RADIUS, 30), (44, 30), [0.82, 0.72, 0.5, 1], "asset:ground/sand"),
        patch("Dirt", (RADIUS, 68), (44, 30), [0.45, 0.33, 0.22, 1], "asset:ground/dirt"),
        patch("Ice", (RADIUS, 106), (44, 30), [0.78, 0.88, 0.95, 1], "asset:ground/ice"),
        mesh("KickerSmall", LAYER_ROAD, [RADIUS - 10, 0, 140], {"kind": "ramp", "size": [7, 1.2, 9]},
             [0.62, 0.6, 0.56, 1], collider="mesh", ground="asset:ground/asphalt"),
        mesh("KickerBig", LAYER_ROAD, [RADIUS + 10, 0, 146], {"kind": "ramp", "size": [7, 2.4, 16]},
             [0.7, 0.45, 0.2, 1], collider="mesh", ground="asset:ground/asphalt"),
        # Something to bump into and to frame the camera against.
        mesh("Wall", LAYER_OBSTACLE, [-40, 1.5, 90], {"kind": "box", "size": [1, 3, 60]},
             [0.6, 0.58, 0.55, 1], collider="box"),
        {"name": "Start", "tag": "Respawn", "position": [0, 0.6, 20], "rotation": [0, 0, 0]},
    ]
    # A low wall round the field, so a car that leaves the course stops at the edge of the world
    # rather than dropping off it (the game's floor under the world puts back any that still do).
    gx, gz, gw, gl = RADIUS, STRAIGHT / 2, 420.0, 520.0
    for name, pos, size in (("North", (gx, 0.6, gz + gl / 2 - 0.5), (gw, 1.2, 1)),
                            ("South", (gx, 0.6, gz - gl / 2 + 0.5), (gw, 1.2, 1)),
                            ("East", (gx + gw / 2 - 0.5, 0.6, gz), (1, 1.2, gl - 2)),
                            ("West", (gx - gw / 2 + 0.5, 0.6, gz), (1, 1.2, gl - 2))):
        objects.append(mesh("Barrier" + name, LAYER_OBSTACLE, pos, {"kind": "box", "size": list(size)},
                            [0.62, 0.6, 0.56, 1], collider="box"))
    # The player's cars on the grid: the saved car index picks one, the rest are parked.
    for i, tpl in enumerate(PLAYER_CARS):
        x = -3.0 if i % 2 == 0 else 3.0
        z = 20.0 - 9.0 * (i // 2)
        objects.append({"template": tpl, "name": "Car_%d" % i, "tag": "Player",
                        "position": [x if i else 0.0, 0.6, z], "rotation": [0, 0, 0]})
    for i, (tpl, x, z) in enumerate(AI_CARS):
        objects.append({"template": tpl, "name": "AI_%d" % i, "position": [x, 0.6, z], "rotation": [0, 0, 0],
                        "components": [{"type": "RaceAIControl", "AIPath": "Track/Path:AIPath",
                                        "AIConfigAsset": "asset:ai/race"}]})
    path = os.path.join(ROOT, "content/scenes/sandbox.json")
    with open(path, "w") as f:
        json.dump({"objects": objects}, f, indent=1)
        f.write("\n")
    print("sandbox: oval %.0f m, %d waypoints" % (2 * STRAIGHT + 2 * math.pi * RADIUS, len(pts)))


if __name__ == "__main__":
    main()
