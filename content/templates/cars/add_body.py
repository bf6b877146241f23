#!/usr/bin/env python3
# The body details of the four base cars: wheel arches cut into the hull over each axle (from the
# wheels' positions and radii), door mirrors at the foot of the windscreen pillars, and the
# glass's tint. Run after changing a base car's body or wheels, then add_damage.py (which places
# the panels from the hull) and derive_cars.py for the police and rally cars:
#   python3 content/templates/cars/add_body.py && python3 content/templates/cars/add_damage.py && \
#   python3 content/templates/cars/derive_cars.py
# Running it again replaces what it added before.
import json, os

from add_damage import BASE_CARS, HERE, VEHICLE, comp, find, r4
# Tinted glass: dark blue-grey, three quarters opaque face on, so the cabin reads as windows and
# only shapes show through (the shader makes it more mirror-like at grazing angles).
GLASS = {"color": [0.1, 0.13, 0.17, 0.75], "smoothness": 0.92, "shader": "glass", "transparent": True}
MIRROR_GLASS = {"color": [0.72, 0.78, 0.84, 1], "smoothness": 0.95}

def body_details(path):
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
    mats = comp(cabin, 'MeshRenderer')['materials']
    mats[1] = dict(GLASS)
    paint = comp(hull, 'MeshRenderer')['materials'][0]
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
        body_details(os.path.join(HERE, n + ".json"))
