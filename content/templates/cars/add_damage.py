#!/usr/bin/env python3
# The damage rig of the four base cars: the damage controller, dense body meshes and the detachable
# panels (bonnet, front doors, boot lid or the pickup's tailgate, both bumpers), placed from each
# car's hull and cabin. Run after changing a base car's body, then derive_cars.py for the police
# and rally cars:  python3 content/templates/cars/add_damage.py && python3 content/templates/cars/derive_cars.py
# Running it again replaces what it added before. docs/damage.md lists the values.
import json, math, os, sys

from hull_shape import Hull, panel_mesh

HERE = os.path.dirname(os.path.abspath(__file__))
BASE_CARS = ["hatchback", "coupe", "awd", "pickup"]

def find(o, name):
    for c in o.get('children', []):
        if c['name'] == name: return c
    return None

def comp(o, t):
    for c in o.get('components', []):
        if c['type'] == t: return c
    return None

def hull_top(hull_y, gen, z):
    # The top of the hull's middle line at z (MeshGenerator::CarHull, hull_shape.py).
    return hull_y + Hull(gen).top(0, z)

def r4(v): return [round(x, 4) for x in v]

VEHICLE = 8  # the layer of everything that is the car's body: the drivers' probes look for it

# A panel loosened by a hit was held to the body by its mounts through the physics step (0.02 s)
# in which the body took that hit; its hinge tears at once when that change of the panel's speed
# exceeds TEAR_SPEED. Hinges hold Mass x TEAR_SPEED / STEP, so a 25 m/s crash into a wall leaves a
# bumper hanging and a 35 m/s one tears it off.
TEAR_SPEED = 30.0  # m/s
STEP = 0.02        # s
def break_force(mass): return round(mass * TEAR_SPEED / STEP)

def panel(name, pos, rot, size, color, mass, loose, joint, checks, div=8, mesh=None):
    # mesh: the panel's shape on the hull (hull_shape.panel_mesh); a flat box without one.
    return {
        "name": name, "layer": VEHICLE, "position": r4(pos), "rotation": r4(rot),
        "components": [
            {"type": "MeshFilter", "generator": mesh or {"kind": "subdivided_box", "size": r4(size), "subdivisions": div}},
            {"type": "MeshRenderer", "materials": [{"color": color, "smoothness": 0.6}]},
            {"type": "BoxCollider", "enabled": False, "size": r4(size),
             "material": {"dynamicFriction": 0.4, "staticFriction": 0.4, "bounciness": 0.05}},
            {"type": "DetachableObject", "Mass": mass, "Drag": 0.05, "AngularDrag": 0.5, "LooseForce": loose,
             "BreakForce": break_force(mass), "Joints": [joint], "DamageCheckPoints": [r4(c) for c in checks],
             "UseLoseHealth": True, "SetNewLayerAfterDetach": True, "LayerAfterDetach": {"value": 13}},
        ]}

def hinge(anchor, axis, lo, hi, spring=None):
    j = {"hingeAnchor": r4(anchor), "hingeAxis": axis, "useLimits": True, "minLimit": lo, "maxLimit": hi, "bounciness": 0.1}
    if spring: j.update({"useSpring": True, "springTargetPosition": 0, "springForce": spring[0], "springDamper": spring[1]})
    return j

def rig(path):
    d = json.load(open(path))
    root = d['objects'][0]
    comps = root['components']
    comps[:] = [c for c in comps if c['type'] != 'VehicleDamageController']
    comps.append({
        "type": "VehicleDamageController",
        "_comment": "Smooth fall-off 1 - 3x^2 + 2x^3 over x = distance^2 / radius^2; wheels are moved, not dented",
        "DamageDistanceCurve": [[0, 1, 0, 0], [1, 0, 0, 0]],
        "IgnoreFindInChildsMeshesAndColliders": ["Wheels"]})
    # The body's box and the panels sit on the vehicle layer with the car itself: the computer
    # drivers see other cars there, and a hanging panel is out of reach of the car's own wheels.
    box = find(root, 'Collider')
    box['layer'] = VEHICLE
    bc = comp(box, 'BoxCollider')
    boxFront = box.get('position', [0, 0, 0])[2] + bc.get('center', [0, 0, 0])[2] + bc['size'][2] / 2
    boxRear = box.get('position', [0, 0, 0])[2] + bc.get('center', [0, 0, 0])[2] - bc['size'][2] / 2
    body = find(root, 'Body')
    hull = find(body, 'Hull'); cabin = find(body, 'Cabin')
    hg = comp(hull, 'MeshFilter')['generator']
    hg['segments'] = 48; hg['subdivisions'] = 8
    comp(cabin, 'MeshFilter')['generator']['subdivisions'] = 8
    color = comp(hull, 'MeshRenderer')['materials'][0]['color']
    W, H, L = hg['size']; hy = hull['position'][1]
    cs = comp(cabin, 'MeshFilter')['generator']['size']; cz = cabin['position'][2]
    cabinFront, cabinRear = cz + cs[2] / 2, cz - cs[2] / 2
    # Bumpers come loose and hang from their top edge.
    for name in ('BumperFront', 'BumperRear'):
        b = find(body, name)
        b['layer'] = VEHICLE
        g = comp(b, 'MeshFilter')['generator']
        g['segments'] = 24; g['subdivisions'] = 4
        bw, bh, bd = g['size']
        b['components'] = [c for c in b['components'] if c['type'] not in ('BoxCollider', 'DetachableObject')]
        # The loose bumper's collider ends where the body's box ends (the bumper's face stands a
        # little proud of it): a crash leaves it exactly as deep in the wall as the car, so the
        # wall pushes both out alike instead of wrenching the bumper on its hinge.
        bz = b['position'][2]
        face = bz + bd / 2 if bz > 0 else -bz + bd / 2
        proud = max(0.0, face - (boxFront if bz > 0 else -boxRear))
        trim = min(proud, bd * 0.5)
        b['components'].append({"type": "BoxCollider", "enabled": False, "center": r4([0, 0, -trim / 2]),
                                "size": r4([bw, bh, bd - trim]),
                                "material": {"dynamicFriction": 0.4, "staticFriction": 0.4, "bounciness": 0.05}})
        b['components'].append({"type": "DetachableObject", "Mass": 6, "Drag": 0.05, "AngularDrag": 0.5,
                                "LooseForce": 30, "BreakForce": break_force(6),
                                "Joints": [hinge([0, bh / 2, 0], [1, 0, 0], -10, 75, (40, 5))],
                                "DamageCheckPoints": [r4([-bw * 0.38, 0, 0]), [0, 0, 0], r4([bw * 0.38, 0, 0])],
                                "UseLoseHealth": True, "SetNewLayerAfterDetach": True, "LayerAfterDetach": {"value": 13}})
    # Remove earlier panels (the script may run again), then add them.
    body['children'] = [c for c in body['children'] if c['name'] not in ('Bonnet', 'DoorL', 'DoorR', 'BootLid', 'Tailgate')]
    # Bonnet: from the windscreen to just short of the nose, following the hull's slope.
    z0, z1 = cabinFront, L / 2 - 0.18
    y0, y1 = hull_top(hy, hg, z0), hull_top(hy, hg, z1)
    length = math.hypot(z1 - z0, y0 - y1)
    tilt = math.degrees(math.atan2(y0 - y1, z1 - z0))
    bw = W * 0.84
    pos = [0, (y0 + y1) / 2 + 0.012, (z0 + z1) / 2]
    body['children'].append(panel("Bonnet", pos, [tilt, 0, 0],
                                  [bw, 0.025, length], color, 12, 40,
                                  hinge([0, 0, -length / 2], [1, 0, 0], -75, 2),
                                  [[-bw * 0.35, 0, length * 0.3], [bw * 0.35, 0, length * 0.3], [0, 0, 0], [0, 0, -length * 0.35]],
                                  mesh=panel_mesh(hull, "top", [-bw / 2, 0, z0], [bw / 2, 0, z1], pos, tilt)))
    # Front doors: the front half of the cabin's length, hinged at their front edge.
    dl = min(1.15, cs[2] * 0.55)
    dz = cabinFront - dl / 2 - 0.05
    # Kept within the hull's straight flank: above it the section rounds in and narrows, and a
    # flat door would stand out like a fin.
    dh = H - 0.22
    dy = hy - 0.01
    # Its frame sits on the flank at its middle.
    dx = Hull(hg).flank(dy - hy, dz) + 0.012
    for name, side in (('DoorL', -1), ('DoorR', 1)):
        lo, hi = (-2, 70) if side < 0 else (-70, 2)
        pos = [side * dx, dy, dz]
        body['children'].append(panel(name, pos, [0, 0, 0], [0.025, dh, dl], color, 20, 50,
                                      hinge([0, 0, dl / 2], [0, 1, 0], lo, hi),
                                      [[0, 0, dl * 0.3], [0, 0, -dl * 0.3], [0, dh * 0.3, 0]],
                                      mesh=panel_mesh(hull, "left" if side < 0 else "right", [0, dy - dh / 2, dz - dl / 2],
                                                      [0, dy + dh / 2, dz + dl / 2], pos, 0)))
    bed = find(body, 'Bed')
    if bed:
        # The pickup's tailgate: the bed's back wall, hinged along its bottom edge.
        bs = comp(bed, 'MeshFilter')['generator']['size']; bp = bed['position']
        th = bs[1] * 0.9
        body['children'].append(panel("Tailgate", [0, bp[1], bp[2] - bs[2] / 2 - 0.015], [0, 0, 0], [bs[0] * 0.9, th, 0.025],
                                      color, 15, 40, hinge([0, -th / 2, 0], [1, 0, 0], -2, 90),
                                      [[-bs[0] * 0.3, 0, 0], [bs[0] * 0.3, 0, 0]]))
    else:
        # Boot lid: from the rear window to just short of the tail, hinged at its front edge.
        z0, z1 = cabinRear, -L / 2 + 0.16
        y0, y1 = hull_top(hy, hg, z0), hull_top(hy, hg, z1)
        length = math.hypot(z0 - z1, y0 - y1)
        tilt = -math.degrees(math.atan2(y0 - y1, z0 - z1))
        pos = [0, (y0 + y1) / 2 + 0.012, (z0 + z1) / 2]
        body['children'].append(panel("BootLid", pos, [tilt, 0, 0],
                                      [W * 0.8, 0.025, length], color, 10, 35,
                                      hinge([0, 0, length / 2], [1, 0, 0], -2, 75),
                                      [[-W * 0.3, 0, 0], [W * 0.3, 0, 0], [0, 0, -length * 0.3]],
                                      mesh=panel_mesh(hull, "top", [-W * 0.4, 0, z1], [W * 0.4, 0, z0], pos, tilt)))
    json.dump(d, open(path, 'w'), indent=1)
    open(path, 'a').write('\n')

if __name__ == "__main__":
    for p in sys.argv[1:] or [os.path.join(HERE, n + ".json") for n in BASE_CARS]: rig(p)
