#!/usr/bin/env bash
# The layering check: the repository passes; a small tree with one wrong include per case fails
# and names the file, the line and the layer it breaks.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tool="$here/../../tools/check-layers"
fails=0
"$tool" "$here/../.." >/dev/null || { echo "FAIL: the repository breaks its layers:"; "$tool" "$here/../.."; fails=$((fails + 1)); }

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
# case: FILE | LINE TO WRITE | TEXT THE REPORT MUST HOLD
cases=(
  'game/Tuning.cpp|#include <btBulletDynamicsCommon.h>|game/Tuning.cpp:1: includes Bullet header'
  'vehicle/Horn.cpp|#include <SDL.h>|includes SDL header'
  'feedback/Glow.cpp|#include <GL/gl.h>|includes OpenGL header'
  'damage/Crunch.cpp|#include <AL/al.h>|includes OpenAL header'
  'engine/core/Shape.cpp|#include <btBulletDynamicsCommon.h>|engine/core/ (tg_core) does not link'
  'engine/physics/Debug.cpp|#include <SDL.h>|engine/physics/ (tg_physics) does not link'
  'engine/physics/Draw.cpp|#include "engine/render/Camera.h"|engine/physics/ stands below engine/render/'
  'vehicle/Score.cpp|#include "game/GameController.h"|vehicle/ stands below game/'
  'game/common/Help.cpp|#include "vehicle/Wheel.h"|game/common/ stands below vehicle/'
  'ai/Steer.cpp|#include "control/UserInput.h"|ai/ stands below control/'
  'ads/Pick.cpp|#include "flow/VehicleRoster.h"|ads/ stands below flow/'
  'flow/Panel.cpp|#include "ads/house/HouseAdService.h"|flow/ stands below ads/house/'
  'ai/Peek.cpp|#include "engine/physics/detail/PhysicsWorld.h"|private to engine/physics/'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line want <<<"$c"
  rm -rf "$tree"/*; mkdir -p "$tree/engine/core" "$tree/$(dirname "$file")"
  echo "$line" >"$tree/$file"
  out="$("$tool" "$tree" 2>&1)"; code=$?
  if [ "$code" != 1 ] || ! grep -qF "$want" <<<"$out"; then
    echo "FAIL: $file with '$line': exit $code, report: $out"; fails=$((fails + 1))
  fi
done

# Two headers that include each other.
rm -rf "$tree"/*; mkdir -p "$tree/engine/core" "$tree/vehicle"
echo '#include "vehicle/B.h"' >"$tree/vehicle/A.h"
echo '#include "vehicle/A.h"' >"$tree/vehicle/B.h"
out="$("$tool" "$tree" 2>&1)"; code=$?
if [ "$code" != 1 ] || ! grep -qF "include cycle: vehicle/A.h -> vehicle/B.h -> vehicle/A.h" <<<"$out"; then
  echo "FAIL: a cycle: exit $code, report: $out"; fails=$((fails + 1))
fi

# What may stay: the game's own JSON, a lower layer, and the program installing backends.
rm -rf "$tree"/*; mkdir -p "$tree/engine/core" "$tree/vehicle" "$tree/app"
printf '#include <nlohmann/json.hpp>\n#include "engine/core/Log.h"\n#include "game/common/Extensions.h"\n' >"$tree/vehicle/Ok.cpp"
echo '#include "engine/backends/HeadlessBackends.h"' >"$tree/app/Main.cpp"
"$tool" "$tree" >/dev/null 2>&1 || { echo "FAIL: allowed includes reported"; "$tool" "$tree"; fails=$((fails + 1)); }

"$tool" /nonexistent >/dev/null 2>&1; [ $? = 2 ] || { echo "FAIL: a missing root is not exit 2"; fails=$((fails + 1)); }
exit $fails
