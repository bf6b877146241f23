#!/usr/bin/env python3
"""The two trailers (a flatbed with a load of crates, a closed box on two axles) and the pickup's
tow hitch. Run from anywhere after changing either trailer or the hitch:

    python3 content/templates/trailers/generate_trailers.py

It writes trailers/flatbed.json and trailers/box.json whole, and in cars/pickup.json rewrites only
what it owns: the "TrailerConnector" hitch point, the "TowBall" model and the "HitchTrigger"
volume beside them, and the CarController's TrailerConnectorPosition and TrailerConnectorMask.
docs/trailers.md explains the values.

Trailer axes: +z points to the tow eye (towards the car), the root stands on the ground.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CARS = os.path.join(os.path.dirname(HERE), "cars")
VEHICLE, TRIGGER, WHEEL = 8, 12, 14

# The pickup's hitch, in its own axes, and its reach: a tow eye within HITCH_REACH of the hitch
# point is in reach. The ball sits 0.3 m behind the rear bumper face.
HITCH = (0.0, 0.55, -2.9)
HITCH_REACH = 0.45
# Where the hitch stands above the ground with the pickup at rest on its springs (its root rests at
# ground level), so an unhitched trailer's eye waits at that height.
HITCH_HEIGHT = HITCH[1]

HOUSING = {"color": [0.08, 0.08, 0.09, 1], "smoothness": 0.2}
STEEL = {"color": [0.32, 0.33, 0.35, 1], "smoothness": 0.5}
DARK = {"color": [0.12, 0.12, 0.13, 1], "smoothness": 0.3}


def num(x):
    x = round(x, 4)
    return int(x) if x == int(x) else x


def r3(v):
    return [num(x) for x in v]


def glass(color):
    return {"color": color, "smoothness": 0.9, "shader": "glass", "transparent": True}


def mesh(name, pos, gen, materials, collider=None, rot=None, layer=None):
    comps = [{"type": "MeshFilter", "generator": gen}, {"type": "MeshRenderer", "materials": materials}]
    if collider:
        comps.append(collider)
    o = {"name": name, "position": r3(pos), "components": comps}
    if rot:
        o["rotation"] = r3(rot)
    if layer is not None:
        o["layer"] = layer
    return o


def box(name, pos, size, material, collide=False, friction=None):
    col = None
    if collide:
        col = {"type": "BoxCollider", "size": r3(size)}
        if friction is not None:
            col["material"] = {"dynamicFriction": friction, "staticFriction": friction, "bounciness": 0.0}
    return mesh(name, pos, {"kind": "box", "size": r3(size)}, [material], col)


def lamp(name, pos, size, kind, glass_color, on_material):
    o = mesh(name, pos, {"kind": "lamp", "size": r3(size)}, [HOUSING, glass(glass_color)], rot=(0, 180, 0))
    o["components"][1]["castShadows"] = False
    o["components"].append({"type": "LightObject", "Health": 20, "GlassMaterialIndex": 1,
                            "BrokenGlassMaterial": "lamp_glass_broken", "DestroyClip": "synth:glass_break",
                            "CarLightType": kind, "OnLightMaterial": on_material, "IsSoftSwitch": False})
    return o


def lamps(rear_z, y, half_width):
    # The car's lamp kinds at the trailer's tail: brake, tail (with the headlights), reversing and
    # the indicators, left and right.
    out = []
    for side, sx in (("L", -1), ("R", 1)):
        x = sx * half_width
        out.append(lamp("Tail" + side, (x, y, rear_z), (0.24, 0.1, 0.05), "Brake", [0.5, 0.03, 0.03, 1], "lamp_brake_on"))
        out.append(lamp("TailLight" + side, (x, y + 0.07, rear_z), (0.24, 0.035, 0.04), "Main", [0.45, 0.03, 0.03, 1],
                        "lamp_tail_on"))
        out.append(lamp("Reverse" + side, (x - sx * 0.22, y, rear_z), (0.14, 0.08, 0.04), "Reverse", [0.8, 0.8, 0.8, 1],
                        "lamp_reverse_on"))
        out.append(lamp("IndicatorR" + side, (x, y - 0.085, rear_z), (0.2, 0.05, 0.04),
                        "TurnLeft" if sx < 0 else "TurnRight", [0.6, 0.35, 0.05, 1], "lamp_indicator_on"))
    return {"name": "Lamps", "children": out}


# A trailer wheel: the pickup's rear tyre on a smaller rim, braked, never driven or steered. At
# rest (target position 0.5) the wheel's centre stands half the travel above its attachment point,
# as on the cars, so the attachment at radius - travel / 2 puts the root at ground level.
RADIUS, WIDTH, TRAVEL = 0.33, 0.22, 0.2


def wheel(name, x, z, spring, brake):
    wc = {"type": "WheelCollider", "radius": RADIUS, "mass": 22, "wheelDampingRate": 0.25,
          "suspensionDistance": TRAVEL, "forceAppPointDistance": 0.1,
          "suspensionSpring": {"spring": spring, "damper": round(spring * 0.1), "targetPosition": 0.5},
          "forwardFriction": {"extremumSlip": 0.4, "extremumValue": 0.95, "asymptoteSlip": 0.85, "asymptoteValue": 0.75,
                              "stiffness": 1},
          "sidewaysFriction": {"extremumSlip": 0.22, "extremumValue": 0.92, "asymptoteSlip": 0.55,
                               "asymptoteValue": 0.72, "stiffness": 1}}
    wh = {"type": "Wheel", "Health": 100, "MaxDamage": 40, "SteerPercent": 0, "DriveWheel": False,
          "MaxBrakeTorque": brake, "HandBrakeWheel": False, "WheelView": "Wheels/%s/View" % name, "MaxVisualDamageAngle": 5}
    view = {"name": "View", "components": [
        {"type": "MeshFilter", "generator": {"kind": "wheel", "radius": RADIUS, "width": WIDTH, "segments": 20}},
        {"type": "MeshRenderer", "materials": [dict(HOUSING), {"color": [0.6, 0.6, 0.62, 1], "smoothness": 0.6}]}]}
    return {"name": name, "layer": WHEEL, "position": r3((x, RADIUS - TRAVEL / 2, z)), "components": [wc, wh],
            "children": [view]}


def trailer(name, vehicle_name, mass, length, width, deck_y, axles, spring, brake, com, body, drawbar=1.3):
    """A trailer `length` m long (body only) with its front at z = length / 2, a drawbar of
    `drawbar` m ahead of it ending in the tow eye at the hitch's height, the support leg just
    behind the eye, wheels at the given axle positions (z, m)."""
    front = length / 2
    eye_z = front + drawbar
    eye = (0, HITCH_HEIGHT, eye_z)
    leg_z = eye_z - 0.45
    # Standing alone the leg's foot is 2 cm into the ground, so the leg carries the drawbar; hitched
    # it folds 0.3 m up, clear of ramps and kerbs.
    leg_down = (0, -0.02, leg_z)
    leg_up = (0, 0.28, leg_z)
    wheels = []
    for i, z in enumerate(axles):
        suffix = "" if len(axles) == 1 else str(i + 1)
        wheels.append(wheel("L" + suffix, -(width / 2 - 0.16), z, spring, brake))
        wheels.append(wheel("R" + suffix, width / 2 - 0.16, z, spring, brake))
    bar_y = HITCH_HEIGHT
    children = [
        {"name": "COM", "position": r3(com)},
        {"name": "Body", "children": body + [
            box("Drawbar", (0, bar_y, front + drawbar / 2 - 0.05), (0.12, 0.1, drawbar + 0.1), STEEL),
            box("DrawbarL", (-0.35, bar_y, front + drawbar * 0.3), (0.08, 0.08, drawbar * 0.65), STEEL),
            box("DrawbarR", (0.35, bar_y, front + drawbar * 0.3), (0.08, 0.08, drawbar * 0.65), STEEL),
        ]},
        lamps(-length / 2 - 0.03, deck_y - 0.12, width / 2 - 0.18),
        {"name": "Wheels", "children": wheels},
        # The tow eye: a solid ring on the "Trigger" layer, the layer the pickup's hitch volume
        # looks for (it collides with vehicles, not with roads or other triggers).
        mesh("TowEye", eye, {"kind": "sphere", "radius": 0.07, "segments": 10}, [STEEL],
             {"type": "SphereCollider", "radius": 0.07}, layer=TRIGGER),
        {"name": "SupportLeg", "position": r3(leg_down), "children": [
            box("Post", (0, bar_y / 2 + 0.1, 0), (0.07, bar_y - 0.1, 0.07), DARK),
            box("Foot", (0, 0.04, 0), (0.22, 0.08, 0.22), DARK, collide=True, friction=1.0),
        ]},
    ]
    controller = {"type": "TrailerController", "VehicleName": vehicle_name,
                  "Wheels": ["Wheels/%s:Wheel" % w["name"] for w in wheels], "COM": "COM",
                  "BaseViews": ["Body/Deck:MeshRenderer"],
                  "TrailerConnectorPosition": "TowEye", "TrailerSupportObject": "SupportLeg",
                  "ConnectedSupportPosition": r3(leg_up), "DisconnectedSupportPosition": r3(leg_down),
                  "ConnectSpeed": 2,
                  # The primary axis is up: the hitch turns freely enough to take a tight turn
                  # (75 degrees either way), pitches 35 degrees over crests and dips and rolls 20.
                  "JointConfig": {"Axis": [0, 1, 0], "XMotion": "Limited", "YMotion": "Limited", "ZMotion": "Limited",
                                  "AngularXMotion": "Limited", "AngularYMotion": "Limited", "AngularZMotion": "Limited",
                                  "LowAngularXLimit": -75, "HighAngularXLimit": 75, "AngularYLimit": 20,
                                  "AngularZLimit": 35, "BrakeForce": 90000, "BreakTorque": 60000}}
    return {"objects": [{"name": name, "layer": VEHICLE, "components": [
        {"type": "Rigidbody", "mass": mass, "drag": 0.02, "angularDrag": 0.1, "interpolation": "Interpolate"},
        controller,
        # The lamps follow the towing car's lighting; a trailer has no engine, sound or dashboard.
        {"type": "CarLighting", "TurnsSwitchHalfRepeatTime": 0.5}],
        "children": children}]}


def save(path, d):
    with open(path, "w") as f:
        json.dump(d, f, indent=1)
        f.write("\n")


# ---- flatbed: 4.2 m of deck on one axle, three crates strapped on; 1,100 kg with the load.
FLAT_LEN, FLAT_W, DECK_Y = 4.2, 2.0, 0.8
flat_body = [
    box("Deck", (0, DECK_Y, 0), (FLAT_W, 0.12, FLAT_LEN), {"color": [0.45, 0.3, 0.16, 1], "smoothness": 0.25}, collide=True),
    box("Chassis", (0, DECK_Y - 0.13, 0), (0.9, 0.14, FLAT_LEN - 0.2), STEEL),
    box("FenderL", (-FLAT_W / 2 + 0.16, DECK_Y + 0.12, -0.1), (0.28, 0.05, 0.9), DARK),
    box("FenderR", (FLAT_W / 2 - 0.16, DECK_Y + 0.12, -0.1), (0.28, 0.05, 0.9), DARK),
    {"name": "Load", "children": [
        box("CrateFront", (0, DECK_Y + 0.46, 1.2), (1.5, 0.8, 1.2), {"color": [0.62, 0.48, 0.28, 1], "smoothness": 0.2},
            collide=True),
        box("CrateMiddle", (-0.35, DECK_Y + 0.36, -0.2), (0.9, 0.6, 1.0), {"color": [0.58, 0.44, 0.25, 1], "smoothness": 0.2},
            collide=True),
        box("CrateRear", (0.3, DECK_Y + 0.31, -1.35), (1.1, 0.5, 0.9), {"color": [0.65, 0.5, 0.3, 1], "smoothness": 0.2},
            collide=True),
        box("Strap", (0, DECK_Y + 0.87, 1.2), (1.56, 0.02, 0.06), DARK),
    ]},
]
save(os.path.join(HERE, "flatbed.json"),
     trailer("FlatbedTrailer", "Flatbed Trailer", 1100, FLAT_LEN, FLAT_W, DECK_Y, [-0.15], 36000, 1500,
             (0, 0.9, 0.3), flat_body))

# ---- box: a closed 4.6 m body on one axle, 1,450 kg.
BOX_LEN, BOX_W, BOX_H = 4.6, 2.0, 1.9
box_body = [
    box("Deck", (0, DECK_Y, 0), (BOX_W, 0.12, BOX_LEN), DARK, collide=True),
    box("Shell", (0, DECK_Y + 0.06 + BOX_H / 2, 0), (BOX_W, BOX_H, BOX_LEN), {"color": [0.82, 0.83, 0.85, 1], "smoothness": 0.55},
        collide=True),
    box("Stripe", (0, DECK_Y + 0.5, 0), (BOX_W + 0.01, 0.12, BOX_LEN - 0.4), {"color": [0.1, 0.3, 0.6, 1], "smoothness": 0.5}),
    box("Door", (0, DECK_Y + 0.06 + BOX_H / 2, -BOX_LEN / 2 - 0.005), (BOX_W - 0.2, BOX_H - 0.2, 0.02),
        {"color": [0.7, 0.71, 0.73, 1], "smoothness": 0.5}),
    box("Chassis", (0, DECK_Y - 0.13, 0), (0.9, 0.14, BOX_LEN - 0.2), STEEL),
]
save(os.path.join(HERE, "box.json"),
     trailer("BoxTrailer", "Box Trailer", 1450, BOX_LEN, BOX_W, DECK_Y, [-0.3], 42000, 1700,
             (0, 1.25, 0.2), box_body))


# ---- the pickup's hitch.
def find(o, name):
    return next((c for c in o.get("children", []) if c["name"] == name), None)


path = os.path.join(CARS, "pickup.json")
d = json.load(open(path))
root = d["objects"][0]
hitch_parts = [
    {"name": "TrailerConnector", "position": r3(HITCH)},
    mesh("TowBall", HITCH, {"kind": "sphere", "radius": 0.05, "segments": 10}, [{"color": [0.5, 0.5, 0.5, 1], "smoothness": 0.8}]),
    # The hitch's reach: a trigger on the car's own layer, which meets the trailers' tow eyes on the
    # "Trigger" layer (two triggers never meet).
    {"name": "HitchTrigger", "layer": VEHICLE, "position": r3(HITCH),
     "components": [{"type": "SphereCollider", "isTrigger": True, "radius": HITCH_REACH}]},
]
# In place when they are there already (after the wheels), else at the end.
names = [c["name"] for c in hitch_parts]
kids = root["children"]
at = next((i for i, c in enumerate(kids) if c["name"] in names), len(kids))
kids = [c for c in kids if c["name"] not in names]
root["children"] = kids[:at] + hitch_parts + kids[at:]
cc = next(c for c in root["components"] if c["type"] == "CarController")
cc["TrailerConnectorPosition"] = "TrailerConnector"
cc["TrailerConnectorMask"] = 1 << TRIGGER
save(path, d)
