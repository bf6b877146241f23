# The car_hull mesh generator's shape in Python (MeshGenerator.cpp, HullShape), so the generators
# can place panels, lamps and the cabin on the hull: the side view from the "profile" stations,
# the rounded section, the crown and the flare over the arches. Keep the two in step.
import math

def _keyed(keys, t, col):
    n = len(keys)
    v = lambda i: keys[i][col]
    if n == 1 or t <= keys[0][0]: return v(0)
    if t >= keys[-1][0]: return v(n - 1)
    i = 0
    while i + 2 < n and t > keys[i + 1][0]: i += 1
    def slope(j):
        h = keys[j + 1][0] - keys[j][0]
        return (v(j + 1) - v(j)) / h if h > 1e-6 else 0.0
    def tangent(j):
        if j == 0: return slope(0)
        if j == n - 1: return slope(n - 2)
        a, b = slope(j - 1), slope(j)
        return 2 * a * b / (a + b) if a * b > 0 else 0.0
    h = keys[i + 1][0] - keys[i][0]
    if h <= 1e-6: return v(i + 1)
    u = (t - keys[i][0]) / h
    u2, u3 = u * u, u * u * u
    return ((2 * u3 - 3 * u2 + 1) * v(i) + (u3 - 2 * u2 + u) * h * tangent(i) + (-2 * u3 + 3 * u2) * v(i + 1)
            + (u3 - u2) * h * tangent(i + 1))

class Hull:
    def __init__(self, gen):
        self.g = gen
        self.hw, self.hh, self.hl = gen['size'][0] / 2, gen['size'][1] / 2, gen['size'][2] / 2
        self.keys = sorted(gen.get('profile', []), key=lambda k: k[0])

    def station(self, z):
        # (half width, bottom, top, roundness), local to the hull
        hw, hh, hl = self.hw, self.hh, self.hl
        t = min(max((z + hl) / (2 * hl), 0.0), 1.0)
        endT = abs(t * 2 - 1)
        if not self.keys:
            nose = 1.0 if t > 0.5 else 0.75
            bottom, top = -hh, -hh + 2 * hh * (1 - endT ** 4 * (1 - 0.55 * nose) * 0.9)
        else:
            bottom = -hh + 2 * hh * _keyed(self.keys, t, 1)
            top = max(bottom + 0.02, -hh + 2 * hh * _keyed(self.keys, t, 2))
        return hw * (1 - endT ** 6 * 0.12) + self.flare(z), bottom, top, self.g.get('roundness', 0.25) + endT * 0.2

    def flare(self, z):
        f, R = self.g.get('archFlare', 0), self.g.get('archRadius', 0)
        if f <= 0 or R <= 0: return 0.0
        bump = 0.0
        for za in self.g.get('arches', []):
            d = abs(z - za) / (1.5 * R)
            if d < 1: bump = max(bump, 0.5 + 0.5 * math.cos(d * math.pi))
        return f * bump

    def section(self, st):
        hw, bottom, top, rnd = st
        hh, cy = (top - bottom) / 2, (top + bottom) / 2
        r = min(max(rnd, 0), 1) * min(hw, hh)
        thw = hw * (1 - 0.08)
        pts = []
        for cx, cyy, a0 in ((-(thw - r), hh - r, 180), (thw - r, hh - r, 90), (hw - r, -(hh - r), 0), (-(hw - r), -(hh - r), 270)):
            for k in range(4):
                a = math.radians(a0 - 90 * k / 3)
                pts.append((cx + r * math.cos(a), cy + cyy + r * math.sin(a)))
        return pts, r

    def crown_lift(self, st, r, x, y):
        c = self.g.get('crown', 0)
        if c <= 0: return 0.0
        r = max(r, 1e-4)
        across = min(max(1 - (x / st[0]) ** 2, 0), 1)
        u = min(max((y - (st[2] - r)) / r, 0), 1)
        return c * across * u * u * (3 - 2 * u)

    def top(self, x, z):
        st = self.station(z)
        pts, r = self.section(st)
        best = None
        for i in range(len(pts)):
            (ax, ay), (bx, by) = pts[i], pts[(i + 1) % len(pts)]
            if x < min(ax, bx) or x > max(ax, bx): continue
            f = (x - ax) / (bx - ax) if abs(bx - ax) > 1e-6 else 1.0
            y = ay + (by - ay) * f
            best = y if best is None else max(best, y)
        best = st[1] if best is None else best
        return best + self.crown_lift(st, r, x, best)

    def flank(self, y, z):
        # x of the right flank at height y
        st = self.station(z)
        pts, r = self.section(st)
        best = 0.0
        for i in range(len(pts)):
            (ax, ay), (bx, by) = pts[i], pts[(i + 1) % len(pts)]
            if y < min(ay, by) or y > max(ay, by): continue
            f = (y - ay) / (by - ay) if abs(by - ay) > 1e-6 else 1.0
            best = max(best, ax + (bx - ax) * f)
        return best

def panel_mesh(hull_obj, side, lo, hi, pos, tilt, div=8):
    # A car_panel record laid on the hull object's car_hull: the region lo … hi (body space, as the
    # panel's own position `pos` and tilt about x), shaped to the hull under it.
    hg = next(c for c in hull_obj['components'] if c['type'] == 'MeshFilter')['generator']
    hp = hull_obj.get('position', [0, 0, 0])
    if side != "top":
        # A door over a wheel arch would hide the arch's cut: doors stay between the wheels.
        for za in hg.get('arches', []):
            assert hi[2] - hp[2] < za - hg['archRadius'] or lo[2] - hp[2] > za + hg['archRadius'], "a door reaches over a wheel arch"
    rel = lambda v: [round(a - b, 4) for a, b in zip(v, hp)]
    g = {"kind": "car_panel", "size": hg['size'], "panel": side, "subdivisions": div,
         "panelMin": rel(lo), "panelMax": rel(hi), "panelOrigin": rel(pos), "panelTilt": round(tilt, 4)}
    for k in ('profile', 'roundness', 'crown', 'archFlare', 'arches', 'archRadius'):
        if k in hg: g[k] = hg[k]
    return g
