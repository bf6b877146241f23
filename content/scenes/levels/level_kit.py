"""The pieces the ten levels are built from: a course (a centre line of straights and arcs with a
height profile and a surface per stretch) and what stands along it: the road and its markings,
the barriers on both sides, the player's path, jumps, a bridge, and the generated scenery
(trees, rocks, buildings, fences, grandstands, signs, clouds) as instanced SceneryGroups.

Used by generate_levels.py; run that one.
"""
import math
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "content", "tracks"))
from generate_tracks import Track, speed_limits  # noqa: E402

LAYER_DEFAULT, LAYER_VEHICLE, LAYER_ROAD, LAYER_TERRAIN, LAYER_OBSTACLE, LAYER_TRIGGER = 0, 8, 9, 10, 11, 12

# In the roster's vehicle order (content/resources/Roster.json): car n of a level is vehicle n.
PLAYER_CARS = ["cars/hatchback", "cars/coupe", "cars/awd", "cars/pickup",
               "cars/police", "cars/rally", "bikes/road_bike", "bikes/dirt_bike"]

SURFACE_COLOR = {
    "asphalt": [0.21, 0.21, 0.23, 1], "dirt": [0.43, 0.31, 0.2, 1], "grass": [0.3, 0.47, 0.2, 1],
    "sand": [0.8, 0.69, 0.47, 1], "ice": [0.74, 0.86, 0.95, 1],
}
WHITE = [0.93, 0.93, 0.9, 1]
YELLOW = [0.95, 0.78, 0.15, 1]


def r3(v):
    return round(v, 3)


def mesh(name, pos, gen, color, layer=LAYER_DEFAULT, collider=None, ground=None, rot=None, shadows=True,
         unlit=False, active=True):
    mat = {"color": color}
    if unlit:
        mat["shader"] = "unlit"
    comps = [{"type": "MeshFilter", "generator": gen},
             {"type": "MeshRenderer", "materials": [mat], "castShadows": shadows}]
    if collider == "box":
        comps.append({"type": "BoxCollider", "size": gen["size"]})
    elif collider == "mesh":
        comps.append({"type": "MeshCollider"})
    if ground:
        comps.append({"type": "ObjectGroundEntity", "GroundConfig": "asset:ground/" + ground})
    o = {"name": name, "layer": layer, "position": [r3(p) for p in pos], "components": comps}
    if rot:
        o["rotation"] = [r3(a) for a in rot]
    if not active:
        o["active"] = False
    return o


def group(name, prototype, items, thinned=True, keep=None):
    """A SceneryGroup: `prototype` (an object, made an inactive child) copied at `items`, each
    (x, y, z, pitch, yaw, roll, scale across, scale up)."""
    proto = dict(prototype)
    proto["active"] = False
    flat = []
    for it in items:
        flat += [r3(v) for v in it]
    comp = {"type": "SceneryGroup", "Prototype": name + "/" + proto["name"], "Items": flat, "Thinned": thinned}
    if keep:
        comp["KeepByQuality"] = keep
    return {"name": name, "components": [comp], "children": [proto]}


class Course:
    """The centre line (x, z) with its distance s, sampled from a Track, the road height h(s), the
    width and the surfaces: a list of (s_from, ground) pieces in order."""

    def __init__(self, track, width, height=lambda s: 0.0, surfaces=(("asphalt", 0.0),), top=25.0,
                 grip=4.0, brake=3.5, caps=()):
        self.track = track
        self.width = width
        self.height = height
        self.length = track.s
        self.surfaces = [(s0, g) for (g, s0) in surfaces]
        self.samples = [(x, z, s, r) for (x, z, s, r) in track.samples]
        self.top, self.grip, self.brake = top, grip, brake
        self.caps = list(caps)  # (s0, s1, limit m/s): a lower limit over a stretch (jumps, ice)
        # Walls reach down to flat ground at y = 0 (a raised stretch stands on them); on a terrain
        # that follows the road they only stand a little into it.
        self.walls_to_ground = True
        # A dense line every 2 m for placing things.
        self.dense = []
        for (x0, z0, s0, _), (x1, z1, s1, _) in zip(self.samples, self.samples[1:]):
            n = max(1, int(math.ceil((s1 - s0) / 2.0)))
            for k in range(n):
                t = k / n
                self.dense.append((x0 + (x1 - x0) * t, z0 + (z1 - z0) * t, s0 + (s1 - s0) * t))
        x, z, s, _ = self.samples[-1]
        self.dense.append((x, z, s))
        self.bucket = {}
        for i, (x, z, s) in enumerate(self.dense[::5]):
            self.bucket.setdefault((int(x // 40), int(z // 40)), []).append((x, z, s))

    def surface_at(self, s):
        g = self.surfaces[0][1]
        for s0, name in self.surfaces:
            if s >= s0:
                g = name
        return g

    def at(self, s):
        """((x, y, z), heading in degrees) on the centre line at distance s."""
        s = min(max(s, 0.0), self.length)
        d = self.dense
        lo, hi = 0, len(d) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if d[mid][2] <= s:
                lo = mid
            else:
                hi = mid
        a, b = d[lo], d[hi]
        t = 0.0 if b[2] == a[2] else (s - a[2]) / (b[2] - a[2])
        x, z = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
        h = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
        return (x, self.height(s), z), h

    def side(self, s, offset, up=0.0):
        """The point `offset` metres to the right of the centre line at s (negative: left)."""
        (x, y, z), h = self.at(s)
        rx, rz = math.cos(math.radians(h)), -math.sin(math.radians(h))
        return (x + rx * offset, y + up, z + rz * offset), h

    def pitch_at(self, s, span=2.0):
        dy = self.height(min(s + span, self.length)) - self.height(max(s - span, 0.0))
        return -math.degrees(math.atan2(dy, 2 * span))

    def nearest(self, x, z, reach=4, refine=False):
        """(horizontal distance, s) of the nearest 10 m sample of the line within `reach` 40 m
        cells of (x, z), refined along the 2 m line when asked; (1e9, 0) when none is that near."""
        best, bs = 1e18, 0.0
        cx, cz = int(x // 40), int(z // 40)
        for i in range(cx - reach, cx + reach + 1):
            for j in range(cz - reach, cz + reach + 1):
                for (px, pz, s) in self.bucket.get((i, j), ()):
                    d = (px - x) ** 2 + (pz - z) ** 2
                    if d < best:
                        best, bs = d, s
        if best > 1e17:
            return 1e9, 0.0
        if refine:
            for (px, pz, s) in self.dense[max(0, int(bs / 2) - 6):int(bs / 2) + 7]:
                d = (px - x) ** 2 + (pz - z) ** 2
                if d < best:
                    best, bs = d, s
        return math.sqrt(best), bs

    def distance(self, x, z):
        """Horizontal distance from (x, z) to the nearest point of the line (10 m samples)."""
        return self.nearest(x, z)[0]

    def bounds(self):
        xs = [p[0] for p in self.dense]
        zs = [p[1] for p in self.dense]
        return min(xs), max(xs), min(zs), max(zs)

    # ---- objects -------------------------------------------------------------------------------

    def road(self, name="Road", y=0.03):
        """The road in pieces, one per surface stretch, each with its ground; kerbs on asphalt."""
        objs = []
        cuts = [s0 for s0, _ in self.surfaces] + [self.length]
        for k, (s0, ground) in enumerate(self.surfaces):
            s1 = cuts[k + 1]
            if s1 <= s0:
                continue
            pts = [self.at(s0)[0]]
            pts += [(x, self.height(s), z) for (x, z, s, _) in self.samples if s0 < s < s1]
            pts.append(self.at(s1)[0])
            objs.append(mesh("%s_%d_%s" % (name, k, ground), (0, 0, 0),
                             {"kind": "road", "points": [[r3(p[0]), r3(p[1] + y), r3(p[2])] for p in pts],
                              "width": self.width, "kerbWidth": 0.7 if ground == "asphalt" else 0.0,
                              "segments": max(8, int((s1 - s0) / 2))},
                             SURFACE_COLOR[ground], layer=LAYER_ROAD, collider="mesh", ground=ground,
                             shadows=False))
            # The kerbs and shoulders carry their own red and white, and earth, vertex colours:
            # white materials let them show as they are (docs/rendering.md).
            objs[-1]["components"][1]["materials"] += [{"color": [1, 1, 1, 1], "smoothness": 0.35},
                                                       {"color": [1, 1, 1, 1], "smoothness": 0.05}]
        return objs

    def markings(self, dashed=True):
        """Edge lines on both sides of every asphalt stretch and a dashed centre line."""
        objs = []
        cuts = [s0 for s0, _ in self.surfaces] + [self.length]
        for k, (s0, ground) in enumerate(self.surfaces):
            s1 = cuts[k + 1]
            if ground != "asphalt" or s1 - s0 < 20:
                continue
            for side, off in (("L", -(self.width / 2 - 0.45)), ("R", self.width / 2 - 0.45)):
                pts = []
                s = s0
                while s < s1:
                    pts.append(self.side(s, off, 0.05)[0])
                    s += 6.0
                pts.append(self.side(s1, off, 0.05)[0])
                objs.append(mesh("EdgeLine_%d_%s" % (k, side), (0, 0, 0),
                                 {"kind": "road", "points": [[r3(p[0]), r3(p[1]), r3(p[2])] for p in pts],
                                  "width": 0.16, "segments": max(4, int((s1 - s0) / 3))},
                                 WHITE, shadows=False))
        if dashed:
            items = []
            for k, (s0, ground) in enumerate(self.surfaces):
                s1 = cuts[k + 1]
                if ground != "asphalt":
                    continue
                s = s0 + 6
                while s < s1 - 4:
                    (x, y, z), h = self.at(s)
                    items.append((x, y + 0.05, z, self.pitch_at(s), h, 0, 1, 1))
                    s += 10.0
            if items:
                objs.append(group("CentreDashes", mesh("Dash", (0, 0, 0), {"kind": "box", "size": [0.16, 0.02, 3.2]},
                                                         WHITE, shadows=False), items, thinned=False))
        return objs

    def barriers(self, gap=(), colors=([0.78, 0.12, 0.1, 1], [0.92, 0.92, 0.9, 1]), clearance=1.2, railing=()):
        """Walls on both sides all along the course, from the ground to a metre above the road
        (so a raised stretch stands on walls); only a railing where `railing` stretches (s0, s1)
        cross open air (a bridge). `gap` stretches (s0, s1) have none."""
        off = self.width / 2 + clearance
        piece = 5.0
        a_items, b_items = [], []
        s = 0.0
        n = 0
        while s <= self.length:
            if not any(g0 <= s <= g1 for g0, g1 in gap):
                for sign in (-1, 1):
                    (x, y, z), h = self.side(s, sign * off)
                    top = y + 1.0
                    bottom = y - 0.4
                    if self.walls_to_ground and not any(r0 <= s <= r1 for r0, r1 in railing):
                        bottom = min(y - 0.4, -0.4)
                    items = a_items if n % 2 == 0 else b_items
                    items.append((x, (top + bottom) / 2, z, self.pitch_at(s), h, 0, 1, top - bottom))
            s += 4.0
            n += 1
        objs = []
        for label, items, color in (("BarriersA", a_items, colors[0]), ("BarriersB", b_items, colors[1])):
            objs.append(group(label, mesh("Barrier", (0, 0, 0), {"kind": "box", "size": [0.5, 1, piece]}, color,
                                          layer=LAYER_OBSTACLE, collider="box"), items, thinned=False))
        # Both ends are closed with a wall across the road, so no way leads off the course.
        for label, s, back in (("EndWallStart", 0.0, -6.0), ("EndWallFinish", self.length, 6.0)):
            (x, y, z), h = self.at(s)
            hx, hz = math.sin(math.radians(h)), math.cos(math.radians(h))
            objs.append(mesh(label, (x + hx * back, y + 0.5, z + hz * back),
                             {"kind": "box", "size": [2 * off + 1, 3, 0.8]}, colors[0], layer=LAYER_OBSTACLE,
                             collider="box", rot=(0, h, 0)))
        return objs

    def path(self, name, config, start_s=0.0, zone=1.5, top=None, grip=None, brake=None, lag=1.4, end_extra=0.0):
        """An open AIPath along the centre line from start_s to the end, with speed limits from the
        bends and the braking ahead of them, and the caps of the course."""
        pts = [(x, z, s, r) for (x, z, s, r) in self.samples if s >= start_s]
        limits = speed_limits(pts, self.length, False, top or self.top, grip or self.grip, brake or self.brake, lag=lag)
        for i, (_, _, s, _) in enumerate(pts):
            for (c0, c1, cap) in self.caps:
                # Slow before the capped stretch too: the braking distance from top speed.
                if c0 - 40 <= s <= c1:
                    limits[i] = min(limits[i], cap)
        children, waypoints = [], []
        for i, ((x, z, s, r), lim) in enumerate(zip(pts, limits)):
            wp = "WP_%03d" % i
            children.append({"name": wp, "position": [r3(x), r3(self.height(s) + 0.3), r3(z)]})
            z_ = zone if r is None else min(zone, 1.0)
            waypoints.append({"Point": "%s/%s:Transform" % (name, wp), "OvertakeZoneLeft": z_,
                              "OvertakeZoneRight": z_, "SpeedLimit": r3(lim)})
        return {"name": name, "children": children,
                "components": [{"type": "AIPath", "LoopedPath": False, "MaxSpeedLimit": 150,
                                "AIConfigAsset": config, "Waypoints": waypoints}]}

    def ramp(self, name, s, height, length=9.0, width=None):
        """A kicker across the road rising to `height` over `length` metres, its lip at s."""
        w = width or self.width - 1.0
        (x, y, z), h = self.at(s - length / 2)
        return mesh(name, (x, y + 0.02, z), {"kind": "ramp", "size": [w, height, length]}, [0.85, 0.55, 0.12, 1],
                    layer=LAYER_ROAD, collider="mesh", ground="asphalt", rot=(0, h, 0))

    # ---- scenery -------------------------------------------------------------------------------

    def scatter(self, rng, count, near, far, ground_y=lambda x, z: 0.0, avoid=()):
        """Up to `count` spots between `near` and `far` metres from the course, away from the
        `avoid` circles (x, z, radius)."""
        x0, x1, z0, z1 = self.bounds()
        spots = []
        tries = 0
        while len(spots) < count and tries < count * 30:
            tries += 1
            x = rng.uniform(x0 - far, x1 + far)
            z = rng.uniform(z0 - far, z1 + far)
            d = self.distance(x, z)
            if d < near or d > far:
                continue
            if any((x - ax) ** 2 + (z - az) ** 2 < ar * ar for ax, az, ar in avoid):
                continue
            spots.append((x, ground_y(x, z), z))
        return spots


# ---- prototypes of the scenery --------------------------------------------------------------------

def tree(kind, crown, trunk=(0.36, 0.25, 0.15, 1)):
    if kind == "pine":
        parts = [mesh("Trunk", (0, 1.0, 0), {"kind": "cylinder", "radius": 0.22, "height": 2.0, "segments": 6}, list(trunk)),
                 mesh("Low", (0, 3.2, 0), {"kind": "sphere", "radius": 2.0, "segments": 7}, crown),
                 mesh("High", (0, 5.2, 0), {"kind": "sphere", "radius": 1.3, "segments": 7}, crown)]
        for p in parts[1:]:
            p["scale"] = [1, 1.35, 1]
    else:
        parts = [mesh("Trunk", (0, 1.3, 0), {"kind": "cylinder", "radius": 0.25, "height": 2.6, "segments": 6}, list(trunk)),
                 mesh("Crown", (0, 4.0, 0), {"kind": "sphere", "radius": 2.4, "segments": 8}, crown)]
    return {"name": "Tree", "children": parts}


def rock(color):
    o = mesh("Rock", (0, 0.3, 0), {"kind": "sphere", "radius": 1.2, "segments": 5}, color)
    o["scale"] = [1.3, 0.7, 1.0]
    return o


def building(color, roof):
    return {"name": "House", "children": [
        mesh("Walls", (0, 4, 0), {"kind": "box", "size": [10, 8, 12]}, color),
        mesh("Roof", (0, 8.6, 0), {"kind": "box", "size": [10.6, 1.2, 12.6]}, roof),
        mesh("Windows", (0, 4.5, -6.02), {"kind": "box", "size": [7, 3, 0.05]}, [0.3, 0.42, 0.55, 1], shadows=False)]}


def grandstand():
    steps = [mesh("Step_%d" % i, (0, 0.6 + i * 1.2, i * 1.6), {"kind": "box", "size": [30, 1.2, 1.6 * (5 - i)]},
                  [0.55, 0.56, 0.6, 1]) for i in range(4)]
    crowd = [mesh("Crowd_%d" % i, (0, 1.6 + i * 1.2, 0.4 + i * 1.6), {"kind": "box", "size": [28, 0.8, 0.6]},
                  [[0.8, 0.2, 0.2, 1], [0.2, 0.4, 0.8, 1], [0.9, 0.8, 0.2, 1], [0.2, 0.7, 0.3, 1]][i], shadows=False)
             for i in range(4)]
    roof = mesh("Roof", (0, 7.4, 3.5), {"kind": "box", "size": [31, 0.3, 8]}, [0.85, 0.85, 0.88, 1])
    return {"name": "Grandstand", "children": steps + crowd + [roof]}


def sign(board_color):
    return {"name": "Sign", "children": [
        mesh("Post", (0, 1.5, 0), {"kind": "cylinder", "radius": 0.08, "height": 3, "segments": 6}, [0.6, 0.6, 0.62, 1]),
        mesh("Board", (0, 3.0, 0), {"kind": "box", "size": [2.4, 1.4, 0.08]}, board_color),
        mesh("Arrow", (0, 3.0, -0.05), {"kind": "box", "size": [1.6, 0.35, 0.03]}, WHITE, shadows=False)]}


def fence_piece(color):
    return {"name": "Fence", "children": [
        mesh("Rail", (0, 0.9, 0), {"kind": "box", "size": [0.08, 0.08, 4.0]}, color),
        mesh("Rail2", (0, 0.45, 0), {"kind": "box", "size": [0.08, 0.08, 4.0]}, color),
        mesh("Post", (0, 0.55, 0), {"kind": "box", "size": [0.12, 1.1, 0.12]}, color)]}


def cloud(color):
    return {"name": "Cloud", "children": [
        mesh("A", (0, 0, 0), {"kind": "sphere", "radius": 14, "segments": 8}, color, shadows=False, unlit=True),
        mesh("B", (16, -3, 4), {"kind": "sphere", "radius": 10, "segments": 8}, color, shadows=False, unlit=True),
        mesh("C", (-15, -4, -3), {"kind": "sphere", "radius": 9, "segments": 8}, color, shadows=False, unlit=True)]}


def lamp_post(s_course, course, side, name):
    (x, y, z), h = course.side(s_course, side * (course.width / 2 + 2.2))
    arm = -side * 1.6
    hx, hz = math.cos(math.radians(h)), -math.sin(math.radians(h))
    return [mesh(name + "_Post", (x, y + 3.5, z), {"kind": "box", "size": [0.22, 7, 0.22]}, [0.3, 0.3, 0.32, 1],
                 layer=LAYER_OBSTACLE),
            {"name": name, "position": [r3(x + hx * arm), r3(y + 7.1), r3(z + hz * arm)], "components": [
                {"type": "MeshFilter", "generator": {"kind": "box", "size": [0.9, 0.15, 0.4]}},
                {"type": "MeshRenderer", "castShadows": False,
                 "materials": [{"color": [1, 0.85, 0.6, 1], "shader": "unlit", "emission": [1.2, 0.95, 0.6, 1]}]},
                {"type": "Light", "lightType": "Point", "color": [1, 0.82, 0.55, 1], "intensity": 2.0, "range": 22}]}]


def scenery(course, rng, palette, trees=260, rocks=60, houses=12, clouds=18, signs=8, fences=True,
            ground_y=lambda x, z: 0.0, avoid=(), stands=()):
    """Every generated scenery group of a level: `palette` holds the colours of the place."""
    objs = []
    near = course.width / 2 + 9
    spots = course.scatter(rng, trees, near, 170, ground_y, avoid)
    half = len(spots) // 2
    for label, kind, part in (("TreesA", palette.get("tree_a", "round"), spots[:half]),
                              ("TreesB", palette.get("tree_b", "pine"), spots[half:])):
        items = [(x, y, z, 0, rng.uniform(0, 360), 0, rng.uniform(0.8, 1.4), rng.uniform(0.8, 1.5)) for (x, y, z) in part]
        crown = palette["crown_a"] if label == "TreesA" else palette["crown_b"]
        objs.append(group(label, tree(kind, crown), items))
    items = [(x, y, z, rng.uniform(-10, 10), rng.uniform(0, 360), rng.uniform(-10, 10), rng.uniform(0.6, 2.6),
              rng.uniform(0.6, 2.0)) for (x, y, z) in course.scatter(rng, rocks, near - 2, 140, ground_y, avoid)]
    objs.append(group("Rocks", rock(palette["rock"]), items))
    if houses:
        hs = course.scatter(rng, houses, near + 20, 150, ground_y, avoid)
        for label, part, col in (("HousesA", hs[::2], palette.get("house_a", [0.82, 0.78, 0.68, 1])),
                                 ("HousesB", hs[1::2], palette.get("house_b", [0.7, 0.45, 0.35, 1]))):
            items = []
            for (x, y, z) in part:
                # Facing the course: turn the windowed side (−z) toward the nearest road point.
                (px, _, pz), _ = course.at(nearest_s(course, x, z))
                yaw = math.degrees(math.atan2(x - px, z - pz))
                items.append((x, y, z, 0, yaw, 0, rng.uniform(0.8, 1.3), rng.uniform(0.7, 1.6)))
            objs.append(group(label, building(col, palette.get("roof", [0.35, 0.2, 0.15, 1])), items))
    items = []
    x0, x1, z0, z1 = course.bounds()
    for _ in range(clouds):
        items.append((rng.uniform(x0 - 400, x1 + 400), rng.uniform(140, 230), rng.uniform(z0 - 400, z1 + 400),
                      0, rng.uniform(0, 360), 0, rng.uniform(0.8, 2.0), rng.uniform(0.35, 0.6)))
    objs.append(group("Clouds", cloud(palette.get("cloud", [0.96, 0.97, 1.0, 1])), items, keep=[0.5, 0.8, 1.0]))
    if signs:
        items = []
        for k in range(signs):
            s = course.length * (k + 0.5) / signs
            side = 1 if k % 2 else -1
            (x, y, z), h = course.side(s, side * (course.width / 2 + 3.5))
            items.append((x, y, z, 0, h + 180, 0, 1, 1))
        objs.append(group("Signs", sign(palette.get("sign", [0.1, 0.35, 0.7, 1])), items))
    if fences:
        items = []
        s = 0.0
        while s < course.length:
            for side in (-1, 1):
                (x, y, z), h = course.side(s, side * (course.width / 2 + 6.0))
                items.append((x, ground_y(x, z), z, 0, h, 0, 1, 1))
            s += 4.0
        objs.append(group("Fences", fence_piece(palette.get("fence", [0.55, 0.4, 0.25, 1])), items))
    for k, (s, side) in enumerate(stands):
        (x, y, z), h = course.side(s, side * (course.width / 2 + 9.0))
        # The stand's seats face the road: its front (−z side of the steps) toward the course.
        yaw = h + (90 if side > 0 else -90)
        objs.append(group("Grandstand_%d" % k, grandstand(), [(x, 0, z, 0, yaw, 0, 1, 1)], thinned=False))
    return objs


def nearest_s(course, x, z):
    best, bs = 1e18, 0.0
    for (px, pz, s) in course.dense[::3]:
        d = (px - x) ** 2 + (pz - z) ** 2
        if d < best:
            best, bs = d, s
    return bs


def terrain(course, surface_layers, base, wall_rise=0.35, wall_max=22.0, margin=100.0, cell=8.0, seed=3):
    """A painted terrain under the whole course: flat across the road at the road's height, rising
    into walls beside it (a canyon, `wall_rise` metres up per metre away, at most `wall_max`), with
    gentle noise beyond. Layer 0 is `base`; the cells under the road take the layer of the road's
    surface there (`surface_layers` maps a surface name to its layer index). Returns the terrain
    object and a function giving the ground height at (x, z)."""
    x0, x1, z0, z1 = course.bounds()
    x0, x1, z0, z1 = x0 - margin, x1 + margin, z0 - margin, z1 + margin
    # One grid of res × res heights over a rectangle: the cells may be longer one way.
    sx, sz = x1 - x0, z1 - z0
    res = min(257, int(max(sx, sz) / cell) + 1)
    stepx, stepz = sx / (res - 1), sz / (res - 1)
    rng = random.Random(seed)
    phase = [rng.uniform(0, 6.28) for _ in range(4)]
    flat = course.width / 2 + 6.0

    def nearest(x, z):
        return course.nearest(x, z, reach=2, refine=True)

    heights, alpha = [], []
    layer_count = 1 + max(surface_layers.values())
    hmin = min(course.height(s) for (_, _, s) in course.dense) - 1.0
    for j in range(res):
        for i in range(res):
            x, z = x0 + i * stepx, z0 + j * stepz
            d, s = nearest(x, z)
            road = course.height(s)
            if d > 1e8:
                d, road = 200.0, 0.0
            rise = min(wall_max, max(0.0, d - flat) * wall_rise)
            noise = 1.5 * math.sin(x * 0.03 + phase[0]) * math.cos(z * 0.027 + phase[1]) * min(1.0, max(0.0, d - flat) / 20)
            heights.append(road - 0.06 + rise + noise - hmin)
            layer = surface_layers.get(course.surface_at(s), 0) if d <= course.width / 2 + 1 else 0
            alpha += [1 if k == layer else 0 for k in range(layer_count)]
    hmax = max(heights) + 1.0
    names = ["base"] + [n for n, _ in sorted(surface_layers.items(), key=lambda kv: kv[1])]

    def ground_y(x, z):
        i = min(res - 1, max(0, int(round((x - x0) / stepx))))
        j = min(res - 1, max(0, int(round((z - z0) / stepz))))
        return heights[j * res + i] + hmin

    configs = [{"Caption": "Base", "TextureIndex": 0, "GroundConfig": "asset:ground/" + base}]
    for n, k in sorted(surface_layers.items(), key=lambda kv: kv[1]):
        configs.append({"Caption": n.capitalize(), "TextureIndex": k, "GroundConfig": "asset:ground/" + n})
    hs = [round(h, 2) for h in heights]
    obj = {"name": "Terrain", "layer": LAYER_TERRAIN, "position": [r3(x0), r3(hmin), r3(z0)], "components": [
        {"type": "MeshFilter", "generator": {"kind": "terrain", "size": [r3(sx), r3(hmax), r3(sz)], "resolution": res,
                                              "heights": hs, "offset": [r3(sx / 2), 0, r3(sz / 2)]}},
        {"type": "MeshRenderer", "materials": [{"color": SURFACE_COLOR.get(base, [0.6, 0.5, 0.35, 1]) if base != "sand" else [0.78, 0.62, 0.42, 1]}]},
        {"type": "TerrainCollider", "terrainData": {"resolution": res, "size": [r3(sx), r3(hmax), r3(sz)], "heights": hs,
                                                     "layerCount": layer_count, "alphamapResolution": res, "alphamaps": alpha,
                                                     "layerNames": names}},
        {"type": "TerrainGroundEntity", "DefaultConfig": "asset:ground/" + base, "GroundConfigs": configs}]}
    return obj, ground_y
