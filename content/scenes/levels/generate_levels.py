#!/usr/bin/env python3
"""Builds the ten levels: content/scenes/levels/level_01.json … level_10.json (build indices 1 to
10). Run from the repository root:

    python3 content/scenes/levels/generate_levels.py

Every level is a point-to-point course that ends at its finish gate: the road in stretches of
their own surface, edge and centre lines on asphalt, walls or barriers on both sides all the way
and across both ends, the player's path ("AutopilotPath", also the path --autopilot drives), the
eight player cars of the roster on the start line (the saved car index picks one), the level
flow (gate, game over, screens; content/scenes/level_flow.py), hazards, the computer traffic,
the weather switch, the floor under the world and the generated scenery. docs/levels.md tells
what each level holds.
"""
import json
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import level_kit as kit  # noqa: E402
from level_kit import Track, Course, mesh, group, r3  # noqa: E402
import level_flow  # noqa: E402

START_S = 14.0      # m along the course where the player's car stands
GATE_BACK = 45.0    # m from the course's end to the finish gate
INFO_SECONDS = 3.0
# The cars' rear bumpers (m behind the car's origin) and the flatbed's tow eye (m ahead of its own),
# from the templates, for the towing level.
REAR_BUMPER = {"cars/hatchback": 1.925, "cars/coupe": 2.125, "cars/awd": 2.15, "cars/pickup": 2.6,
               "cars/police": 2.125, "cars/rally": 2.15}
TOW_EYE = 3.4  # s the level's information panel stays up (one sentence, read at a glance)


def sky(top, horizon, ground, ambient, fog, fog_start=80, fog_end=700):
    return {"name": "Sky", "components": [{"type": "RenderSettings", "skyTop": top, "skyHorizon": horizon,
                                           "groundColor": ground, "ambient": ambient, "fog": True, "fogColor": fog,
                                           "fogStart": fog_start, "fogEnd": fog_end}]}


def sun(rot, intensity=1.15, color=(1, 0.96, 0.88, 1), shadows=True):
    return {"name": "Sun", "rotation": list(rot), "components": [
        {"type": "Light", "lightType": "Directional", "intensity": intensity, "color": list(color), "shadows": shadows}]}


def text_sign(name, course, s, words, size=1.6, color=(1, 0.85, 0.2, 1), height=5.5, fade=2.5):
    """A guiding text over the road at s, facing the driver; it fades once a car drives through
    the trigger 25 m before it, so it is read on the way in and gone by the time the car is under it."""
    (x, y, z), h = course.at(s)
    (tx, ty, tz), _ = course.at(max(0.0, s - 25))
    return [{"name": name, "position": [r3(x), r3(y + height), r3(z)], "rotation": [0, r3(h), 0], "components": [
                {"type": "TextMesh", "text": words, "characterSize": size, "color": list(color)},
                {"type": "MeshRenderer", "castShadows": False,
                 "materials": [{"color": [1, 1, 1, 1], "shader": "unlit", "transparent": True}]}]},
            {"name": name + "_Trigger", "layer": kit.LAYER_TRIGGER, "position": [r3(tx), r3(ty + 1.5), r3(tz)],
             "rotation": [0, r3(h), 0], "components": [
                {"type": "BoxCollider", "size": [course.width, 3, 2], "isTrigger": True},
                {"type": "DisappearingText", "Text": name + ":TextMesh", "DisappearTime": fade}]}]


def car_at(course, template, name, s, offset, extra=(), tag=None):
    (x, y, z), h = course.side(s, offset, 0.6)
    o = {"template": template, "name": name, "position": [r3(x), r3(y), r3(z)], "rotation": [0, r3(h), 0]}
    if tag:
        o["tag"] = tag
    if extra:
        o["components"] = list(extra)
    return o


def hazard_drums(course, spots):
    """Oil drums at the road's edge (s, side): touching one ends the run."""
    objs = []
    for k, (s, side) in enumerate(spots):
        (x, y, z), h = course.side(s, side * (course.width / 2 - 0.7), 0.6)
        o = level_flow.hazard("Hazard_%d" % k, (x, y, z), (1.0, 1.2, 1.0), yaw=h)
        objs.append(o)
    return objs


def mover(name, course, s, side, travel, speed=3.0, size=(2.5, 2.5, 2.5), color=(0.3, 0.5, 0.85, 1)):
    """A block that shuttles back and forth beside the road (MoveRB), along the road."""
    (x, y, z), h = course.side(s, side * (course.width / 2 + 4.5), size[1] / 2)
    hx, hz = math.sin(math.radians(h)), math.cos(math.radians(h))
    end = (x + hx * travel, y, z + hz * travel)
    return {"name": name, "layer": kit.LAYER_OBSTACLE, "position": [r3(x), r3(y), r3(z)], "rotation": [0, r3(h), 0],
            "components": [{"type": "Rigidbody", "mass": 500, "isKinematic": True},
                           {"type": "MeshFilter", "generator": {"kind": "box", "size": list(size)}},
                           {"type": "MeshRenderer", "materials": [{"color": list(color)}]},
                           {"type": "BoxCollider", "size": list(size)},
                           {"type": "MoveRB", "StartPosition": [r3(x), r3(y), r3(z)], "EndPosition": [r3(v) for v in end],
                            "Speed": speed, "UseRBMovePosition": True}]}


def traffic_lane(name, start, heading, count, spacing, length, color=(0.85, 0.85, 0.88, 1)):
    """Lorries on a straight road of their own beside the course, driving straight on at 5 m/s
    (Move_Car), with the road they drive on."""
    hx, hz = math.sin(math.radians(heading)), math.cos(math.radians(heading))
    x0, z0 = start
    objs = [mesh(name + "_Road", (x0 + hx * length / 2, -0.02, z0 + hz * length / 2),
                 {"kind": "box", "size": [7, 0.1, length]}, kit.SURFACE_COLOR["asphalt"], rot=(0, heading, 0))]
    for k in range(count):
        d = k * spacing
        objs.append({"name": "%s_Lorry_%d" % (name, k), "layer": kit.LAYER_OBSTACLE,
                     "position": [r3(x0 + hx * d), 1.6, r3(z0 + hz * d)], "rotation": [0, r3(heading), 0],
                     "components": [{"type": "Move_Car"}], "children": [
                         mesh("Box", (0, 0.4, -1.2), {"kind": "box", "size": [2.5, 2.6, 7]}, list(color)),
                         mesh("Cab", (0, -0.1, 3.3), {"kind": "box", "size": [2.4, 2.2, 2.2]}, [0.75, 0.15, 0.12, 1])]})
    return objs


def police(name, course, s, side, chase_radius=None):
    """A police car on the road facing along it, waiting with the handbrake on until it notices the
    player's car; then it chases it to the end. `side` is its offset from the centre line (m)."""
    comps = [{"type": "PursuitAIControl", "AIConfigAsset": "asset:ai/pursuit_patrol"}, {"type": "ChasePlayer"},
             {"type": "CarLighting", "MainLightsOnStart": True}]
    return car_at(course, "cars/police", name, s, side, comps)


def write(rel, objs):
    path = os.path.join(kit.ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump({"objects": objs}, f, separators=(",", ":"))
        f.write("\n")


def check_course(course, label):
    """No stretch of road may come near another one (the course would cross itself)."""
    pts = course.dense[::5]
    for i, (x, z, s) in enumerate(pts):
        for (x2, z2, s2) in pts[i + 1:]:
            if s2 - s > 120 and (x - x2) ** 2 + (z - z2) ** 2 < (course.width + 40) ** 2:
                sys.exit("%s: the course passes itself at %.0f m and %.0f m" % (label, s, s2))


def build(index, title, info, course, palette, weather_sky, sun_light, ground, ai=(), extras=(), night=False,
          curve=None, seed=1, scenery_args=None, flat_ground=True, hazards=(), texts=(), barrier_args=None,
          player_car=None):
    rng = random.Random(seed)
    check_course(course, "level %d" % index)
    objs = [{"name": "GameController", "components": [
        {"type": "GameController", "TimeScaleText": "UI/TimeScaleText:Text",
         "AllCars": ["Car_%d:CarController" % i for i in range(len(kit.PLAYER_CARS))]}]},
        level_flow.timescale_ui(),
        {"template": "rigs/mobile_controls", "name": "MobileUI"},
        {"template": "AdsController"},
        sun_light, weather_sky,
        {"name": "Weather", "components": [{"type": "Rain_Snow"}]},
        {"name": "KillPlane", "components": [{"type": "KillPlane"}]}]
    if curve:
        objs.append({"name": "CurvedWorld", "components": [dict({"type": "CurveController"}, **curve)]})
    if not flat_ground:
        course.walls_to_ground = False
    if flat_ground:
        x0, x1, z0, z1 = course.bounds()
        m = 260
        objs.append(mesh("Ground", ((x0 + x1) / 2, -0.5, (z0 + z1) / 2), {"kind": "box", "size": [r3(x1 - x0 + 2 * m), 1, r3(z1 - z0 + 2 * m)]},
                         ground[1], layer=kit.LAYER_TERRAIN, collider="box", ground=ground[0]))
    objs += course.road()
    objs += course.markings()
    objs += course.barriers(**(barrier_args or {}))
    objs.append(course.path("AutopilotPath", "asset:ai/race", start_s=0.0))
    (sx, sy, sz), sh = course.at(START_S)
    objs.append({"name": "Start", "tag": "Respawn", "position": [r3(sx), r3(sy + 0.6), r3(sz)], "rotation": [0, r3(sh), 0]})
    lights = [{"type": "CarLighting", "MainLightsOnStart": True}] if night else []
    # Every player car stands on the start spot: the game controller parks the seven it does not
    # pick before the first physics step.
    for i, tpl in enumerate(kit.PLAYER_CARS):
        car = car_at(course, tpl, "Car_%d" % i, START_S, 0.0, lights, tag="Player")
        objs.append(player_car(i, tpl, car) if player_car else car)
    (gx, gy, gz), gh = course.at(course.length - GATE_BACK)
    (cx, cy, cz), _ = course.side(course.length - GATE_BACK + 22, course.width / 2 + 14)
    objs += level_flow.objects(gate=(gx, gy, gz), claim=(cx, 0.0 if flat_ground else cy, cz), title=title, info=info,
                               gate_width=course.width + 1.5, yaw=gh, info_seconds=INFO_SECONDS)
    (zx, zy, zz), zh = course.at(course.length - 12)
    objs.append(dict(level_flow.clearing_zone("ClearingZone", (zx, zy + 1.5, zz), (course.width + 2, 3, 2)),
                     rotation=[0, r3(zh), 0]))
    objs += hazard_drums(course, hazards)
    for k, (s, words) in enumerate(texts):
        objs += text_sign("Text_%d" % k, course, s, words)
    objs += list(ai)
    objs += list(extras)
    objs += kit.scenery(course, rng, palette, **(scenery_args or {}))
    write("content/scenes/levels/level_%02d.json" % index, objs)
    print("level %d: %s, course %.0f m, %d objects" % (index, title, course.length, len(objs)))


# ---- the ten levels ------------------------------------------------------------------------------

SNOWY = {"crown_a": [0.78, 0.84, 0.86, 1], "crown_b": [0.2, 0.33, 0.25, 1], "rock": [0.62, 0.63, 0.66, 1],
         "tree_a": "pine", "tree_b": "pine", "house_a": [0.75, 0.3, 0.22, 1], "roof": [0.9, 0.92, 0.95, 1],
         "fence": [0.45, 0.32, 0.2, 1]}
GREEN = {"crown_a": [0.25, 0.5, 0.18, 1], "crown_b": [0.15, 0.36, 0.16, 1], "rock": [0.5, 0.48, 0.44, 1]}
AUTUMN = {"crown_a": [0.78, 0.45, 0.12, 1], "crown_b": [0.55, 0.22, 0.1, 1], "rock": [0.52, 0.47, 0.4, 1],
          "house_a": [0.86, 0.8, 0.64, 1]}
DESERT = {"crown_a": [0.4, 0.5, 0.2, 1], "crown_b": [0.35, 0.42, 0.18, 1], "rock": [0.7, 0.42, 0.25, 1],
          "house_a": [0.85, 0.72, 0.55, 1], "house_b": [0.78, 0.6, 0.45, 1], "fence": [0.6, 0.5, 0.35, 1]}
CITY = {"crown_a": [0.22, 0.46, 0.2, 1], "crown_b": [0.18, 0.4, 0.18, 1], "rock": [0.5, 0.5, 0.5, 1],
        "house_a": [0.62, 0.62, 0.66, 1], "house_b": [0.55, 0.42, 0.36, 1], "roof": [0.25, 0.25, 0.28, 1],
        "fence": [0.35, 0.35, 0.38, 1]}

DAY_SKY = sky([0.22, 0.42, 0.82, 1], [0.7, 0.8, 0.92, 1], [0.36, 0.34, 0.3, 1], [0.4, 0.42, 0.46, 1], [0.72, 0.8, 0.9, 1])
WINTER_SKY = sky([0.45, 0.55, 0.7, 1], [0.82, 0.86, 0.9, 1], [0.6, 0.62, 0.66, 1], [0.5, 0.52, 0.56, 1],
                 [0.8, 0.84, 0.88, 1], 60, 520)
SNOW_GROUND = ("grass", [0.86, 0.89, 0.92, 1])
GRASS_GROUND = ("grass", [0.3, 0.45, 0.21, 1])


def bump(center, half, amp):
    """A smooth hill of height `amp` over 2·half metres of road around `center`."""
    def f(s):
        if abs(s - center) >= half:
            return 0.0
        return amp * 0.5 * (1 + math.cos(math.pi * (s - center) / half))
    return f


def plateau(s0, s1, h, ramp):
    """The road raised to h between s0 and s1, with smooth ramps of `ramp` metres either side."""
    def f(s):
        if s <= s0 - ramp or s >= s1 + ramp:
            return 0.0
        if s0 <= s <= s1:
            return h
        t = (s - (s0 - ramp)) / ramp if s < s0 else ((s1 + ramp) - s) / ramp
        return h * 0.5 * (1 - math.cos(math.pi * t))
    return f


def profile(*parts):
    return lambda s: sum(p(s) for p in parts)


def level_1():
    t = Track(0, 0, 0).straight(180, step=10).arc(120, 40).straight(140, step=10).arc(100, -55)
    t.straight(120, step=10).arc(140, 25).straight(160, step=10)
    c = Course(t, 12, surfaces=(("asphalt", 0),), top=20, grip=4.0)
    build(1, "LEVEL 1", "Your first drive: follow the road to the finish gate. Arrows or WASD to drive.",
          c, SNOWY, WINTER_SKY, sun((40, -30, 0), 1.0, (1, 0.97, 0.92, 1)), SNOW_GROUND, seed=11,
          texts=[(60, "DRIVE TO\nTHE GATE"), (c.length - 140, "FINISH\nAHEAD")],
          scenery_args={"stands": [(c.length - GATE_BACK - 10, 1)]})


def racers(course, templates, path="RacePath", first_s=45.0, gap=16.0):
    """Race drivers lined up ahead of the player, left and right in turn, on the race line."""
    return [car_at(course, t, "Racer_%d" % k, first_s + gap * k, 2.6 if k % 2 else -2.6,
                   [{"type": "RaceAIControl", "AIPath": path + ":AIPath", "AIConfigAsset": "asset:ai/race"}])
            for k, t in enumerate(templates)]


def drifters(course, templates, path="DriftPath", first_s=70.0, gap=30.0):
    return [car_at(course, t, "Drifter_%d" % k, first_s + gap * k, 0.0,
                   [{"type": "DriftAIControl", "AIPath": path + ":AIPath", "AIConfigAsset": "asset:ai/drift"},
                    {"type": "VehicleDamageController", "DamageFactor": 0.7}])
            for k, t in enumerate(templates)]


def river(course, s0, s1, width=60.0):
    """Water under a bridge from s0 to s1, and the bridge's piers."""
    (x, _, z), h = course.at((s0 + s1) / 2)
    objs = [mesh("River", (x, 0.02, z), {"kind": "box", "size": [400, 0.05, width]}, [0.16, 0.3, 0.42, 1],
                 rot=(0, h + 90, 0), shadows=False)]
    s = s0
    k = 0
    while s <= s1:
        (px, py, pz), ph = course.at(s)
        objs.append(mesh("Pier_%d" % k, (px, (py - 0.3) / 2, pz), {"kind": "box", "size": [course.width, max(0.5, py - 0.3), 2.0]},
                         [0.55, 0.54, 0.52, 1], layer=kit.LAYER_OBSTACLE, collider="box", rot=(0, ph, 0)))
        s += 25.0
        k += 1
    return objs


def level_2():
    t = Track(0, 0, 0).straight(160, step=10).arc(90, -45).straight(120, step=10).arc(110, 60).straight(150, step=10)
    t.arc(80, -50).straight(130, step=10).arc(120, 35).straight(200, step=10)
    c = Course(t, 11, height=profile(bump(260, 70, 3.0), bump(700, 60, 5.0)),
               surfaces=(("asphalt", 0), ("dirt", 430), ("grass", 700), ("asphalt", 790)), top=22, grip=4.0,
               caps=[(430, 790, 15)])
    ai = [c.path("RacePath", "asset:ai/race", zone=2.5, top=23)] + racers(c, ["cars/coupe", "cars/awd"])
    build(2, "LEVEL 2", "Over the hills and down a farm track. Two racers want the gate first.",
          c, AUTUMN, DAY_SKY, sun((45, 30, 0)), GRASS_GROUND, ai=ai, seed=22,
          curve={"EndX": 0.0006, "EndY": 0.0004, "SpeedToChange": 0.5, "TimeToChange": 8, "Distance": 25},
          hazards=[(200, 1), (560, -1), (980, 1)],
          texts=[(400, "DIRT TRACK\nAHEAD"), (c.length - 140, "FINISH")],
          scenery_args={"stands": [(c.length - GATE_BACK - 12, -1)]})


def level_3():
    t = Track(0, 0, 0).straight(200, step=10).arc(90, 70).straight(170, step=10).arc(110, -60)
    t.straight(160, step=10).arc(70, 50).straight(230, step=10)
    c = Course(t, 12, height=profile(bump(800, 55, 4.0)),
               surfaces=(("asphalt", 0), ("ice", 340), ("asphalt", 560)), top=22, grip=4.0, caps=[(340, 560, 10)])
    lake = c.at(450)[0]
    extras = [mesh("FrozenLake", (lake[0], 0.005, lake[2]), {"kind": "box", "size": [240, 0.02, 200]}, [0.8, 0.9, 0.97, 1],
                   shadows=False)]
    ai = [c.path("DriftPath", "asset:ai/drift", zone=0, top=24, grip=8.0, lag=1.0)] + drifters(c, ["cars/rally", "cars/coupe"])
    build(3, "LEVEL 3", "A frozen lake on the way: gently over the ice. Drifters show how not to.",
          c, SNOWY, WINTER_SKY, sun((30, -60, 0), 0.95, (0.95, 0.97, 1, 1)), SNOW_GROUND, ai=ai, extras=extras, seed=33,
          hazards=[(250, -1), (640, 1), (1000, -1)],
          texts=[(320, "ICE!\nEASY NOW"), (760, "CREST"), (c.length - 140, "FINISH")],
          scenery_args={"stands": [(c.length - GATE_BACK - 12, 1)], "avoid": [(lake[0], lake[2], 130)]})


def level_4():
    t = Track(0, 0, 0).straight(180, step=10).arc(80, 55).straight(140, step=10).arc(60, -80).straight(170, step=10)
    t.arc(90, 45).straight(150, step=10).arc(100, -30).straight(220, step=10)
    c = Course(t, 12, height=profile(bump(330, 80, 6.0), bump(900, 90, 8.0)),
               surfaces=(("asphalt", 0), ("sand", 250), ("dirt", 620), ("asphalt", 980)), top=21, grip=4.0,
               caps=[(250, 980, 16), (520, 560, 13)])
    ground, gy = kit.terrain(c, {"asphalt": 1, "dirt": 2}, "sand", seed=4)
    # The road as painted on the terrain, drawn only: the terrain carries the wheels.
    paint = []
    for k, o in enumerate(c.road(name="Paint", y=0.15)):
        o["components"] = [comp for comp in o["components"] if comp["type"] in ("MeshFilter", "MeshRenderer")]
        o["layer"] = kit.LAYER_DEFAULT
        paint.append(o)
    c.road = lambda name="Road", y=0.03, _p=paint: _p
    extras = [ground, c.ramp("Jump", 545, 1.0, length=10)]
    extras += [mover("Mover_%d" % k, c, 300 + 260 * k, 1 if k % 2 else -1, 30, speed=4) for k in range(3)]
    build(4, "LEVEL 4", "Through the canyon: sand, dirt and a jump. Watch the sliding blocks.",
          c, DESERT, sky([0.3, 0.5, 0.85, 1], [0.9, 0.82, 0.7, 1], [0.6, 0.5, 0.38, 1], [0.48, 0.44, 0.4, 1],
                         [0.88, 0.8, 0.68, 1], 100, 800),
          sun((55, 20, 0), 1.25, (1, 0.93, 0.8, 1)), None, extras=extras, seed=44, flat_ground=False,
          hazards=[(200, 1), (760, -1), (1100, 1)],
          texts=[(500, "JUMP!"), (c.length - 140, "FINISH")],
          scenery_args={"ground_y": gy, "houses": 6, "fences": False, "stands": [(c.length - GATE_BACK - 12, -1)]})


def level_5():
    t = Track(0, 0, 0).straight(220, step=10).arc(45, 90).straight(180, step=10).arc(45, -90).straight(200, step=10)
    t.arc(45, -90).straight(160, step=10).arc(45, 90).straight(240, step=10)
    c = Course(t, 13, surfaces=(("asphalt", 0),), top=20, grip=4.0)
    # A patrol waits at the roadside past each of the first two corners; it lets the player by,
    # then gives chase.
    ai = [police("Police_0", c, 300, 4.5), police("Police_1", c, 555, -4.5)]
    (lx, _, lz), lh = c.side(60, -45)
    extras = traffic_lane("Avenue", (lx, lz), 0.0, 4, 40.0, 700)
    build(5, "LEVEL 5", "Downtown at full tilt. The police are waiting at the corners: do not stop.",
          c, CITY, sky([0.3, 0.45, 0.75, 1], [0.75, 0.78, 0.82, 1], [0.4, 0.4, 0.42, 1], [0.42, 0.43, 0.47, 1],
                       [0.75, 0.77, 0.8, 1], 70, 600),
          sun((50, -20, 0)), ("asphalt", [0.4, 0.4, 0.42, 1]), ai=ai, extras=extras, seed=55,
          hazards=[(150, -1), (520, 1), (900, -1)],
          texts=[(200, "POLICE!\nKEEP GOING"), (c.length - 140, "FINISH")],
          scenery_args={"houses": 60, "trees": 90, "rocks": 10, "fences": False,
                        "stands": [(c.length - GATE_BACK - 12, 1)]})


def level_6():
    t = Track(0, 0, 0).straight(200, step=10).arc(100, 50).straight(150, step=10).arc(80, -70)
    t.straight(330, step=10).arc(90, 60).straight(150, step=10).arc(120, -40).straight(220, step=10)
    c = Course(t, 11, height=profile(bump(240, 60, 4.0), plateau(600, 760, 7.0, 80), bump(1250, 70, 5.0)),
               surfaces=(("asphalt", 0),), top=22, grip=4.0, caps=[(520, 840, 17)])
    ai = [c.path("RacePath", "asset:ai/race", zone=2.5, top=23)] + racers(c, ["cars/coupe", "cars/awd", "cars/rally"])
    extras = river(c, 610, 750)
    build(6, "LEVEL 6", "A storm on the pass: rain and snow, two crests and the high bridge.",
          c, GREEN, sky([0.2, 0.23, 0.28, 1], [0.45, 0.48, 0.52, 1], [0.25, 0.26, 0.27, 1], [0.3, 0.32, 0.35, 1],
                        [0.42, 0.45, 0.5, 1], 40, 420),
          sun((35, 60, 0), 0.7, (0.85, 0.88, 0.95, 1)), GRASS_GROUND, ai=ai, extras=extras, seed=66,
          hazards=[(150, 1), (450, -1), (1000, 1)],
          texts=[(560, "BRIDGE"), (c.length - 140, "FINISH")],
          barrier_args={"railing": [(560, 800)]},
          scenery_args={"stands": [(c.length - GATE_BACK - 12, -1)], "avoid": [(c.at(680)[0][0], c.at(680)[0][2], 60)]})


def level_7():
    t = Track(0, 0, 0).straight(250, step=10).arc(70, -60).straight(180, step=10).arc(90, 75).straight(200, step=10)
    t.arc(60, -50).straight(180, step=10).arc(100, 30).straight(250, step=10)
    c = Course(t, 12, surfaces=(("asphalt", 0),), top=21, grip=4.0)
    ai = [police("Police_0", c, 2, 3.0), police("Police_1", c, 2, -3.0), police("Police_2", c, -3, 0.0)]
    extras = []
    s, k = 30.0, 0
    while s < c.length - 20:
        extras += kit.lamp_post(s, c, 1 if k % 2 else -1, "StreetLamp_%d" % k)
        s += 45.0
        k += 1
    # Late dusk: the last glow low in the west, a deep blue overhead, the land already dark.
    night = {"name": "Sky", "components": [{"type": "RenderSettings", "skyTop": [0.07, 0.11, 0.3, 1],
                                            "skyHorizon": [0.42, 0.26, 0.3, 1], "groundColor": [0.02, 0.02, 0.025, 1],
                                            "ambient": [0.04, 0.043, 0.06, 1], "fog": True, "fogColor": [0.05, 0.045, 0.08, 1],
                                            "fogStart": 40, "fogEnd": 380}]}
    build(7, "LEVEL 7", "Dusk patrol: lights on, three police cars on the prowl.",
          c, CITY, night, sun((4, -40, 0), 0.12, (0.55, 0.6, 1.0, 1), shadows=False), GRASS_GROUND, ai=ai, extras=extras,
          night=True, seed=77, hazards=[(200, -1), (620, 1), (1050, -1), (1400, 1)],
          texts=[(c.length - 140, "FINISH")],
          scenery_args={"houses": 24, "clouds": 6, "stands": [(c.length - GATE_BACK - 12, -1)]})


def level_8():
    t = Track(0, 0, 0).straight(120, step=8).arc(45, 70).straight(60, step=8).arc(40, -100).straight(80, step=8)
    t.arc(50, 80).straight(70, step=8).arc(45, -70).straight(90, step=8).arc(60, 50).straight(80, step=8)
    t.arc(40, -60).straight(150, step=8)
    c = Course(t, 8, height=profile(bump(330, 40, 2.5), bump(720, 45, 3.0)),
               surfaces=(("dirt", 0), ("grass", 260), ("dirt", 420), ("asphalt", 640), ("dirt", 820)),
               top=18, grip=4.0, caps=[(200, 230, 12), (560, 590, 12)])
    ai = [c.path("RacePath", "asset:ai/race", zone=1.2, top=17)]
    ai += racers(c, ["bikes/dirt_bike", "bikes/road_bike", "bikes/dirt_bike"], first_s=40, gap=14)
    extras = [c.ramp("Jump_0", 215, 0.6, length=7), c.ramp("Jump_1", 575, 0.7, length=7)]
    build(8, "LEVEL 8", "A trail for bikes: narrow, twisty, two hops. Ride it on two wheels if you can.",
          c, SNOWY, WINTER_SKY, sun((35, 80, 0), 1.0), SNOW_GROUND, ai=ai, extras=extras, seed=88,
          hazards=[(300, 1), (680, -1)],
          texts=[(190, "HOP!"), (c.length - 120, "FINISH")],
          scenery_args={"houses": 4, "stands": [(c.length - GATE_BACK - 10, 1)]})


def level_9():
    t = Track(0, 0, 0).straight(220, step=10).arc(120, 45).straight(200, step=10).arc(120, -60).straight(180, step=10)
    t.arc(140, 30).straight(240, step=10)
    c = Course(t, 13, surfaces=(("asphalt", 0), ("dirt", 520), ("asphalt", 700)), top=17, grip=3.5, caps=[(520, 700, 13)])
    (lx, _, lz), lh = c.side(30, 40)
    extras = traffic_lane("Docks", (lx, lz), 0.0, 3, 60.0, 500, color=(0.2, 0.45, 0.75, 1))
    extras += [mover("Crane_%d" % k, c, 150 + 300 * k, -1, 40, speed=2.5, size=(3, 3, 6), color=(0.95, 0.7, 0.1, 1))
               for k in range(3)]
    # Towing: every car gets a tow hitch 0.3 m behind its rear bumper (the pickup has its own) and
    # stands so that its hitch is on one spot, where the flatbed's tow eye waits; TowAtStart hitches
    # it to whichever car the player drives. A bike has no hitch and rides alone.
    hitch_s = START_S - 2.9

    def with_hitch(i, tpl, car):
        if not tpl.startswith("cars/"):
            return car
        rear = REAR_BUMPER[tpl] + 0.3
        (x, y, z), h = c.side(hitch_s + rear, 0.0, 0.6)
        car["position"] = [r3(x), r3(y), r3(z)]
        if tpl != "cars/pickup":
            car["children"] = [{"name": "TrailerConnector", "position": [0, 0.55, -rear]},
                               {"name": "HitchTrigger", "layer": kit.LAYER_VEHICLE, "position": [0, 0.55, -rear],
                                "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.45}]}]
            car.setdefault("components", []).append(
                {"type": "CarController", "TrailerConnectorPosition": car["name"] + "/TrailerConnector",
                 "TrailerConnectorMask": 4096})
        return car

    (tx, ty, tz), th = c.side(hitch_s - TOW_EYE, 0.0, 0.6)
    extras.append({"template": "trailers/flatbed", "name": "Trailer", "position": [r3(tx), r3(ty), r3(tz)],
                   "rotation": [0, r3(th), 0]})
    extras.append({"name": "Towing", "components": [{"type": "TowAtStart"}]})
    build(9, "LEVEL 9", "Haul the trailer to the docks: gently round the bends, it pushes.",
          c, GREEN, DAY_SKY, sun((50, 10, 0)), GRASS_GROUND, extras=extras, seed=99, player_car=with_hitch,
          hazards=[(300, 1), (800, -1)],
          texts=[(60, "GENTLY\nWITH THE LOAD"), (c.length - 140, "FINISH")],
          scenery_args={"houses": 20, "stands": [(c.length - GATE_BACK - 12, 1)]})


def level_10():
    t = Track(0, 0, 0).straight(240, step=10).arc(80, 60).straight(180, step=10).arc(60, -80).straight(300, step=10)
    t.arc(90, 70).straight(160, step=10).arc(50, -60).straight(200, step=10).arc(120, 40).straight(160, step=10)
    t.arc(70, -50).straight(260, step=10)
    c = Course(t, 11, height=profile(bump(400, 60, 4.0), plateau(790, 930, 6.0, 70), bump(1700, 70, 5.0)),
               surfaces=(("asphalt", 0), ("dirt", 560), ("asphalt", 720), ("sand", 1180), ("ice", 1420),
                         ("asphalt", 1560)),
               top=24, grip=4.0, caps=[(560, 720, 16), (720, 1000, 18), (1180, 1420, 15), (1420, 1560, 10),
                                       (1760, 1790, 13)])
    ai = [c.path("RacePath", "asset:ai/race", zone=2.5, top=25),
          c.path("DriftPath", "asset:ai/drift", zone=0, top=24, grip=8.0, lag=1.0)]
    ai += racers(c, ["cars/coupe", "cars/rally"]) + drifters(c, ["cars/awd"], first_s=90)
    ai += [police("Police_0", c, 2, 3.0), police("Police_1", c, 2, -3.0)]
    extras = river(c, 800, 920) + [c.ramp("Jump", 1780, 0.9, length=9)]
    extras += [mover("Mover_%d" % k, c, 1250 + 200 * k, 1 if k % 2 else -1, 30, speed=4) for k in range(2)]
    build(10, "LEVEL 10", "The last gate: every road, every surface, racers, drifters and the police.",
          c, AUTUMN, DAY_SKY, sun((42, -50, 0)), GRASS_GROUND, ai=ai, extras=extras, seed=1010,
          curve={"EndX": 0.0005, "EndY": 0.0003, "SpeedToChange": 0.4, "TimeToChange": 10, "Distance": 30},
          hazards=[(300, 1), (650, -1), (1100, 1), (1500, -1), (1860, 1)],
          texts=[(540, "DIRT"), (760, "BRIDGE"), (1400, "ICE!"), (1750, "JUMP!"), (c.length - 140, "LAST GATE")],
          barrier_args={"railing": [(760, 960)]},
          scenery_args={"stands": [(60, 1), (c.length - GATE_BACK - 12, -1)],
                        "avoid": [(c.at(860)[0][0], c.at(860)[0][2], 60)]})


LEVELS = [level_1, level_2, level_3, level_4, level_5, level_6, level_7, level_8, level_9, level_10]


def main():
    only = [int(a) for a in sys.argv[1:]]
    for i, fn in enumerate(LEVELS, start=1):
        if not only or i in only:
            fn()


if __name__ == "__main__":
    main()
