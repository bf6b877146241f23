/*
 * Turns UI elements into draw commands; nothing is rasterised here. Each Draw takes its element's
 * placement, maps the corners from local space through the canvas to drawing pixels, and appends
 * to the UIDrawList. Commands are appended back to front, as with a progress bar's track and fill.
 * Colours come from the content colour multiplied by a state tint, which a Button on the same
 * object may set.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/math/Mathf.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UIGeometry.h"

namespace tg {

TG_REGISTER_COMPONENT(Image);
TG_REGISTER_COMPONENT(Panel);
TG_REGISTER_COMPONENT(Text);
TG_REGISTER_COMPONENT(ProgressBar);

namespace {
Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Canvas point to drawing pixels (origin top left, y down).
Vector2 ToDraw(const UIDrawList& l, Vector2 canvas) { return {canvas.x * l.scale, l.screenHeight - canvas.y * l.scale}; }

// For a turned element `c` holds the true outline, while mn and mx give the upright box around it.
struct Drawn {
    ui::Placement p;
    Vector2 c[4];         // drawing pixels: top-left, top-right, bottom-right, bottom-left
    Vector2 mn, mx;       // their bounding box
};

Drawn Corners(const UIDrawList& l, const GameObject& go, Rect local) {
    Drawn d;
    d.p = ui::Place(go);
    // A zero-by-zero rectangle stands for the whole element, which is why Text and the track pass
    // {}. Callers with an empty part to draw must return before coming here.
    if (local.width == 0 && local.height == 0) local = d.p.local;
    // Local y points up, so the top edge is y + height; ToDraw flips it. With scale 2 and a screen
    // height of 1080, canvas point (100, 500) lands at pixel (200, 80).
    Vector2 pts[4] = {{local.x, local.y + local.height}, {local.x + local.width, local.y + local.height},
                      {local.x + local.width, local.y}, {local.x, local.y}};
    for (int i = 0; i < 4; ++i) d.c[i] = ToDraw(l, d.p.toCanvas.Apply(pts[i]));
    d.mn = d.mx = d.c[0];
    for (auto& v : d.c) { d.mn = {std::min(d.mn.x, v.x), std::min(d.mn.y, v.y)}; d.mx = {std::max(d.mx.x, v.x), std::max(d.mx.y, v.y)}; }
    return d;
}

// Scale of the element's frame: drawing pixels per local unit.
float FrameScale(const UIDrawList& l, const ui::Placement& p) { return l.scale * std::sqrt(std::fabs(p.toCanvas.a * p.toCanvas.d - p.toCanvas.b * p.toCanvas.c)); }
} // namespace

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }
// The Draw methods below do not test this, so whoever calls them has to.
bool Graphic::isShown() const { return IsAlive() && isActiveAndEnabled(); }
// The tint is kept apart from `color`, so a state change never overwrites the colour set in
// content.
Color Graphic::drawColor() const { return Mul(color, m_Tint); }
void Graphic::Reflect(Reflector& r) {
    r.Field("color", color);
    r.Field("raycastTarget", raycastTarget);
}

// ---- Image -----------------------------------------------------------------------------------

void Image::SetFillAmount(float f) {
    // NaN and infinity are ignored and the previous amount stays.
    if (std::isfinite(f)) fillAmount = Mathf::Clamp01(f);
}

void Image::Draw(UIDrawList& list) const {
    Color col = drawColor();
    // A transparent fill may still have a visible outline, so both must be invisible before the
    // image is skipped.
    if (col.a <= 0.001f && outlineColor.a <= 0) return;
    ui::Placement p = ui::Place(gameObject());
    Rect r = p.local;
    // Checked again because the field can be written without SetFillAmount. A non-finite amount
    // shows the image full, whereas ProgressBar shows such a value as empty.
    float f = Mathf::Clamp01(std::isfinite(fillAmount) ? fillAmount : 1.0f);
    if (fillMethod == ImageFill::Horizontal) {
        float w = r.width * f;
        // At width 200 and f 0.25 the strip is 50 wide, starting at x, or at x + 150 when filling
        // from the end.
        r = {fillFromEnd ? r.x + r.width - w : r.x, r.y, w, r.height};
    } else if (fillMethod == ImageFill::Vertical) {
        float h = r.height * f;
        r = {r.x, fillFromEnd ? r.y + r.height - h : r.y, r.width, h};
    }
    if (r.width <= 0 || r.height <= 0) return;
    Drawn d = Corners(list, gameObject(), r);
    // Radii and outline widths have no direction, so they use one scale, the square root of the
    // frame's area scale. An element stretched 4 by 1 gets 2 with a list scale of 1.
    float ps = FrameScale(list, d.p);
    UIDrawCmd cmd;
    cmd.color = col;
    cmd.min = d.mn;
    cmd.max = d.mx;
    cmd.outline = outlineColor;
    cmd.outlineWidth = outlineWidth * ps;
    for (int i = 0; i < 4; ++i) cmd.corners[i] = d.c[i];
    // A missing image leaves the texture null, and the command is still added.
    if (!textureName.empty()) cmd.texture = Texture::Find(textureName);
    // Radial fill takes precedence over `shape`; of the shapes, only Ring still has an effect
    // here, through the radius.
    if (fillMethod == ImageFill::Radial360) {
        cmd.kind = UIDrawCmd::Kind::ArcFill;
        // Signed radians: f 0.25 sweeps π/2, and fillFromEnd reverses the direction.
        cmd.fillSweep = f * 2 * Mathf::PI * (fillFromEnd ? -1.0f : 1.0f);
        // The fill starts at the element's own top: turning the element turns where it starts
        // (a dial's arc from its zero mark). Counter-clockwise in the canvas is anticlockwise on
        // the screen, against the clockwise start angle.
        cmd.fillStart = -std::atan2(d.p.toCanvas.b, d.p.toCanvas.a);
        // The meaning of `radius` depends on the kind: ring thickness here and for Ring, corner
        // radius for RoundedRect.
        cmd.radius = shape == ImageShape::Ring ? ringThickness * ps : 0.0f;
        // A radial fill keeps the full rectangle, so the size test above does not catch an amount
        // of zero.
        if (f <= 0) return;
    } else if (shape == ImageShape::Rounded) {
        cmd.kind = UIDrawCmd::Kind::RoundedRect;
        cmd.radius = cornerRadius * ps;
    } else if (shape == ImageShape::Circle) {
        cmd.kind = UIDrawCmd::Kind::Circle;
    } else if (shape == ImageShape::Ring) {
        cmd.kind = UIDrawCmd::Kind::Ring;
        cmd.radius = ringThickness * ps;
    } else {
        cmd.kind = UIDrawCmd::Kind::Quad;
    }
    list.cmds.push_back(std::move(cmd));
}

void Image::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    // Field receives no length, so nullptr has to end the list.
    static const char* const kShape[] = {"Rectangle", "Rounded", "Circle", "Ring", nullptr};
    static const char* const kFill[] = {"None", "Horizontal", "Vertical", "Radial360", nullptr};
    r.Field("shape", shape, kShape);
    r.Field("cornerRadius", cornerRadius);
    r.Field("ringThickness", ringThickness);
    r.Field("fillMethod", fillMethod, kFill);
    r.Field("fillAmount", fillAmount);
    r.Field("fillFromEnd", fillFromEnd);
    // Only the name is stored; Draw looks the texture up, so a changed name shows on the next
    // draw.
    r.Field("texture", textureName);
    r.Field("outlineColor", outlineColor);
    r.Field("outlineWidth", outlineWidth);
}

// ---- Text ------------------------------------------------------------------------------------

float Text::MeasureWidth(const std::string& s, float size) { return font::LineWidth(s, size); }

// Breaks lines only at explicit newlines and ignores `wrap`. Empty text still counts as one line.
Vector2 Text::preferredSize() const {
    float w = 0;
    int lines = 0;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        w = std::max(w, font::LineWidth(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start), fontSize));
        ++lines;
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    // Each line takes 1.15 times the font size: two lines at size 20 are 46 high.
    return {w, lines * fontSize * 1.15f};
}

void Text::Draw(UIDrawList& list) const {
    if (text.empty()) return;
    Color col = drawColor();
    if (col.a <= 0.001f) return;
    Drawn d = Corners(list, gameObject(), {});
    UIDrawCmd cmd;
    cmd.kind = UIDrawCmd::Kind::Text;
    cmd.color = col;
    cmd.min = d.mn;
    cmd.max = d.mx;
    for (int i = 0; i < 4; ++i) cmd.corners[i] = d.c[i];
    cmd.text = text;
    // Converted to pixels to match the corners. Alignment and wrapping are only passed on with the
    // command, not laid out here.
    cmd.fontSize = fontSize * FrameScale(list, d.p);
    cmd.align = static_cast<int>(alignment);
    cmd.wrap = wrap;
    cmd.shadow = shadow;
    list.cmds.push_back(std::move(cmd));
}

void Text::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    static const char* const kAnchor[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                          "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight", nullptr};
    r.Field("text", text);
    r.Field("fontSize", fontSize);
    r.Field("alignment", alignment, kAnchor);
    r.Field("wrap", wrap);
    r.Field("shadow", shadow);
}

// ---- ProgressBar -----------------------------------------------------------------------------

void ProgressBar::SetValue(float v) {
    if (std::isfinite(v)) value = Mathf::Clamp01(v);
}

void ProgressBar::Draw(UIDrawList& list) const {
    Drawn d = Corners(list, gameObject(), {});
    float ps = FrameScale(list, d.p);
    UIDrawCmd track;
    track.kind = UIDrawCmd::Kind::RoundedRect;
    track.color = trackColor;
    track.min = d.mn;
    track.max = d.mx;
    track.radius = cornerRadius * ps;
    // Added before the fill so that the fill lies on top, and kept even when the value is zero.
    list.cmds.push_back(track);
    float v = Mathf::Clamp01(std::isfinite(value) ? value : 0.0f);
    if (v <= 0) return;
    Rect r = d.p.local;
    // The margin is 15% of the height, at most 3: height 10 gives 1.5 and height 40 gives 3. A bar
    // 200 by 40 at half value then has a fill (200 - 6) × 0.5 = 97 wide.
    float inset = std::min(3.0f, r.height * 0.15f);
    Drawn f = Corners(list, gameObject(), {r.x + inset, r.y + inset, (r.width - 2 * inset) * v, r.height - 2 * inset});
    UIDrawCmd fill = track;
    fill.color = drawColor();
    fill.min = f.mn;
    fill.max = f.mx;
    // Taking the inset off the radius keeps the inner curve parallel to the track's: 8 with an
    // inset of 3 becomes 5. The floor of 0 covers corners smaller than the inset.
    fill.radius = std::max(0.0f, cornerRadius - inset) * ps;
    list.cmds.push_back(fill);
}

void ProgressBar::Reflect(Reflector& r) {
    Graphic::Reflect(r);
    r.Field("value", value);
    r.Field("trackColor", trackColor);
    r.Field("cornerRadius", cornerRadius);
}

} // namespace tg
