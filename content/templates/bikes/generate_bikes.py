#!/usr/bin/env python3
# The two motorbikes, generated so their geometry (wheelbase, fork and swing-arm placement, the
# rider's limbs between joints) stays consistent when a number changes. Writes road_bike.json and
# dirt_bike.json beside this script: python3 content/templates/bikes/generate_bikes.py
#
# Axes as everywhere: x right, y up, z forward; the root sits on the ground midway between the
# axles' ground points. docs/vehicles.md explains the designer values.
import copy, json, math, os, re

OUT = os.path.dirname(os.path.abspath(__file__))
G = 9.81
VEHICLE, WHEEL = 8, 14


def r3(v): return [round(float(x), 4) for x in v]


def material(color, smooth=0.5, **extra):
    m = {"color": color, "smoothness": smooth}
    m.update(extra)
    return m


def mesh(name, pos, generator, materials, rot=None, children=None):
    o = {"name": name, "position": r3(pos),
         "components": [{"type": "MeshFilter", "generator": generator},
                        {"type": "MeshRenderer", "materials": materials}]}
    if rot: o["rotation"] = r3(rot)
    if children: o["children"] = children
    return o


def box(name, pos, size, color, smooth=0.4, rot=None):
    return mesh(name, pos, {"kind": "box", "size": r3(size)}, [material(color, smooth)], rot)


def hull(name, pos, size, color, rot=None, roundness=0.45):
    return mesh(name, pos, {"kind": "car_hull", "size": r3(size), "segments": 16, "subdivisions": 4,
                            "roundness": roundness}, [material(color, 0.65)], rot)


def along(a, b):
    # Centre, length and Euler turn that lay a shape's local y axis from a to b (turn about x
    # first, towards +z, then about y).
    d = [b[i] - a[i] for i in range(3)]
    length = math.sqrt(sum(c * c for c in d))
    flat = math.hypot(d[0], d[2])
    pitch = math.degrees(math.atan2(flat, d[1]))
    yaw = math.degrees(math.atan2(d[0], d[2])) if flat > 1e-9 else 0.0
    centre = [(a[i] + b[i]) / 2 for i in range(3)]
    return centre, length, [pitch, yaw, 0]


def rod(name, a, b, radius, color, smooth=0.5):
    c, l, rot = along(a, b)
    return mesh(name, c, {"kind": "cylinder", "radius": radius, "height": round(l, 4), "segments": 12},
                [material(color, smooth)], rot)


def limb(name, a, b, thickness, color):
    # A box between two joints: rider limbs and frame tubes with a flat side.
    c, l, rot = along(a, b)
    return box(name, c, (thickness, l, thickness), color, 0.3, rot)


def lamp(name, pos, size, glass, kind, on_material, rot=None, soft=False, beam=None):
    # A lamp the bike's lighting switches: the car's lamp kinds and lit materials.
    o = mesh(name, pos, {"kind": "lamp", "size": r3(size)},
             [material([0.08, 0.08, 0.09, 1], 0.2), material(glass, 0.9, shader="glass", transparent=True)], rot)
    o["components"][1]["castShadows"] = False
    light = {"type": "LightObject", "Health": 20, "GlassMaterialIndex": 1, "BrokenGlassMaterial": "lamp_glass_broken",
             "DestroyClip": "synth:glass_break", "CarLightType": kind, "OnLightMaterial": on_material,
             "IsSoftSwitch": soft}
    if beam:
        light["LightGO"] = beam + "/Beam"
        light["Intensity"] = 1.6
        o["children"] = [{"name": "Beam", "active": False, "position": [0, 0, 0.1], "rotation": [6, 0, 0],
                          "components": [{"type": "Light", "lightType": "Spot", "color": [1, 0.95, 0.85],
                                          "intensity": 2.6, "range": 38, "spotAngle": 56, "shadows": False}]}]
    o["components"].append(light)
    return o


AMBER = [0.6, 0.35, 0.05, 1]


def effects(b):
    # The car's particles and skid mark (the hatchback's, from cars/hatchback.json), placed on the
    # bike: exhaust, boost and backfire at the silencer's end, engine smoke above the engine, a
    # skid mark as wide as the rear tyre.
    with open(os.path.join(OUT, "..", "cars", "hatchback.json")) as f:
        car = json.load(f)["objects"][0]
    vfx = copy.deepcopy(next(c for c in car["children"] if c["name"] == "VFX"))
    tail = b["exhaust"][1]
    for c in vfx["children"]:
        if c["name"] in ("Exhaust", "Boost", "Backfire"):
            c["position"] = r3([tail[0], tail[1], tail[2] - 0.05])
        elif c["name"].startswith("EngineSmoke"):
            e = b["engine"][0]
            c["position"] = r3([e[0], e[1] + b["engine"][1][1] / 2 + 0.05, e[2]])
        elif c["name"] == "SkidMark":
            for comp in c["components"]:
                if comp["type"] == "TrailRenderer":
                    comp["startWidth"] = comp["endWidth"] = b["rear"]["width"]
    return vfx


def wheel_view(radius, width, rim):
    return {"name": "View", "position": [0, 0, 0], "components": [
        {"type": "MeshFilter", "generator": {"kind": "wheel", "radius": radius, "width": width, "segments": 28,
                                             "rimRadius": 0.7}},
        {"type": "MeshRenderer", "materials": [material([0.06, 0.06, 0.07, 1], 0.2), material(rim, 0.7)]},
        {"type": "MeshCollider", "enabled": False, "convex": True}]}


def friction(extremum_slip, extremum, asymptote_slip, asymptote):
    return {"extremumSlip": extremum_slip, "extremumValue": extremum, "asymptoteSlip": asymptote_slip,
            "asymptoteValue": asymptote, "stiffness": 1}


def points(pairs):
    return {"points": [[round(x, 4), round(y, 4)] for x, y in pairs]}


def bike(b):
    L, zf, zr = b["wheelbase"], b["wheelbase"] / 2, -b["wheelbase"] / 2
    rf, rr = b["front"]["radius"], b["rear"]["radius"]
    # Wheel objects sit where the axle is at full extension: the rest pose compresses the spring
    # to its target position, which puts the tyre on the ground.
    # The rear spring's target is chosen so both wheel objects sit at one height: the rider's lean
    # fades with the height difference of the wheel objects, which must read 0 on flat ground.
    yf = rf - b["front"]["travel"] * b["front"]["target"]
    b["rear"]["target"] = round((rr - yf) / b["rear"]["travel"], 4)
    yr = yf
    head = b["head"]        # steering head: the handlebar's pivot, turning about the vertical
    pivot = b["pivot"]      # swing-arm pivot
    col, dark, metal, rim = b["color"], [0.1, 0.1, 0.11, 1], [0.62, 0.63, 0.66, 1], b["rim"]

    # ---- steering: the handlebar carries the fork, which carries the front wheel model ----
    axle_f = [0, yf - head[1], zf - head[2]]  # full-extension front axle in the handlebar's axes
    fork_children = [wheel_view(rf, b["front"]["width"], rim)]
    for side in (-1, 1):
        x = side * (b["front"]["width"] / 2 + 0.04)
        top = [x, -axle_f[1] - 0.05, -axle_f[2] + 0.02]
        fork_children.append(rod("Tube%s" % ("L" if side < 0 else "R"), [x, 0, 0], top, 0.028, metal, 0.8))
    fork_children.append(box("Mudguard", [0, rf + 0.06, 0.02], (b["front"]["width"] + 0.04, 0.03, rf * 1.3), col, 0.6,
                             [8, 0, 0]))
    grip_y, grip_z, half_bar = b["bar"]
    handlebar = {"name": "Handlebar", "position": r3(head), "children": [
        {"name": "FrontFork", "position": r3(axle_f), "children": fork_children},
        rod("Bar", [-half_bar, grip_y, grip_z], [half_bar, grip_y, grip_z], 0.016, dark),
        rod("GripL", [-half_bar - 0.02, grip_y, grip_z], [-half_bar + 0.1, grip_y, grip_z], 0.022, dark),
        rod("GripR", [half_bar - 0.1, grip_y, grip_z], [half_bar + 0.02, grip_y, grip_z], 0.022, dark),
        box("Clamp", [0, grip_y - 0.04, grip_z - 0.02], (0.2, 0.05, 0.08), dark),
        lamp("Head", [0, b["headlamp"][0], b["headlamp"][1]], (0.17, 0.12, 0.06), [1, 1, 0.95, 1], "Main",
             "lamp_head_on", soft=True, beam="Handlebar/Head"),
        lamp("IndicatorFL", [-0.14, b["headlamp"][0] - 0.02, b["headlamp"][1] - 0.02], (0.05, 0.04, 0.04), AMBER,
             "TurnLeft", "lamp_indicator_on"),
        lamp("IndicatorFR", [0.14, b["headlamp"][0] - 0.02, b["headlamp"][1] - 0.02], (0.05, 0.04, 0.04), AMBER,
             "TurnRight", "lamp_indicator_on"),
    ]}

    # ---- rear: the swing arm carries the rear wheel model ----
    axle_r = [0, yr - pivot[1], zr - pivot[2]]  # full-extension rear axle from the pivot
    arm_children = []
    for side in (-1, 1):
        x = side * (b["rear"]["width"] / 2 + 0.04)
        arm_children.append(limb("Arm%s" % ("L" if side < 0 else "R"), [x, 0, 0], [x, axle_r[1], axle_r[2]], 0.05,
                                 b["arm"]))
    arm_children.append(dict(wheel_view(rr, b["rear"]["width"], rim), position=r3(axle_r)))
    rear_fork = {"name": "RearFork", "position": r3(pivot), "children": arm_children}

    # ---- rider: legs fixed to the bike, the upper body on a pivot at the hip ----
    rd = b["rider"]
    hip, shoulder, headc = rd["hip"], rd["shoulder"], rd["head"]
    suit, helmet, boots = rd["suit"], rd["helmet"], [0.08, 0.08, 0.08, 1]
    rel = lambda p: [p[i] - hip[i] for i in range(3)]
    upper = []
    c, l, rot = along(rel([0, hip[1], hip[2]]), rel(shoulder))
    upper.append(box("Torso", c, (0.36, l + 0.08, 0.24), suit, 0.35, rot))
    upper.append(mesh("Helmet", rel(headc), {"kind": "sphere", "radius": 0.135, "segments": 16},
                      [material(helmet, 0.85)]))
    upper.append(box("Visor", rel([0, headc[1] + 0.01, headc[2] + 0.11]), (0.2, 0.07, 0.04), [0.1, 0.12, 0.15, 1],
                     0.95))
    for side in (-1, 1):
        s = "L" if side < 0 else "R"
        sh = [side * 0.19, shoulder[1] - 0.03, shoulder[2]]
        grip = [side * (half_bar - 0.05), head[1] + grip_y, head[2] + grip_z]
        elbow = [side * 0.25, (sh[1] + grip[1]) / 2 - 0.02, (sh[2] + grip[2]) / 2 - 0.06]
        upper.append(limb("UpperArm" + s, rel(sh), rel(elbow), 0.1, suit))
        upper.append(limb("Forearm" + s, rel(elbow), rel(grip), 0.085, suit))
        upper.append(box("Glove" + s, rel(grip), (0.08, 0.08, 0.1), boots))
    legs = []
    for side in (-1, 1):
        s = "L" if side < 0 else "R"
        h = [side * 0.13, hip[1], hip[2]]
        knee = [side * rd["knee"][0], rd["knee"][1], rd["knee"][2]]
        foot = [side * rd["peg"][0], rd["peg"][1], rd["peg"][2]]
        legs.append(limb("Thigh" + s, h, knee, 0.15, suit))
        legs.append(limb("Shin" + s, knee, foot, 0.12, suit))
        legs.append(box("Boot" + s, [foot[0], foot[1] - 0.02, foot[2] + 0.06], (0.1, 0.1, 0.24), boots))
    rider = {"name": "Rider", "components": [
        {"type": "BikeRider", "Torso": "Rider/UpperBody", "MaxPitchAngle": rd["pitch_angle"]}],
        "children": [{"name": "UpperBody", "position": r3(hip), "children": upper}] + legs}

    # ---- frame and bodywork ----
    body = [mesh("Tank", b["tank"][0], {"kind": "car_hull", "size": r3(b["tank"][1]), "segments": 16,
                                        "subdivisions": 4, "roundness": 0.6}, [material(col, 0.7)])]
    body += [hull(n, p, s, c if c else col, rot) for n, p, s, c, rot in b["panels"]]
    body += [box("Seat", b["seat"][0], b["seat"][1], [0.06, 0.06, 0.07, 1], 0.25),
             box("EngineBlock", b["engine"][0], b["engine"][1], [0.22, 0.22, 0.24, 1], 0.5),
             rod("FrameTop", [0, head[1] - 0.06, head[2] - 0.04], [0, pivot[1] + 0.12, pivot[2] - 0.04], 0.04,
                 b["frame"]),
             rod("FrameDown", [0, head[1] - 0.12, head[2]], [0, b["engine"][0][1] - 0.1, b["engine"][0][2] + 0.2],
                 0.035, b["frame"]),
             rod("Exhaust", b["exhaust"][0], b["exhaust"][1], 0.05, [0.55, 0.55, 0.58, 1], 0.85),
             lamp("Tail", b["taillamp"], (0.14, 0.05, 0.04), [0.5, 0.03, 0.03, 1], "Brake", "lamp_brake_on",
                  [0, 180, 0]),
             lamp("TailLight", [0, b["taillamp"][1] + 0.05, b["taillamp"][2]], (0.14, 0.03, 0.035),
                  [0.45, 0.03, 0.03, 1], "Main", "lamp_tail_on", [0, 180, 0]),
             lamp("IndicatorRL", [-0.12, b["taillamp"][1] - 0.03, b["taillamp"][2] + 0.02], (0.05, 0.04, 0.04), AMBER,
                  "TurnLeft", "lamp_indicator_on", [0, 180, 0]),
             lamp("IndicatorRR", [0.12, b["taillamp"][1] - 0.03, b["taillamp"][2] + 0.02], (0.05, 0.04, 0.04), AMBER,
                  "TurnRight", "lamp_indicator_on", [0, 180, 0])]
    # What a bike loses in a crash: the fairing and its mirrors, or the number plate.
    for name, pos, size in b.get("mirrors", []):
        body.append(box(name, pos, size, dark, 0.8))
    by_name = {o["name"]: o for o in body}
    # A tinted screen on the fairing, leaning back over the clocks; it goes with the fairing.
    if "screen" in b:
        parent, pos, size, rot = b["screen"]
        by_name[parent].setdefault("children", []).append(
            mesh("Screen", pos, {"kind": "box", "size": r3(size)},
                 [material([0.12, 0.16, 0.2, 0.6], 0.92, shader="glass", transparent=True)], rot))
    for name, (mass, loose, break_force, anchor, axis, limits, checks) in b["detachables"].items():
        o = by_name[name]
        size = o["components"][0]["generator"]["size"]
        detachable(o, size, mass, loose, break_force, anchor, axis, limits, checks)

    bc = b["bike_config"]
    root = {
        "name": b["name"], "tag": "Untagged", "layer": VEHICLE,
        "components": [
            {"type": "Rigidbody", "mass": b["mass"], "drag": b["drag"], "angularDrag": 0.1,
             "interpolation": "Interpolate"},
            {"type": "CarLighting", "TurnsSwitchHalfRepeatTime": 0.5},
            {"type": "BikeController", "VehicleName": b["name"],
             "Wheels": ["Wheels/Front:BikeWheel", "Wheels/Rear:BikeWheel"], "COM": "COM",
             "BaseViews": ["Body/Tank:MeshRenderer"], "EngineDamageableObject": "Engine:DamageableObject",
             "Engine": b["engine_config"], "Gearbox": b["gearbox"], "Steer": b["steer"], "Bike": bc,
             "Handlebar": "Handlebar", "FrontFork": "Handlebar/FrontFork", "RearFork": "RearFork",
             "FrontComPosition": "FrontCOM", "RearComPosition": "RearCOM"},
            # Dents on the bodywork only: the rider, the forks and the wheels are left whole.
            {"type": "VehicleDamageController", "DamageDistanceCurve": [[0, 1, 0, 0], [1, 0, 0, 0]],
             "IgnoreFindInChildsMeshesAndColliders": ["Wheels", "Rider", "Handlebar", "RearFork"]}],
        "children": [
            {"name": "COM", "position": r3(b["com"])},
            {"name": "FrontCOM", "position": r3(b["com_front"])},
            {"name": "RearCOM", "position": r3(b["com_rear"])},
            {"name": "Engine", "position": r3(b["engine"][0]),
             "components": [{"type": "DamageableObject", "Health": 100, "MaxDamage": 35}]},
            # The frame and the rider's body, kept above the ground at full lean; the tyres are the
            # wheels' own.
            # Both on the vehicle layer, where the computer drivers' probes look for traffic.
            {"name": "Collider", "layer": VEHICLE, "position": r3(b["collider"][0]),
             "components": [{"type": "BoxCollider", "size": r3(b["collider"][1]),
                             "material": {"dynamicFriction": 0.35, "staticFriction": 0.4, "bounciness": 0.05}}]},
            {"name": "RiderCollider", "layer": VEHICLE, "position": r3(b["rider_collider"][0]),
             "components": [{"type": "BoxCollider", "size": r3(b["rider_collider"][1]),
                             "material": {"dynamicFriction": 0.5, "staticFriction": 0.5, "bounciness": 0.02}}]},
            {"name": "Body", "children": body},
            handlebar,
            rear_fork,
            rider,
            {"name": "Wheels", "children": [
                wheel_object("Front", [0, yf, zf], b["front"], b["brakes"][0], steer=1, drive=False,
                             view="Handlebar/FrontFork/View"),
                wheel_object("Rear", [0, yr, zr], b["rear"], b["brakes"][1], steer=0, drive=True,
                             view="RearFork/View")]},
            effects(b),
            {"template": "rigs/car_sound", "name": "Sound",
             "components": [{"type": "CarSFX", "MinEnginePitch": b["sound"][0], "MaxEnginePitch": b["sound"][1]}]},
        ]}
    return {"objects": [root]}


def detachable(obj, size, mass, loose, break_force, anchor, axis, limits, checks):
    # A panel that comes loose on a hinge and falls off (its collider waits, switched off, until
    # then; the frame's box stands in for it while attached). While it hangs it stays on the
    # vehicle layer, out of the way of the bike's own wheels.
    obj["layer"] = VEHICLE
    obj["components"] += [
        {"type": "BoxCollider", "enabled": False, "size": r3(size),
         "material": {"dynamicFriction": 0.4, "staticFriction": 0.4, "bounciness": 0.05}},
        {"type": "DetachableObject", "Mass": mass, "Drag": 0.05, "AngularDrag": 0.5, "LooseForce": loose,
         "BreakForce": break_force,
         "Joints": [{"hingeAnchor": r3(anchor), "hingeAxis": axis, "useLimits": True, "minLimit": limits[0],
                     "maxLimit": limits[1], "bounciness": 0.1}],
         "DamageCheckPoints": [r3(c) for c in checks], "UseLoseHealth": True,
         "SetNewLayerAfterDetach": True, "LayerAfterDetach": {"value": 13}}]
    return obj


def wheel_object(name, pos, w, brake, steer, drive, view):
    return {"name": name, "layer": WHEEL, "position": r3(pos), "components": [
        {"type": "WheelCollider", "radius": w["radius"], "mass": w["mass"], "wheelDampingRate": 0.2,
         "suspensionDistance": w["travel"], "forceAppPointDistance": 0.05,
         "suspensionSpring": {"spring": w["spring"], "damper": w["damper"], "targetPosition": w["target"]},
         "forwardFriction": w["forward"], "sidewaysFriction": w["sideways"]},
        {"type": "BikeWheel", "Health": 100, "MaxDamage": 40, "SteerPercent": steer, "DriveWheel": drive,
         "MaxBrakeTorque": brake, "HandBrakeWheel": drive, "WheelView": view,
         "MaxVisualDamageAngle": 5}]}


def lean_curve(max_steer, wheelbase, limit_speed, cap, understeer):
    # Above `limit_speed` the steering request falls as limit_speed / v, so the steer angle for a
    # steering fraction f is f × max_steer × limit_speed / v and the turn's radius
    # R = wheelbase × v / (f × max_steer × limit_speed). The lean a steady turn needs,
    # atan(v² / (g R)) = atan(v f × max_steer × limit_speed / (g × wheelbase)), depends on x = v × f
    # alone: atan(K x). The tyres' slip makes the bike steer `understeer` times the geometric angle
    # for a given radius (measured on the 50 m circle at 12 m/s), so K is divided by it. Positive
    # steering (right) leans right, the right side down (negative).
    k = math.radians(max_steer) * limit_speed / (G * wheelbase * understeer)
    xs = [0, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 8]
    pts = [(x, -min(cap, math.degrees(math.atan(k * x)))) for x in xs] + [(20, -cap)]
    return points([(-x, -y) for x, y in reversed(pts[1:])] + pts)


def steer_limit(limit_speed):
    return points([(0, 1), (limit_speed, 1)] + [(v, limit_speed / v) for v in (7.5, 10, 15, 20, 30, 45, 70)])


ROAD_STEER, DIRT_STEER = 30, 34
ROAD_L, DIRT_L = 1.42, 1.5
LIMIT_SPEED = 5.0

road_tyre = dict(forward=friction(0.3, 1.05, 0.7, 0.85), sideways=friction(0.2, 1.05, 0.5, 0.8))
dirt_tyre = dict(forward=friction(0.45, 0.95, 1.0, 0.82), sideways=friction(0.3, 0.92, 0.7, 0.78))


def steer(max_steer):
    return {"MaxSteerAngle": max_steer, "EnableSteerLimit": True, "SteerLimitCurve": steer_limit(LIMIT_SPEED),
            "SteerChangeSpeedToVelocity": points([(0, 110), (30, 160), (90, 220)]),
            "SteerChangeSpeedFromVelocity": points([(0, 90), (30, 70), (90, 50)]),
            "MaxVelocityAngleForHelp": 60, "MinSpeedForHelp": 2, "HelpDriftIntensity": 0,
            # A bike turns by leaning, not by the car's yaw-rate help: all four help curves are flat 0.
            "HandBrakeAngularHelpCurve": [[0, 0]], "AngularHelperCurve": [[0, 0]],
            "PositiveChangeIntensity": [[0, 0]], "OppositeChangeIntensity": [[0, 0]]}


road = {
    "name": "RoadBike", "mass": 230, "drag": 0.05, "wheelbase": ROAD_L,
    "color": [0.1, 0.3, 0.8, 1], "rim": [0.75, 0.75, 0.78, 1], "arm": [0.55, 0.56, 0.6, 1], "frame": [0.5, 0.52, 0.56, 1],
    "front": dict(radius=0.3, width=0.12, mass=10, travel=0.12, target=0.45, spring=15000, damper=1400, **road_tyre),
    "rear": dict(radius=0.31, width=0.16, mass=13, travel=0.13, target=None, spring=22000, damper=1800, **road_tyre),
    "brakes": (700, 180),
    "com": [0, 0.62, 0.02], "com_front": [0, 0.58, 0.26], "com_rear": [0, 0.68, -0.26],
    "head": [0, 0.98, 0.5], "bar": (0.05, -0.06, 0.33), "headlamp": (-0.1, 0.12), "pivot": [0, 0.44, -0.14],
    "tank": ([0, 0.96, 0.2], [0.34, 0.24, 0.56]),
    "panels": [("Nose", [0, 0.86, 0.6], [0.34, 0.34, 0.34], None, [-18, 0, 0]),
               ("Belly", [0, 0.42, 0.2], [0.32, 0.2, 0.5], [0.08, 0.2, 0.6, 1], None),
               ("TailSection", [0, 0.92, -0.62], [0.24, 0.16, 0.46], None, [8, 0, 0])],
    "mirrors": [("MirrorL", [-0.3, 1.1, 0.56], [0.11, 0.06, 0.025]), ("MirrorR", [0.3, 1.1, 0.56], [0.11, 0.06, 0.025])],
    "screen": ("Nose", [0, 0.22, -0.06], [0.3, 0.24, 0.012], [-30, 0, 0]),
    # name: (kg, loose force, hinge break force N, hinge anchor, axis, limits deg, check points)
    "detachables": {
        "Nose": (2.5, 20, 3000, [0, 0.17, -0.1], [1, 0, 0], (-5, 60), [[0, 0.05, 0.12], [-0.12, 0, 0], [0.12, 0, 0]]),
        "MirrorL": (0.4, 10, 300, [0.05, 0, 0], [0, 0, 1], (-45, 45), [[0, 0, 0]]),
        "MirrorR": (0.4, 10, 300, [-0.05, 0, 0], [0, 0, 1], (-45, 45), [[0, 0, 0]])},
    "seat": ([0, 0.88, -0.3], [0.27, 0.08, 0.48]),
    "engine": ([0, 0.52, 0.14], [0.3, 0.32, 0.44]),
    "exhaust": ([0.13, 0.34, -0.05], [0.17, 0.6, -0.78]),
    "taillamp": [0, 0.95, -0.86],
    "collider": ([0, 0.74, 0.02], [0.38, 0.62, 1.98]),
    "rider_collider": ([0, 1.24, -0.12], [0.42, 0.42, 0.5]),
    "rider": dict(hip=[0, 0.96, -0.3], shoulder=[0, 1.36, 0.0], head=[0, 1.52, 0.1], knee=(0.2, 0.82, 0.1),
                  peg=(0.16, 0.42, -0.2), suit=[0.12, 0.12, 0.14, 1], helmet=[0.95, 0.95, 0.97, 1], pitch_angle=14),
    "engine_config": {"MaxMotorTorque": 62, "MotorTorqueFromRpmCurve": points(
        [(0, 0.3), (1.3, 0.45), (3, 0.6), (5, 0.76), (7, 0.9), (9, 1.0), (10.5, 0.97), (12, 0.86), (13, 0.7)]),
        "MaxRPM": 12500, "MinRPM": 1300, "CutOffRPM": 12000, "TargetCutOffRPM": 11500, "RPMToNextGear": 11200,
        "RPMToPrevGearDiff": 4000, "ProbabilityBackfire": 0.1},
    "gearbox": {"GearsRatio": [2.65, 1.95, 1.57, 1.33, 1.17, 1.05], "MainRatio": 5.2, "ReversGearRatio": 2.65,
                "ChangeUpGearTime": 0.15, "ChangeDownGearTime": 0.15, "MaxForwardSlipToBlockChangeGear": 0.3,
                "MaxReverseSpeed": 4},
    "steer": steer(ROAD_STEER),
    "bike_config": {"SpeedRollAngle": lean_curve(ROAD_STEER, ROAD_L, LIMIT_SPEED, 48, 1.35),
                    "RollAngualrLimit": points([(0, 0), (2, 1.2), (5, 2.0), (20, 2.5), (90, 3.0)]),
                    "TargetReverseSpeed": 3.5},
    "sound": (0.7, 2.3),
}

dirt = {
    "name": "DirtBike", "mass": 270, "drag": 0.07, "wheelbase": DIRT_L,
    "color": [0.95, 0.45, 0.05, 1], "rim": [0.2, 0.2, 0.22, 1], "arm": [0.3, 0.3, 0.32, 1], "frame": [0.3, 0.3, 0.33, 1],
    "front": dict(radius=0.36, width=0.1, mass=9, travel=0.26, target=0.4, spring=12000, damper=1300, **dirt_tyre),
    "rear": dict(radius=0.34, width=0.14, mass=12, travel=0.28, target=None, spring=15000, damper=1600, **dirt_tyre),
    "brakes": (650, 220),
    "com": [0, 0.72, 0.06], "com_front": [0, 0.68, 0.32], "com_rear": [0, 0.78, -0.22],
    "head": [0, 1.12, 0.52], "bar": (0.1, -0.04, 0.4), "headlamp": (-0.04, 0.16), "pivot": [0, 0.56, -0.12],
    "tank": ([0, 1.06, 0.22], [0.32, 0.22, 0.46]),
    "panels": [("SideL", [-0.12, 0.96, -0.02], [0.06, 0.24, 0.4], [0.96, 0.96, 0.96, 1], None),
               ("SideR", [0.12, 0.96, -0.02], [0.06, 0.24, 0.4], [0.96, 0.96, 0.96, 1], None),
               ("NumberPlate", [0, 1.02, 0.78], [0.26, 0.28, 0.06], [0.96, 0.96, 0.96, 1], [-20, 0, 0]),
               ("RearFender", [0, 1.0, -0.62], [0.2, 0.06, 0.62], None, [12, 0, 0])],
    "detachables": {
        "NumberPlate": (0.6, 15, 800, [0, 0.14, 0], [1, 0, 0], (-10, 70), [[0, 0, 0], [-0.09, 0.05, 0], [0.09, 0.05, 0]])},
    "seat": ([0, 1.02, -0.26], [0.24, 0.08, 0.72]),
    "engine": ([0, 0.6, 0.12], [0.26, 0.34, 0.4]),
    "exhaust": ([0.12, 0.62, 0.02], [0.15, 0.92, -0.74]),
    "taillamp": [0, 1.02, -0.92],
    "collider": ([0, 0.86, 0.02], [0.36, 0.58, 2.0]),
    "rider_collider": ([0, 1.38, -0.14], [0.42, 0.44, 0.46]),
    "rider": dict(hip=[0, 1.1, -0.24], shoulder=[0, 1.56, -0.08], head=[0, 1.74, -0.02], knee=(0.2, 0.96, 0.12),
                  peg=(0.17, 0.5, -0.12), suit=[0.2, 0.3, 0.45, 1], helmet=[0.95, 0.8, 0.1, 1], pitch_angle=18),
    "engine_config": {"MaxMotorTorque": 80, "MotorTorqueFromRpmCurve": points(
        [(0, 0.4), (1.2, 0.55), (3, 0.78), (5, 0.95), (6.5, 1.0), (8, 0.93), (9.5, 0.78), (10.5, 0.6)]),
        "MaxRPM": 10000, "MinRPM": 1200, "CutOffRPM": 9500, "TargetCutOffRPM": 9000, "RPMToNextGear": 8800,
        "RPMToPrevGearDiff": 3200, "ProbabilityBackfire": 0.15},
    "gearbox": {"GearsRatio": [2.9, 2.05, 1.6, 1.3, 1.1], "MainRatio": 5.4, "ReversGearRatio": 2.9,
                "ChangeUpGearTime": 0.2, "ChangeDownGearTime": 0.15, "MaxForwardSlipToBlockChangeGear": 0.4,
                "MaxReverseSpeed": 4},
    "steer": steer(DIRT_STEER),
    "bike_config": {"SpeedRollAngle": lean_curve(DIRT_STEER, DIRT_L, LIMIT_SPEED, 45, 1.35),
                    "RollAngualrLimit": points([(0, 0), (2, 1.1), (5, 1.8), (20, 2.3), (90, 2.8)]),
                    "MaxReverseSpeedForCrash": 5, "MaxSqrGForceForCrash": 120, "TargetReverseSpeed": 3.5},
    "sound": (0.6, 1.9),
}


def write(name, data):
    text = json.dumps(data, indent=1)
    text = re.sub(r"\[\s*(-?[\d.e+-]+(?:,\s*-?[\d.e+-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text)
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        f.write(text + "\n")


write("road_bike", bike(road))
write("dirt_bike", bike(dirt))
print("ok")
