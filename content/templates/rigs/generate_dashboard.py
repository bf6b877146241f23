#!/usr/bin/env python3
"""Lays out the dashboard of the player rigs (rigs/player_desktop.json, rigs/player_mobile.json).

Rewrites, in both rigs, the "Dashboard" panel under "GamePanelUI", the CarStateUI fields that point
into it, and the TachometerScale that draws the rev counter's numbers, ticks and red band for the
bound car; the plan view of the car is kept as it is. Run it after changing the layout here:

    python3 content/templates/rigs/generate_dashboard.py

The layout, in canvas units of the 1920x1080 reference (0.667 px per unit at 1280x720):
  - a dial of 320 across: a revolution ring swept clockwise over 270 degrees, from the lower left
    (0 rpm, needle angle 135) to the lower right (the maximum, -135), leaving the bottom quarter
    free for the "x1000 rpm" caption; ticks and a red band just inside the ring; the numbers
    inside those; the needle reaches only to 72 units, short of the numbers (their nearest edge
    is at about 80), so needle and numbers never overlap; the gear in the hub at the centre;
  - the speed, its unit, the turbo gauge and the boost bar to the right of the dial.
  Every text is at least 28 units tall: 18.7 px at 1280x720 on the desktop, and 14.9 px on the
  mobile layout, whose panel is drawn at 0.8 of that size.
"""

import collections
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

TEXT = [0.86, 0.93, 1.0, 1]
DIM = [1, 1, 1, 0.6]
RED = [0.92, 0.16, 0.12, 0.95]

PANEL_W, PANEL_H = 620, 350
DIAL = (180, 175)          # the dial's centre in the panel
ZERO_ANGLE, MAX_ANGLE = 135, -135
MIN_TEXT = 28              # the smallest text, canvas units


def rect(size, anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    return collections.OrderedDict([
        ("type", "RectTransform"),
        ("anchorMin", list(anchor)), ("anchorMax", list(anchor)),
        ("pivot", list(pivot)), ("sizeDelta", list(size)),
    ])


def node(name, position, components, children=None, rotation=None, scale=None, active=None):
    n = collections.OrderedDict([("name", name)])
    if active is not None:
        n["active"] = active
    n["layer"] = 0
    n["position"] = [position[0], position[1], 0]
    if rotation is not None:
        n["rotation"] = [0, 0, rotation]
    if scale is not None:
        n["scale"] = [scale, scale, 1]
    n["components"] = components
    if children:
        n["children"] = children
    return n


def image(color, shape="Rectangle", **extra):
    c = collections.OrderedDict([("type", "Image"), ("color", color), ("shape", shape)])
    c.update(extra)
    return c


def text(value, size, color=TEXT, alignment="MiddleCenter"):
    assert size >= MIN_TEXT, value
    return collections.OrderedDict([("type", "Text"), ("text", value), ("fontSize", size),
                                    ("color", color), ("alignment", alignment)])


def tachometer():
    ring = 300
    return node("Tachometer", DIAL, [rect((320, 320), (0, 0)), image([0.04, 0.05, 0.07, 0.92], "Circle")], [
        node("TachoTrack", (0, 0), [rect((ring, ring)), image([1, 1, 1, 0.12], "Ring", ringThickness=14,
                                                              fillMethod="Radial360", fillAmount=0.75)],
             rotation=ZERO_ANGLE),
        node("RedZone", (0, 0), [rect((268, 268)), image(RED, "Ring", ringThickness=14, fillMethod="Radial360",
                                                         fillAmount=0.05)]),
        node("TachoFill", (0, 0), [rect((ring, ring)), image(TEXT, "Ring", ringThickness=14,
                                                             fillMethod="Radial360", fillAmount=0)],
             rotation=ZERO_ANGLE),
        node("Tick", (0, 128), [rect((5, 16)), image([1, 1, 1, 0.9])], active=False),
        node("Number", (0, 100), [rect((56, 36)), text("0", 30)], active=False),
        node("RpmCaption", (0, -108), [rect((170, 34)), text("x1000 rpm", MIN_TEXT, DIM)]),
        node("ArrowPivot", (0, 0), [rect((0, 0))], [
            node("Arrow", (0, 0), [rect((6, 72), pivot=(0.5, 0)), image(TEXT)]),
        ], rotation=ZERO_ANGLE),
        node("Hub", (0, 0), [rect((76, 76)), image([0.07, 0.08, 0.1, 1], "Circle",
                                                   outlineColor=[1, 1, 1, 0.25], outlineWidth=2)]),
        node("GearText", (0, 0), [rect((76, 76)), text("N", 54)]),
    ])


def readouts():
    return [
        node("SpeedText", (490, 210), [rect((240, 100), (0, 0)), text("0", 96, [1, 1, 1, 1], "MiddleRight")]),
        node("MeasurementUnits", (490, 142), [rect((240, 40), (0, 0)), text("kmh", 32, DIM, "MiddleRight")]),
        node("TurboState", (395, 292), [rect((84, 84), (0, 0)), image([0.04, 0.05, 0.07, 0.9], "Circle")], [
            node("TurboTrack", (0, 0), [rect((76, 76)), image([1, 1, 1, 0.18], "Ring", ringThickness=5)]),
            node("TurboArrow", (0, 0), [rect((0, 0))], [
                node("Needle", (0, 0), [rect((4, 32), pivot=(0.5, 0)), image([1.0, 0.72, 0.18, 1])]),
            ]),
            node("TurboLabel", (118, 0), [rect((140, 34)), text("TURBO", MIN_TEXT, DIM)]),
        ]),
        node("BoostState", (480, 62), [rect((250, 40), (0, 0))], [
            node("BoostLabel", (-95, 0), [rect((70, 34)), text("NOS", MIN_TEXT, DIM)]),
            node("BoostTrack", (30, 0), [rect((170, 16)), image([1, 1, 1, 0.15], "Rounded", cornerRadius=8)]),
            node("BoostFill", (30, 0), [rect((170, 16)), image([0.35, 0.8, 1.0, 1], "Rounded", cornerRadius=8,
                                                               fillMethod="Horizontal", fillAmount=1)]),
        ]),
    ]


def find(o, name):
    if o.get("name") == name:
        return o
    for c in o.get("children", []):
        r = find(c, name)
        if r:
            return r
    return None


def component(o, kind):
    return next(c for c in o["components"] if c["type"] == kind)


def lay_out(path, mobile):
    with open(path) as f:
        rig = json.load(f, object_pairs_hook=collections.OrderedDict)
    root = rig["objects"][0]
    panel = find(root, "GamePanelUI")
    old = find(panel, "Dashboard")
    plan = find(old, "PlanView") or find(panel, "PlanView")
    base = "GamePanelUI/Dashboard"
    tacho = base + "/Tachometer"
    children = [tachometer()] + readouts()
    if mobile:
        # Top middle, at 0.8 (the buttons take the corners); the plan view on its left.
        dash = node("Dashboard", (0, -16), [rect((PANEL_W, PANEL_H), (0.5, 1), (0.5, 1)),
                                            collections.OrderedDict([("type", "Panel")])], children, scale=0.8)
        plan["position"] = [-(PANEL_W * 0.8 / 2) - 16 - 130 * 0.8 / 2, -16 - PANEL_H * 0.8 / 2, 0]
        plan["scale"] = [0.8, 0.8, 1]
        panel["children"] = [dash] + [c for c in panel["children"] if c.get("name") not in ("Dashboard",)]
        plan_path = "GamePanelUI/PlanView"
    else:
        # Bottom right, with the plan view hanging off its left side.
        dash = node("Dashboard", (-36, 36), [rect((PANEL_W, PANEL_H), (1, 0), (1, 0)),
                                             collections.OrderedDict([("type", "Panel")])], children + [plan])
        panel["children"] = [dash] + [c for c in panel["children"] if c.get("name") != "Dashboard"]
        plan_path = base + "/PlanView"

    ui = component(panel, "CarStateUI")
    ui.update({
        "CurrentSpeedText": base + "/SpeedText:Text",
        "CurrentGearText": tacho + "/GearText:Text",
        "MeasurementUnits": base + "/MeasurementUnits:Text",
        "GearCircleImage": tacho + "/TachoFill:Image",
        "ArrowImage": tacho + "/ArrowPivot/Arrow:Image",
        "ArrowRotateTransform": tacho + "/ArrowPivot",
        "ZeroRpmArrowAngle": ZERO_ANGLE,
        "MaxRpmArrowAnle": MAX_ANGLE,
        "FillTachometrImage": tacho + "/TachoFill:Image",
        "ZeroRpmFill": 0,
        "MaxRpmFill": (ZERO_ANGLE - MAX_ANGLE) / 360,
        "TurboStateGO": base + "/TurboState",
        "TurboArrowTransform": base + "/TurboState/TurboArrow",
        "BoostStateGO": base + "/BoostState",
        "BoostFillImage": base + "/BoostState/BoostFill:Image",
        "WheelImageRef": plan_path + "/WheelIcon:Image",
        "EngineImage": plan_path + "/EngineIcon:Image",
    })
    scale = collections.OrderedDict([
        ("type", "TachometerScale"),
        ("Dashboard", "GamePanelUI:CarStateUI"),
        ("LabelRef", tacho + "/Number:Text"),
        ("TickRef", tacho + "/Tick:Image"),
        ("RedZoneImage", tacho + "/RedZone:Image"),
        ("LabelRadius", 102),
        ("TickRadius", 126),
        ("MinorTickScale", 0.55),
    ])
    panel["components"] = [c for c in panel["components"] if c["type"] != "TachometerScale"] + [scale]
    parts = component(root, "PlayerController")["InitializeObjects"]
    if "GamePanelUI:TachometerScale" not in parts:
        parts.insert(parts.index("GamePanelUI:CarStateUI") + 1, "GamePanelUI:TachometerScale")

    with open(path, "w") as f:
        f.write(json.dumps(rig, indent=1, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    lay_out(os.path.join(HERE, "player_desktop.json"), mobile=False)
    lay_out(os.path.join(HERE, "player_mobile.json"), mobile=True)
