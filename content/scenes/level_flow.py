#!/usr/bin/env python3
"""The objects every level scene holds for playing a level through: the finish gate with its
finish cameras, effects and applause, the car-claim stand, the game-over controller, and the
level's screens (information, victory, coins, car claim, game over, loading).

A level's generator adds them to its objects:

    import level_flow
    objs += level_flow.objects(gate=(0, 0, 380), claim=(14, 0, 395), title="LEVEL 1",
                               info="Drive to the finish gate. Keep off the hazards.")

Hazards, clearing zones and coin pickups are placed by the level (`hazard`, `clearing_zone`,
`coin_pickup` below). The scene
must also hold the mobile controls as a root object named "MobileUI" (the driving controls the
screens hide), an advert controller ({"template": "AdsController"}) and its player cars named
"Car_0" … in roster order.
"""
import math

GOLD = [1.0, 0.78, 0.25, 1]
RED = [0.86, 0.2, 0.16, 1]
DARK = [0.08, 0.09, 0.12, 0.88]
BTN = [0.22, 0.26, 0.34, 1]
GREEN = [0.2, 0.62, 0.32, 1]
WHITE = [1, 1, 1, 1]
UI = "FlowUI"
GATE = "FinishGate"
# The claimable vehicles, by vehicle index (content/resources/Roster.json).
ROSTER = ["cars/hatchback", "cars/coupe", "cars/awd", "cars/pickup",
          "cars/police", "cars/rally", "bikes/road_bike", "bikes/dirt_bike"]
TRIGGER, OBSTACLE = 12, 11


def r3(v):
    return [round(x, 4) for x in v]


# ---- user interface pieces (canvas units of a 1920 x 1080 reference screen) ----------------------
# The driving scenes' canvas with the game controller's time-scale notice (hidden until the
# time scale changes).
def timescale_ui():
    return {"name": "UI", "components": [{"type": "Canvas", "sortingOrder": 5}],
            "children": [{"name": "TimeScaleText", "active": False, "position": [0, -60, 0],
                          "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                          "sizeDelta": [600, 60]},
                                         {"type": "Text", "text": "Time scale: 1", "fontSize": 40}]}]}


def rect(anchor, size, pivot=None):
    c = {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "sizeDelta": size}
    if pivot:
        c["pivot"] = pivot
    return c


def full():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def node(name, anchor, pos, size, comps=(), children=(), active=True):
    o = {"name": name, "position": [pos[0], pos[1], 0], "components": [rect(anchor, size)] + list(comps)}
    if children:
        o["children"] = list(children)
    if not active:
        o["active"] = False
    return o


def text(name, anchor, pos, size, t, font=40, color=None, align="MiddleCenter", wrap=False):
    comp = {"type": "Text", "text": t, "fontSize": font, "alignment": align}
    if color:
        comp["color"] = color
    if wrap:
        comp["wrap"] = True
    return node(name, anchor, pos, size, [comp])


def calls(*pairs):
    return [{"target": t, "component": c, "operation": op} for t, c, op in pairs]


def button(name, anchor, pos, size, label, on_click, font=40, color=BTN):
    return node(name, anchor, pos, size,
                [{"type": "Image", "shape": "Rounded", "color": color}, {"type": "Button", "onClick": on_click}],
                [{"name": "Label", "components": [full(), {"type": "Text", "text": label, "fontSize": font}]}])


def switch(name, pos, kind, label, path):
    # A clickable label: the switch takes the clicks of the button on its own object.
    o = button(name, [0.5, 1], pos, [270, 90], label, [], 30)
    o["components"].append({"type": kind, "CurrentFpsText": path + "/" + name + "/Label:Text"})
    return o


def card(name, size, children, active=False, color=DARK, pos=(0, 0)):
    return node(name, [0.5, 0.5], pos, size, [{"type": "Panel", "color": color}], children, active)


def group(name, children, active=True):
    o = {"name": name, "components": [full()], "children": list(children)}
    if not active:
        o["active"] = False
    return o


def banner(name, title, subtitle, color, active=False):
    # A picture of its own: a wide ribbon with a big word and a line under it.
    return node(name, [0.5, 0.5], [0, 180], [1100, 300], [{"type": "Panel", "color": [0.05, 0.05, 0.07, 0.75]}], [
        node("Ribbon", [0.5, 0.5], [0, 30], [1040, 170], [{"type": "Image", "shape": "Rounded", "color": color,
                                                          "outlineColor": WHITE, "outlineWidth": 6}]),
        text("Title", [0.5, 0.5], [0, 34], [1000, 150], title, 120),
        text("Subtitle", [0.5, 0.5], [0, -100], [1000, 60], subtitle, 40, [0.92, 0.92, 0.95, 1]),
    ], active)


def ui_path(*parts):
    return "/".join((UI,) + parts)


# ---- world pieces ---------------------------------------------------------------------------------
def confetti(name, pos, colors, active=False, burst=160, loop=False, up=9.0):
    return {"name": name, "position": r3(pos), "rotation": [-90, 0, 0], "active": active, "components": [
        {"type": "ParticleSystem",
         "main": {"duration": 1.5, "loop": loop, "playOnAwake": True, "startLifetime": 2.6, "startLifetimeRandom": 0.6,
                  "startSpeed": up, "startSpeedRandom": 3, "startSize": 0.28, "startSizeRandom": 0.1,
                  "startColor": colors, "gravityModifier": 0.35, "drag": 0.6, "maxParticles": 400},
         "emission": {"rateOverTime": 40 if loop else 0, "burstCount": burst},
         "shape": {"shape": "Cone", "angle": 35, "radius": 1.0},
         "look": {"sprite": "Dot", "blend": "Additive", "endColor": [1, 1, 1, 0], "endSize": 0.6}}]}


def camera(name, pos, look_at):
    dx, dy, dz = (look_at[i] - pos[i] for i in range(3))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    return {"name": name, "active": False, "position": r3(pos), "rotation": r3((pitch, yaw, 0)),
            "components": [{"type": "Camera", "fieldOfView": 50, "depth": 5, "farClipPlane": 2000}]}


def hazard(name, pos, size, yaw=0, color=(0.9, 0.35, 0.1, 1)):
    """A hazard: touching it with the player's vehicle ends the run (a solid, striped block)."""
    return {"name": name, "layer": OBSTACLE, "position": r3(pos), "rotation": [0, yaw, 0], "components": [
        {"type": "MeshFilter", "generator": {"kind": "box", "size": r3(size)}},
        {"type": "MeshRenderer", "materials": [{"color": list(color)}]},
        {"type": "BoxCollider", "size": r3(size)},
        {"type": "gameover_1"}]}


def clearing_zone(name, pos, size):
    """A trigger zone that removes every vehicle but the player's (computer-driven cars at the
    end of their course)."""
    return {"name": name, "layer": TRIGGER, "position": r3(pos), "components": [
        {"type": "BoxCollider", "size": r3(size), "isTrigger": True},
        {"type": "Ai_destroy"}]}


def objects(gate, claim, title="LEVEL", info="Drive to the finish gate. Keep off the hazards.",
            gate_width=14.0, yaw=0.0, controls="MobileUI", info_seconds=5.0, coins=10):
    """Everything the level flow needs; `gate` is the middle of the finish line on the road, the
    road runs along `yaw` (degrees) through it, `claim` is where the offered vehicle stands; the
    information panel stays up `info_seconds` (0: until its button); the coin panel pays `coins`
    coin images of 50 each."""
    gx, gy, gz = gate
    fwd = (math.sin(math.radians(yaw)), 0, math.cos(math.radians(yaw)))
    right = (fwd[2], 0, -fwd[0])

    def at(f, r, up):
        return (gx + fwd[0] * f + right[0] * r, gy + up, gz + fwd[2] * f + right[2] * r)

    post = [0.95, 0.95, 0.95, 1]
    half = gate_width / 2
    gate_obj = {"name": GATE, "layer": TRIGGER, "position": r3((gx, gy + 2.5, gz)), "rotation": [0, yaw, 0],
                "components": [{"type": "BoxCollider", "size": [gate_width, 5, 1.0], "isTrigger": True},
                               {"type": "On_trigger_collision",
                                "Race_info_panel": ui_path("Race_info_panel"),
                                "loadingScreen": ui_path("LoadingScreen"),
                                "loadingBar": ui_path("LoadingScreen", "Bar:ProgressBar"),
                                "car_Claim": ["template:" + t for t in ROSTER],
                                "Complete_Panel": ui_path("Complete_Panel"),
                                "Victory_Img": ui_path("Complete_Panel", "Victory_Img"),
                                "Coin_panel": ui_path("Complete_Panel", "Coin_panel"),
                                "Car_Claim_panel": ui_path("Car_Claim_panel"),
                                "Car_Unlocked_panel": ui_path("Car_Unlocked_panel"),
                                "Controls_Panel": controls,
                                "Coin_position": "FinishFX/Coin_position",
                                "Car_claim_position": "ClaimStand/Car_claim_position",
                                "Particle_1": "FinishFX/Particle_1", "Particle_2": "FinishFX/Particle_2",
                                "Particle_3": "FinishFX/Particle_3", "Particle_4": "ClaimStand/Particle_4",
                                "Particle_5": "FinishFX/Particle_5", "Particle_6": "ClaimStand/Particle_6",
                                "After_Finish_camera": "After_Finish_camera",
                                "After_Finish_camera_2": "After_Finish_camera_2",
                                "Claps_sound": "FinishFX/Claps_sound",
                                "Claim_name": ui_path("Car_Claim_panel", "VehicleName:Text"),
                                "Race_info_seconds": info_seconds}],
                "children": [
                    {"name": "PostL", "layer": 0, "position": [-half - 0.4, 0.5, 0], "components": [
                        {"type": "MeshFilter", "generator": {"kind": "box", "size": [0.6, 6, 0.6]}},
                        {"type": "MeshRenderer", "materials": [{"color": post}]}]},
                    {"name": "PostR", "layer": 0, "position": [half + 0.4, 0.5, 0], "components": [
                        {"type": "MeshFilter", "generator": {"kind": "box", "size": [0.6, 6, 0.6]}},
                        {"type": "MeshRenderer", "materials": [{"color": post}]}]},
                    {"name": "Banner", "layer": 0, "position": [0, 3.2, 0], "components": [
                        {"type": "MeshFilter", "generator": {"kind": "box", "size": [gate_width + 1.4, 1.2, 0.4]}},
                        {"type": "MeshRenderer", "materials": [{"color": [0.85, 0.12, 0.1, 1],
                                                                "emission": [0.5, 0.05, 0.03, 1]}]}]},
                    {"name": "Line", "layer": 0, "position": [0, -2.49, 0], "components": [
                        {"type": "MeshFilter", "generator": {"kind": "box", "size": [gate_width, 0.01, 0.8]}},
                        {"type": "MeshRenderer", "castShadows": False, "materials": [{"color": [0.95, 0.95, 0.95, 1]}]}]},
                ]}

    fx = {"name": "FinishFX", "position": r3((gx, gy, gz)), "rotation": [0, yaw, 0], "children": [
        confetti("Particle_1", (-half - 1, 0.5, 2), [1, 0.8, 0.2, 1]),
        confetti("Particle_2", (half + 1, 0.5, 2), [0.3, 0.8, 1, 1]),
        confetti("Particle_3", (0, 0.5, 10), [1, 0.85, 0.3, 1], loop=True, burst=60, up=6),
        confetti("Particle_5", (0, 6, 0), [1, 1, 1, 1], burst=220, up=4),
        {"name": "Coin_position", "active": False, "position": [0, 1, 10]},
        {"name": "Claps_sound", "active": False, "components": [
            {"type": "AudioSource", "clip": "synth:applause", "playOnAwake": True, "volume": 0.8}]},
    ]}
    cx, cy, cz = claim
    stand = {"name": "ClaimStand", "position": r3((cx, cy, cz)), "rotation": [0, yaw + 200, 0], "children": [
        {"name": "Podium", "layer": 9, "position": [0, 0.15, 0], "components": [
            {"type": "MeshFilter", "generator": {"kind": "cylinder", "radius": 3.6, "height": 0.3, "segments": 40}},
            {"type": "MeshRenderer", "materials": [{"color": [0.16, 0.17, 0.2, 1], "smoothness": 0.7}]},
            {"type": "BoxCollider", "size": [7, 0.3, 7]},
            {"type": "ObjectGroundEntity", "GroundConfig": "asset:ground/asphalt"}]},
        {"name": "Car_claim_position", "active": False, "position": [0, 0.9, 0]},
        confetti("Particle_4", (-3, 0.3, -2), [1, 0.8, 0.2, 1], burst=120, up=7),
        confetti("Particle_6", (0, 0.3, 0), [0.4, 1, 0.5, 1], burst=260, up=10),
    ]}
    cameras = [camera("After_Finish_camera", at(22, -6, 3.2), at(0, 0, 1.5)),
               camera("After_Finish_camera_2", (cx - 8 * fwd[0] + 3 * right[0], cy + 2.6, cz - 8 * fwd[2] + 3 * right[2]),
                      (cx, cy + 0.9, cz))]
    # The level's music plays in the Music part of the mix, whose level keeps it under the car.
    music = {"name": "Music", "tag": "music", "components": [
        {"type": "AudioSource", "clip": "synth:music_loop", "loop": True, "playOnAwake": True, "volume": 1.0,
         "group": "Music"}]}
    gameover = {"name": "GameOver", "components": [
        {"type": "gameover_script",
         "loadingScreen": ui_path("LoadingScreen"), "loadingBar": ui_path("LoadingScreen", "Bar:ProgressBar"),
         "car_claim": ["template:" + t for t in ROSTER],
         "Wrecked_img": ui_path("Gameover_panel", "Wrecked_img"), "Failed_img": ui_path("Gameover_panel", "Failed_img"),
         "Gameover_panel": ui_path("Gameover_panel"), "Car_Unlocked_panel": ui_path("Over_Unlocked_panel"),
         "Car_Claim_panel": ui_path("Over_Claim_panel"), "Car_claim_position": "ClaimStand/Car_claim_position",
         "particle_1": "FinishFX/Particle_2", "particle_3": "ClaimStand/Particle_4", "particle_4": "ClaimStand/Particle_6",
         "Hide_controls": controls, "After_Finish_camera": "After_Finish_camera",
         "After_Finish_camera_2": "After_Finish_camera_2",
         "Claim_name": ui_path("Over_Claim_panel", "VehicleName:Text")}]}
    return [gate_obj, fx, stand] + cameras + [music, gameover, canvas(title, info, coins)]


def purse(name, anchor, pos, path):
    # A coin counter: a coin and the balance ("Total_Coin"), read every frame.
    return node(name, anchor, pos, [240, 80], [{"type": "Panel", "color": [0.08, 0.09, 0.12, 0.7]},
                                                {"type": "ItemDisplayer", "_itemDisplay": path + "/Amount:Text"}], [
        node("Icon", [0, 0.5], [42, 0], [52, 52], [{"type": "Image", "shape": "Circle", "color": [1.0, 0.78, 0.2, 1],
                                                   "outlineColor": [0.62, 0.4, 0.05, 1], "outlineWidth": 7}]),
        text("Amount", [0, 0.5], [150, 0], [150, 70], "0", 40, GOLD, "MiddleLeft"),
    ])


def coin_effect(counter, pop, burst=0):
    # Coins fly from `pop` to the counter, each adding 50 as it arrives; `burst` coins 1 s after
    # the object is shown (0: only on request, as a pickup asks).
    c = {"type": "CollectingEffectController", "_itemDisplayer": counter, "_popPosition": pop,
         "_itemPrefab": "template:ui/coin", "_playSoundMode": "AT_THE_END", "_expansionMode": "EXPLOSION",
         "_emissionRate": 0.08}
    if burst:
        c.update({"_callQuantity": burst, "_collectOnEnable": True})
    return [{"type": "AudioSource", "clip": "synth:coin", "playOnAwake": False, "volume": 0.6}, c]


def coin_pickup(name, pos, quantity=5):
    """A coin on the course: driving through it bursts `quantity` coins to the counter (50 each)."""
    return {"name": name, "layer": TRIGGER, "position": r3(pos), "components": [
        {"type": "BoxCollider", "size": [3, 3, 1.5], "isTrigger": True},
        {"type": "CollectableItem", "_quantity": quantity}],
        "children": [{"name": "Disc", "layer": 0, "rotation": [90, 0, 0], "components": [
            {"type": "MeshFilter", "generator": {"kind": "cylinder", "radius": 0.8, "height": 0.15, "segments": 32}},
            {"type": "MeshRenderer", "castShadows": False,
             "materials": [{"color": [1.0, 0.78, 0.2, 1], "emission": [0.6, 0.4, 0.05, 1], "smoothness": 0.8}]}]}]}


def canvas(title, info, coins):
    G = (GATE, "On_trigger_collision")
    O = ("GameOver", "gameover_script")

    def g(op):
        return calls(G + (op,))

    def o(op):
        return calls(O + (op,))

    race_info = card("Race_info_panel", [1000, 520], [
        text("Title", [0.5, 1], [0, -80], [900, 100], title, 84, GOLD),
        text("Info", [0.5, 0.5], [0, 20], [860, 160], info, 40, wrap=True),
        button("Go", [0.5, 0], [0, 90], [360, 100], "GO", g("Hide_Race_Info_Panel"), 48, GREEN),
    ])
    coin_panel = card("Coin_panel", [1000, 640], [
        text("Title", [0.5, 1], [0, -70], [900, 90], "REWARD: %d COINS" % (coins * 50), 64, GOLD),
        text("Hint", [0.5, 1], [0, -140], [900, 60], "Every coin that reaches your purse adds 50", 32),
        purse("Purse", [0.5, 1], [0, -220], ui_path("Complete_Panel", "Coin_panel", "Purse")),
        node("Pop", [0.5, 0.5], [0, 20], [10, 10]),
        button("Continue", [0.5, 0], [-250, 180], [440, 100], "CLAIM A CAR", g("Call_Claim_cars"), 40, GREEN),
        button("NextLevel", [0.5, 0], [250, 180], [440, 100], "NEXT LEVEL", g("LossIt"), 40),
        button("Replay", [0.5, 0], [-250, 60], [440, 100], "REPLAY", g("Restart"), 40),
        button("WatchAd", [0.5, 0], [250, 60], [440, 100], "WATCH AN AD", g("Call_Interstitial"), 40),
    ])
    coin_panel["components"] += coin_effect(ui_path("Complete_Panel", "Coin_panel", "Purse"),
                                            ui_path("Complete_Panel", "Coin_panel", "Pop"), coins)
    complete = group("Complete_Panel", [
        banner("Victory_Img", "VICTORY!", "Level complete", [0.95, 0.62, 0.1, 1]),
        coin_panel,
    ], active=False)
    gate_claim = card("Car_Claim_panel", [1000, 400], [
        text("Title", [0.5, 1], [0, -60], [900, 80], "A NEW RIDE FOR YOU", 60, GOLD),
        text("VehicleName", [0.5, 1], [0, -140], [900, 70], "", 52),
        button("Claim", [0.5, 0], [-230, 80], [400, 100], "CLAIM IT", g("Claim_car"), 44, GREEN),
        button("NoThanks", [0.5, 0], [230, 80], [400, 100], "NO THANKS", g("LossIt"), 40),
    ], pos=(0, -270))
    gate_unlocked = card("Car_Unlocked_panel", [900, 200], [
        text("Title", [0.5, 0.5], [0, 0], [860, 120], "CAR UNLOCKED!", 80, GOLD)], pos=(0, -320))
    gameover = group("Gameover_panel", [
        banner("Wrecked_img", "WRECKED!", "You hit a hazard", RED),
        group("Failed_img", [
            banner("Picture", "LEVEL FAILED", "Try again, skip it, or take a new car", [0.55, 0.12, 0.12, 1], active=True),
            button("ClaimRetry", [0.5, 0.5], [-250, -90], [440, 100], "NEW CAR & RETRY", o("Retry"), 38, GREEN),
            button("Replay", [0.5, 0.5], [250, -90], [440, 100], "RETRY", o("Loose"), 40),
            button("Skip", [0.5, 0.5], [-250, -210], [440, 100], "SKIP LEVEL", o("Skip"), 40),
            button("Home", [0.5, 0.5], [250, -210], [440, 100], "HOME", o("Home"), 40),
        ], active=False),
    ], active=False)
    over_claim = card("Over_Claim_panel", [1000, 400], [
        text("Title", [0.5, 1], [0, -60], [900, 80], "TRY IT WITH A NEW RIDE", 56, GOLD),
        text("VehicleName", [0.5, 1], [0, -140], [900, 70], "", 52),
        button("Claim", [0.5, 0], [-230, 80], [400, 100], "CLAIM & RETRY", o("Claim_car"), 40, GREEN),
        button("NoThanks", [0.5, 0], [230, 80], [400, 100], "JUST RETRY", o("Loose"), 40),
    ], pos=(0, -270))
    over_unlocked = card("Over_Unlocked_panel", [900, 200], [
        text("Title", [0.5, 0.5], [0, 0], [860, 120], "CAR UNLOCKED!", 80, GOLD)], pos=(0, -320))
    loading = {"name": "LoadingScreen", "active": False,
               "components": [full(), {"type": "Panel", "color": [0.04, 0.05, 0.07, 1], "cornerRadius": 0}],
               "children": [
                   text("Title", [0.5, 0.5], [0, 80], [900, 90], "LOADING", 64, GOLD),
                   node("Bar", [0.5, 0.5], [0, -40], [1000, 44], [{"type": "ProgressBar"}])]}

    def layer(panel, first=None):
        d = {"panel": ui_path(*panel)}
        if first:
            d["first"] = ui_path(*first)
        return d

    P = (UI, "Pause_Panel")
    S = (UI, "Sound_Halndler")
    hud = group("HUD", [
        # Top right of the middle: clear of the dashboard and of the mobile controls' corner buttons.
        button("MenuButton", [0.5, 1], [460, -70], [200, 90], "MENU", calls(P + ("Showpause_panel",)), 36),
        purse("Coins", [0.5, 1], [460, -170], ui_path("HUD", "Coins")),
        node("PopPoint", [0.5, 0.5], [0, 0], [10, 10]),
    ])
    hud["components"] += coin_effect(ui_path("HUD", "Coins"), ui_path("HUD", "PopPoint"))
    pause = {"name": "Pause_panel", "components": [full(), {"type": "Panel", "color": [0.02, 0.02, 0.03, 0.55],
                                                             "cornerRadius": 0}],
             "children": [card("Card", [900, 900], [
                 text("Title", [0.5, 1], [0, -70], [800, 90], "PAUSED", 76, GOLD),
                 button("Resume", [0.5, 1], [0, -190], [560, 96], "RESUME", calls(P + ("resume",)), 44, GREEN),
                 button("Restart", [0.5, 1], [-145, -300], [270, 90], "RESTART", calls(P + ("restart",)), 36),
                 button("Home", [0.5, 1], [145, -300], [270, 90], "HOME", calls(P + ("Home",)), 36),
                 button("Music", [0.5, 1], [-145, -410], [270, 90], "MUSIC: ON", calls(S + ("Toggle_Music",)), 32),
                 button("Sound", [0.5, 1], [145, -410], [270, 90], "SOUND: ON", calls(S + ("Toggle_Sound",)), 32),
                 switch("Quality", [-145, -520], "QualitySwitch", "Quality: High", ui_path("Pause_panel", "Card")),
                 switch("Fps", [145, -520], "TargetFrameSwitch", "Max FPS: 60", ui_path("Pause_panel", "Card")),
                 button("Exit", [0.5, 1], [0, -640], [560, 90], "EXIT GAME", calls(P + ("Exit",)), 36,
                        [0.45, 0.16, 0.14, 1]),
                 node("Bar", [0.5, 0], [0, 60], [700, 30], [{"type": "ProgressBar"}]),
             ], active=True)], "active": False}
    no_connection = {"name": "Internet_connection_Panel", "active": False,
                     "components": [full(), {"type": "Panel", "color": [0.03, 0.03, 0.05, 0.92], "cornerRadius": 0}],
                     "children": [
                         text("Title", [0.5, 0.5], [0, 170], [1200, 100], "NO CONNECTION", 80, GOLD),
                         text("Info", [0.5, 0.5], [0, 40], [1200, 120],
                              "The game needs a network connection. Connect, then try again.", 40, wrap=True),
                         button("Retry", [0.5, 0.5], [0, -130], [440, 110], "TRY AGAIN",
                                calls((UI, "Check_Internet", "Try_Again")), 48, GREEN)]}

    navigator = {"type": "MenuNavigator", "Layers": [
        layer(("LoadingScreen",)),
        layer(("Internet_connection_Panel",), ("Internet_connection_Panel", "Retry:Button")),
        layer(("Pause_panel",), ("Pause_panel", "Card", "Resume:Button")),
        layer(("Car_Unlocked_panel",)), layer(("Over_Unlocked_panel",)),
        layer(("Car_Claim_panel",), ("Car_Claim_panel", "Claim:Button")),
        layer(("Over_Claim_panel",), ("Over_Claim_panel", "Claim:Button")),
        layer(("Gameover_panel",), ("Gameover_panel", "Failed_img", "Replay:Button")),
        layer(("Complete_Panel",), ("Complete_Panel", "Coin_panel", "Continue:Button")),
        layer(("Race_info_panel",), ("Race_info_panel", "Go:Button")),
    ]}
    flow = [{"type": "Pause_Panel", "Pause_panel": ui_path("Pause_panel"),
             "loadingBar": ui_path("Pause_panel", "Card", "Bar:ProgressBar")},
            {"type": "Sound_Halndler", "MusicText": ui_path("Pause_panel", "Card", "Music", "Label:Text"),
             "SoundText": ui_path("Pause_panel", "Card", "Sound", "Label:Text")},
            {"type": "Check_Internet", "Internet_connection_Panel": ui_path("Internet_connection_Panel")},
            # Applies the saved quality level when the level starts (the labelled switch waits in
            # the pause panel).
            {"type": "QualitySwitch"}]
    return {"name": UI, "components": [{"type": "Canvas", "sortingOrder": 20}, full(), navigator] + flow,
            "children": [hud, race_info, complete, gate_claim, gate_unlocked, gameover, over_claim, over_unlocked,
                         pause, no_connection, loading]}
