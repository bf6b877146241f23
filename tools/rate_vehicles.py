#!/usr/bin/env python3
# Measures every roster vehicle headless and writes its four showroom ratings into
# content/resources/Roster.json (the figures and scales are in flow/VehicleRating.h).
# Run from the project's root after a release build:  python3 tools/rate_vehicles.py
# The rating test (tests/flow/RatingTest.cpp) measures the same way, at the same frame step.
import json, re, subprocess, sys

SIM = "build/release/tengates-sim"
ROSTER = "content/resources/Roster.json"
FRAME_DT = "0.05"

out = subprocess.run([SIM, "--rate-vehicles", "--frame-dt", FRAME_DT], capture_output=True, text=True)
if out.returncode != 0:
    sys.exit("rate_vehicles: " + SIM + " failed:\n" + out.stderr)
rated = [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]
text = open(ROSTER).read()
lines = text.split("\n")
for v in rated:
    # One vehicle per line in the roster; its ratings are rewritten in place.
    pattern = re.compile(r'\{"Name": "%s",' % re.escape(v["name"]))
    hits = [i for i, l in enumerate(lines) if pattern.search(l)]
    if len(hits) != 1:
        sys.exit("rate_vehicles: vehicle %r is not on exactly one line of %s" % (v["name"], ROSTER))
    line = lines[hits[0]]
    for key in ("Speed", "Brake", "Engine", "Nitro"):
        line, n = re.subn(r'"%s": -?\d+' % key, '"%s": %d' % (key, v[key]), line)
        if n != 1:
            sys.exit("rate_vehicles: %r has no single %s rating" % (v["name"], key))
    lines[hits[0]] = line
    print("%-10s top %6.1f km/h  0-100 %5.2f s  100-0 %4.1f m  gain %5.1f %%  ->  speed %3d brake %3d engine %3d nitro %3d"
          % (v["name"], v["top_speed_kmh"], v["zero_to_100_s"], v["stop_100_m"], 100 * v["boost_gain"],
             v["Speed"], v["Brake"], v["Engine"], v["Nitro"]))
json.loads("\n".join(lines))
open(ROSTER, "w").write("\n".join(lines))
