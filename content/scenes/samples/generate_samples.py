#!/usr/bin/env python3
# The sample driving scenes, generated so their geometry (ramp angles, the skid-pad circle, the
# terrain grid and its paint) stays exact and easy to change.
import json, math, os, re, sys
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import level_flow  # noqa: E402
# Writes the sample scenes beside this script: python3 content/scenes/samples/generate_samples.py
OUT = os.path.dirname(os.path.abspath(__file__))
os.makedirs(OUT, exist_ok=True)
ROAD, TERRAIN, OBSTACLE = 9, 10, 11

def r3(v): return [round(x, 4) for x in v]
def mat(c): return [{"color": c}]
ASPHALT = [0.22, 0.22, 0.24, 1]; PAINT = [0.92, 0.92, 0.88, 1]
COLORS = {"asphalt": ASPHALT, "grass": [0.25, 0.5, 0.2, 1], "sand": [0.85, 0.76, 0.5, 1],
          "dirt": [0.45, 0.32, 0.2, 1], "ice": [0.78, 0.9, 0.97, 1]}

def block(name, pos, size, color, ground=None, rot=(0, 0, 0), collider=True, layer=ROAD):
    comps = [{"type": "MeshFilter", "generator": {"kind": "box", "size": r3(size)}},
             {"type": "MeshRenderer", "materials": mat(color)}]
    if collider: comps.append({"type": "BoxCollider", "size": r3(size)})
    if ground: comps.append({"type": "ObjectGroundEntity", "GroundConfig": "asset:ground/" + ground})
    o = {"name": name, "layer": layer if collider else 0, "position": r3(pos), "components": comps}
    if any(rot): o["rotation"] = r3(rot)
    return o

def paint(name, pos, size, color=PAINT):
    # Markings only: drawn a hair above the surface, no collider, cast no shadow.
    o = block(name, pos, size, color, collider=False)
    o["components"][1]["castShadows"] = False
    return o

def pad(name, size, ground="asphalt"):
    # Top face at y = 0.
    return block(name, (0, -size[1] / 2, 0), size, COLORS[ground], ground)

def start(name, pos, yaw=0):
    return {"name": name, "tag": "Respawn", "position": r3(pos), "rotation": [0, yaw, 0]}

def car(pos, yaw=0, template="cars/hatchback", name="Car_0"):
    # Tagged "Player": finish gates and hazards find the player's vehicle by that tag.
    return {"template": template, "name": name, "tag": "Player", "position": r3(pos), "rotation": [0, yaw, 0]}

def common(camera_pos, camera_rot):
    return [
        {"name": "GameController",
         "components": [{"type": "GameController", "TimeScaleText": "UI/TimeScaleText:Text"}]},
        level_flow.timescale_ui(),
        {"template": "rigs/mobile_controls", "name": "MobileUI"},
        {"name": "Sun", "rotation": [50, -30, 0],
         "components": [{"type": "Light", "type_": None}]},
        {"name": "SceneCamera", "position": r3(camera_pos), "rotation": r3(camera_rot),
         "components": [{"type": "Camera", "fieldOfView": 55, "depth": -1, "farClipPlane": 3000}]},
    ]

def fix_sun(objs):
    for o in objs:
        if o.get("name") == "Sun":
            o["components"] = [{"type": "Light", "lightType": "Directional", "intensity": 1.1,
                                "color": [1, 0.97, 0.9, 1], "shadows": True}]
    return objs

def write(name, objs):
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        text = json.dumps({"objects": fix_sun(objs)}, indent=1)
        # Number arrays (vectors, colours, height and weight grids) on one line each.
        text = re.sub(r"\[\s*(-?[\d.e+-]+(?:,\s*-?[\d.e+-]+)*)\s*\]",
                      lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text)
        f.write(text + "\n")

# ---- flat_pad: 300 m wide, 6 km long, so every test car reaches its top speed (the last few km/h
# come slowly) and brakes again.
L, W = 6000.0, 300.0
z0 = -L / 2 + 50
objs = common((0, 4, z0 - 12), (12, 0, 0))
# Tiles of 300 m: the physics engine's box contacts grow unreliable for one box kilometres long
# (a car dropped on it bounces off its wheels).
TILE = 300.0
for i in range(int(L // TILE)):
    tile = pad("Pad_%d" % i, (W, 1, TILE))
    tile["position"][2] = round(-L / 2 + TILE * (i + 0.5), 4)
    objs.append(tile)
objs.append(paint("CentreLine", (0, 0.005, 0), (0.15, 0.01, L - 20)))
for i in range(int((L - 100) // 100) + 1):
    z = z0 + i * 100
    objs.append(paint("Marker_%dm" % (i * 100), (0, 0.006, z), (12, 0.01, 0.3)))
# Low walls round the pad: a car reversing from the start, or one that ran wide, stops at the edge
# instead of dropping off it. In 300 m pieces, like the pad.
BARRIER = [0.62, 0.6, 0.56, 1]
for i in range(int(L // TILE)):
    zc = round(-L / 2 + TILE * (i + 0.5), 4)
    for side, x in (("L", -W / 2 - 0.25), ("R", W / 2 + 0.25)):
        objs.append(block("Barrier_%s%d" % (side, i), (x, 0.5, zc), (0.5, 1, TILE), BARRIER, layer=OBSTACLE))
for end, z in (("Back", -L / 2 - 0.25), ("Front", L / 2 + 0.25)):
    objs.append(block("Barrier_" + end, (0, 0.5, z), (W + 1, 1, 0.5), BARRIER, layer=OBSTACLE))
objs.append(start("Start", (0, 0.5, z0)))
objs.append(car((0, 0.5, z0)))
write("flat_pad", objs)

# ---- skid_pad: a 50 m radius circle marked on asphalt, the car on it heading along it
# (counter-clockwise seen from above: the centre is on the driver's left).
R = 50.0
objs = common((R + 16, 9, -16), (22, -40, 0))
objs.append(pad("Pad", (180, 1, 180)))
for radius, label in ((R, "Circle"), (R - 3, "CircleInner"), (R + 3, "CircleOuter")):
    pts = [r3((radius * math.cos(a), 0.01, radius * math.sin(a)))
           for a in (2 * math.pi * k / 48 for k in range(48))]
    width = 0.3 if label == "Circle" else 0.12
    objs.append({"name": label, "components": [
        {"type": "MeshFilter", "generator": {"kind": "road", "points": pts, "closed": True, "width": width,
                                              "segments": 192}},
        {"type": "MeshRenderer", "materials": mat(PAINT if label == "Circle" else [0.95, 0.8, 0.2, 1]),
         "castShadows": False}]})
objs.append(start("Start", (R, 0.5, 0)))
objs.append(car((R, 0.5, 0)))
write("skid_pad", objs)

# ---- slope: ramps of 10, 20 and 30 degrees side by side, each 24 m long with a plateau on top.
objs = common((0, 14, -45), (18, 0, 0))
objs.append(pad("Ground", (160, 1, 220)))
ramp_len, ramp_w, thick = 24.0, 8.0, 0.5
for x, deg in ((-20, 10), (0, 20), (20, 30)):
    t = math.radians(deg)
    # The ramp's top face starts at ground level at z = 0 and rises along +z; a negative turn about
    # x lifts the nose.
    c = (x, -(thick / 2) * math.cos(t) + (ramp_len / 2) * math.sin(t),
         (thick / 2) * math.sin(t) + (ramp_len / 2) * math.cos(t))
    h = ramp_len * math.sin(t)
    zs = ramp_len * math.cos(t)
    ramp = block("Ramp_%d" % deg, c, (ramp_w, thick, ramp_len), [0.3, 0.3, 0.32, 1], "asphalt", rot=(-deg, 0, 0))
    objs.append(ramp)
    objs.append(block("Plateau_%d" % deg, (x, h / 2, zs + 6), (ramp_w, h, 12), [0.26, 0.26, 0.28, 1], "asphalt"))
    objs.append(start("Start_%d" % deg, (x, 0.5, -20)))
    # Halfway up the ramp, nose uphill, 0.5 m above its surface: where a car is parked to see
    # whether its handbrake holds it on that slope.
    mid = ramp_len / 2
    objs.append({"name": "ParkSpot_%d" % deg,
                 "position": r3((x, mid * math.sin(t) + 0.5 * math.cos(t), mid * math.cos(t) - 0.5 * math.sin(t))),
                 "rotation": [-deg, 0, 0]})
objs.append(car((-20, 0.5, -20)))
write("slope", objs)

# ---- surfaces: five 50 m pieces in a row along +z, 20 m wide, on a wide verge.
objs = common((0, 6, -16), (14, 0, 0))
objs.append(block("Verge", (0, -0.52, 110), (200, 1, 400), [0.3, 0.42, 0.25, 1], "grass"))
for i, g in enumerate(("asphalt", "grass", "sand", "dirt", "ice")):
    objs.append(block("Surface_%d_%s" % (i, g), (0, -0.5, 25 + 50 * i), (20, 1, 50), COLORS[g], g))
objs.append(start("Start", (0, 0.5, 5)))
objs.append(car((0, 0.5, 5)))
write("surfaces", objs)

# ---- night: a dark evening on a straight road. The sun is just above the horizon and dim, the sky
# dark; a stretch of street lamps lights the road from 40 m ahead. The four test cars are the
# player's (the saved car drives, N changes car), each with its headlights on from the start.
objs = [o for o in common((0, 3, -14), (10, 0, 0)) if o.get("name") != "Sun"]
objs.append({"name": "LowSun", "rotation": [3, -40, 0],
             "components": [{"type": "Light", "lightType": "Directional", "intensity": 0.12,
                             "color": [0.55, 0.6, 1.0, 1], "shadows": False}]})
objs.append({"name": "Night", "components": [{"type": "RenderSettings",
    "skyTop": [0.005, 0.008, 0.025, 1], "skyHorizon": [0.05, 0.055, 0.1, 1],
    "groundColor": [0.02, 0.02, 0.025, 1], "ambient": [0.035, 0.038, 0.05, 1],
    "fog": True, "fogColor": [0.02, 0.025, 0.04, 1], "fogStart": 40, "fogEnd": 320}]})
objs.append(block("Field", (0, -0.52, 150), (220, 1, 460), [0.2, 0.36, 0.16, 1], "grass"))
objs.append(block("Road", (0, -0.5, 150), (12, 1, 440), ASPHALT, "asphalt"))
for i in range(21):
    objs.append(paint("Dash_%d" % i, (0, 0.006, -40 + 20 * i), (0.15, 0.01, 8)))
for side, x in (("L", -5.6), ("R", 5.6)):
    objs.append(paint("Edge" + side, (x, 0.006, 150), (0.15, 0.01, 440)))
POLE = [0.3, 0.3, 0.32, 1]
for i, z in enumerate(range(40, 161, 24)):
    x = -7.5 if i % 2 == 0 else 7.5
    arm = 1.6 if x < 0 else -1.6
    objs.append(block("LampPost_%d" % i, (x, 3, z), (0.2, 6, 0.2), POLE, layer=OBSTACLE))
    objs.append({"name": "StreetLamp_%d" % i, "position": r3((x + arm, 6.1, z)), "components": [
        {"type": "MeshFilter", "generator": {"kind": "box", "size": [0.9, 0.15, 0.4]}},
        {"type": "MeshRenderer", "castShadows": False,
         "materials": [{"color": [1, 0.85, 0.6, 1], "shader": "unlit", "emission": [1.2, 0.95, 0.6, 1]}]},
        {"type": "Light", "lightType": "Point", "color": [1, 0.82, 0.55, 1], "intensity": 1.8, "range": 18}]})
objs.append(start("Start", (0, 0.5, 0)))
for i, t in enumerate(("cars/hatchback", "cars/coupe", "cars/awd", "cars/pickup")):
    o = car((-3 + 2 * i, 0.5, -6 * i), 0, t, "Car_%d" % i)
    if i == 0:
        o["position"] = [0, 0.5, 0]
    o["components"] = [{"type": "CarLighting", "MainLightsOnStart": True}]
    objs.append(o)
write("night", objs)

# ---- trailer_yard: the pickup as the player's car with the flatbed trailer standing at its hitch
# (press T to hitch it), the box trailer farther off to back up to, and a course to tow them on: a
# 10 degree ramp up to a plateau and down again, a straight, and a tight turn (10 m radius) onto a
# return lane. A yard camera on a pole turns to follow the pickup; oil drums with a low centre of
# mass stand by the wall.
def ramp(name, x, z0, y0, deg, length, width, down=False):
    # A ramp whose top face starts at (z0, y0) and rises along +z, or falls when `down`; returns
    # the block, its rise and its length along z.
    t = math.radians(deg)
    thick = 0.5
    h, zs = length * math.sin(t), length * math.cos(t)
    sign = -1 if down else 1
    # The face's normal leans back uphill; the block's centre lies half its thickness under the
    # face's middle.
    mid_y, mid_z = y0 + sign * h / 2, z0 + zs / 2
    c = (x, mid_y - (thick / 2) * math.cos(t), mid_z + sign * (thick / 2) * math.sin(t))
    return block(name, c, (width, thick, length), [0.3, 0.3, 0.32, 1], "asphalt", rot=(-sign * deg, 0, 0)), h, zs

objs = common((-30, 18, -90), (20, 30, 0))
objs.append(pad("Ground", (140, 1, 300)))
objs.append(start("Start", (0, 0.5, -60)))
objs.append(car((0, 0.02, -60), 0, "cars/pickup", "Car_0"))
# Flatbed: its tow eye (3.4 m ahead of its root) 0.25 m behind the pickup's hitch (2.9 m behind
# the pickup's root).
objs.append({"template": "trailers/flatbed", "name": "Flatbed", "position": r3((0, 0.02, -60 - 2.9 - 0.25 - 3.4))})
objs.append({"template": "trailers/box", "name": "BoxTrailer", "position": [-16, 0.02, -52]})
up, h, zs = ramp("RampUp", 0, -20, 0, 10, 30, 10)
objs.append(up)
objs.append(block("Plateau", (0, h / 2, -20 + zs + 7.5), (10, h, 15), [0.26, 0.26, 0.28, 1], "asphalt"))
objs.append(ramp("RampDown", 0, -20 + zs + 15, h, 10, 30, 10, down=True)[0])
end_ramps = -20 + 2 * zs + 15
# Lane marks on the straight, then the tight turn round to the return lane at x = 20.
for i in range(6):
    objs.append(paint("Dash_%d" % i, (0, 0.006, end_ramps + 8 + 12 * i), (0.15, 0.01, 5)))
cx, cz, radius = 10, end_ramps + 85, 10
for i in range(13):
    a = math.pi * i / 12
    for ring, rr in (("In", radius - 3.5), ("Out", radius + 3.5)):
        px, pz = cx - math.cos(a) * rr, cz + math.sin(a) * rr
        objs.append(paint("Turn%s_%d" % (ring, i), (px, 0.006, pz), (0.3, 0.01, 0.3)))
    if i % 3 == 0:
        px, pz = cx - math.cos(a) * (radius - 4.5), cz + math.sin(a) * (radius - 4.5)
        objs.append(block("Cone_%d" % i, (px, 0.35, pz), (0.35, 0.7, 0.35), [0.95, 0.45, 0.05, 1], layer=OBSTACLE))
for i in range(12):
    objs.append(paint("Return_%d" % i, (20, 0.006, cz - 12 - 14 * i), (0.15, 0.01, 6)))
# The yard camera: a box on a pole by the start that keeps looking at the pickup.
objs.append(block("CameraPole", (8, 2, -66), (0.15, 4, 0.15), [0.3, 0.3, 0.32, 1], layer=OBSTACLE))
objs.append({"name": "YardCamera", "position": [8, 4.1, -66], "components": [
    {"type": "MeshFilter", "generator": {"kind": "box", "size": [0.25, 0.2, 0.45]}},
    {"type": "MeshRenderer", "materials": [{"color": [0.85, 0.85, 0.8, 1], "smoothness": 0.6}]},
    {"type": "LookAtComponent", "LookAtTransform": "Car_0", "UpWorld": "up"}]})
# Oil drums, tall and heavy at the bottom: their centre of mass 0.25 m above the floor.
for i in range(4):
    objs.append({"name": "Drum_%d" % i, "position": r3((-8 + 0.7 * i, 0.45, -75)), "layer": OBSTACLE, "components": [
        {"type": "MeshFilter", "generator": {"kind": "cylinder", "radius": 0.3, "height": 0.9, "segments": 16}},
        {"type": "MeshRenderer", "materials": [{"color": [0.1, 0.25, 0.55, 1], "smoothness": 0.5}]},
        {"type": "CapsuleCollider", "radius": 0.3, "height": 0.9, "direction": 1},
        {"type": "Rigidbody", "mass": 180},
        {"type": "SetCOMRB", "ComPos": [0, -0.2, 0]}]})
write("trailer_yard", objs)
print("ok")

# ---- terrain: a 200 m painted terrain, a flat basin in hills. Layers: 0 grass (the default),
# 1 asphalt (a straight road through the basin), 2 sand and 3 dirt (two patches).
SIZE, HMAX, RES, ARES = 200.0, 10.0, 33, 40
def height(x, z):
    r = math.hypot(x - SIZE / 2, z - SIZE / 2)
    t = min(max((r - 62) / 36, 0), 1)
    ripple = 0.6 * math.sin(x * 0.11) * math.cos(z * 0.09) * t
    return round(HMAX * t * t * (3 - 2 * t) + ripple, 3)
heights = [height(SIZE * i / (RES - 1), SIZE * j / (RES - 1)) for j in range(RES) for i in range(RES)]
# Square patches (centre, half side in m) inside the flat basin, and the road's x and z spans.
SAND, DIRT, ROADX, ROADZ = ((70, 125), 14), ((130, 75), 14), (94, 106), (30, 170)
def layer_at(x, z):
    if ROADX[0] <= x <= ROADX[1] and ROADZ[0] <= z <= ROADZ[1]: return 1
    if abs(x - SAND[0][0]) <= SAND[1] and abs(z - SAND[0][1]) <= SAND[1]: return 2
    if abs(x - DIRT[0][0]) <= DIRT[1] and abs(z - DIRT[0][1]) <= DIRT[1]: return 3
    return 0
alpha = []
for cz in range(ARES):
    for cx in range(ARES):
        l = layer_at((cx + 0.5) * SIZE / ARES, (cz + 0.5) * SIZE / ARES)
        alpha += [1 if k == l else 0 for k in range(4)]
ox = oz = -SIZE / 2
objs = common((0, 12, -90), (14, 0, 0))
objs.append({"name": "Terrain", "layer": TERRAIN, "position": [ox, 0, oz], "components": [
    # The generated terrain mesh is centred on its object, the collider's grid starts at its
    # corner: the offset lays the mesh over the collider.
    {"type": "MeshFilter", "generator": {"kind": "terrain", "size": [SIZE, HMAX, SIZE], "resolution": RES,
                                          "heights": heights, "offset": [SIZE / 2, 0, SIZE / 2]}},
    {"type": "MeshRenderer", "materials": mat(COLORS["grass"])},
    {"type": "TerrainCollider", "terrainData": {"resolution": RES, "size": [SIZE, HMAX, SIZE], "heights": heights,
                                                 "layerCount": 4, "alphamapResolution": ARES, "alphamaps": alpha,
                                                 "layerNames": ["grass", "asphalt", "sand", "dirt"]}},
    {"type": "TerrainGroundEntity", "DefaultConfig": "asset:ground/grass", "GroundConfigs": [
        {"Caption": "Grass", "TextureIndex": 0, "GroundConfig": "asset:ground/grass"},
        {"Caption": "Road", "TextureIndex": 1, "GroundConfig": "asset:ground/asphalt"},
        {"Caption": "Sand", "TextureIndex": 2, "GroundConfig": "asset:ground/sand"},
        {"Caption": "Dirt", "TextureIndex": 3, "GroundConfig": "asset:ground/dirt"}]}]})
# The paint as seen: flat overlays a few centimetres above the basin floor, drawn only.
cxr, czr = (ROADX[0] + ROADX[1]) / 2 + ox, (ROADZ[0] + ROADZ[1]) / 2 + oz
objs.append(paint("RoadPaint", (cxr, 0.02, czr), (ROADX[1] - ROADX[0], 0.01, ROADZ[1] - ROADZ[0]), COLORS["asphalt"]))
for label, ((px, pz), half), g in (("SandPaint", SAND, "sand"), ("DirtPaint", DIRT, "dirt")):
    objs.append(paint(label, (px + ox, 0.02, pz + oz), (2 * half, 0.01, 2 * half), COLORS[g]))
objs.append(start("Start", (0, 0.5, -60)))
objs.append(car((0, 0.5, -60)))
write("terrain", objs)
print("terrain ok", len(heights), len(alpha))

# ---- crash_wall: the hatchback at the start of a 150 m straight that ends in a wall, with a pole,
# a barrier and a second car parked beside it; for denting, loose panels and part damage.
OBSTACLE = 11
objs = common((9, 3, 136), (12, -30, 0))
objs.append(pad("Road", (40, 1, 220)))
objs[-1]["position"][2] = 60
objs.append(paint("CentreLine", (0, 0.005, 75), (0.15, 0.01, 148)))
WALL_Z = 150.0
objs.append(block("Wall", (0, 1.5, WALL_Z + 0.5), (16, 3, 1), [0.6, 0.58, 0.55, 1], layer=OBSTACLE))
objs.append({"name": "Pole", "layer": OBSTACLE, "position": r3((3.5, 2, WALL_Z - 6)), "components": [
    {"type": "MeshFilter", "generator": {"kind": "cylinder", "radius": 0.15, "height": 4}},
    {"type": "MeshRenderer", "materials": mat([0.75, 0.75, 0.78, 1])},
    {"type": "CapsuleCollider", "radius": 0.15, "height": 4}]})
# A movable water-filled barrier (a sixth of the car's mass: it hits at full strength).
barrier = block("Barrier", (-3.5, 0.45, WALL_Z - 4), (2, 0.9, 0.6), [0.9, 0.4, 0.1, 1], layer=OBSTACLE)
barrier["components"].append({"type": "Rigidbody", "mass": 200})
objs.append(barrier)
objs.append(start("Start", (0, 0.5, 0)))
objs.append(car((0, 0.5, 0)))
objs.append({"template": "cars/coupe", "name": "Car_1", "position": r3((6.5, 0.5, WALL_Z - 4)), "rotation": [0, 90, 0]})
write("crash_wall", objs)

# ---- bike_pad: the road bike's ground. A 320 m square pad with, side by side: a 50 m circle, a
# wall to crash into, the straight (which runs on north over a 2.3 km strip, long enough for a
# minute at 30 m/s), a slalom of ten gates 20 m apart and a kicker ramp. Each has its start spot
# 140 m south of the pad's middle, heading north.
PAD, STRIP = 320.0, 2250.0
objs = common((0, 5, -152), (10, 0, 0))
objs.append(pad("Pad", (PAD, 1, PAD)))
for i in range(int(STRIP // TILE) + 1):
    tile = block("Strip_%d" % i, (0, -0.5, PAD / 2 + TILE * (i + 0.5)), (30, 1, TILE), ASPHALT, "asphalt")
    objs.append(tile)
objs.append(paint("StraightLine", (0, 0.005, (PAD / 2 + STRIP - 150) / 2 - 75), (0.15, 0.01, PAD + STRIP - 180)))
objs.append(start("Start", (0, 0.05, -140)))
objs.append(car((0, 0.05, -140), template="bikes/road_bike"))
# The circle, centred at (-90, -60): its start spot on the circle's east side, heading north
# (counter-clockwise seen from above, the centre on the rider's left).
CX, CZ = -90.0, -60.0
for radius, label in ((R, "BikeCircle"), (R - 3, "BikeCircleInner"), (R + 3, "BikeCircleOuter")):
    pts = [r3((CX + radius * math.cos(a), 0.01, CZ + radius * math.sin(a)))
           for a in (2 * math.pi * k / 48 for k in range(48))]
    objs.append({"name": label, "components": [
        {"type": "MeshFilter", "generator": {"kind": "road", "points": pts, "closed": True,
                                              "width": 0.3 if label == "BikeCircle" else 0.12, "segments": 192}},
        {"type": "MeshRenderer", "materials": mat(PAINT if label == "BikeCircle" else [0.95, 0.8, 0.2, 1]),
         "castShadows": False}]})
objs.append({"name": "CircleStart", "position": r3((CX + R, 0.05, CZ)), "rotation": [0, 0, 0]})
# The wall: 20 m wide, 3 m high, across a lane of its own.
objs.append(block("Wall", (-20, 1.5, 0), (20, 3, 1), [0.6, 0.58, 0.55, 1], layer=11))
objs.append({"name": "WallStart", "position": [-20, 0.05, -140], "rotation": [0, 0, 0]})
# The slalom: gate i at z = -100 + 20 i, its middle 3 m left and right of x = 60 in turn; two posts
# 4 m apart, drawn only (brushing a post is not a crash).
SX = 60.0
for i in range(10):
    gx = SX + (3 if i % 2 else -3)
    gz = -100 + 20 * i
    for side, dx in (("L", -2), ("R", 2)):
        objs.append({"name": "Gate_%d_%s" % (i, side), "position": r3((gx + dx, 0.6, gz)), "components": [
            {"type": "MeshFilter", "generator": {"kind": "cylinder", "radius": 0.08, "height": 1.2, "segments": 10}},
            {"type": "MeshRenderer", "materials": mat([0.95, 0.35, 0.05, 1] if i % 2 else [0.1, 0.35, 0.95, 1])}]})
    objs.append({"name": "Gate_%d" % i, "position": r3((gx, 0, gz))})
objs.append({"name": "SlalomStart", "position": [SX, 0.05, -140], "rotation": [0, 0, 0]})
# The kicker: a 6 m ramp rising 1.2 m (11.3 degrees) at x = 120, its lip at z = -34, flat ground
# beyond to land on.
KX, KLEN, KH = 120.0, 6.0, 1.2
kt = math.atan2(KH, KLEN)
kl = math.hypot(KLEN, KH)
objs.append(block("Kicker", (KX, (KH / 2) - 0.25 * math.cos(kt), -40 + KLEN / 2 + 0.25 * math.sin(kt)),
                  (4, 0.5, kl), [0.75, 0.55, 0.2, 1], "asphalt", rot=(-math.degrees(kt), 0, 0)))
objs.append({"name": "KickerStart", "position": [KX, 0.05, -140], "rotation": [0, 0, 0]})
write("bike_pad", objs)
print("bike_pad ok")
