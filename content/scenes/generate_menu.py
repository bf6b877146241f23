#!/usr/bin/env python3
# The main menu scene (build index 0): the turntable with the car and bike showroom rigs, the main
# panel, level selection, settings, the scene list, help and the loading screen. Generated so the
# ten level buttons and their locks stay in step: python3 content/scenes/generate_menu.py
import json, os, re

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "menu.json")
GOLD = [1.0, 0.78, 0.25, 1]
DARK = [0.08, 0.09, 0.12, 0.85]
BTN = [0.22, 0.26, 0.34, 1]
GREEN = [0.2, 0.62, 0.32, 1]

def rect(anchor, pos, size, pivot=None):
    c = {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "sizeDelta": size}
    if pivot: c["pivot"] = pivot
    return c, [pos[0], pos[1], 0]

def full():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}

def text(name, anchor, pos, size, t, font=40, align="MiddleCenter", color=None, active=True):
    rt, p = rect(anchor, pos, size)
    comp = {"type": "Text", "text": t, "fontSize": font, "alignment": align}
    if color: comp["color"] = color
    o = {"name": name, "position": p, "components": [rt, comp]}
    if not active: o["active"] = False
    return o

def calls(*pairs):
    return [{"target": t, "operation": op} for t, op in pairs]

def button(name, anchor, pos, size, label, on_click, font=38, color=BTN, children=()):
    rt, p = rect(anchor, pos, size)
    return {"name": name, "position": p,
            "components": [rt, {"type": "Image", "shape": "Rounded", "color": color},
                           {"type": "Button", "onClick": on_click}],
            "children": [{"name": "Label", "components": [full(), {"type": "Text", "text": label, "fontSize": font}]}]
                        + list(children)}

def panel(name, anchor, pos, size, children, active=True, color=DARK):
    rt, p = rect(anchor, pos, size)
    o = {"name": name, "position": p, "components": [rt, {"type": "Panel", "color": color}], "children": children}
    if not active: o["active"] = False
    return o

def group(name, children, active=True):
    o = {"name": name, "components": [full()], "children": children}
    if not active: o["active"] = False
    return o

def switch(name, pos, kind, label):
    # A clickable label of the settings panel: the switch takes the clicks of its own button.
    o = button(name, [0.5, 1], pos, [250, 80], label, [], 26)
    o["components"].append({"type": kind, "CurrentFpsText": "Canvas/SettingsPanel/" + name + "/Label:Text"})
    return o

SWITCH = "Canvas"          # ShowroomSwitch and level_selection live on the canvas object
CANVAS = "Canvas"
MAIN = "Canvas/Mainmenu"

# ---- rating bars (the same bars serve both showrooms) --------------------------------------
def rating_row(i, label, key):
    y = -60 - i * 62
    bar_rt, bar_p = rect([0, 1], [330, y], [340, 30])
    return [
        text(label + "Label", [0, 1], [110, y], [180, 50], label, 32, "MiddleLeft"),
        {"name": key + "Track", "position": bar_p, "components": [bar_rt, {"type": "Image", "shape": "Rounded", "color": [0.15, 0.16, 0.2, 1]}]},
        {"name": key, "position": bar_p, "components": [bar_rt, {"type": "Image", "shape": "Rounded", "color": GOLD,
                                                               "fillMethod": "Horizontal", "fillAmount": 0}]},
    ]

specs = []
for i, (label, key) in enumerate([("SPEED", "SpeedBar"), ("BRAKE", "BrakeBar"), ("ENGINE", "EngineBar"), ("NITRO", "NitroBar")]):
    specs += rating_row(i, label, key)
numbers = group("RatingNumbers", [text(n, [0, 1], [545, -60 - i * 62], [80, 50], "0", 30, "MiddleLeft")
                                  for i, n in enumerate("abcd")])
specs.append(numbers)

SPEC = MAIN + "/Specs/"
level_buttons = []
for i in range(10):
    col, row = i % 5, i // 5
    lock_rt, _ = (full(), None)
    lock = {"name": "Lock", "components": [full(), {"type": "Image", "shape": "Rounded", "color": [0.03, 0.03, 0.04, 0.93]}],
            "children": [{"name": "Label", "components": [full(), {"type": "Text", "text": "LOCKED", "fontSize": 30,
                                                                     "color": [0.8, 0.8, 0.8, 1]}]}]}
    level_buttons.append(button("Level_%d" % (i + 1), [0.5, 0.5], [-480 + col * 240, 110 - row * 230], [200, 190],
                                str(i + 1), [], font=72, children=[lock]))

scene_list = [("SANDBOX", "sandbox"), ("FLAT PAD", "samples/flat_pad"), ("SKID PAD", "samples/skid_pad"),
              ("SLOPES", "samples/slope"), ("SURFACES", "samples/surfaces"), ("TERRAIN", "samples/terrain"),
              ("CIRCUIT RACE", "samples/circuit_race"), ("CIRCUIT DRIFT", "samples/circuit_drift"),
              ("PURSUIT", "samples/pursuit"), ("STREET", "samples/street")]
scene_buttons = [button("Scene_%d" % i, [0.5, 1], [-190 + (i % 2) * 380, -140 - (i // 2) * 100], [350, 80], label, [], font=30)
                 for i, (label, _) in enumerate(scene_list)]

main = group("Mainmenu", [
    text("CoinsLabel", [0, 1], [150, -60], [200, 60], "COINS", 34, "MiddleLeft", GOLD),
    text("Balance", [0, 1], [350, -60], [240, 60], "0", 44, "MiddleLeft"),
    text("VehicleName", [0.5, 1], [0, -70], [700, 80], "", 64),
    button("CarsTab", [0.5, 1], [-130, -160], [240, 70], "CARS", calls((SWITCH, "ShowCars")), 32),
    button("BikesTab", [0.5, 1], [130, -160], [240, 70], "BIKES", calls((SWITCH, "ShowBikes")), 32),
    button("PrevButton", [0, 0.5], [110, 40], [140, 140], "<", calls((SWITCH, "Previous")), 80),
    button("NextButton", [1, 0.5], [-110, 40], [140, 140], ">", calls((SWITCH, "Next")), 80),
    panel("Specs", [0, 0], [330, 170], [620, 290], specs),
    panel("Buy_Panel", [1, 0], [-290, 150], [500, 230], [
        text("PriceLabel", [0.5, 1], [0, -45], [440, 50], "PRICE", 30, color=GOLD),
        text("Price", [0.5, 1], [0, -95], [440, 60], "0", 48),
        button("BuyButton", [0.5, 0], [0, 55], [300, 80], "BUY", calls((SWITCH, "Buy")), 38, GREEN),
    ], active=False),
    button("Next_btn", [1, 0], [-290, 110], [440, 110], "SELECT & PLAY", calls((SWITCH, "Select_And_Play")), 40, GREEN),
    button("SettingsButton", [1, 1], [-420, -60], [200, 70], "SETTINGS", calls((CANVAS + "/SettingsPanel", "Show")), 28),
    button("FreeCoinsButton", [1, 1], [-640, -60], [220, 70], "FREE COINS", calls(("CarRig", "Free_coins")), 28),
    button("QuitButton", [1, 1], [-180, -60], [200, 70], "QUIT", calls(("CarRig", "Quit_Game")), 28),
    text("Hint", [0.5, 0], [0, 30], [1100, 40], "F1 controls   ·   Esc scenes   ·   drag to spin", 26, color=[0.8, 0.82, 0.88, 1]),
    {"name": "SceneMenu", "components": [{"type": "Menu", "CanHideMainMenu": True, "MainParent": MAIN + "/ScenesPanel",
                                          "HelpUIParent": MAIN + "/HelpPanel",
                                          "ButtonScenes": [{"Btn": MAIN + "/ScenesPanel/Scene_%d:Button" % i,
                                                            "Scene": {"SceneAsset": "content/scenes/%s.json" % s, "SceneName": s}}
                                                           for i, (_, s) in enumerate(scene_list)]}]},
    panel("ScenesPanel", [0.5, 0.5], [0, 0], [820, 700],
          [text("Title", [0.5, 1], [0, -60], [700, 60], "SCENES", 44, color=GOLD)] + scene_buttons),
    panel("HelpPanel", [0.5, 0.5], [0, 0], [1300, 860], [
        text("Title", [0.5, 1], [0, -50], [1000, 60], "CONTROLS (F1)", 40, color=GOLD),
        {"name": "Lines", "position": [0, -40, 0],
         "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [1220, 740]},
                        {"type": "Text", "text": "", "fontSize": 24, "alignment": "UpperLeft", "wrap": True},
                        {"type": "ControlsHelp"}]},
    ], active=False),
])

canvas_children = [
    main,
    {"name": "StoreNotice", "position": [0, 150, 0],
     "components": [{"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [1500, 120]},
                    {"type": "Text", "text": "", "fontSize": 30, "wrap": True, "color": [1, 0.55, 0.45, 1]},
                    {"type": "StoreNotice"}]},
    panel("Level_selection_panel", [0.5, 0.5], [0, 0], [1400, 800], [
        text("Title", [0.5, 1], [0, -60], [900, 70], "SELECT LEVEL", 52, color=GOLD),
    ] + level_buttons + [
        button("StartButton", [0.5, 0], [170, 80], [300, 90], "START", calls((SWITCH, "Lvl_srt")), 40, GREEN),
        button("BackButton", [0.5, 0], [-170, 80], [300, 90], "BACK", calls((SWITCH, "Back")), 40),
    ], active=False),
    panel("SettingsPanel", [0.5, 0.5], [0, 0], [700, 820], [
        text("Title", [0.5, 1], [0, -60], [600, 60], "SETTINGS", 44, color=GOLD),
        button("MoreGames", [0.5, 1], [0, -160], [520, 80], "MORE GAMES", calls(("CarRig", "More_Games")), 32),
        button("Privacy", [0.5, 1], [0, -260], [520, 80], "PRIVACY POLICY", calls(("CarRig", "Privacy_policy")), 32),
        # The music and sound switches show their state; the two display switches take the
        # clicks of their own buttons.
        button("Music", [0.5, 1], [-135, -370], [250, 80], "MUSIC: ON", calls((CANVAS, "Toggle_Music")), 28),
        button("Sound", [0.5, 1], [135, -370], [250, 80], "SOUND: ON", calls((CANVAS, "Toggle_Sound")), 28),
        switch("Quality", [-135, -470], "QualitySwitch", "Quality: High"),
        switch("Fps", [135, -470], "TargetFrameSwitch", "Max FPS: 60"),
        button("Back", [0.5, 1], [0, -720], [300, 80], "BACK", calls((CANVAS + "/SettingsPanel", "Hide")), 32),
    ], active=False),
    {"name": "LoadingScreen", "active": False,
     "components": [full(), {"type": "Panel", "color": [0.04, 0.05, 0.07, 1], "cornerRadius": 0}],
     "children": [
         text("Title", [0.5, 0.5], [0, 80], [900, 90], "LOADING", 64, color=GOLD),
         {"name": "Bar", "position": [0, -40, 0],
          "components": [{"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [1000, 44]},
                         {"type": "ProgressBar"}]}]},
]

def showroom(kind, active):
    bike = kind == "Bike_Select"
    comp = {"type": kind,
            "Total_Coin": MAIN + "/Balance:Text", "Buy_Panel": MAIN + "/Buy_Panel", "Next_btn": MAIN + "/Next_btn",
            ("mainmenu" if bike else "Mainmenu"): MAIN,
            ("Level_Selection_Panel" if bike else "Level_selection_panel"): CANVAS + "/Level_selection_panel",
            "vehicleRoot": "Turntable/VehicleRoot", "vehicle_cost": MAIN + "/Buy_Panel/Price:Text",
            "vehicle_name": MAIN + "/VehicleName:Text"}
    bars = ["Speed", "Break", "Engine", "Nitro"] if bike else ["spec_speed", "spec_break", "spec_engine", "spec_nitro"]
    for f, key in zip(bars, ["SpeedBar", "BrakeBar", "EngineBar", "NitroBar"]):
        comp[f] = SPEC + key + ":Image"
    if bike:
        for n in "abcd": comp[n] = SPEC + "RatingNumbers/" + n + ":Text"
    o = {"name": "BikeRig" if bike else "CarRig", "components": [comp],
         "children": [{"name": "Camera", "position": [0, 1.7, -6.2], "rotation": [11, 0, 0],
                       "components": [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 500},
                                      {"type": "AudioListener"}]}]}
    if not active: o["active"] = False
    return o

objects = [
    {"template": "AdsController"},
    {"name": "Sun", "rotation": [45, -35, 0],
     "components": [{"type": "Light", "lightType": "Directional", "intensity": 1.15, "color": [1, 0.96, 0.9, 1], "shadows": True}]},
    {"name": "Turntable", "children": [
        {"name": "Floor", "layer": 9, "position": [0, -0.25, 0],
         "components": [{"type": "MeshFilter", "generator": {"kind": "cylinder", "radius": 4.5, "height": 0.5, "segments": 48}},
                        {"type": "MeshRenderer", "materials": [{"color": [0.16, 0.17, 0.2, 1], "smoothness": 0.7}]},
                        {"type": "BoxCollider", "size": [9, 0.5, 9]},
                        {"type": "ObjectGroundEntity", "GroundConfig": "asset:ground/asphalt"}]},
        {"name": "Backdrop", "position": [0, -0.6, 0],
         "components": [{"type": "MeshFilter", "generator": {"kind": "box", "size": [200, 0.2, 200]}},
                        {"type": "MeshRenderer", "materials": [{"color": [0.07, 0.08, 0.1, 1]}]}]},
        {"name": "VehicleRoot", "position": [0, 0.05, 0]},
    ]},
    showroom("Car_Select", True),
    showroom("Bike_Select", False),
    # The menu's music: the levels' loop in the Music part of the mix; the settings switch turns it off.
    {"name": "Music", "tag": "music", "components": [
        {"type": "AudioSource", "clip": "synth:music_loop", "loop": True, "playOnAwake": True, "volume": 1.0,
         "group": "Music"}]},
    {"name": CANVAS, "components": [
        {"type": "Canvas", "sortingOrder": 10}, full(),
        {"type": "ShowroomSwitch", "CarRig": "CarRig", "BikeRig": "BikeRig", "CarsTab": MAIN + "/CarsTab:Button",
         "BikesTab": MAIN + "/BikesTab:Button", "BikeOnly": [SPEC + "RatingNumbers"]},
        {"type": "level_selection", "loadingScreen": CANVAS + "/LoadingScreen", "loadingBar": CANVAS + "/LoadingScreen/Bar:ProgressBar",
         "Lock_imgs": [CANVAS + "/Level_selection_panel/Level_%d/Lock" % (i + 1) for i in range(10)],
         "Level_buttons": [CANVAS + "/Level_selection_panel/Level_%d:Button" % (i + 1) for i in range(10)]},
        {"type": "Sound_Halndler", "MusicText": CANVAS + "/SettingsPanel/Music/Label:Text",
         "SoundText": CANVAS + "/SettingsPanel/Sound/Label:Text"},
        # Applies the saved quality level when the game starts (the labelled one waits in settings).
        {"type": "QualitySwitch"},
        {"type": "MenuNavigator", "Layers": [
            {"panel": CANVAS + "/LoadingScreen"},
            {"panel": CANVAS + "/SettingsPanel", "back": CANVAS + "/SettingsPanel/Back:Button"},
            {"panel": MAIN + "/ScenesPanel"},
            {"panel": CANVAS + "/Level_selection_panel", "back": CANVAS + "/Level_selection_panel/BackButton:Button",
             "first": CANVAS + "/Level_selection_panel/StartButton:Button"},
            {"panel": MAIN, "first": MAIN + "/Next_btn:Button"}]},
    ], "children": canvas_children},
]

text_out = json.dumps({"_comment": "Generated by generate_menu.py: edit the script, not this file.", "objects": objects}, indent=1)
text_out = re.sub(r"\[\s*(-?[\d.e+-]+(?:,\s*-?[\d.e+-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text_out)
with open(OUT, "w") as f:
    f.write(text_out + "\n")
