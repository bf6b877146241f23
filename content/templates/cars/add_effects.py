#!/usr/bin/env python3
"""Gives every car template its lamps, lighting, particles and sound. Run from the repository
root after changing a car's body or the effects below:

    python3 content/templates/cars/add_effects.py

It rewrites only what it owns, so the rest of each template stays as it was edited:
- the root's CarLighting component;
- the lamp objects under Body/Lamps (headlights with a spot light, tail, brake, reversing lamps and
  indicators), placed from the car's HeadL and TailL positions;
- the "VFX" child (CarVFX: skid marks, impact sparks and debris, exhaust, boost flames, backfire,
  engine smoke) and the "Sound" child (the rigs/car_sound template).
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
CARS = ["hatchback", "coupe", "awd", "pickup"]
LAYERS_METAL = (1 << 0) | (1 << 8) | (1 << 11)   # Default, Vehicle, Obstacle: sparks
HOUSING = {"color": [0.08, 0.08, 0.09, 1], "smoothness": 0.2}


def r3(v):
    return round(v, 4)


def glass(color):
    return {"color": color, "smoothness": 0.9, "shader": "glass", "transparent": True}


def lamp(name, pos, size, kind, off_glass, on_material, soft=False, rear=False, light=None):
    light_object = {"type": "LightObject", "Health": 20, "GlassMaterialIndex": 1,
                    "BrokenGlassMaterial": "lamp_glass_broken", "DestroyClip": "synth:glass_break",
                    "CarLightType": kind, "OnLightMaterial": on_material, "IsSoftSwitch": soft}
    o = {"name": name, "position": [r3(p) for p in pos],
         "components": [{"type": "MeshFilter", "generator": {"kind": "lamp", "size": size}},
                        {"type": "MeshRenderer", "materials": [HOUSING, off_glass], "castShadows": False},
                        light_object]}
    if rear:
        o["rotation"] = [0, 180, 0]
    if light:
        light_object["LightGO"] = "Body/Lamps/" + name + "/Beam"
        light_object["Intensity"] = 1.6
        o["children"] = [light]
    return o


def beam():
    return {"name": "Beam", "active": False, "position": [0, 0, 0.1], "rotation": [9, 0, 0],
            "components": [{"type": "Light", "lightType": "Spot", "color": [1, 0.95, 0.85],
                            "intensity": 6, "range": 40, "spotAngle": 60, "shadows": False}]}


def lamps(head, tail):
    hx, hy, hz = abs(head[0]), head[1], head[2]
    tx, ty, tz = abs(tail[0]), tail[1], tail[2]
    out = []
    for side, s in (("L", -1), ("R", 1)):
        turn = "TurnLeft" if side == "L" else "TurnRight"
        out.append(lamp("Head" + side, (s * hx, hy, hz), [0.28, 0.12, 0.06], "Main",
                        glass([1, 1, 0.95, 1]), "lamp_head_on", soft=True, light=beam()))
        out.append(lamp("Tail" + side, (s * tx, ty, tz), [0.24, 0.1, 0.05], "Brake",
                        glass([0.5, 0.03, 0.03, 1]), "lamp_brake_on", rear=True))
        out.append(lamp("TailLight" + side, (s * tx, ty + 0.07, tz), [0.24, 0.035, 0.04], "Main",
                        glass([0.45, 0.03, 0.03, 1]), "lamp_tail_on", rear=True))
        out.append(lamp("Reverse" + side, (s * (tx - 0.22), ty, tz), [0.14, 0.08, 0.04], "Reverse",
                        glass([0.8, 0.8, 0.8, 1]), "lamp_reverse_on", rear=True))
        out.append(lamp("IndicatorF" + side, (s * hx, hy - 0.1, hz), [0.2, 0.05, 0.04], turn,
                        glass([0.6, 0.35, 0.05, 1]), "lamp_indicator_on"))
        out.append(lamp("IndicatorR" + side, (s * tx, ty - 0.085, tz), [0.2, 0.05, 0.04], turn,
                        glass([0.6, 0.35, 0.05, 1]), "lamp_indicator_on", rear=True))
    return out


def particles(name, pos, main, emission=None, shape=None, look=None, active=True, rot=None):
    ps = {"type": "ParticleSystem", "main": main}
    if emission is not None:
        ps["emission"] = emission
    if shape is not None:
        ps["shape"] = shape
    if look is not None:
        ps["look"] = look
    o = {"name": name, "position": [r3(p) for p in pos], "components": [ps]}
    if not active:
        o["active"] = False
    if rot:
        o["rotation"] = rot
    return o


def vfx(tail, engine):
    tz = tail[2]
    exhaust_pos = (0.42, 0.32, tz - 0.05)
    smoke_pos = (0, engine[1] + 0.4, engine[2])
    burst = {"rateOverTime": 0, "burstCount": 0}
    none = {"rateOverTime": 0}
    children = [
        {"name": "SkidMark", "components": [
            {"type": "TrailRenderer", "time": 20, "startWidth": 0.22, "endWidth": 0.22,
             "startColor": [0.03, 0.03, 0.03, 0.8], "endColor": [0.03, 0.03, 0.03, 0],
             "minVertexDistance": 0.25, "flatOnGround": True}]},
        particles("Sparks", (0, 0.5, 0), {
            "loop": False, "playOnAwake": False, "duration": 0.2, "startLifetime": 0.45,
            "startLifetimeRandom": 0.2, "startSpeed": 6, "startSpeedRandom": 3, "startSize": 0.07,
            "startColor": [1, 0.8, 0.35, 1], "gravityModifier": 1, "maxParticles": 150},
            dict(burst, burstCount=24), {"shape": "Sphere", "radius": 0.05},
            {"blend": "Additive", "sprite": "Spark", "endColor": [1, 0.3, 0.05, 0], "endSize": 0.6,
             "stretchWithVelocity": True, "velocityScale": 0.03}),
        particles("Debris", (0, 0.5, 0), {
            "loop": False, "playOnAwake": False, "duration": 0.2, "startLifetime": 0.9,
            "startLifetimeRandom": 0.3, "startSpeed": 3, "startSpeedRandom": 1.5, "startSize": 0.12,
            "startSizeRandom": 0.05, "startColor": [0.35, 0.3, 0.25, 1], "gravityModifier": 1,
            "maxParticles": 120},
            dict(burst, burstCount=16), {"shape": "Sphere", "radius": 0.1},
            {"sprite": "Dot", "endColor": [0.35, 0.3, 0.25, 0], "endSize": 0.8}),
        particles("Exhaust", exhaust_pos, {
            "playOnAwake": False, "startLifetime": 0.9, "startLifetimeRandom": 0.2, "startSpeed": 1.2,
            "startSize": 0.22, "startColor": [0.62, 0.62, 0.65, 0.22], "gravityModifier": -0.03,
            "drag": 0.8, "maxParticles": 90},
            none, {"shape": "Cone", "angle": 12, "radius": 0.03},
            {"endColor": [0.8, 0.8, 0.82, 0], "endSize": 4}, rot=[0, 180, 0]),
        particles("Boost", exhaust_pos, {
            "playOnAwake": False, "startLifetime": 0.14, "startSpeed": 5, "startSize": 0.4,
            "startColor": [0.45, 0.65, 1, 1], "maxParticles": 40},
            none, {"shape": "Cone", "angle": 6, "radius": 0.02},
            {"blend": "Additive", "sprite": "Flame", "endColor": [1, 0.35, 0.1, 0], "endSize": 0.5,
             "stretchWithVelocity": True}, rot=[0, 180, 0]),
        particles("Backfire", exhaust_pos, {
            "playOnAwake": False, "startLifetime": 0.12, "startSpeed": 3, "startSize": 0.55,
            "startColor": [1, 0.6, 0.2, 1], "maxParticles": 10},
            none, {"shape": "Cone", "angle": 10, "radius": 0.02},
            {"blend": "Additive", "sprite": "Flame", "endColor": [1, 0.2, 0.05, 0], "endSize": 0.8},
            rot=[0, 180, 0]),
        particles("EngineSmoke75", smoke_pos, {
            "startLifetime": 1.6, "startSpeed": 0.8, "startSize": 0.4, "startColor": [0.75, 0.75, 0.75, 0.2],
            "gravityModifier": -0.05, "maxParticles": 40},
            {"rateOverTime": 6}, {"shape": "Cone", "angle": 20, "radius": 0.25},
            {"endColor": [0.8, 0.8, 0.8, 0], "endSize": 4}, rot=[-90, 0, 0]),
        particles("EngineSmoke50", smoke_pos, {
            "startLifetime": 2.2, "startSpeed": 1.0, "startSize": 0.5, "startColor": [0.4, 0.4, 0.42, 0.35],
            "gravityModifier": -0.05, "maxParticles": 80},
            {"rateOverTime": 14}, {"shape": "Cone", "angle": 20, "radius": 0.3},
            {"endColor": [0.5, 0.5, 0.5, 0], "endSize": 5}, rot=[-90, 0, 0]),
        particles("EngineSmoke25", smoke_pos, {
            "startLifetime": 2.8, "startSpeed": 1.4, "startSize": 0.7, "startColor": [0.1, 0.1, 0.1, 0.5],
            "gravityModifier": -0.06, "maxParticles": 120},
            {"rateOverTime": 22}, {"shape": "Cone", "angle": 25, "radius": 0.35},
            {"endColor": [0.2, 0.2, 0.2, 0], "endSize": 6}, rot=[-90, 0, 0]),
    ]
    comp = {"type": "CarVFX", "MinTimeBetweenCollisions": 0.1,
            "DefaultCollisionParticles": "VFX/Debris:ParticleSystem",
            "CollisionParticlesList": [
                {"Particles": "VFX/Sparks:ParticleSystem", "CollisionLayer": LAYERS_METAL,
                 "MinMagnitudeCollision": 2}],
            "TrailRef": "VFX/SkidMark:TrailRenderer",
            "ExhaustParticles": ["VFX/Exhaust:ParticleSystem"],
            "BackFireParticles": ["VFX/Backfire:ParticleSystem"],
            "BoostParticles": ["VFX/Boost:ParticleSystem"],
            "EngineHealth75Particles": "VFX/EngineSmoke75:ParticleSystem",
            "EngineHealth50Particles": "VFX/EngineSmoke50:ParticleSystem",
            "EngineHealth25Particles": "VFX/EngineSmoke25:ParticleSystem"}
    return {"name": "VFX", "components": [comp], "children": children}


def child(obj, name):
    for c in obj.get("children", []):
        if c.get("name") == name:
            return c
    return None


def put_child(obj, new):
    kids = obj.setdefault("children", [])
    for i, c in enumerate(kids):
        if c.get("name") == new["name"]:
            kids[i] = new
            return
    kids.append(new)


def main():
    for car in CARS:
        path = os.path.join(ROOT, "content", "templates", "cars", car + ".json")
        with open(path) as f:
            doc = json.load(f)
        root = doc["objects"][0]
        comps = [c for c in root["components"] if c.get("type") != "CarLighting"]
        comps.append({"type": "CarLighting", "TurnsSwitchHalfRepeatTime": 0.5})
        root["components"] = comps
        lamp_root = child(child(root, "Body"), "Lamps")
        head = child(lamp_root, "HeadL")["position"]
        tail = child(lamp_root, "TailL")["position"]
        engine = child(root, "Engine")["position"]
        lamp_root["children"] = lamps(head, tail)
        put_child(root, vfx(tail, engine))
        put_child(root, {"template": "rigs/car_sound", "name": "Sound"})
        with open(path, "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
