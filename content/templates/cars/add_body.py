#!/usr/bin/env python3
# The body of each car: the hull's side view (its profile, crown and arch flares), the cabin's
# place, length and the lean of its windscreen and rear window, the lamps set into the nose and
# tail, wheel arches cut into the hull over each axle (from the wheels' positions and radii),
# door mirrors at the foot of the windscreen pillars, the glass's tint and the pickup's open bed.
# Run after changing a base car's body or wheels, then add_damage.py (which lays the panels on
# the hull) and derive_cars.py for the police and rally cars (which runs both again on them):
#   python3 content/templates/cars/add_body.py && python3 content/templates/cars/add_damage.py && \
#   python3 content/templates/cars/derive_cars.py
# Running it again replaces what it added before. Only looks change here: the car's collider,
# mass and wheels are left as they are.
import json, os

from add_damage import BASE_CARS, HERE, VEHICLE, comp, find, r4
from add_effects import lamps
from hull_shape import Hull

# Tinted glass: dark blue-grey, three quarters opaque face on, so the cabin reads as windows and
# only shapes show through (the shader makes it more mirror-like at grazing angles).
GLASS = {"color": [0.1, 0.13, 0.17, 0.75], "smoothness": 0.92, "shader": "glass", "transparent": True}
MIRROR_GLASS = {"color": [0.72, 0.78, 0.84, 1], "smoothness": 0.95}

# Each body's look. profile: side-view stations of the hull (t from 0 at the tail to 1 at the
# nose; bottom and top as fractions of the hull's height), flat at the top under the cabin.
# cabin: z of the windscreen's foot and of the rear window's foot, z where the roof starts and
# ends (body space), the cabin's height and how much it narrows to the roof.
SHAPES = {
    # Short bonnet, tall cabin whose roof runs nearly to the tail, a near-vertical hatch.
    "hatchback": {
        "profile": [[0, 0.12, 0.89], [0.035, 0.02, 0.96], [0.075, 0, 1], [0.75, 0, 1], [0.88, 0, 0.92],
                    [0.96, 0.03, 0.84], [1, 0.12, 0.79]],
        "roundness": 0.4, "crown": 0.03,
        "cabin": {"front": 0.95, "rear": -1.68, "roofFront": 0.12, "roofBack": -1.5, "height": 0.62, "taper": 0.16, "crown": 0.04}},
    # Long low bonnet, low roof, a fastback sloping into a short tail with a lip.
    "coupe": {
        "profile": [[0, 0.12, 0.93], [0.03, 0.03, 1.03], [0.11, 0, 1], [0.58, 0, 1], [0.78, 0, 0.92],
                    [0.95, 0.04, 0.83], [1, 0.14, 0.78]],
        "roundness": 0.45, "crown": 0.04,
        "cabin": {"front": 0.35, "rear": -1.7, "roofFront": -0.3, "roofBack": -0.92, "height": 0.44, "taper": 0.3, "crown": 0.05}},
    # A three-box sports saloon: medium bonnet, upright cabin, a flat boot with a wing on it;
    # flared arches.
    "awd": {
        "profile": [[0, 0.1, 0.9], [0.04, 0.02, 0.98], [0.1, 0, 1], [0.67, 0, 1], [0.83, 0, 0.95],
                    [0.96, 0.03, 0.87], [1, 0.1, 0.82]],
        "roundness": 0.3, "crown": 0.03, "archFlare": 0.04, "wing": True,
        "cabin": {"front": 0.75, "rear": -1.15, "roofFront": 0.2, "roofBack": -0.75, "height": 0.58, "taper": 0.2, "crown": 0.04}},
    # A tall square nose and bonnet, an upright cab with a flat rear window, an open bed.
    "pickup": {
        "profile": [[0, 0.08, 1], [0.03, 0, 1], [0.72, 0, 1], [0.9, 0, 0.97], [1, 0.1, 0.9]],
        "roundness": 0.15, "crown": 0.02,
        "cabin": {"front": 1.15, "rear": -0.45, "roofFront": 0.75, "roofBack": -0.39, "height": 0.75, "taper": 0.1, "crown": 0.03}},
    # The police car: a saloon on the coupe's wheelbase, with a long boot.
    "police": {
        "profile": [[0, 0.12, 0.93], [0.04, 0.02, 0.99], [0.1, 0, 1], [0.63, 0, 1], [0.8, 0, 0.94],
                    [0.95, 0.04, 0.85], [1, 0.14, 0.8]],
        "roundness": 0.35, "crown": 0.03,
        "cabin": {"front": 0.55, "rear": -1.25, "roofFront": -0.05, "roofBack": -0.85, "height": 0.52, "taper": 0.22, "crown": 0.04}},
}
# The rally car: the AWD's saloon with wide box flares over its wheels and no wing (derive_cars.py
# gives it its lamp pod and roof scoop).
SHAPES["rally"] = dict(SHAPES["awd"], archFlare=0.09, wing=False)

def cabin_shape(hull, cabin, c):
    # The cabin stands on the hull's flat top, sunk 2 cm so no seam shows at its sides.
    g = comp(cabin, 'MeshFilter')['generator']
    hg = comp(hull, 'MeshFilter')['generator']
    hl = (c["front"] - c["rear"]) / 2; cz = (c["front"] + c["rear"]) / 2
    g['size'] = r4([g['size'][0], c["height"], c["front"] - c["rear"]])
    g['roofFront'] = round((c["roofFront"] - cz) / hl, 4)
    g['roofBack'] = round((c["roofBack"] - cz) / hl, 4)
    g['cabinTaper'] = c["taper"]
    g['crown'] = c["crown"]
    cabin['position'] = r4([0, hull['position'][1] + hg['size'][1] / 2 - 0.02, cz])

def interior(body, cabin):
    # A dark block of seats and dashboard under the glass, so the windows show a cabin, not the
    # paint of the hull's top through them; kept 5 cm inside the sloping glass at its top.
    body['children'] = [c for c in body['children'] if c['name'] != 'Interior']
    g = comp(cabin, 'MeshFilter')['generator']
    (w, h, l), cp = g['size'], cabin['position']
    top = 0.34
    f = top / h
    front, rear = l / 2, -l / 2
    roof_front, roof_back = g.get('roofFront', 0.18) * l / 2, g.get('roofBack', -0.6375) * l / 2
    z1, z0 = front + (roof_front - front) * f - 0.05, rear + (roof_back - rear) * f + 0.05
    half = w / 2 * (1 - g.get('cabinTaper', 0.22) * f) - 0.05
    body['children'].append({
        "name": "Interior", "layer": VEHICLE, "position": r4([0, cp[1] + top / 2, cp[2] + (z0 + z1) / 2]),
        "components": [{"type": "MeshFilter", "generator": {"kind": "box", "size": r4([2 * half, top, z1 - z0])}},
                       {"type": "MeshRenderer", "materials": [{"color": [0.07, 0.07, 0.08, 1], "smoothness": 0.1}], "castShadows": False}]})

def set_lamps(body, hull):
    # Head and tail lamps sit in the nose and the tail under the hull's top edge there, and in
    # from its rounded corners; add_effects.py builds the set of lamps from these two.
    hg = comp(hull, 'MeshFilter')['generator']
    shape = Hull(hg)
    hy = hull['position'][1]; hl = hg['size'][2] / 2
    lamp_root = find(body, 'Lamps')
    head, tail = find(lamp_root, 'HeadL')['position'], find(lamp_root, 'TailL')['position']
    nose, rear = shape.station(hl), shape.station(-hl)
    head = [-min(abs(head[0]), nose[0] - 0.17), hy + nose[2] - 0.08, head[2]]
    tail = [-min(abs(tail[0]), rear[0] - 0.16), hy + rear[2] - 0.11, tail[2]]
    for name, lamp_y, low in (('BumperFront', head[1] - 0.125, 'the front indicators'), ('BumperRear', tail[1] - 0.11, 'the rear indicators')):
        b = find(body, name)
        top = b['position'][1] + comp(b, 'MeshFilter')['generator']['size'][1] / 2
        assert lamp_y > top, "%s would sit in %s: raise the hull's end" % (low, name)
    lamp_root['children'] = lamps(head, tail)

def open_bed(body):
    # The pickup's bed: floor, sides and a front wall round an open load space; the tailgate
    # (add_damage.py) closes its back.
    bed = find(body, 'Bed')
    if not bed: return
    g = comp(bed, 'MeshFilter')['generator']
    g['kind'] = 'tray'; g['width'] = 0.05; g['subdivisions'] = 4

def rear_wing(body, hull, paint, on):
    # A wing across the boot on two posts, in the paint, near the tail.
    body['children'] = [c for c in body['children'] if c['name'] not in ('Wing', 'WingPostL', 'WingPostR')]
    if not on: return
    hg = comp(hull, 'MeshFilter')['generator']
    hy = hull['position'][1]; W, L = hg['size'][0], hg['size'][2]
    z = -L / 2 + 0.2
    top = hy + Hull(hg).top(0, z)
    def box(name, pos, size, rot=None):
        o = {"name": name, "layer": VEHICLE, "position": r4(pos),
             "components": [{"type": "MeshFilter", "generator": {"kind": "subdivided_box", "size": r4(size), "subdivisions": 2}},
                            {"type": "MeshRenderer", "materials": [dict(paint)]}]}
        if rot: o["rotation"] = rot
        body['children'].append(o)
    for name, x in (('WingPostL', -W * 0.34), ('WingPostR', W * 0.34)):
        box(name, [x, top + 0.1, z], [0.05, 0.2, 0.12])
    box('Wing', [0, top + 0.21, z - 0.02], [W * 0.86, 0.03, 0.26], [-8, 0, 0])

def body_details(path, look):
    d = json.load(open(path))
    root = d['objects'][0]
    body = find(root, 'Body')
    hull = find(body, 'Hull'); cabin = find(body, 'Cabin')
    hg = comp(hull, 'MeshFilter')['generator']
    hy, hz = hull['position'][1], hull['position'][2]
    wheels = find(root, 'Wheels')
    fl, rl = find(wheels, 'FL'), find(wheels, 'RL')
    wc = comp(fl, 'WheelCollider')
    radius, travel = wc['radius'], wc.get('suspensionDistance', 0.2)
    # The wheel hangs about half its travel below its mount at rest; the arch leaves 7 cm round
    # the tyre so it clears the flank at full bump.
    centre = fl['position'][1] - travel * 0.5 - hy
    hg['arches'] = r4([fl['position'][2] - hz, rl['position'][2] - hz])
    hg['archRadius'] = round(radius + 0.07, 4)
    hg['archCentre'] = round(centre, 4)
    shape = SHAPES[look]
    hg['profile'] = shape['profile']
    for k in ('roundness', 'crown', 'archFlare'):
        if k in shape: hg[k] = shape[k]
        else: hg.pop(k, None)
    # The arches are cut into the flanks only below the top's rounding: the wings over the wheels
    # must stand clear above them.
    hull_shape = Hull(hg)
    for za in hg['arches']:
        assert hull_shape.station(za)[2] > centre + hg['archRadius'] + 0.04, "%s: the wing over the wheel at z %.2f is too low" % (look, za)
    cabin_shape(hull, cabin, shape['cabin'])
    set_lamps(body, hull)
    interior(body, cabin)
    open_bed(body)
    mats = comp(cabin, 'MeshRenderer')['materials']
    mats[1] = dict(GLASS)
    paint = comp(hull, 'MeshRenderer')['materials'][0]
    rear_wing(body, hull, paint, shape.get('wing', False))
    # Door mirrors: a small housing in the paint with its glass facing back, just outside the
    # windscreen pillars' feet.
    cs = comp(cabin, 'MeshFilter')['generator']['size']
    cp = cabin['position']
    body['children'] = [c for c in body['children'] if c['name'] not in ('MirrorL', 'MirrorR')]
    for name, side in (('MirrorL', -1), ('MirrorR', 1)):
        body['children'].append({
            "name": name, "layer": VEHICLE,
            "position": r4([side * (cs[0] / 2 + 0.1), cp[1] + min(0.14, cs[1] * 0.25), cp[2] + cs[2] / 2 - 0.15]),
            "rotation": [0, 180, 0],
            "components": [
                {"type": "MeshFilter", "generator": {"kind": "lamp", "size": [0.22, 0.13, 0.08]}},
                {"type": "MeshRenderer", "materials": [dict(paint), dict(MIRROR_GLASS)], "castShadows": False}]})
    with open(path, 'w') as f:
        json.dump(d, f, indent=1)
        f.write("\n")

if __name__ == "__main__":
    for n in BASE_CARS:
        body_details(os.path.join(HERE, n + ".json"), n)
