/*
 * Renders a frame with OpenGL 3.3: meshes, sky, trails and particles are turned into draw calls
 * for each camera, and the picture ends up in the window's framebuffer. DrawFrame first sizes the
 * off-screen targets and the shadow map, then, per camera, draws shadow casters, sky, opaque
 * meshes, transparent meshes and effects in that order, and last resolves or stretches the result.
 * Meshes and textures are uploaded on first use and cached by address with a version number. The
 * passes share one instance buffer and a set of scratch lists, so they must run one after another
 * on the thread that owns the GL context.
 */
#include "engine/backends/GlRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mesh.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Culling.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"

namespace tg {

namespace {

// The fragment shader's light arrays and loop spell out 8 as well, so the two must change
// together. DrawFrame uploads this many slots whatever the number in use, and uLightCount stops
// the loop early.
constexpr int kMaxLights = 8;

// The curved world, the same formula as Shader::BendWorldPoint.
const char* kBendGlsl = R"(
uniform vec3 uCamPos;
uniform vec3 uCurve; // x: sideways per m², y: down per m², z: start distance (m)
vec3 bend(vec3 w) {
    float d = max(0.0, length(w.xz - uCamPos.xz) - max(0.0, uCurve.z));
    float d2 = d * d;
    return vec3(w.x + uCurve.x * d2, w.y - uCurve.y * d2, w.z);
}
)";

// Two world positions go on to the fragment shader: vWorld is bent and serves view direction,
// lights and fog, while vFlat is unbent and serves shadow look-ups, because the shadow map is
// drawn without the bend. As an example of the bend, with uCurve.y at 0.001 and uCurve.z at 10, a
// point 110 m away is 100 m past the start and drops by 0.001 × 100² = 10 m. The mat4 at location
// 4 takes up locations 4 to 7, which is why the tint starts at 8.
const char* kStdVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
// Per instance: the model matrix, the colour and the emission (material values, or the
// renderer's overrides), so renderers that share a mesh and a material draw in one call.
layout(location = 4) in mat4 aModel;
layout(location = 8) in vec4 aTint;
layout(location = 9) in vec4 aEmit;
uniform mat4 uViewProj;
uniform vec2 uTexScale;
out vec3 vWorld;
out vec3 vFlat;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vTint;
out vec3 vEmit;
void main() {
    vec3 w = (aModel * vec4(aPos, 1.0)).xyz;
    vTint = aTint;
    vEmit = aEmit.rgb;
    vec3 b = bend(w);
    vWorld = b;
    vFlat = w;
    vNormal = normalize(mat3(aModel) * aNormal);
    vUv = aUv * uTexScale;
    vColor = aColor;
    gl_Position = uViewProj * vec4(b, 1.0);
}
)";

// Shading in linear light: colours, vertex colours and textures are authored as sRGB and turned
// linear here; emission is a linear intensity; the result is encoded back to sRGB at the end.
const char* kStdFs = R"(
in vec3 vWorld;
in vec3 vFlat;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vTint;
in vec3 vEmit;
out vec4 oColor;
uniform sampler2D uTex;
uniform int uHasTex;
uniform int uMode;         // 0 standard, 1 unlit, 2 glass, 3 additive
uniform float uSmooth;
uniform vec3 uSunDir;      // towards the sun
uniform vec3 uSunColor;    // linear
uniform vec3 uSkyAmb;      // linear ambient from above
uniform vec3 uGroundAmb;   // linear ambient from below
uniform vec3 uSkyTop;      // linear sky colours the shiny surfaces reflect
uniform vec3 uSkyHorizon;
uniform sampler2DShadow uShadow;
uniform mat4 uShadowVP[2];   // the two cascades, near then far
uniform vec4 uShadowCascade[2]; // x: texel size (m), y: atlas u offset, z: filter step (texels)
uniform vec3 uShadowAtlas;   // x: 1 / atlas width, y: 1 / atlas height, z: shadow distance (m)
uniform vec3 uFogColor;    // linear
uniform vec3 uFog;         // x start, y end, z on
uniform int uLightCount;
uniform vec4 uLightPos[8];   // xyz, w range
uniform vec4 uLightColor[8]; // rgb linear, w: cos of half cone (spot) or -2 (point)
uniform vec4 uLightDir[8];   // spot direction
uniform int uReceiveShadow;
// A gamma of 2 (a square and a square root): within a few percent of sRGB's curve, and cheap
// enough for the software rasteriser.
vec3 toLinear(vec3 c) { return c * c; }
vec3 toSrgb(vec3 c) { return sqrt(clamp(c, vec3(0.0), vec3(1.0))); }
float pow5(float x) { float x2 = x * x; return x2 * x2 * x; }
// Percentage-closer filtering: nine bilinear depth comparisons spread over about four texels, so
// shadow edges are soft and a car's shadow is a filled shape. The look-up point moves off the
// surface along its normal by about a texel (more at grazing sun), which keeps lit faces free of
// acne without lifting shadows off their casters.
// The program is built with and without SHADOWS and GLOSS (the Fresnel highlight and the sky's
// reflection): the software rasteriser runs both sides of a branch, so a frame at Low must not
// carry what it does not show.
#if SHADOWS
vec3 cascadePoint(int c, vec3 n, float ndl) {
    vec3 p = vFlat + n * uShadowCascade[c].x * (0.8 + 1.6 * (1.0 - ndl));
    vec4 l = uShadowVP[c] * vec4(p, 1.0);
    return l.xyz / l.w * 0.5 + 0.5;
}
float shadowAt(vec3 n, float ndl) {
    if (uReceiveShadow == 0 || ndl <= 0.0) return 1.0;
    // The near cascade where the point lies well inside it, else the far one.
    float m = 3.0 * uShadowAtlas.y;
    vec3 s = cascadePoint(0, n, ndl);
    int c = 0;
    if (!(s.x > m && s.x < 1.0 - m && s.y > m && s.y < 1.0 - m && s.z < 1.0)) {
        c = 1;
        s = cascadePoint(1, n, ndl);
        if (!(s.x > m && s.x < 1.0 - m && s.y > m && s.y < 1.0 - m && s.z < 1.0)) return 1.0;
    }
    vec2 uv = vec2(s.x * 0.5 + uShadowCascade[c].y, s.y);
    vec2 step = uShadowAtlas.xy * uShadowCascade[c].z;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) lit += texture(uShadow, vec3(uv + vec2(x, y) * step, s.z));
    lit /= 9.0;
    // Fade out before the far cascade ends, so the shadows' limit is never a line.
    float d = length(vFlat - uCamPos);
    return mix(lit, 1.0, smoothstep(uShadowAtlas.z * 0.8, uShadowAtlas.z, d));
}
#else
float shadowAt(vec3 n, float ndl) { return 1.0; }
#endif
vec3 skyAt(vec3 r) {
    return r.y >= 0.0 ? mix(uSkyHorizon, uSkyTop, sqrt(clamp(r.y, 0.0, 1.0))) : mix(uSkyHorizon, uGroundAmb, clamp(-r.y * 4.0, 0.0, 1.0));
}
void main() {
    vec4 base = vTint * vColor;
    if (uHasTex == 1) base *= texture(uTex, vUv);
    vec3 albedo = toLinear(base.rgb);
    vec3 rgb;
    if (uMode == 1 || uMode == 3) {
        rgb = albedo + vEmit;
    } else {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 v = normalize(uCamPos - vWorld);
        float ndl = max(dot(n, uSunDir), 0.0);
        float ndv = max(dot(n, v), 0.0);
        float sh = shadowAt(n, ndl);
        // Smoothness sets both the highlight's size and how much the surface reflects: grass
        // (rough) shows none, paint a sharp highlight and the sky, glass the most. Rough
        // materials skip the terms (the test is on a uniform, so whole draws skip them).
        float sm = clamp(uSmooth, 0.0, 1.0);
        float gloss = sm * sm;
        vec3 h = normalize(uSunDir + v);
        float fresnelV = 0.0;
#if GLOSS
        float shininess = exp2(1.0 + 9.0 * sm);
        float fresnelH = 0.04 + 0.96 * pow5(1.0 - max(dot(h, v), 0.0));
        float spec = fresnelH * (shininess + 8.0) / 8.0 * pow(max(dot(n, h), 0.0), shininess) * ndl * gloss;
        fresnelV = (0.04 + 0.96 * pow5(1.0 - ndv)) * gloss;
#else
        // The plain highlight alone, without Fresnel or the sky's reflection.
        float spec = pow(max(dot(n, h), 0.0), mix(8.0, 128.0, sm)) * ndl * gloss * 0.5;
#endif
        vec3 amb = mix(uGroundAmb, uSkyAmb, n.y * 0.5 + 0.5);
        vec3 light = amb + uSunColor * ndl * sh;
        for (int i = 0; i < 8; ++i) {
            if (i >= uLightCount) break;
            vec3 L = uLightPos[i].xyz - vWorld;
            float dist = length(L);
            float range = uLightPos[i].w;
            if (dist >= range) continue;
            L /= max(dist, 1e-4);
            float att = 1.0 - dist / range;
            att *= att;
            if (uLightColor[i].w > -1.5) {
                float c = dot(-L, uLightDir[i].xyz);
                att *= smoothstep(uLightColor[i].w, mix(uLightColor[i].w, 1.0, 0.25), c);
            }
            light += uLightColor[i].rgb * max(dot(n, L), 0.0) * att;
        }
#if GLOSS
        vec3 reflection = skyAt(reflect(-v, n)) * fresnelV * mix(0.35, 1.0, sh);
#else
        vec3 reflection = vec3(0.0);
#endif
        rgb = albedo * light * (1.0 - fresnelV) + reflection + uSunColor * spec * sh + vEmit;
        if (uMode == 2) {
            // Glass lets through what is behind it and grows more mirror-like at grazing angles.
            base.a = mix(base.a, 1.0, clamp(fresnelV * 1.2, 0.0, 0.6));
        }
    }
    if (uFog.z > 0.5) {
        float d = length(vWorld - uCamPos);
        float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
        if (uMode == 3) rgb *= 1.0 - f; else rgb = mix(rgb, uFogColor, f);
    }
    oColor = vec4(toSrgb(rgb), base.a);
}
)";

// The bend is left out on purpose of the look-up: kStdFs projects the unbent vFlat with the same
// matrices, so casters and receivers have to agree on flat space. Locations 0 and 4 match kStdVs,
// which lets both programs draw from the same vertex arrays.
const char* kShadowVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 aModel;
uniform mat4 uLightVP;
void main() { gl_Position = uLightVP * (aModel * vec4(aPos, 1.0)); }
)";
// The colour goes nowhere, since the shadow framebuffer has no draw buffer; the pass exists for
// the depth it writes.
const char* kShadowFs = R"(
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// One triangle that covers the screen, made from the vertex number alone: 0, 1 and 2 give (-1,-1),
// (3,-1) and (-1,3). The depth of 0.9999 lies just inside the far plane, so the triangle is not
// clipped away.
const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.9999, 1.0);
}
)";
// Turns each pixel back into a view direction and blends colours by its height. With fog on,
// everything below the horizon takes the fog's colour, and above it the sky returns gradually up
// to a height of 0.12: at y = 0.06 the smoothstep is 0.5, so the blend towards the top colour is
// half of what it would be without fog. The sun is a tight disc (power 900) plus a wide, faint
// glow (power 12). Colours are used as authored, without the linear conversion of kStdFs.
const char* kSkyFs = R"(
in vec2 vNdc;
out vec4 oColor;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec4 uFogColor;  // rgb, a: fog on
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCamPos);
    float y = dir.y;
    // With fog the horizon band is the fog's colour, so distant ground melts into the sky.
    vec3 horizon = mix(uHorizon, uFogColor.rgb, uFogColor.a);
    vec3 c = y >= 0.0 ? mix(horizon, uTop, pow(clamp(y, 0.0, 1.0), 0.6) * (1.0 - uFogColor.a * (1.0 - smoothstep(0.0, 0.12, y))))
                      : mix(horizon, uGround, clamp(-y * 6.0, 0.0, 1.0) * (1.0 - uFogColor.a));
    float s = max(dot(dir, uSunDir), 0.0);
    c += uSunColor * (pow(s, 900.0) * 2.0 + pow(s, 12.0) * 0.12);
    oColor = vec4(c, 1.0);
}
)";

// Positions arrive in world space, already expanded into quads by DrawEffects, so there is no
// model matrix. The bend is applied here too, or skid marks and smoke would part from the curved
// ground.
const char* kFxVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec3 b = bend(aPos);
    vWorld = b;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(b, 1.0);
}
)";
// The sprite's shape is computed from the uv instead of read from a texture; a puff halfway to its
// edge has alpha 0.75^1.6, about 0.63. Additive sprites multiply their colour by alpha here
// because they are blended with ONE, ONE. Fog fades them out rather than tinting them, since
// adding the fog's colour would brighten what lies behind.
const char* kFxFs = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
out vec4 oColor;
uniform int uSprite;   // 0 puff, 1 dot, 2 spark, 3 flame, 4 ribbon
uniform int uAdditive;
uniform vec3 uFogColor;
uniform vec3 uFog;
void main() {
    vec2 p = vUv * 2.0 - 1.0;
    float a;
    if (uSprite == 0) a = pow(clamp(1.0 - dot(p, p), 0.0, 1.0), 1.6);
    else if (uSprite == 1) a = smoothstep(1.0, 0.7, length(p));
    else if (uSprite == 2) a = clamp(1.0 - abs(p.x), 0.0, 1.0) * clamp(1.0 - abs(p.y) * abs(p.y), 0.0, 1.0);
    else if (uSprite == 3) a = clamp(1.0 - length(vec2(p.x * 1.4, p.y * 0.8 + 0.2)), 0.0, 1.0);
    else a = smoothstep(0.0, 0.25, 1.0 - abs(p.x));
    vec4 c = vColor;
    c.a *= a;
    vec3 rgb = c.rgb;
    if (uFog.z > 0.5) {
        float d = length(vWorld - uCamPos);
        float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
        if (uAdditive == 1) c.a *= 1.0 - f; else rgb = mix(rgb, uFogColor, f);
    }
    if (uAdditive == 1) oColor = vec4(rgb * c.a, 1.0); else oColor = vec4(rgb, c.a);
}
)";

// Returns 0 on failure and appends the compiler's log to err, so messages from several shaders can
// gather in one string.
GLuint Compile(GLenum type, const std::string& src, std::string& err) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        err += log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Joins the parts of both stages, compiles and links them; 0 means failure, with the log added to
// err. The version line has to stay first in the source, and the defines must come before the code
// that tests them. bendFs merely declares uCamPos for fragment shaders that use it without
// declaring it; the sky's shader has its own declaration and so passes false, as a second one
// would not belong there.
GLuint Program(const char* vs, const char* fs, bool bendVs, bool bendFs, std::string& err, const char* defines = "") {
    std::string head = std::string("#version 330 core\nprecision highp float;\n") + defines;
    std::string v = head + (bendVs ? kBendGlsl : "") + vs, f = head + (bendFs ? "uniform vec3 uCamPos;\n" : "") + fs;
    GLuint a = Compile(GL_VERTEX_SHADER, v, err), b = Compile(GL_FRAGMENT_SHADER, f, err);
    if (!a || !b) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, a);
    glAttachShader(p, b);
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion and goes when the program does,
    // so this can follow the link at once.
    glDeleteShader(a);
    glDeleteShader(b);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        err += log;
        return 0;
    }
    return p;
}

// The GPU copy of one mesh. The weak pointer does not keep the mesh alive; it lets Upload notice
// that another mesh now sits at the same address, and CollectGarbage notice that the mesh is gone.
struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // per sub-mesh: first index, count
    int triangles = 0;
};

// Unlike GpuMesh this holds a strong pointer, so a cached texture's address cannot pass to another
// texture and the version alone tells whether the pixels are stale.
struct GpuTex {
    std::shared_ptr<Texture> keep;
    uint64_t version = 0;
    GLuint id = 0;
};

// Nine floats without padding, 36 bytes; the attribute offsets in Init (0, 12 and 20) depend on
// this order.
struct FxVertex {
    float x, y, z, u, v, r, g, b, a;
};

} // namespace

// The GL objects, caches and scratch memory behind GlRenderer. Its methods change GL bindings
// freely and mostly do not restore them, so each step of a frame binds what it needs.
struct GlRenderer::Impl {
    std::string error;
    GLuint std = 0, shadow = 0, sky = 0, fx = 0;
    GLuint stdVariants[4] = {0, 0, 0, 0};  // the standard program: 1 with shadows, 2 with gloss, 3 both
    GLuint emptyVao = 0, fxVao = 0, fxVbo = 0, whiteTex = 0;
    // The sun's shadow map: an atlas of two cascades side by side, each shadowSize² texels.
    GLuint shadowFbo = 0, shadowTex = 0, noShadowTex = 0;
    // The size last asked for, with 0 for no map; EnsureShadowMap compares against it to avoid
    // rebuilding each frame.
    int shadowSize = 0;
    // Off-screen targets: the scene at its render scale, and the multisampled one drawn into
    // first when the quality level asks for anti-aliasing.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneW = 0, sceneH = 0;
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    // msBroken remembers the sample count the driver refused, and DrawFrame then treats that count
    // as no anti-aliasing, so the failure is not tried and logged again on each frame. A different
    // count still gets its own attempt.
    int msW = 0, msH = 0, msSamples = 0, maxSamples = 0, msBroken = 0;
    // Pointers to the values of an unordered_map survive insertions, which DrawMeshes relies on:
    // it keeps GpuMesh pointers in its items while Upload may still add more meshes.
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTex> textures;
    // Filled and emptied for each trail and particle system; kept as a member, like drawItems,
    // casters and instData, so its memory is reused from frame to frame.
    std::vector<FxVertex> fxVerts;
    // One sub-mesh of one renderer to draw. The pointers are borrowed and hold for a single
    // DrawMeshes call. mat is null in the shadow pass and may be null elsewhere, for a sub-mesh
    // without a material.
    struct DrawItem { Renderer* r; GpuMesh* g; const Material* mat; uint32_t sub; bool receive; float dist; };
    std::vector<DrawItem> drawItems;
    std::vector<Renderer*> casters;
    // Uniform locations of the standard program.
    struct {
        GLint viewProj, texScale, camPos, curve, tex, hasTex, mode, smooth, sunDir, sunColor, skyAmb, groundAmb, skyTop,
            skyHorizon, shadow, shadowVP, shadowCascade, shadowAtlas, fogColor, fog, lightCount, lightPos, lightColor,
            lightDir, receive;
    } u{}, variantUniforms[4]{};
    // Makes the variant with or without shadows and gloss the standard program of this frame.
    void UseVariant(bool shadows, bool gloss) {
        const int v = (shadows ? 1 : 0) + (gloss ? 2 : 0);
        // The program and its locations have to switch together, because a uniform's location
        // belongs to the program it was asked from. The caller still has to call glUseProgram.
        std = stdVariants[v];
        u = variantUniforms[v];
    }
    // Shared by the vertex arrays of all meshes, so it has to exist before the first Upload, which
    // points attributes 4 to 9 at it.
    GLuint instVbo = 0;
    std::vector<float> instData;
    int frame = 0;

    // Gives -1 for a uniform the compiler dropped, such as uShadow in a variant built without
    // shadows. glUniform calls ignore location -1, so DrawFrame can set the same values for
    // whichever variant is in use.
    GLint L(GLuint p, const char* n) { return glGetUniformLocation(p, n); }

    bool VariantsOk() const { return stdVariants[0] && stdVariants[1] && stdVariants[2] && stdVariants[3]; }

    // Asks the program currently in std, so Init sets std before each call and then copies the
    // result away. For an array uniform the plain name gives the first element's location, from
    // which DrawFrame uploads the whole array.
    void StdLocations() {
        u.viewProj = L(std, "uViewProj");
        u.texScale = L(std, "uTexScale"); u.camPos = L(std, "uCamPos"); u.curve = L(std, "uCurve");
        u.tex = L(std, "uTex"); u.hasTex = L(std, "uHasTex");
        u.mode = L(std, "uMode"); u.smooth = L(std, "uSmooth"); u.sunDir = L(std, "uSunDir"); u.sunColor = L(std, "uSunColor");
        u.skyAmb = L(std, "uSkyAmb"); u.groundAmb = L(std, "uGroundAmb"); u.shadow = L(std, "uShadow");
        u.skyTop = L(std, "uSkyTop"); u.skyHorizon = L(std, "uSkyHorizon");
        u.shadowVP = L(std, "uShadowVP"); u.shadowCascade = L(std, "uShadowCascade");
        u.shadowAtlas = L(std, "uShadowAtlas"); u.fogColor = L(std, "uFogColor");
        u.fog = L(std, "uFog"); u.lightCount = L(std, "uLightCount"); u.lightPos = L(std, "uLightPos");
        u.lightColor = L(std, "uLightColor"); u.lightDir = L(std, "uLightDir"); u.receive = L(std, "uReceiveShadow");
    }

    // Builds the programs first and the buffers after. If one program fails, the method returns
    // with no buffers or textures made, the reason is in error, and ok() reports false; such a
    // renderer must not draw.
    void Init() {
        // Bit 0 of v turns shadows on and bit 1 gloss, the same numbering UseVariant works out: v
        // = 2 gives SHADOWS 0 and GLOSS 1.
        for (int v = 0; v < 4; ++v) {
            const std::string defines = std::string("#define SHADOWS ") + (v & 1 ? "1" : "0") + "\n#define GLOSS " + (v & 2 ? "1" : "0") + "\n";
            stdVariants[v] = Program(kStdVs, kStdFs, true, true, error, defines.c_str());
        }
        shadow = Program(kShadowVs, kShadowFs, false, false, error);
        sky = Program(kSkyVs, kSkyFs, false, false, error);
        fx = Program(kFxVs, kFxFs, true, true, error);
        if (!VariantsOk() || !shadow || !sky || !fx) return;
        for (int v = 0; v < 4; ++v) {
            std = stdVariants[v];
            StdLocations();
            variantUniforms[v] = u;
        }
        UseVariant(false, false);

        glGenBuffers(1, &instVbo);
        // The core profile refuses to draw without a vertex array bound, even for the sky, whose
        // shader reads no attributes.
        glGenVertexArrays(1, &emptyVao);
        glGenVertexArrays(1, &fxVao);
        glGenBuffers(1, &fxVbo);
        glBindVertexArray(fxVao);
        glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
        glEnableVertexAttribArray(0);
        // The vertex array records the buffer bound at this moment, so later frames can refill
        // fxVbo and bind fxVao without setting the attributes again.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(FxVertex), reinterpret_cast<void*>(20));
        glBindVertexArray(0);
        // One opaque white texel, bound for materials without a texture so that the sampler has
        // something valid behind it; uHasTex keeps the shader from using it.
        uint32_t white = 0xffffffffu;
        glGenTextures(1, &whiteTex);
        glBindTexture(GL_TEXTURE_2D, whiteTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // A lit 1 × 1 depth map stands in for the shadow sampler when there are no shadows.
        float one = 1.0f;
        noShadowTex = NewShadowTexture(1, 1, &one);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    }

    // Makes a depth texture the shader can read as a sampler2DShadow. With null pixels the
    // contents are undefined until the first clear. The new texture stays bound to the active
    // unit.
    static GLuint NewShadowTexture(int w, int h, const float* pixels) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, pixels);
        // Hardware comparison with bilinear filtering: every look-up is already a 2 × 2 filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A look-up returns 1 (lit) where the given depth is at most the stored one. With linear
        // filtering the four nearest comparisons are blended, so two passes out of four, seen from
        // the middle, give 0.5.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        return t;
    }

    // Rebuilds the atlas when the size changes; 0 or less frees it. A rebuild leaves the window's
    // framebuffer bound, so DrawFrame calls this before it binds its own target.
    void EnsureShadowMap(int size) {
        if (size == shadowSize) return;
        if (shadowTex) { glDeleteTextures(1, &shadowTex); glDeleteFramebuffers(1, &shadowFbo); shadowTex = shadowFbo = 0; }
        // Stored before the early return, so that "no map" is remembered too and the next call
        // with 0 does nothing.
        shadowSize = size;
        if (size <= 0) return;
        // The cascades lie side by side, hence twice as wide as high: a size of 1024 makes a 2048
        // × 1024 texture.
        shadowTex = NewShadowTexture(2 * size, size, nullptr);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        GLenum none = GL_NONE;
        // There is no colour attachment, so drawing and reading of colour are switched off for
        // this framebuffer.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Makes the target for a render scale below 1, again only when the size changed. Renderbuffers
    // are enough because the picture is copied out with a blit and never sampled by a shader. Like
    // the other Ensure methods it leaves the window's framebuffer bound after a rebuild.
    void EnsureSceneTarget(int w, int h) {
        if (w == sceneW && h == sceneH && sceneFbo) return;
        if (sceneFbo) {
            glDeleteFramebuffers(1, &sceneFbo);
            glDeleteRenderbuffers(1, &sceneColor);
            glDeleteRenderbuffers(1, &sceneDepth);
        }
        sceneW = w;
        sceneH = h;
        glGenFramebuffers(1, &sceneFbo);
        glGenRenderbuffers(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // The multisampled target (colour and depth) of w × h px with `samples` samples; 0 samples
    // frees it.
    void EnsureMultisampleTarget(int w, int h, int samples) {
        // A request for 0 samples is satisfied without a framebuffer, whereas any other count
        // needs one to exist before the call may be skipped.
        if (w == msW && h == msH && samples == msSamples && (msFbo || samples == 0)) return;
        if (msFbo) {
            glDeleteFramebuffers(1, &msFbo);
            glDeleteRenderbuffers(1, &msColor);
            glDeleteRenderbuffers(1, &msDepth);
            msFbo = msColor = msDepth = 0;
        }
        msW = w;
        msH = h;
        msSamples = samples;
        if (samples <= 0) return;
        glGenFramebuffers(1, &msFbo);
        glGenRenderbuffers(1, &msColor);
        glGenRenderbuffers(1, &msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            // A driver that cannot multisample this format draws without anti-aliasing.
            Debug::LogError("[Renderer] Anti-aliasing with {0} samples is not available; drawing without it", samples);
            msBroken = samples;
            // Goes round once more with 0 samples to free the half-made target. That call returns
            // before it creates anything, msFbo ends up 0, and DrawFrame falls back to the scaled
            // target or the window.
            EnsureMultisampleTarget(w, h, 0);
        }
    }

    // Returns the mesh's GPU copy, uploading it when it is new or its version changed; null for no
    // mesh or one without vertices. The pointer stays good until CollectGarbage removes the entry
    // at the end of a frame.
    GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh) {
        if (!mesh || mesh->vertices.empty()) return nullptr;
        GpuMesh& g = meshes[mesh.get()];
        auto owner = g.owner.lock();
        // The owner is compared as well as the version: if the old mesh died and a new one was
        // allocated at its address, lock() gives null, the test fails and the new data is uploaded
        // into the old buffers.
        if (g.vao && owner == mesh && g.version == mesh->version()) return &g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.owner = mesh;
        g.version = mesh->version();
        ++RenderStats::last().meshUploads;
        mesh->EnsureNormals();
        // Interleaved: position, normal, uv, colour (bytes).
        const Mesh& m = *mesh;
        size_t n = m.vertices.size();
        std::vector<float> data(n * 12);
        for (size_t i = 0; i < n; ++i) {
            float* d = &data[i * 12];
            // Normals, uvs and colours may be shorter than the vertex list; missing ones become
            // up, (0, 0) and white. White leaves the material's tint unchanged, because the shader
            // multiplies the two.
            Vector3 p = m.vertices[i], nn = i < m.normals.size() ? m.normals[i] : Vector3::Up();
            Vector2 t = i < m.uv.size() ? m.uv[i] : Vector2{};
            Color c = i < m.colors.size() ? m.colors[i] : Color::White();
            d[0] = p.x; d[1] = p.y; d[2] = p.z; d[3] = nn.x; d[4] = nn.y; d[5] = nn.z; d[6] = t.x; d[7] = t.y;
            d[8] = c.r; d[9] = c.g; d[10] = c.b; d[11] = c.a;
        }
        std::vector<uint32_t> idx;
        g.ranges.clear();
        g.triangles = 0;
        for (auto& sm : m.subMeshes) {
            // All sub-meshes share one index buffer and are told apart by their ranges: sub-meshes
            // of 6 and 9 indices give {0, 6} and {6, 9}, five triangles together. An empty one
            // still gets a range, so that range numbers keep matching material numbers.
            uint32_t first = static_cast<uint32_t>(idx.size());
            for (uint32_t k : sm) idx.push_back(k < n ? k : 0);  // a bad index draws vertex 0, never reads past the buffer
            g.ranges.push_back({first, static_cast<uint32_t>(sm.size())});
            g.triangles += static_cast<int>(sm.size() / 3);
        }
        // Bound before the index buffer, because the element buffer binding is stored in the
        // vertex array.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        // 48 bytes a vertex: position at 0, normal at 12, uv at 24, colour at 32. A change to the
        // packing loop above has to be repeated in these offsets.
        const GLsizei stride = 12 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
        // From here the attributes read the instance buffer instead of the mesh's own. A divisor
        // of 1 moves them on once per instance rather than per vertex.
        glBindBuffer(GL_ARRAY_BUFFER, instVbo);
        for (GLuint a = 4; a < 4 + kInstanceVec4s; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        // Gives the attributes a valid format and buffer for now; DrawMeshes points them at the
        // right instance before each draw.
        PointInstances(0);
        glBindVertexArray(0);
        return &g;
    }

    // Called once the frame's drawing is over, when no draw item points into meshes any more. It
    // runs through the list on one frame in 120; a mesh's buffers can therefore outlive it by up
    // to that many frames.
    void CollectGarbage() {
        // Meshes whose owners are gone release their buffers now and then.
        if (++frame % 120) return;
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.owner.expired()) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Returns the GL texture for t, uploading it when new or changed. The result is 0 when there
    // is no usable image, which includes too few bytes for its size: a 64 × 64 texture needs
    // 16384, and without the test the upload would read past the vector. A cached texture is not
    // bound here, so callers bind the result themselves.
    GLuint Tex(const std::shared_ptr<Texture>& t) {
        if (!t || t->width <= 0 || t->height <= 0 || t->pixels.size() < static_cast<size_t>(t->width) * t->height * 4) return 0;
        GpuTex& g = textures[t.get()];
        if (g.id && g.version == t->version) return g.id;
        if (!g.id) glGenTextures(1, &g.id);
        g.keep = t;
        g.version = t->version;
        glBindTexture(GL_TEXTURE_2D, g.id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
        GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (t->mipmaps) {
            // The smaller levels are computed from the image just uploaded, so this has to follow
            // glTexImage2D and be repeated with each new version.
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        return g.id;
    }

    // GL_FALSE means no transposing: Data() has to give the matrix column by column. The instance
    // data in DrawMeshes copies the same layout into a mat4 attribute.
    static void SetMat(GLint loc, const Matrix4x4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, m.Data()); }

    // The values used when the scene has no directional light. toSun points from the scene to the
    // sun, the opposite of the light's forward axis.
    struct Sun {
        Vector3 toSun{0.35f, 0.8f, -0.45f};
        Color color{1.0f, 0.96f, 0.88f, 1};
        float intensity = 1.0f;
        bool shadows = true;
    };

    // An sRGB-authored colour in linear light.
    static Color Linear(Color c) {
        auto f = [](float v) { return v > 0 ? v * v : 0.0f; };  // the shaders' gamma of 2
        return {f(c.r), f(c.g), f(c.b), c.a};
    }

    // The near cascade covers the view out to this depth (m): the followed car in every camera
    // preset but the highest top view.
    static constexpr float kNearCascade = 22.0f;
    // Width (m) over which a shadow's edge fades, about, where the map is fine enough for it.
    static constexpr float kPenumbra = 0.15f;

    // One shadow box in light space. A default one, with identity matrices and a texel of 0,
    // stands in when shadows are off.
    struct Cascade {
        Matrix4x4 viewProj = Matrix4x4::Identity();
        Matrix4x4 lightView = Matrix4x4::Identity();
        Vector3 centre;   // light space
        float radius = 0, texel = 0, depthNear = 0, depthFar = 0;
        // Whether a caster's bounds can throw a shadow into the cascade.
        bool Catches(const Bounds& b) const {
            // The bounds are treated as a sphere with the half-diagonal as its radius, which holds
            // the box however the light is turned. The test may accept a caster that just misses,
            // but does not drop one whose box reaches in.
            Vector3 c = lightView.MultiplyPoint3x4(b.center);
            float e = b.extents.Magnitude();
            return std::fabs(c.x - centre.x) < radius + e && std::fabs(c.y - centre.y) < radius + e && c.z + e > depthNear &&
                   c.z - e < depthFar;
        }
    };

    // Fits a light-space box around the part of the view between depths n and f. toSun must be a
    // unit vector, and texels is the width of one cascade, not of the atlas.
    static Cascade FitCascade(const Camera& cam, float aspect, float n, float f, Vector3 toSun, int texels) {
        const Transform& t = cam.transform();
        const float tv = std::tan(Mathf::Clamp(cam.fieldOfView, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad), th = tv * aspect;
        // A corner of the view at depth d lies d × √k2 from the view axis. Setting the distances
        // to the near and far corners equal gives the centre's depth, (n + f)(1 + k2) / 2; for
        // wide views that lies beyond f, and the far plane's centre is used instead.
        const float k2 = tv * tv + th * th;
        // The smallest sphere around the slice's eight corners has its centre on the view axis.
        const float z = std::min(f, 0.5f * (n + f) * (1.0f + k2));
        // Example: a 60° view at 16:9 has k2 of about 1.387. For n = 0.3 and f = 22 the formula
        // gives 26.6, so z is 22 and the radius 22 × √1.387, about 25.91, rounded up below to
        // 25.9375. With 2048 texels each then covers about 2.5 cm.
        const float radius = std::max(std::sqrt((f - z) * (f - z) + f * f * k2), std::sqrt((z - n) * (z - n) + n * n * k2));
        Cascade c;
        Vector3 fwd = -toSun;
        // Up cannot serve as the hint when the light shines almost straight down, since the two
        // directions would be nearly parallel and leave the view's sideways axis undefined.
        Vector3 upHint = std::fabs(fwd.y) > 0.95f ? Vector3::Forward() : Vector3::Up();
        // The view looks from the world's origin, not from the camera, so it depends on the sun's
        // direction alone. That keeps the texel grid fixed in the world while the camera moves,
        // which the snapping below needs.
        c.lightView = Matrix4x4::LookAt(Vector3::Zero(), fwd, upHint);
        c.radius = std::ceil(radius * 16.0f) / 16.0f;  // a steady size: rounding noise must not resize it
        c.texel = 2.0f * c.radius / static_cast<float>(texels);
        Vector3 lc = c.lightView.MultiplyPoint3x4(t.position() + t.forward() * z);
        // Moves the centre in whole texels: with a texel of 0.025, 1.234 becomes 49 × 0.025 =
        // 1.225. A caster then covers the same texels from one frame to the next.
        lc.x = std::floor(lc.x / c.texel) * c.texel;
        lc.y = std::floor(lc.y / c.texel) * c.texel;
        c.centre = lc;
        // Casters up to 120 m towards the sun from the slice still throw their shadows into it.
        c.depthNear = lc.z - c.radius - 120.0f;
        // Anything further from the sun than the sphere cannot shade the slice, so the far side
        // gets no extra margin.
        c.depthFar = lc.z + c.radius;
        Matrix4x4 proj = Matrix4x4::Orthographic(lc.x - c.radius, lc.x + c.radius, lc.y - c.radius, lc.y + c.radius, c.depthNear, c.depthFar);
        c.viewProj = proj * c.lightView;
        return c;
    }

    // Picks the strongest living directional light; on a tie the first one stays. Starting from -1
    // lets a light of intensity 0 win over the defaults, so a scene can have its sun turned off.
    Sun FindSun(const FrameScene& s) {
        Sun sun;
        float best = -1;
        for (Light* l : s.lights) {
            if (!l->IsAlive() || l->type != LightType::Directional) continue;
            if (l->intensity > best) {
                best = l->intensity;
                // The light shines along its forward axis; shading wants the way towards it.
                sun.toSun = (-l->transform().forward()).Normalized();
                sun.color = l->color;
                sun.intensity = l->intensity;
                sun.shadows = l->shadows;
            }
        }
        // Needed for the default direction, which is not quite of unit length.
        sun.toSun = sun.toSun.Normalized();
        return sun;
    }

    static constexpr GLuint kInstanceVec4s = 6;  // model matrix (4), tint, emission

    // Points the bound vertex array's instance attributes at instance `first` of instVbo (which
    // must be bound to GL_ARRAY_BUFFER).
    static void PointInstances(size_t first) {
        // 96 bytes an instance. For first = 3 the matrix starts at byte 288, the tint at 352 and
        // the emission at 368. OpenGL 3.3 has no draw call with a base instance, so a run's start
        // has to be given through these offsets.
        const GLsizei stride = kInstanceVec4s * 4 * sizeof(float);
        for (GLuint k = 0; k < kInstanceVec4s; ++k)
            glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(first * stride + k * 4 * sizeof(float)));
    }

    // Draws the renderers' meshes, one instanced call per run of sub-meshes that share a mesh, a
    // material and the shadow-receiving switch. Opaque runs are sorted by material and mesh (so a
    // shared material is set once); transparent ones stay far to near and batch only when
    // neighbours match.
    void DrawMeshes(const std::vector<Renderer*>& list, bool shadowPass, bool transparentPass, RenderStats& st, Vector3 camPos) {
        using Item = DrawItem;
        std::vector<Item>& items = drawItems;
        items.clear();
        for (Renderer* r : list) {
            // The exact type name is what makes the static_cast below valid; renderers of another
            // type are passed over.
            if (std::strcmp(r->TypeName(), MeshRenderer::kTypeName) != 0) continue;
            auto* mr = static_cast<MeshRenderer*>(r);
            if (shadowPass && !r->castShadows) continue;
            auto* mf = mr->meshFilter();
            if (!mf) continue;
            GpuMesh* g = Upload(mf->sharedMesh());
            if (!g) continue;
            // The squared distance sorts the same as the distance and saves the root. It is taken
            // from the object's position, so all sub-meshes of a renderer share it.
            float d = transparentPass ? (r->transform().position() - camPos).SqrMagnitude() : 0.0f;
            for (size_t sidx = 0; sidx < g->ranges.size(); ++sidx) {
                if (!g->ranges[sidx].second) continue;
                // A sub-mesh beyond the end of the material list falls back to the renderer's main
                // material.
                const Material* mat = sidx < r->materials.size() ? r->materials[sidx].get() : r->material().get();
                bool transparent = mat && (mat->transparent || mat->shader == "glass" || mat->shader == "additive");
                // The shadow pass leaves out what is transparent; the other passes keep what
                // matches them. Glass is thus skipped as a caster and among the opaque meshes, and
                // drawn once, in the transparent pass.
                if (shadowPass ? transparent : transparent != transparentPass) continue;
                // Shadows need neither material nor receive switch, so both are blanked, and
                // casters that differ only in these join one draw call.
                items.push_back({r, g, shadowPass ? nullptr : mat, static_cast<uint32_t>(sidx), !shadowPass && r->receiveShadows, d});
            }
        }
        auto sameRun = [](const Item& a, const Item& b) { return a.g == b.g && a.sub == b.sub && a.mat == b.mat && a.receive == b.receive; };
        if (transparentPass) {
            // Stable, so that sub-meshes at the same distance keep their order and do not swap
            // between frames.
            std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.dist > b.dist; });
        } else {
            // Comparing addresses gives no meaningful order, but it brings equal materials and
            // meshes together, which is all that batching needs.
            std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
                if (a.mat != b.mat) return a.mat < b.mat;
                if (a.g != b.g) return a.g < b.g;
                if (a.sub != b.sub) return a.sub < b.sub;
                return a.receive < b.receive;
            });
        }
        if (items.empty()) return;
        // Every instance of the pass in one upload: model matrix, tint, emission.
        std::vector<float>& d = instData;
        // Packed after sorting, so that instance i in the buffer is items[i] and a run's index can
        // go straight to PointInstances.
        d.resize(items.size() * kInstanceVec4s * 4);
        float* w = d.data();
        for (const Item& it : items) {
            std::memcpy(w, it.r->transform().localToWorldMatrix().Data(), 16 * sizeof(float));
            // A sub-mesh without a material is light grey and does not glow. The renderer's
            // property block comes last and wins; being per instance, it does not break up a run.
            Color c = it.mat ? it.mat->color : Color(0.8f, 0.8f, 0.8f);
            Color e = it.mat ? it.mat->emission : Color::Black();
            if (it.r->propertyBlock.hasColor) c = it.r->propertyBlock.color;
            if (it.r->propertyBlock.hasEmission) e = it.r->propertyBlock.emission;
            w[16] = c.r; w[17] = c.g; w[18] = c.b; w[19] = c.a;
            w[20] = e.r; w[21] = e.g; w[22] = e.b; w[23] = 0;
            w += kInstanceVec4s * 4;
        }
        // Bound only now, because Upload may have left another buffer bound while the items were
        // collected.
        glBindBuffer(GL_ARRAY_BUFFER, instVbo);
        // Replacing the whole store lets the driver supply fresh memory while draws from the
        // previous pass may still be reading the old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.size() * sizeof(float)), d.data(), GL_STREAM_DRAW);
        const Material* lastMat = nullptr;
        bool first = true, lastReceive = false;
        // Items A A A B B become two calls, of 3 and 2 instances, with i at 0 and then 3.
        for (size_t i = 0; i < items.size();) {
            size_t j = i + 1;
            while (j < items.size() && sameRun(items[i], items[j])) ++j;
            const Item& it = items[i];
            // first is needed because lastMat starts as null, which is also a valid material
            // value: without it a leading run without a material would be drawn with whatever
            // settings were left over.
            if (!shadowPass && (first || it.mat != lastMat || it.receive != lastReceive)) {
                SetMaterial(it.mat, it.receive);
                lastMat = it.mat;
                lastReceive = it.receive;
                first = false;
            }
            auto [firstIndex, count] = it.g->ranges[it.sub];
            glBindVertexArray(it.g->vao);
            // Changes the vertex array just bound. instVbo is still the array buffer here, as
            // binding a vertex array does not alter that binding.
            PointInstances(i);
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(static_cast<uintptr_t>(firstIndex) * 4), static_cast<GLsizei>(j - i));
            ++st.drawCalls;
            // Shadow draws count as draw calls but not as triangles, so the triangle figure covers
            // the meshes of the colour passes.
            if (!shadowPass) st.triangles += static_cast<int>(count / 3 * (j - i));
            i = j;
        }
        glBindVertexArray(0);
    }

    // The material's values that are not per instance: shading mode, smoothness, texture, blend.
    void SetMaterial(const Material* mat, bool receive) {
        // The numbers are those of uMode in kStdFs. An unknown shader name is drawn as standard.
        int mode = !mat ? 0 : mat->shader == "unlit" ? 1 : mat->shader == "glass" ? 2 : mat->shader == "additive" ? 3 : 0;
        glUniform1i(u.mode, mode);
        glUniform1f(u.smooth, mat ? Mathf::Clamp01(mat->smoothness) : 0.3f);
        glUniform1i(u.receive, receive ? 1 : 0);
        GLuint tex = 0;
        if (mat) {
            // A texture given by name is looked up when the material is first set and then kept in
            // the material, hence the const_cast. While the look-up finds nothing, it is repeated
            // the next time.
            if (!mat->texture && !mat->textureName.empty()) const_cast<Material*>(mat)->texture = Texture::Find(mat->textureName);
            tex = Tex(mat->texture);
            glUniform2f(u.texScale, mat->textureScale.x, mat->textureScale.y);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTex);
        glUniform1i(u.hasTex, tex ? 1 : 0);
        // Takes effect in the transparent pass alone, as blending is off during the opaque one.
        // Additive materials are still weighted by alpha here, since kStdFs does not multiply it
        // in.
        if (mode == 3) glBlendFunc(GL_SRC_ALPHA, GL_ONE); else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Draws trails, then particles, as camera-dependent quads built on the CPU. It runs after the
    // meshes so that their depth hides effects behind them, and it leaves blending on and culling
    // off for the caller to reset.
    void DrawEffects(FrameScene& s, Camera& cam, const Matrix4x4& viewProj, RenderStats& st, const Environment& env, Vector3 camPos) {
        glUseProgram(fx);
        SetMat(glGetUniformLocation(fx, "uViewProj"), viewProj);
        glUniform3f(glGetUniformLocation(fx, "uCamPos"), camPos.x, camPos.y, camPos.z);
        glUniform3f(glGetUniformLocation(fx, "uCurve"), Shader::GetGlobalFloat("_CurvatureX"), Shader::GetGlobalFloat("_CurvatureY"), Shader::GetGlobalFloat("_Dist"));
        // Fog goes in as authored, not linear, because kFxFs mixes and writes colours without
        // conversion.
        glUniform3f(glGetUniformLocation(fx, "uFogColor"), env.fogColor.r, env.fogColor.g, env.fogColor.b);
        glUniform3f(glGetUniformLocation(fx, "uFog"), env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f);
        GLint spriteLoc = glGetUniformLocation(fx, "uSprite"), addLoc = glGetUniformLocation(fx, "uAdditive");
        glEnable(GL_BLEND);
        // Depth is still tested but not written, so overlapping quads blend instead of cutting
        // each other off.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(fxVao);
        glBindBuffer(GL_ARRAY_BUFFER, fxVbo);
        Vector3 right = cam.transform().right(), up = cam.transform().up(), fwd = cam.transform().forward();
        // Sends the gathered vertices as one draw and empties the list. Sprite and blend mode are
        // set per draw, so quads of different kinds must not share a batch. An empty list costs no
        // call.
        auto flush = [&](int sprite, bool additive) {
            if (fxVerts.empty()) return;
            glUniform1i(spriteLoc, sprite);
            glUniform1i(addLoc, additive ? 1 : 0);
            if (additive) glBlendFunc(GL_ONE, GL_ONE); else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fxVerts.size() * sizeof(FxVertex)), fxVerts.data(), GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(fxVerts.size()));
            ++st.drawCalls;
            fxVerts.clear();
        };
        auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color col) {
            // a b c d around the quad; uv (0,0) (1,0) (1,1) (0,1)
            FxVertex va{a.x, a.y, a.z, 0, 0, col.r, col.g, col.b, col.a}, vb{b.x, b.y, b.z, 1, 0, col.r, col.g, col.b, col.a},
                vc{c.x, c.y, c.z, 1, 1, col.r, col.g, col.b, col.a}, vd{d.x, d.y, d.z, 0, 1, col.r, col.g, col.b, col.a};
            fxVerts.insert(fxVerts.end(), {va, vb, vc, va, vc, vd});
        };
        // Trails: ribbons across the up direction they were laid with (skid marks lie flat).
        for (TrailRenderer* t : s.trails) {
            if (!t->IsAlive()) continue;
            const auto& pts = t->points();
            if (pts.size() < 2) continue;
            if (!cam.CanSee(t->bounds())) continue;
            // Age is measured from the newest point, not from the clock. With a time of 2 s, a
            // point laid 0.5 s before the newest has a fraction of 0.25, and a width going from
            // 0.4 to 0.2 is 0.35 there. The lower limit on span avoids dividing by zero.
            float now = pts.back().time, span = std::max(1e-3f, t->time);
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                const TrailPoint &p0 = pts[i], &p1 = pts[i + 1];
                Vector3 dir = (p1.position - p0.position).Normalized();
                // The ribbon's sideways direction is square to the segment and to n: the stored up
                // for flat trails, otherwise the direction to the camera, so the ribbon shows its
                // broad side.
                auto side = [&](const TrailPoint& p) {
                    Vector3 n = t->flatOnGround ? p.up : (camPos - p.position).Normalized();
                    return Vector3::Cross(n, dir).Normalized();
                };
                float a0 = Mathf::Clamp01((now - p0.time) / span), a1 = Mathf::Clamp01((now - p1.time) / span);
                float w0 = (t->startWidth + (t->endWidth - t->startWidth) * a0) * 0.5f, w1 = (t->startWidth + (t->endWidth - t->startWidth) * a1) * 0.5f;
                Color c0 = Color::Lerp(t->startColor, t->endColor, a0), c1 = Color::Lerp(t->startColor, t->endColor, a1);
                // The points are raised 1 cm along their up direction, or a ribbon lying on the
                // road would flicker against it.
                Vector3 s0 = side(p0), s1 = side(p1), lift0 = p0.up * 0.01f, lift1 = p1.up * 0.01f;
                // u goes from 0 to 1 across the width, and the ribbon shape in kFxFs uses it to
                // soften both edges.
                FxVertex v0{p0.position.x - s0.x * w0 + lift0.x, p0.position.y - s0.y * w0 + lift0.y, p0.position.z - s0.z * w0 + lift0.z, 0, 0, c0.r, c0.g, c0.b, c0.a};
                FxVertex v1{p0.position.x + s0.x * w0 + lift0.x, p0.position.y + s0.y * w0 + lift0.y, p0.position.z + s0.z * w0 + lift0.z, 1, 0, c0.r, c0.g, c0.b, c0.a};
                FxVertex v2{p1.position.x + s1.x * w1 + lift1.x, p1.position.y + s1.y * w1 + lift1.y, p1.position.z + s1.z * w1 + lift1.z, 1, 1, c1.r, c1.g, c1.b, c1.a};
                FxVertex v3{p1.position.x - s1.x * w1 + lift1.x, p1.position.y - s1.y * w1 + lift1.y, p1.position.z - s1.z * w1 + lift1.z, 0, 1, c1.r, c1.g, c1.b, c1.a};
                fxVerts.insert(fxVerts.end(), {v0, v1, v2, v0, v2, v3});
            }
            flush(4, false);
        }
        // Particles, far systems first.
        std::vector<ParticleSystem*> systems(s.particles.begin(), s.particles.end());
        // Ordered by the systems' positions, so that near smoke blends over far smoke. Particles
        // within a system keep their own order.
        std::sort(systems.begin(), systems.end(), [&](ParticleSystem* a, ParticleSystem* b) {
            return (a->transform().position() - camPos).SqrMagnitude() > (b->transform().position() - camPos).SqrMagnitude();
        });
        for (ParticleSystem* ps : systems) {
            if (!ps->IsAlive() || ps->particleCount() == 0) continue;
            bool local = ps->main.simulationSpace == ParticleSimulationSpace::Local;
            const Transform& tr = ps->transform();
            for (const Particle& p : ps->particles()) {
                // The fraction of life used up, from 0 to 1; a particle without a lifetime counts
                // as being at its end.
                float k = p.lifetime > 0 ? Mathf::Clamp01(p.age / p.lifetime) : 1.0f;
                Color c = p.color;
                Color e = ps->look.endColor;
                // endColor is a factor reached at the end of life, not a colour to blend to. Alpha
                // 0.8 with an end factor of 0 is 0.8 × (1 - 0.5) = 0.4 halfway.
                c = {c.r * (1 + (e.r - 1) * k), c.g * (1 + (e.g - 1) * k), c.b * (1 + (e.b - 1) * k), c.a * (1 + (e.a - 1) * k)};
                // Fade in over the first tenth of life so puffs never pop in.
                c.a *= Mathf::Clamp01(k * 10.0f);
                // Half the edge length, as the corners lie this far to each side of the centre.
                // Size 2 with endSize 3 is 4 across at half life, so this gives 2.
                float size = p.size * (1 + (ps->look.endSize - 1) * k) * 0.5f;
                Vector3 pos = local ? tr.TransformPoint(p.position) : p.position;
                Vector3 vel = local ? tr.TransformDirection(p.velocity) : p.velocity;
                Vector3 ax = right, ay = up;
                if (ps->look.stretchWithVelocity || ps->look.sprite == ParticleSprite::Spark) {
                    // The part of the velocity seen on screen. A particle flying straight at or
                    // away from the camera has almost none, cannot be given a direction, and falls
                    // through to a plain upright quad.
                    Vector3 v = vel - fwd * Vector3::Dot(vel, fwd);
                    if (v.SqrMagnitude() > 1e-4f) {
                        ay = v.Normalized();
                        ax = Vector3::Cross(fwd, ay).Normalized();
                        // The half-length comes to size plus speed × velocityScale: for size 0.1,
                        // speed 10 and scale 0.02 the stretch is 3 and the half-length 0.3. The
                        // lower limit keeps tiny particles from dividing by almost zero.
                        float stretch = 1.0f + vel.Magnitude() * ps->look.velocityScale / std::max(0.01f, size);
                        Vector3 a0 = pos - ax * size - ay * size * stretch, a1 = pos + ax * size - ay * size * stretch;
                        Vector3 a2 = pos + ax * size + ay * size * stretch, a3 = pos - ax * size + ay * size * stretch;
                        quad(a0, a1, a2, a3, c);
                        continue;
                    }
                } else {
                    // Turns the quad's two axes about the view direction, so it still faces the
                    // camera.
                    float r = p.rotation * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
                    ax = right * cs + up * sn;
                    ay = up * cs - right * sn;
                }
                quad(pos - ax * size - ay * size, pos + ax * size - ay * size, pos + ax * size + ay * size, pos - ax * size + ay * size, c);
            }
            st.particles += ps->particleCount();
            // The enum's value is handed over as uSprite, so its order is tied to the numbers in
            // kFxFs. One draw per system keeps the far-to-near order.
            flush(static_cast<int>(ps->look.sprite), ps->look.blend == ParticleBlend::Additive);
        }
        glBindVertexArray(0);
        // Must be on again before the next camera, because glClear leaves the depth buffer alone
        // while depth writes are off.
        glDepthMask(GL_TRUE);
    }
};

// Needs a current OpenGL context, since the programs and buffers are made at once. Failure does
// not throw; ask ok().
GlRenderer::GlRenderer() : m(std::make_unique<Impl>()) { m->Init(); }
GlRenderer::~GlRenderer() = default;

// error is overwritten even on success, with whatever the compile and link steps reported.
bool GlRenderer::ok(std::string* error) const {
    if (error) *error = m->error;
    return m->VariantsOk() && m->shadow && m->sky && m->fx;
}

// Goes through the same cache as the materials, so an image used by both is uploaded once. 0 means
// there is nothing to show.
unsigned GlRenderer::TextureId(const std::shared_ptr<Texture>& t) { return m->Tex(t); }

// Reads the window's framebuffer as RGBA with the top row first. OpenGL starts at the bottom, so
// rows are swapped: for h = 3, row 0 comes from row 2.
std::vector<uint8_t> GlRenderer::ReadPixels(int w, int h) const {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4), flipped(px.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (int y = 0; y < h; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * w * 4], &px[static_cast<size_t>(h - 1 - y) * w * 4], static_cast<size_t>(w) * 4);
    // Blending leaves arbitrary alpha in the framebuffer, which would make parts of a saved
    // picture see-through.
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return flipped;
}

// Draws the scene for its cameras into the window, at width × height px. The Ensure calls come
// before the target is bound because they may bind the window's framebuffer, and the pass order
// within a camera matters: shadows before the meshes that look them up, opaque before transparent.
void GlRenderer::DrawFrame(FrameScene& scene, int width, int height) {
    Impl& g = *m;
    RenderStats& st = RenderStats::last();
    // The counters start at zero here and add up over the cameras and passes of the frame.
    st.drawCalls = 0;
    st.triangles = 0;
    st.particles = 0;
    st.meshUploads = 0;
    double drawMs = 0;
    const QualityLevel& q = QualitySettings::current();
    const Environment& env = RenderSettings::current();
    float scale = Mathf::Clamp(q.renderScale, 0.25f, 1.0f);
    // At least one pixel each way, since a minimised window may have no size. A 1280 × 720 window
    // at scale 0.75 is drawn at 960 × 540.
    int rw = std::max(1, static_cast<int>(width * scale)), rh = std::max(1, static_cast<int>(height * scale));
    bool scaled = scale < 0.999f;
    if (scaled) g.EnsureSceneTarget(rw, rh);
    int samples = std::min(std::max(0, q.msaaSamples), g.maxSamples);
    // One sample is the same as none, and a count that already failed is not tried again.
    if (samples < 2 || samples == g.msBroken) samples = 0;
    g.EnsureMultisampleTarget(rw, rh, samples);
    // Where the scene is drawn: the multisampled target, else the scaled one, else the window.
    const GLuint target = g.msFbo ? g.msFbo : scaled ? g.sceneFbo : 0;
    Impl::Sun sun = g.FindSun(scene);
    // A sun that casts no shadows asks for size 0, which frees the map and selects the cheaper
    // shader variant below.
    g.EnsureShadowMap(sun.shadows ? q.shadowMapSize : 0);
    st.sceneWidth = rw;
    st.sceneHeight = rh;
    st.shadowMapSize = g.shadowTex ? g.shadowSize : 0;
    st.msaaSamples = g.msFbo ? samples : 0;

    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, rw, rh);
    glClearColor(env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The ground's light is dimmed before the conversion, so 0.6 comes out as 0.36 in linear
    // light: a channel of 0.5 becomes 0.3 and then 0.09, not 0.15.
    const Color fogLin = Impl::Linear(env.fogColor), skyLin = Impl::Linear(env.ambient), groundLin = Impl::Linear(env.groundColor * 0.6f);
    // Intensity is applied after the conversion, so doubling it doubles the light; applied before,
    // it would quadruple it.
    const Color sunLin = Impl::Linear(sun.color) * sun.intensity;

    Culling::RunCameras(scene, [&](Camera& cam, const std::vector<Renderer*>& visible) {
        auto t0 = std::chrono::steady_clock::now();
        Vector3 camPos = cam.transform().position();
        Matrix4x4 view = cam.worldToCameraMatrix(), proj = cam.projectionMatrix(), viewProj = proj * view;
        // The viewport is given in fractions of the picture: a minimum x of 0.5 in a 1280 px
        // target starts at pixel 640.
        int vx = static_cast<int>(cam.viewportMin.x * rw), vy = static_cast<int>(cam.viewportMin.y * rh);
        int vw = std::max(1, static_cast<int>((cam.viewportMax.x - cam.viewportMin.x) * rw)), vh = std::max(1, static_cast<int>((cam.viewportMax.y - cam.viewportMin.y) * rh));

        // Shadow map: two cascades, each an orthographic box around the smallest sphere holding
        // a slice of the camera's view (near … kNearCascade m, then … shadowDistance). A sphere
        // keeps its size as the camera turns and its centre is snapped to whole texels, so
        // shadows do not shimmer; the near cascade keeps the car's own shadow sharp and filled
        // in every camera preset.
        Impl::Cascade cascades[2];
        bool shadows = g.shadowTex && q.shadowMapSize > 0;
        // At least 5 m, unless the camera's far plane is closer than that.
        const float shadowFar = std::min(std::max(5.0f, q.shadowDistance), cam.farClipPlane);
        if (shadows) {
            glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
            glViewport(0, 0, 2 * q.shadowMapSize, q.shadowMapSize);
            // One clear empties both halves of the atlas, as a viewport does not limit glClear; it
            // therefore stands before the loop and not inside it.
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            // Both faces go into the map: open shapes (a wing, a hull without a floor) still
            // cast solid shadows. A slope-scaled offset keeps the faces off themselves.
            glDisable(GL_CULL_FACE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(1.5f, 2.0f);
            glUseProgram(g.shadow);
            const float aspect = static_cast<float>(vw) / static_cast<float>(vh);
            // Short shadow distances split in the middle so that the far cascade is never squeezed
            // out: 100 m splits at 22, but 30 m at 15.
            const float split = std::min(Impl::kNearCascade, shadowFar * 0.5f);
            const float slices[3] = {std::max(0.01f, cam.nearClipPlane), split, shadowFar};
            for (int c = 0; c < 2; ++c) {
                cascades[c] = Impl::FitCascade(cam, aspect, slices[c], slices[c + 1], sun.toSun, q.shadowMapSize);
                // Cascade c goes into the left or right half, matching the u offsets 0 and 0.5
                // sent to the shader further down.
                glViewport(c * q.shadowMapSize, 0, q.shadowMapSize, q.shadowMapSize);
                Impl::SetMat(glGetUniformLocation(g.shadow, "uLightVP"), cascades[c].viewProj);
                std::vector<Renderer*>& casters = g.casters;
                casters.clear();
                // Taken from the whole scene and not from the visible list, because an object
                // outside the view can still throw its shadow into it.
                for (Renderer* r : scene.renderers)
                    if (r->IsAlive() && r->castShadows && cascades[c].Catches(r->bounds())) casters.push_back(r);
                g.DrawMeshes(casters, true, false, st, camPos);
            }
            glDisable(GL_POLYGON_OFFSET_FILL);
            glBindFramebuffer(GL_FRAMEBUFFER, target);
        }
        glViewport(vx, vy, vw, vh);
        // The scissor limits the clear to this camera's rectangle, which the viewport alone would
        // not. A camera drawn over another starts with fresh depth and keeps the picture beneath
        // it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, vw, vh);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);

        // A camera without a sky draws straight onto what is already in the target.
        if (cam.clearSky) {
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glDepthMask(GL_FALSE);
            glUseProgram(g.sky);
            Impl::SetMat(glGetUniformLocation(g.sky, "uInvViewProj"), viewProj.Inverse());
            glUniform3f(glGetUniformLocation(g.sky, "uCamPos"), camPos.x, camPos.y, camPos.z);
            // The sky's shader works with colours as authored, so these are not the linear values
            // used for the meshes.
            glUniform3f(glGetUniformLocation(g.sky, "uTop"), env.skyTop.r, env.skyTop.g, env.skyTop.b);
            glUniform3f(glGetUniformLocation(g.sky, "uHorizon"), env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b);
            glUniform3f(glGetUniformLocation(g.sky, "uGround"), env.groundColor.r, env.groundColor.g, env.groundColor.b);
            glUniform3f(glGetUniformLocation(g.sky, "uSunDir"), sun.toSun.x, sun.toSun.y, sun.toSun.z);
            glUniform3f(glGetUniformLocation(g.sky, "uSunColor"), sun.color.r * sun.intensity, sun.color.g * sun.intensity, sun.color.b * sun.intensity);
            glUniform4f(glGetUniformLocation(g.sky, "uFogColor"), env.fogColor.r, env.fogColor.g, env.fogColor.b, env.fog ? 1.0f : 0.0f);
            glBindVertexArray(g.emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++st.drawCalls;
            glDepthMask(GL_TRUE);
        }

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        // Clockwise triangles are the front. Culling depends on this, and so does gl_FrontFacing,
        // by which kStdFs turns the normal round on back faces in the unculled transparent pass.
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        // Has to come before glUseProgram and before g.u is read, as both follow the chosen
        // variant.
        g.UseVariant(shadows, q.glossy);
        glUseProgram(g.std);
        Impl::SetMat(g.u.viewProj, viewProj);
        float shadowVP[32];
        std::memcpy(shadowVP, cascades[0].viewProj.Data(), 16 * sizeof(float));
        std::memcpy(shadowVP + 16, cascades[1].viewProj.Data(), 16 * sizeof(float));
        glUniformMatrix4fv(g.u.shadowVP, 2, GL_FALSE, shadowVP);
        // The filter's taps lie at least kPenumbra / 3 apart, so finer maps do not make harder
        // edges, and at most two texels, so the taps never show as separate steps.
        auto tapStep = [](float texel) { return texel > 0 ? Mathf::Clamp(Impl::kPenumbra / 3.0f / texel, 1.0f, 2.0f) : 1.0f; };
        // A texel of 0.1 m would ask for half a texel between taps and gets 1; one of 0.025 m gets
        // 2. The 0.5 is the far cascade's offset in the atlas.
        const float cascadeInfo[8] = {cascades[0].texel, 0.0f, tapStep(cascades[0].texel), 0,
                                      cascades[1].texel, 0.5f, tapStep(cascades[1].texel), 0};
        glUniform4fv(g.u.shadowCascade, 2, cascadeInfo);
        // The atlas is twice as wide as high, so a size of 1024 gives steps of 1/2048 and 1/1024.
        glUniform3f(g.u.shadowAtlas, shadows ? 0.5f / q.shadowMapSize : 0.0f, shadows ? 1.0f / q.shadowMapSize : 0.0f, shadowFar);
        glUniform3f(g.u.camPos, camPos.x, camPos.y, camPos.z);
        glUniform3f(g.u.curve, Shader::GetGlobalFloat("_CurvatureX"), Shader::GetGlobalFloat("_CurvatureY"), Shader::GetGlobalFloat("_Dist"));
        glUniform3f(g.u.sunDir, sun.toSun.x, sun.toSun.y, sun.toSun.z);
        glUniform3f(g.u.sunColor, sunLin.r, sunLin.g, sunLin.b);
        glUniform3f(g.u.skyAmb, skyLin.r, skyLin.g, skyLin.b);
        glUniform3f(g.u.groundAmb, groundLin.r, groundLin.g, groundLin.b);
        // With fog on, shiny surfaces reflect the fog's colour at the horizon, as the sky itself
        // shows it there.
        const Color top = Impl::Linear(env.skyTop), horizon = Impl::Linear(env.fog ? env.fogColor : env.skyHorizon);
        glUniform3f(g.u.skyTop, top.r, top.g, top.b);
        glUniform3f(g.u.skyHorizon, horizon.r, horizon.g, horizon.b);
        glUniform3f(g.u.fogColor, fogLin.r, fogLin.g, fogLin.b);
        glUniform3f(g.u.fog, env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f);
        glUniform2f(g.u.texScale, 1, 1);
        glUniform1i(g.u.tex, 0);
        glUniform1i(g.u.shadow, 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadows ? g.shadowTex : g.noShadowTex);
        // Back to unit 0 before any mesh is drawn: Tex uploads into the active unit and would
        // otherwise replace the shadow map on unit 1.
        glActiveTexture(GL_TEXTURE0);
        // The nearest point and spot lights, as many as the quality level allows.
        std::vector<Light*> near;
        for (Light* l : scene.lights)
            if (l->IsAlive() && l->type != LightType::Directional && l->intensity > 0) near.push_back(l);
        std::sort(near.begin(), near.end(), [&](Light* a, Light* b) {
            return (a->transform().position() - camPos).SqrMagnitude() < (b->transform().position() - camPos).SqrMagnitude();
        });
        // The smallest of the lights there are, the quality level's limit and the shader's room.
        int n = std::min({static_cast<int>(near.size()), q.maxLights, kMaxLights});
        float lp[kMaxLights * 4] = {}, lc[kMaxLights * 4] = {}, ld[kMaxLights * 4] = {};
        for (int i = 0; i < n; ++i) {
            Light* l = near[static_cast<size_t>(i)];
            // Moved by the same bend as the meshes, because the shader measures light distances
            // from bent positions. A lamp left unbent would drift off the ground it stands on.
            Vector3 p = Shader::BendWorldPoint(l->transform().position(), camPos), d = l->transform().forward();
            // The range is never 0, as the shader divides by it.
            lp[i * 4] = p.x; lp[i * 4 + 1] = p.y; lp[i * 4 + 2] = p.z; lp[i * 4 + 3] = std::max(0.01f, l->range);
            const Color c = Impl::Linear(l->color) * l->intensity;
            lc[i * 4] = c.r; lc[i * 4 + 1] = c.g; lc[i * 4 + 2] = c.b;
            // A 60° spot stores cos 30°, about 0.866. The -2 for a point light is outside what a
            // cosine can be, and the shader tests for it with > -1.5.
            lc[i * 4 + 3] = l->type == LightType::Spot ? std::cos(Mathf::Clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad) : -2.0f;
            ld[i * 4] = d.x; ld[i * 4 + 1] = d.y; ld[i * 4 + 2] = d.z;
        }
        glUniform1i(g.u.lightCount, n);
        glUniform4fv(g.u.lightPos, kMaxLights, lp);
        glUniform4fv(g.u.lightColor, kMaxLights, lc);
        glUniform4fv(g.u.lightDir, kMaxLights, ld);
        g.DrawMeshes(visible, false, false, st, camPos);
        // Transparent meshes are blended without writing depth, so one does not hide another
        // behind it, and without culling, so both sides of a pane show.
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        g.DrawMeshes(visible, false, true, st, camPos);
        glDepthMask(GL_TRUE);
        g.DrawEffects(scene, cam, viewProj, st, env, camPos);
        glDisable(GL_BLEND);
        // Time spent issuing the calls on the CPU, summed over the cameras; the GPU may finish
        // later.
        drawMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    });
    if (scene.cameras.empty()) {
        // No camera: the sky colour alone, so a window without a view is not black noise.
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (g.msFbo) {
        // Resolve the samples (to the window, or to the scaled target stretched below).
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.msFbo);
        // Resolving samples needs source and destination of equal size, so a scaled picture is
        // resolved first and stretched in a second copy.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaled ? g.sceneFbo : 0);
        glBlitFramebuffer(0, 0, rw, rh, 0, 0, rw, rh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, rw, rh, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    // What is drawn next, and ReadPixels, then find the window at its full size.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    g.CollectGarbage();
    st.drawMs = drawMs;
    // The drawing ran inside RunCameras' callback, so its time is taken off the culling figure,
    // which is kept from going below zero.
    st.cullMs = std::max(0.0, st.cullMs - drawMs);
}

} // namespace tg
