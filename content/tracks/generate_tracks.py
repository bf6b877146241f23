#!/usr/bin/env python3
"""Builds the computer-driver test tracks and their sample scenes.

Writes content/templates/tracks/{circuit,course,street}.json (road mesh and collider, ground,
the AIPath with its waypoints, boost zone and obstacles) and content/scenes/samples/
{circuit_race,circuit_drift,circuit_crowd,pursuit,street}.json. Run from the repository root:

    python3 content/tracks/generate_tracks.py [--crowd DRIVERS]

circuit_crowd is the many-driver scene the runner's cost is measured on: copies of the circuit
side by side, each with up to CROWD_PER_CIRCUIT race drivers in single file along its start
straight.
--crowd sets the number of drivers (default 1000).

A track is a chain of straights and arcs in the ground plane (x right, z forward), sampled into
points that serve both as the road's spline and as the path's waypoints, with a height profile
laid over it. Speed limits come from the corner radii (lateral grip) and from a braking ramp in
front of each corner, so a driver that obeys the limit at its own position is slow enough when
it arrives.
"""
import json
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

LAYER_DEFAULT, LAYER_VEHICLE, LAYER_ROAD, LAYER_TERRAIN, LAYER_OBSTACLE, LAYER_TRIGGER = 0, 8, 9, 10, 11, 12

# The test cars, taken in turn by the scenes' drivers.
CARS = ["cars/hatchback", "cars/coupe", "cars/pickup", "cars/awd"]


def r2(v):
    return round(v, 3)


class Track:
    """Centre line as straights and arcs; heading in degrees, 0 = +z, positive turns right."""

    def __init__(self, x=0.0, z=0.0, heading=0.0):
        self.x, self.z, self.h = x, z, heading
        self.samples = []  # (x, z, s, radius or None)
        self.s = 0.0
        self.samples.append((x, z, 0.0, None))

    def straight(self, length, step=20.0):
        n = max(1, int(math.ceil(length / step)))
        for i in range(1, n + 1):
            d = length * i / n
            hx = math.sin(math.radians(self.h))
            hz = math.cos(math.radians(self.h))
            self.samples.append((self.x + hx * d, self.z + hz * d, self.s + d, None))
        self.x += math.sin(math.radians(self.h)) * length
        self.z += math.cos(math.radians(self.h)) * length
        self.s += length
        return self

    def arc(self, radius, angle, step=7.0):
        """Turn by `angle` degrees (positive right) on a circle of `radius` metres."""
        side = 1.0 if angle > 0 else -1.0
        # Centre lies to the right (positive angle) or left of the heading.
        rx = math.cos(math.radians(self.h)) * side
        rz = -math.sin(math.radians(self.h)) * side
        cx, cz = self.x + rx * radius, self.z + rz * radius
        length = abs(math.radians(angle)) * radius
        n = max(2, int(math.ceil(length / step)))
        start = math.atan2(self.x - cx, self.z - cz)
        for i in range(1, n + 1):
            a = start + math.radians(angle) * i / n
            self.samples.append((cx + math.sin(a) * radius, cz + math.cos(a) * radius,
                                 self.s + length * i / n, radius))
        self.h += angle
        self.x, self.z = self.samples[-1][0], self.samples[-1][1]
        self.s += length
        return self


def speed_limits(samples, length, looped, top, grip, brake, lead=10.0, lag=1.4):
    """Corner limit sqrt(grip·R); before a slower section a braking ramp of `brake` m/s² that
    ends `lead` metres before it. The drivers brake in proportion to their excess speed
    (target / speed − 1), so while slowing down they run about `lag` times the limit: the ramp
    is set that much lower, and the car's own speed follows the real braking curve."""
    # Sweeping bends (50 m radius and more) are taken with half as much grip again: the cars
    # hold them well, and only the hairpins need the safety margin.
    base = [min(top, math.sqrt(grip * (1.5 if r >= 50 else 1.0) * r)) if r else top for (_, _, _, r) in samples]
    lim = list(base)
    for i, (_, _, si, _) in enumerate(samples):
        for j, (_, _, sj, _) in enumerate(samples):
            if base[j] >= base[i]:
                continue
            ds = sj - si
            if looped and ds < 0:
                ds += length
            if ds < 0:
                continue
            ramp = math.sqrt(base[j] ** 2 + 2 * brake * max(0.0, ds - lead)) / lag
            lim[i] = min(lim[i], max(ramp, base[j] / lag))
    return lim


def mesh_object(name, layer, position, generator, color, collider=None, ground=None, extra=None):
    comps = [{"type": "MeshFilter", "generator": generator},
             {"type": "MeshRenderer", "materials": [{"color": color}]}]
    if collider == "mesh":
        comps.append({"type": "MeshCollider"})
    elif collider == "box":
        comps.append({"type": "BoxCollider", "size": generator["size"]})
    if ground:
        comps.append({"type": "ObjectGroundEntity", "GroundConfig": ground})
    comps += extra or []
    return {"name": name, "layer": layer, "position": position, "components": comps}


def build_track(name, track, looped, width, height_fn, zones_fn, top, grip, brake, config, ground_size,
                ground_centre, extras=(), road_collider="mesh", extra_paths=()):
    pts = track.samples
    if looped:
        # The last sample repeats the start; the path closes on its own.
        pts = pts[:-1]
    length = track.s
    limits = speed_limits(pts, length, looped, top, grip, brake)
    world = [(x, height_fn(s), z) for (x, z, s, _) in pts]
    waypoints, children = [], []
    for i, ((x, y, z), (_, _, s, r), lim) in enumerate(zip(world, pts, limits)):
        left, right = zones_fn(s, r)
        wp = "WP_%03d" % i
        children.append({"name": wp, "position": [r2(x), r2(y + 0.3), r2(z)]})
        waypoints.append({"Point": "Path/%s:Transform" % wp, "OvertakeZoneLeft": left,
                          "OvertakeZoneRight": right, "SpeedLimit": r2(lim)})
    path = {"name": "Path", "children": children,
            "components": [{"type": "AIPath", "LoopedPath": looped, "MaxSpeedLimit": 150,
                            "AIConfigAsset": config, "Waypoints": waypoints}]}
    extras = list(extras)
    for (pname, pconfig, ptop, pgrip, pbrake, plag) in extra_paths:
        # Another line over the same waypoints with its own limits and tuning.
        plimits = speed_limits(pts, length, looped, ptop, pgrip, pbrake, lag=plag)
        pchildren, pwaypoints = [], []
        for i, ((x, y, z), lim) in enumerate(zip(world, plimits)):
            wp = "WP_%03d" % i
            pchildren.append({"name": wp, "position": [r2(x), r2(y + 0.3), r2(z)]})
            pwaypoints.append({"Point": "%s/%s:Transform" % (pname, wp), "OvertakeZoneLeft": 0,
                               "OvertakeZoneRight": 0, "SpeedLimit": r2(lim)})
        extras.append({"name": pname, "children": pchildren,
                       "components": [{"type": "AIPath", "LoopedPath": looped, "MaxSpeedLimit": 150,
                                       "AIConfigAsset": pconfig, "Waypoints": pwaypoints}]})
    road = mesh_object("Road", LAYER_ROAD, [0, 0, 0],
                       {"kind": "road", "points": [[r2(x), r2(y), r2(z)] for (x, y, z) in world],
                        "width": width, "kerbWidth": 0.6, "closed": looped,
                        "segments": int(length / 2)},
                       [0.22, 0.22, 0.24, 1], collider=road_collider, ground="asset:ground/asphalt")
    # The kerbs and shoulders carry their own vertex colours: white materials let them show. The
    # road (and the ground below) shadow nothing but themselves: out of the shadow map.
    road["components"][1]["materials"] += [{"color": [1, 1, 1, 1], "smoothness": 0.35}, {"color": [1, 1, 1, 1], "smoothness": 0.05}]
    road["components"][1]["castShadows"] = False
    gx, gz = ground_size
    ground = mesh_object("Ground", LAYER_TERRAIN, [ground_centre[0], -0.55, ground_centre[1]],
                         {"kind": "box", "size": [gx, 1, gz]}, [0.28, 0.42, 0.2, 1], collider="box",
                         ground="asset:ground/grass")
    ground["components"][1]["castShadows"] = False
    root = {"name": name, "children": [road, ground, path] + list(extras)}
    return {"objects": [root]}, pts, world, limits, length


def circuit():
    # Start/finish straight north with a hill crest, hairpin right, short straight south, an
    # S-bend, the long back straight, then the wide hairpin home. About 1.5 km.
    t = Track(0, 0, 0)
    t.straight(600).arc(30, 180).straight(150).arc(60, -45).arc(60, 45)
    # The S-bend leaves the back straight 75 m east of the start line; the last hairpin closes it.
    t.straight(t.z)  # back to z = 0
    t.arc(t.x / 2, 180)

    def height(s):
        # Crest: a smooth 7 m rise and fall over 260 m of the start straight.
        a, b = 180.0, 440.0
        if a <= s <= b:
            return 3.5 * (1 - math.cos(2 * math.pi * (s - a) / (b - a)))
        return 0.0

    def zones(s, r):
        return (1.0, 1.0) if r else (3.5, 3.5)

    boost = {"name": "BoostZone", "layer": LAYER_TRIGGER, "position": [0, 1.5, 60],
             "components": [{"type": "BoxCollider", "size": [14, 3, 30], "isTrigger": True},
                            {"type": "AITrigger", "BoostProbability": 1.0}]}
    # The drifters' line: the same waypoints with limits that bring them into the hairpins fast
    # enough to throw the car sideways.
    drift = ("DriftPath", "asset:ai/drift", 30, 9.0, 4.0, 1.0)
    return build_track("Circuit", t, True, 12, height, zones, 55, 4.0, 4.0, "asset:ai/race",
                       (420, 1000), (40, 320), [boost], extra_paths=[drift])


def course():
    # A winding country road on an open plain, point to point, about 1.3 km.
    t = Track(0, 0, 0)
    t.straight(120).arc(80, 50).straight(100).arc(60, -80).straight(140).arc(100, 40).straight(90)
    t.arc(50, -70).straight(160).arc(90, 60).straight(150)
    return build_track("Course", t, False, 10, lambda s: 0.0, lambda s, r: (2.0, 2.0), 30, 6.0, 4.0,
                       "asset:ai/race_course", (900, 1400), (0, 500))


STREET_OBSTACLES = [(-1.2, 70), (1.2, 120), (-1.2, 170), (1.2, 215), (-1.2, 250)]


def street():
    # A narrow street, 9 m between the house fronts, with cars parked on alternate sides.
    t = Track(0, 0, 0)
    t.straight(290, step=10)
    extras = []
    for i, (x, z) in enumerate(STREET_OBSTACLES):
        extras.append({"name": "Parked_%d" % i, "layer": LAYER_OBSTACLE, "position": [x, 0.75, z],
                       "components": [{"type": "Rigidbody", "mass": 1500},
                                      {"type": "MeshFilter", "generator": {"kind": "box", "size": [1.9, 1.4, 4.4]}},
                                      {"type": "MeshRenderer", "materials": [{"color": [0.55, 0.1, 0.1, 1]}]},
                                      {"type": "BoxCollider", "size": [1.9, 1.4, 4.4]}]})
    for side in (-1, 1):
        extras.append(mesh_object("Houses_%s" % ("L" if side < 0 else "R"), LAYER_DEFAULT,
                                  [side * 5.5, 1.5, 145], {"kind": "box", "size": [2, 3, 330]},
                                  [0.6, 0.55, 0.5, 1], collider="box"))
    # The street is straight and flat: its bed is one box (cheap contacts for the parked cars that
    # rest on it), the road mesh only shows the surface.
    extras.append({"name": "RoadBed", "layer": LAYER_ROAD, "position": [0, -0.5, 150],
                   "components": [{"type": "BoxCollider", "size": [10, 1, 340]},
                                  {"type": "ObjectGroundEntity", "GroundConfig": "asset:ground/asphalt"}]})
    return build_track("Street", t, False, 9, lambda s: 0.0, lambda s, r: (3.2, 3.2), 14, 6.0, 4.0,
                       "asset:ai/race_street", (60, 400), (0, 140), extras, road_collider=None)


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def common_objects(camera_pos, camera_rot):
    return [
        {"name": "SceneCamera", "position": camera_pos, "rotation": camera_rot,
         "components": [{"type": "Camera", "fieldOfView": 55, "depth": -1, "farClipPlane": 3000}]},
    ]


def heading_at(world, i):
    a, b = world[i], world[min(i + 1, len(world) - 1)]
    return math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))


CROWD_PER_CIRCUIT = 50
CROWD_SPACING = 450.0  # m between the copies' centres; each one's ground is 420 m wide


def crowd_scene(drivers, cworld):
    """Copies of the circuit side by side, race drivers in single file every 10 m along the start
    straight of each from 10 m past the line: 50 cars take 500 m of the 600 m straight. (Two abreast,
    each pair steered onto the same line and rubbed sides from 1.8 s on, denting both cars every
    few steps: the figure measured crash handling instead of driving.)"""
    # Distance along the sampled centre line to a point on it.
    dist = [0.0]
    for a, b in zip(cworld, cworld[1:]):
        dist.append(dist[-1] + math.hypot(b[0] - a[0], b[2] - a[2]))

    def along(d):
        for i in range(1, len(cworld)):
            if dist[i] >= d:
                a, b = cworld[i - 1], cworld[i]
                t = (d - dist[i - 1]) / max(1e-6, dist[i] - dist[i - 1])
                return [a[k] + (b[k] - a[k]) * t for k in range(3)], math.atan2(b[0] - a[0], b[2] - a[2])
        return list(cworld[-1]), 0.0

    circuits = max(1, (drivers + CROWD_PER_CIRCUIT - 1) // CROWD_PER_CIRCUIT)
    objs = common_objects([-60, 40, -60], [25, 45, 0])
    n = 0
    for c in range(circuits):
        ox = c * CROWD_SPACING
        name = "Circuit_%d" % c
        objs.append({"template": "tracks/circuit", "name": name, "position": [ox, 0, 0]})
        for k in range(min(CROWD_PER_CIRCUIT, drivers - n)):
            (x, y, z), h = along(10.0 + 10.0 * k)
            objs.append({"template": CARS[n % len(CARS)], "name": "Race_%d" % n,
                         "position": [r2(ox + x), r2(y + 0.6), r2(z)],
                         "rotation": [0, r2(math.degrees(h)), 0],
                         "components": [{"type": "RaceAIControl", "AIPath": "%s/Path:AIPath" % name}]})
            n += 1
    return {"objects": objs}


def main():
    crowd = 1000
    args = sys.argv[1:]
    if args[:1] == ["--crowd"] and len(args) == 2 and args[1].isdigit() and int(args[1]) > 0:
        crowd = int(args[1])
    elif args:
        sys.exit("usage: generate_tracks.py [--crowd DRIVERS]")
    circuit_tpl, cpts, cworld, _, clen = circuit()
    course_tpl, opts, oworld, _, olen = course()
    street_tpl, spts, sworld, _, slen = street()
    write("content/templates/tracks/circuit.json", circuit_tpl)
    write("content/templates/tracks/course.json", course_tpl)
    write("content/templates/tracks/street.json", street_tpl)

    # Circuit race: eight race drivers on a grid behind the line, the player's car parked on the
    # grass beside the start.
    race = {"name": "Race", "component": {"type": "RaceAIControl", "AIPath": "Circuit/Path:AIPath"}}
    objs = common_objects([-60, 40, -60], [25, 45, 0])
    objs.append({"template": "tracks/circuit", "name": "Circuit"})
    cars = []
    for k in range(8):
        z = -8.0 - (k // 2) * 9.0 + 40.0  # rows 9 m apart on the start straight, front row at z=32
        x = 3.0 if k % 2 == 0 else -3.0
        cars.append({"template": CARS[k % len(CARS)], "name": "Race_%d" % k, "position": [x, 0.6, r2(z)],
                     "rotation": [0, 0, 0], "components": [dict(race["component"])]})
    objs += cars
    objs.append({"template": CARS[0], "name": "PlayerCar", "tag": "Player", "position": [-25, 0.6, 20],
                 "rotation": [0, 0, 0]})
    write("content/scenes/samples/circuit_race.json", {"objects": objs})

    drift = {"type": "DriftAIControl", "AIPath": "Circuit/DriftPath:AIPath"}
    objs = common_objects([-60, 40, -60], [25, 45, 0])
    objs.append({"template": "tracks/circuit", "name": "Circuit"})
    for k in range(4):
        z = 100.0 - k * 25.0
        # Drift exhibition cars trade paint in the hairpins: built stiffer (damage × 0.7), a
        # nudge at the start leaves their wheels in line.
        objs.append({"template": CARS[k % len(CARS)], "name": "Drift_%d" % k, "position": [0, 0.6, r2(z)],
                     "rotation": [0, 0, 0],
                     "components": [dict(drift)]})
    write("content/scenes/samples/circuit_drift.json", {"objects": objs})

    write("content/scenes/samples/circuit_crowd.json", crowd_scene(crowd, cworld))

    # Pursuit: the target starts 20 m up the course under a race driver; the pursuer waits at the
    # start with the handbrake on until it notices it.
    objs = common_objects([-40, 30, -40], [25, 45, 0])
    objs.append({"template": "tracks/course", "name": "Course"})
    objs.append({"template": CARS[1], "name": "Target", "position": [0, 0.6, 20], "rotation": [0, 0, 0],
                 "components": [{"type": "RaceAIControl", "AIPath": "Course/Path:AIPath"}]})
    objs.append({"template": CARS[2], "name": "Pursuer", "position": [0, 0.6, 0], "rotation": [0, 0, 0],
                 "components": [{"type": "PursuitAIControl", "AIConfigAsset": "asset:ai/pursuit",
                                 "TargetRB": "Target:Rigidbody"}]})
    write("content/scenes/samples/pursuit.json", {"objects": objs})

    objs = common_objects([0, 25, -30], [30, 0, 0])
    objs.append({"template": "tracks/street", "name": "Street"})
    for k in range(4):
        objs.append({"template": CARS[k % len(CARS)], "name": "Street_%d" % k,
                     "position": [0, 0.6, r2(30.0 - k * 9.0)], "rotation": [0, 0, 0],
                     "components": [{"type": "RaceAIControl", "AIPath": "Street/Path:AIPath"}]})
    write("content/scenes/samples/street.json", {"objects": objs})

    print("circuit %.0f m, %d waypoints; course %.0f m, %d waypoints; street %.0f m, %d waypoints"
          % (clen, len(cpts), olen, len(opts), slen, len(spts)))


if __name__ == "__main__":
    main()
