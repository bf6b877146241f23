#!/usr/bin/env python3
# The police and rally cars are built from the coupe and the AWD: run after tuning either of those
# (python3 content/templates/cars/derive_cars.py) so the two stay in step with their base. Each
# gets its own body (add_body.py's looks, a saloon for the police car) and the damage rig laid
# on it (add_damage.py).
import json, os

from add_body import body_details
from add_damage import rig
from hull_shape import Hull

HERE = os.path.dirname(os.path.abspath(__file__))

def load(n): return json.load(open(os.path.join(HERE, n + ".json")))
def save(n, d):
    with open(os.path.join(HERE, n + ".json"), "w") as f:
        json.dump(d, f, indent=1)
        f.write("\n")
def walk(o, fn):
    fn(o)
    for c in o.get("children", []): walk(c, fn)
def comp(o, t): return next(c for c in o["components"] if c["type"] == t)
def wheels(root):
    out = []
    walk(root, lambda o: out.append(o) if any(c["type"] == "WheelCollider" for c in o.get("components", [])) else None)
    return out
def body_color(root):
    body = next(c for c in root["children"] if c["name"] == "Body")
    return tuple(comp(body["children"][0], "MeshRenderer")["materials"][0]["color"][:3])
def recolor(root, old, new):
    def fn(o):
        for c in o.get("components", []):
            if c.get("type") == "MeshRenderer":
                for m in c.get("materials", []):
                    col = m.get("color")
                    if col and all(abs(a - b) < 1e-6 for a, b in zip(col[:3], old)): m["color"] = list(new) + col[3:]
    walk(root, fn)

def find(o, name): return next((c for c in o.get("children", []) if c["name"] == name), None)
def roof(root):
    # The cabin's roof: its height above the car's origin and its middle along z (MeshGenerator::CarCabin).
    cabin = find(find(root, "Body"), "Cabin")
    cs = comp(cabin, "MeshFilter")["generator"]["size"]; cp = cabin["position"]
    g = comp(cabin, "MeshFilter")["generator"]
    hl = cs[2] / 2
    return cp[1] + cs[1] + 0.04 + g.get("crown", 0), cp[2] + (g.get("roofFront", 0.18) + g.get("roofBack", -0.6375)) * hl / 2, cs
def reshape(n, d, look):
    # The derived car's own body and its panels on it.
    save(n, d)
    body_details(os.path.join(HERE, n + ".json"), look)
    rig(os.path.join(HERE, n + ".json"))
    return load(n)
def part(name, pos, gen, mats, rot=None):
    o = {"name": name, "layer": 8, "position": [round(v, 4) for v in pos],
         "components": [{"type": "MeshFilter", "generator": gen},
                        {"type": "MeshRenderer", "materials": mats, "castShadows": False}]}
    if rot: o["rotation"] = rot
    return o
DARK = {"color": [0.08, 0.08, 0.09, 1], "smoothness": 0.3}

# Police car: the coupe's rear-drive turbo drivetrain in a heavier body painted dark blue, a little
# more torque and a boost reserve for the chase; springs and brakes scaled with the mass, so the
# ride height and the brake balance stay the coupe's.
d = load("coupe"); r = d["objects"][0]
recolor(r, body_color(r), (0.06, 0.1, 0.28))
r["name"] = "Police"
rb = comp(r, "Rigidbody"); scale = 1600 / rb["mass"]; rb["mass"] = 1600; rb["drag"] = 0.02
cc = comp(r, "CarController"); cc["VehicleName"] = "Police"
cc["Engine"]["MaxMotorTorque"] = 430
cc["Engine"].update({"EnableBoost": True, "BoostAmount": 5, "BoostAdditionalPower": 0.5})
for w in wheels(r):
    wc = comp(w, "WheelCollider"); wh = comp(w, "Wheel")
    if "suspensionSpring" in wc: wc["suspensionSpring"]["spring"] = round(wc["suspensionSpring"]["spring"] * scale)
    if "MaxBrakeTorque" in wh: wh["MaxBrakeTorque"] = round(wh["MaxBrakeTorque"] * scale)
d = reshape("police", d, "police"); r = d["objects"][0]
# A roof bar of red and blue lenses, lit, so the police car is known at a glance.
top, rz, cs = roof(r)
body = find(r, "Body")
body["children"].append(part("LightBar", [0, top + 0.03, rz], {"kind": "box", "size": [1.0, 0.06, 0.24]}, [DARK]))
for name, x, col in (("LightBarRed", -0.25, [1, 0.1, 0.08, 1]), ("LightBarBlue", 0.25, [0.15, 0.3, 1, 1])):
    body["children"].append(part(name, [x, top + 0.09, rz], {"kind": "box", "size": [0.44, 0.07, 0.2]},
                                 [{"color": col, "shader": "unlit", "emission": [c * 0.6 for c in col[:3]] + [1]}]))
save("police", d)

# Rally car: the AWD's drivetrain, lighter, with longer and softer suspension travel, a shorter
# final drive for the loose surfaces, and tyres that keep more of their grip past the peak when
# sliding; brakes scaled with the mass.
d = load("awd"); r = d["objects"][0]
recolor(r, body_color(r), (0.95, 0.6, 0.08))
r["name"] = "Rally"
rb = comp(r, "Rigidbody"); scale = 1350 / rb["mass"]; rb["mass"] = 1350
cc = comp(r, "CarController"); cc["VehicleName"] = "Rally"
cc["Gearbox"]["MainRatio"] = 4.3
cc["Engine"]["MaxMotorTorque"] = 320
for w in wheels(r):
    wc = comp(w, "WheelCollider"); wh = comp(w, "Wheel")
    wc["suspensionDistance"] = round(wc.get("suspensionDistance", 0.2) * 1.4, 3)
    if "suspensionSpring" in wc: wc["suspensionSpring"]["spring"] = round(wc["suspensionSpring"]["spring"] * 0.8)
    for f in ("forwardFriction", "sidewaysFriction"):
        if f in wc and "asymptoteValue" in wc[f]:
            wc[f]["asymptoteValue"] = round(min(wc[f]["extremumValue"] * 0.9, wc[f]["asymptoteValue"] + 0.1), 3)
    if "MaxBrakeTorque" in wh: wh["MaxBrakeTorque"] = round(wh["MaxBrakeTorque"] * scale)
d = reshape("rally", d, "rally"); r = d["objects"][0]
# A pod of four round spot lamps across the nose, standing on its front edge, and a roof scoop:
# the rally car's own face.
body = find(r, "Body")
hull = find(body, "Hull")
hg = comp(hull, "MeshFilter")["generator"]; hs = hg["size"]; hp = hull["position"]
podZ = hs[2] / 2 - 0.12
for i, x in enumerate((-0.48, -0.16, 0.16, 0.48)):
    body["children"].append(part("PodLamp%d" % i, [x, hp[1] + Hull(hg).top(x, podZ) + 0.07, hp[2] + podZ],
                                 {"kind": "lamp", "size": [0.2, 0.2, 0.09], "radius": 0.1, "segments": 16},
                                 [DARK, {"color": [1, 0.97, 0.85, 1], "smoothness": 0.9}]))
top, rz, cs = roof(r)
body["children"].append(part("RoofScoop", [0, top + 0.05, rz + cs[2] * 0.12], {"kind": "ramp", "size": [0.4, 0.1, 0.45]},
                             [comp(hull, "MeshRenderer")["materials"][0]]))
save("rally", d)
