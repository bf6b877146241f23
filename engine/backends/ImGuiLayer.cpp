/*
 * Draws the game's interface and a debug view through Dear ImGui, on top of what the renderer has
 * already put in the window. A frame runs BeginFrame, then DrawGameUI, DrawNotice and DrawDebug as
 * needed, then EndFrame, which submits everything gathered in between. ProcessEvent feeds SDL
 * events to ImGui and tells the caller which ones the debug windows claim. DrawDebug builds a
 * reflector for the selected object each frame, and its widgets write edits straight back into the
 * components. Fonts, the selection and the frame-time history live on between frames in Impl.
 */
#include "engine/backends/ImGuiLayer.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/backends/GlRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderStats.h"
#include "engine/ui/Font.h"
#include "engine/ui/UIDrawList.h"

namespace tg {

namespace {

// Adding 0.5 rounds to the nearest step, so 0.5 becomes 128 rather than 127. The clamp comes first
// because IM_COL32 only shifts the four values together, and one above 255 would spill into its
// neighbour.
ImU32 Col(Color c) {
    auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}
ImVec2 V(Vector2 v) { return {v.x, v.y}; }

// Edits reflected fields with ImGui widgets; changes are written straight into the component.
class InspectorReflector final : public Reflector {
public:
    int depth = 0;
    bool skip = false;
    // One entry for each list or record being drawn, telling whether its tree node is open. Begin
    // pushes and End pops, also for a closed node, so the two have to stay paired.
    std::vector<bool> open;

    // Puts the name in a left column and leaves the cursor at x = 160 on the same line, where the
    // caller's widget goes.
    void Label(const char* name) { ImGui::TextUnformatted(name && *name ? name : "-"); ImGui::SameLine(160); }
    // The "##" keeps ImGui from showing the id as text, and the counter keeps two fields of the
    // same name apart: "speed" may become "##speed0" and later "##speed7". An id repeats from
    // frame to frame only while a new reflector visits the same fields in the same order.
    std::string Id(const char* name) { return std::string("##") + (name && *name ? name : "e") + std::to_string(counter++); }
    int counter = 0;

    void Field(const char* n, bool& v) override { if (skip) return; Label(n); ImGui::Checkbox(Id(n).c_str(), &v); }
    void Field(const char* n, int& v) override { if (skip) return; Label(n); ImGui::DragInt(Id(n).c_str(), &v); }
    void Field(const char* n, float& v) override { if (skip) return; Label(n); ImGui::DragFloat(Id(n).c_str(), &v, 0.01f); }
    void Field(const char* n, std::string& v) override {
        if (skip) return;
        Label(n);
        // InputText edits a fixed buffer, so the string is copied in each frame and copied back
        // only after an edit. The buffer holds 511 bytes and the terminator.
        char buf[512];
        std::snprintf(buf, sizeof buf, "%s", v.c_str());
        if (ImGui::InputText(Id(n).c_str(), buf, sizeof buf)) v = buf;
    }
    // DragFloat2 gets a pointer to x and reads y as the next float, so the vector's members have
    // to lie side by side in this order. Vector3, Color and Bounds below rely on the same layout.
    void Field(const char* n, Vector2& v) override { if (skip) return; Label(n); ImGui::DragFloat2(Id(n).c_str(), &v.x, 0.01f); }
    void Field(const char* n, Vector3& v) override { if (skip) return; Label(n); ImGui::DragFloat3(Id(n).c_str(), &v.x, 0.01f); }
    void Field(const char* n, Quaternion& q) override {
        if (skip) return;
        Label(n);
        // Angles are easier to drag than a quaternion's parts. The quaternion is rebuilt only
        // after an edit, so one that is merely looked at does not drift through the conversion.
        Vector3 e = q.EulerAngles();
        if (ImGui::DragFloat3(Id(n).c_str(), &e.x, 0.5f)) q = Quaternion::Euler(e);
    }
    void Field(const char* n, Color& c) override { if (skip) return; Label(n); ImGui::ColorEdit4(Id(n).c_str(), &c.r, ImGuiColorEditFlags_Float); }
    void Field(const char* n, AnimationCurve& c) override {
        if (skip) return;
        Label(n);
        // Curves are shown by their key count only; they cannot be edited here.
        ImGui::Text("curve, %d keys", c.Length());
    }
    void Field(const char* n, Bounds& b) override {
        if (skip) return;
        Label(n);
        // Each Id call takes a new counter value, so the centre and the extents get different ids
        // although they share a name.
        ImGui::DragFloat3(Id(n).c_str(), &b.center.x, 0.01f);
        ImGui::SameLine();
        ImGui::DragFloat3(Id(n).c_str(), &b.extents.x, 0.01f);
    }
    void RefField(const char* n, RefAccess& ref) override {
        if (skip) return;
        Label(n);
        Object* o = ref.Get();
        ImGui::TextDisabled("%s", o ? o->Name().c_str() : "(none)");
    }
    void EnumField(const char* n, int& v, const char* const* names) override {
        if (skip) return;
        Label(n);
        // Without names the value is edited as a plain number.
        if (!names) { ImGui::DragInt(Id(n).c_str(), &v); return; }
        // The names end with a null pointer. Combo uses the value as an index into them, so the
        // enum has to count up from 0 in the order of the names.
        int count = 0;
        while (names[count]) ++count;
        ImGui::Combo(Id(n).c_str(), &v, names, count);
    }
    bool BeginList(const char* n, size_t& count) override {
        if (skip) { open.push_back(false); return false; }
        // substr(2) drops the "##", leaving an id such as "items3"; the visible text comes from
        // the format string. The count is only displayed, so elements cannot be added or removed
        // here.
        bool o = ImGui::TreeNode(Id(n).substr(2).c_str(), "%s [%zu]", n && *n ? n : "-", count);
        open.push_back(o);
        return o;
    }
    // The index becomes part of the ids inside the element, so a method button with the same label
    // in two elements still counts as two buttons.
    void BeginElement(size_t i) override { ImGui::PushID(static_cast<int>(i)); }
    void EndElement() override { ImGui::PopID(); }
    void EndList() override {
        // ImGui wants TreePop only for a node that TreeNode reported as open.
        if (open.back()) ImGui::TreePop();
        open.pop_back();
    }
    bool BeginRecord(const char* n) override {
        if (skip) return false;
        bool o = ImGui::TreeNode(Id(n).substr(2).c_str(), "%s", n && *n ? n : "record");
        open.push_back(o);
        return o;
    }
    void EndRecord() override {
        if (open.back()) ImGui::TreePop();
        open.pop_back();
    }
    void Method(const char* n, std::function<void()> fn) override {
        if (skip) return;
        // The function runs at once, in the middle of drawing the inspector. The button's label is
        // also its id, so it relies on the ids pushed around it to differ from the same button
        // elsewhere.
        if (ImGui::SmallButton(n)) fn();
        ImGui::SameLine();
        ImGui::NewLine();
    }
};

} // namespace

struct ImGuiLayer::Impl {
    ImFont* uiFont = nullptr;
    ImFont* debugFont = nullptr;
    // Asked again through Get each frame; when that gives null, the inspector draws the tree and
    // no components.
    Ref<GameObject> selected;
    // A ring of the last 120 frame times in milliseconds. historyAt is the slot written next,
    // which is also the oldest once the ring is full.
    float frameHistory[120] = {};
    int historyAt = 0;
};

// The ImGui context has to exist before its IO, fonts and style are touched, and both backends
// attach to it. The OpenGL context must already be current here.
ImGuiLayer::ImGuiLayer(SDL_Window* window, void* ctx) : m(std::make_unique<Impl>()) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the game
    const auto& data = font::Data();
    if (!data.empty()) {
        ImFontConfig cfg;
        // The bytes belong to font::Data(), so the atlas must not free them.
        cfg.FontDataOwnedByAtlas = false;
        // The same font is loaded twice: at 48 pixels for the game's interface, which scales it to
        // each text's size, and at 15 for the debug windows, which use it as it is.
        m->uiFont = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data.data()), static_cast<int>(data.size()), 48.0f, &cfg,
                                                   io.Fonts->GetGlyphRangesDefault());
        ImFontConfig cfg2;
        cfg2.FontDataOwnedByAtlas = false;
        m->debugFont = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(data.data()), static_cast<int>(data.size()), 15.0f, &cfg2,
                                                      io.Fonts->GetGlyphRangesDefault());
    }
    // With no font data, or data that cannot be loaded, both pointers get ImGui's built-in font,
    // so the drawing code has one to measure and draw with.
    if (!m->uiFont) {
        m->uiFont = m->debugFont = io.Fonts->AddFontDefault();
    }
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 6;
    ImGui_ImplSDL2_InitForOpenGL(window, ctx);
    ImGui_ImplOpenGL3_Init("#version 330 core");
}

// Undoes the constructor in reverse. The OpenGL backend deletes its textures and shaders here, so
// the OpenGL context has to outlive this object.
ImGuiLayer::~ImGuiLayer() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool ImGuiLayer::ProcessEvent(const SDL_Event& e, bool debugVisible) {
    // ImGui hears of every event, even with the debug view hidden, so its idea of the pointer and
    // the keys is current when the view opens.
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (!debugVisible) return false;
    ImGuiIO& io = ImGui::GetIO();
    bool mouse = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEWHEEL;
    bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
    // Motion is never claimed, so the game's pointer keeps following the mouse across a debug
    // window; clicks and the wheel are claimed there.
    return (mouse && io.WantCaptureMouse && e.type != SDL_MOUSEMOTION) || (key && io.WantCaptureKeyboard);
}

void ImGuiLayer::BeginFrame() {
    // The two backends go first: they set the display size, the time step and the mouse state that
    // ImGui::NewFrame reads.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void ImGuiLayer::DrawGameUI(const UIDrawList& list, GlRenderer& renderer) {
    // The background list lies behind all ImGui windows, so the notice and the debug view stay on
    // top of the game's interface. Within the list, later commands cover earlier ones.
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    ImFont* f = m->uiFont;
    for (const UIDrawCmd& c : list.cmds) {
        ImU32 col = Col(c.color);
        ImTextureID tex = c.texture ? reinterpret_cast<ImTextureID>(static_cast<intptr_t>(renderer.TextureId(c.texture))) : nullptr;
        // Round shapes take the element's own size, not the bounding box of its turned corners
        // (a turned dial would grow by up to 1.41).
        const bool turned = !(c.corners[0] == c.corners[2]);
        // Corners 0 and 2 are opposite each other. When they coincide the corners carry no shape,
        // and min and max are used instead. Otherwise the centre is the middle of the diagonal and
        // the radius half the shorter side: an element of 100 by 60 gives 30 at any angle.
        Vector2 center = turned ? (c.corners[0] + c.corners[2]) * 0.5f : (c.min + c.max) * 0.5f;
        float rad = turned ? std::min((c.corners[1] - c.corners[0]).Magnitude(), (c.corners[2] - c.corners[1]).Magnitude()) * 0.5f
                           : std::min(c.max.x - c.min.x, c.max.y - c.min.y) * 0.5f;
        switch (c.kind) {
        case UIDrawCmd::Kind::Quad:
            // The texture coordinates go round in the same order as the corners, starting at the
            // texture's (0, 0).
            if (tex) dl->AddImageQuad(tex, V(c.corners[0]), V(c.corners[1]), V(c.corners[2]), V(c.corners[3]), {0, 0}, {1, 0}, {1, 1}, {0, 1}, col);
            else dl->AddQuadFilled(V(c.corners[0]), V(c.corners[1]), V(c.corners[2]), V(c.corners[3]), col);
            if (c.outline.a > 0 && c.outlineWidth > 0)
                dl->AddQuad(V(c.corners[0]), V(c.corners[1]), V(c.corners[2]), V(c.corners[3]), Col(c.outline), c.outlineWidth);
            break;
        case UIDrawCmd::Kind::RoundedRect:
            // Here radius rounds the corners; for Ring and ArcFill the same field is the thickness
            // of the band.
            if (tex) dl->AddImageRounded(tex, V(c.min), V(c.max), {0, 0}, {1, 1}, col, c.radius);
            else dl->AddRectFilled(V(c.min), V(c.max), col, c.radius);
            if (c.outline.a > 0 && c.outlineWidth > 0) dl->AddRect(V(c.min), V(c.max), Col(c.outline), c.radius, 0, c.outlineWidth);
            break;
        case UIDrawCmd::Kind::Circle:
            dl->AddCircleFilled(V(center), rad, col, 48);
            if (c.outline.a > 0 && c.outlineWidth > 0) dl->AddCircle(V(center), rad, Col(c.outline), 48, c.outlineWidth);
            break;
        case UIDrawCmd::Kind::Ring:
            // ImGui centres a stroke on its path, so the path is pulled in by half the thickness
            // to keep the outer edge at rad. With rad 50 and thickness 10 the path runs at 45 and
            // the band covers 40 to 50.
            dl->AddCircle(V(center), rad - c.radius * 0.5f, col, 48, c.radius);
            break;
        case UIDrawCmd::Kind::ArcFill: {
            // From the element's top (turned by its rotation), clockwise on the screen (y grows
            // downwards).
            float a0 = -3.14159265f * 0.5f + c.fillStart, sweep = c.fillSweep;
            // A thickness makes it a band, drawn like Ring; without one it is a filled pie.
            if (c.radius > 0) {
                dl->PathArcTo(V(center), rad - c.radius * 0.5f, a0, a0 + sweep, 48);
                dl->PathStroke(col, 0, c.radius);
            } else {
                // Pie slices of at most a quarter turn stay convex.
                int parts = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 1.5707963f)));
                for (int i = 0; i < parts; ++i) {
                    float s = a0 + sweep * i / parts, e = a0 + sweep * (i + 1) / parts;
                    dl->PathLineTo(V(center));
                    dl->PathArcTo(V(center), rad, s, e, 16);
                    // Filling also empties the path, so the next slice starts again from the
                    // centre.
                    dl->PathFillConvex(col);
                }
            }
            break;
        }
        case UIDrawCmd::Kind::Text: {
            float size = std::max(1.0f, c.fontSize);
            float boxW = c.max.x - c.min.x, boxH = c.max.y - c.min.y;
            std::vector<std::string> lines = c.wrap ? font::Wrap(c.text, size, boxW) : std::vector<std::string>{};
            if (!c.wrap) {
                size_t start = 0;
                // Splits at each newline and keeps empty lines, so "a\n\nb" gives three lines and
                // an empty text gives one.
                while (true) {
                    size_t nl = c.text.find('\n', start);
                    lines.push_back(c.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
                    if (nl == std::string::npos) break;
                    start = nl + 1;
                }
            }
            float lineH = size * 1.15f, totalH = lineH * lines.size();
            // align counts through a 3 by 3 grid, row by row: 5 gives column 2 and row 1, which is
            // right-aligned and vertically centred.
            int h = c.align % 3, v = c.align / 3;
            // A block taller than its box is not cut. Two lines of size 20 are 46 high; centred in
            // a box of 40 they start 3 above it.
            float y = v == 0 ? c.min.y : v == 1 ? c.min.y + (boxH - totalH) * 0.5f : c.max.y - totalH;
            for (auto& line : lines) {
                ImVec2 ts = f->CalcTextSizeA(size, FLT_MAX, 0, line.c_str());
                float x = h == 0 ? c.min.x : h == 1 ? c.min.x + (boxW - ts.x) * 0.5f : c.max.x - ts.x;
                // Centres the glyphs in their line: size 20 in a line of 23 moves down by 1.5.
                float yy = y + (lineH - size) * 0.5f;
                // Drawn before the text so that it lies beneath. Its offset grows with the font
                // size and its opacity follows the text's, so both fade together.
                if (c.shadow) dl->AddText(f, size, {x + size * 0.05f, yy + size * 0.06f}, IM_COL32(0, 0, 0, static_cast<int>(140 * std::clamp(c.color.a, 0.0f, 1.0f))), line.c_str());
                dl->AddText(f, size, {x, yy}, col, line.c_str());
                y += lineH;
            }
            break;
        }
        }
    }
}

void ImGuiLayer::DrawNotice(const std::string& text) {
    ImGui::PushFont(m->debugFont);
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    // The pivot of 0.5 puts the window's middle, not its left edge, at the screen's centre,
    // whatever width the text gives it.
    ImGui::SetNextWindowPos({screen.x * 0.5f, 16}, ImGuiCond_Always, {0.5f, 0});
    ImGui::SetNextWindowBgAlpha(0.7f);
    // NoInputs lets clicks through to the game beneath.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##notice", nullptr, flags)) ImGui::TextUnformatted(text.c_str());
    // End belongs to every Begin, even one that returned false; the same holds for the debug
    // windows and EndChild below.
    ImGui::End();
    ImGui::PopFont();
}

void ImGuiLayer::DrawDebug(const DebugNumbers& n) {
    ImGui::PushFont(m->debugFont);
    // Recorded only here, so the graph covers just the frames in which the debug view was drawn.
    m->frameHistory[m->historyAt] = static_cast<float>(n.frameMs);
    m->historyAt = (m->historyAt + 1) % 120;
    const RenderStats& st = RenderStats::last();
    // FirstUseEver applies only until the window has a place of its own, so it can be moved and
    // resized. With no ini file, the next run starts here again.
    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({380, 300}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Debug (F12)")) {
        ImGui::Text("frame %.2f ms (%.0f fps)", n.frameMs, n.frameMs > 0 ? 1000.0 / n.frameMs : 0.0);
        // historyAt as the offset makes the plot begin with the oldest value, so time runs from
        // left to right. The scale is fixed at 0 to 50 ms.
        ImGui::PlotLines("##frames", m->frameHistory, 120, m->historyAt, nullptr, 0, 50, {300, 40});
        ImGui::Text("physics %.2f ms in %d steps", n.physicsMs, n.physicsSteps);
        ImGui::Text("draw calls %d, triangles %d", st.drawCalls, st.triangles);
        ImGui::Text("renderers visible %d, culled %d", st.visibleRenderers, st.culledRenderers);
        ImGui::Text("particles %d, mesh uploads %d", st.particles, st.meshUploads);
        ImGui::Text("scene %dx%d px, shadow map 2 x %d, anti-aliasing %d", st.sceneWidth, st.sceneHeight, st.shadowMapSize, st.msaaSamples);
        ImGui::Text("gather %.2f ms, cull %.2f ms, draw %.2f ms, ui %.2f ms", st.gatherMs, st.cullMs, st.drawMs, st.uiMs);
        ImGui::Text("time %.1f s, scale %.2f, frame %d", Time::time(), Time::timeScale(), Time::frameCount());
        ImGui::Text("sound %s", n.audioOk ? "on" : "off (no device)");
        int q = QualitySettings::GetQualityLevel();
        // A copy that has to live until Combo returns, because cn only points into its strings.
        auto names = QualitySettings::names();
        std::vector<const char*> cn;
        for (auto& s : names) cn.push_back(s.c_str());
        if (ImGui::Combo("quality", &q, cn.data(), static_cast<int>(cn.size()))) QualitySettings::SetQualityLevel(q);
    }
    ImGui::End();

    ImGui::SetNextWindowPos({10, 320}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({420, 420}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector")) {
        ImGui::BeginChild("tree", {0, 180}, true);
        // A std::function, because the lambda calls itself for the children and needs a name it
        // can capture.
        std::function<void(Transform&)> node = [&](Transform& t) {
            GameObject& go = t.gameObject();
            // OpenOnArrow leaves a click on the name free for selecting, without opening or
            // closing the node.
            ImGuiTreeNodeFlags fl = ImGuiTreeNodeFlags_OpenOnArrow | (t.childCount() == 0 ? ImGuiTreeNodeFlags_Leaf : 0) |
                                    (m->selected.Get() == &go ? ImGuiTreeNodeFlags_Selected : 0);
            if (!go.activeSelf()) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
            // The object's address is the id, so objects that share a name keep separate open
            // states.
            bool open = ImGui::TreeNodeEx(static_cast<void*>(&go), fl, "%s", go.Name().c_str());
            // Popped before the children are drawn, so the grey marks this object's row alone.
            if (!go.activeSelf()) ImGui::PopStyleColor();
            // Refers to the item drawn last, so it has to stay before the children.
            if (ImGui::IsItemClicked()) m->selected = Ref<GameObject>(&go);
            if (open) {
                for (int i = 0; i < t.childCount(); ++i) node(*t.GetChild(i));
                ImGui::TreePop();
            }
        };
        if (Scene* s = SceneManager::GetActiveScene())
            for (GameObject* go : s->GetRootGameObjects()) node(go->transform());
        ImGui::EndChild();
        if (GameObject* go = m->selected.Get()) {
            bool active = go->activeSelf();
            if (ImGui::Checkbox("active", &active)) go->SetActive(active);
            ImGui::SameLine();
            ImGui::Text("%s  tag %s  layer %d", go->Name().c_str(), go->tag().c_str(), go->layer());
            // One reflector serves all of the object's components, and its id counter starts from
            // 0 again each frame.
            InspectorReflector r;
            for (auto& c : go->Components()) {
                if (!c->IsAlive()) continue;
                // Keeps two components of the same type apart, since their headers have the same
                // label.
                ImGui::PushID(c.get());
                if (ImGui::CollapsingHeader(c->TypeName(), ImGuiTreeNodeFlags_DefaultOpen)) {
                    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                        bool en = b->enabled();
                        if (ImGui::Checkbox("enabled", &en)) b->SetEnabled(en);
                    }
                    if (auto* t = dynamic_cast<Transform*>(c.get())) {
                        // Transforms are edited on local copies and go back through the setters,
                        // only for the value that was dragged, instead of through Reflect.
                        Vector3 p = t->localPosition(), e = t->localEulerAngles(), s = t->localScale();
                        if (ImGui::DragFloat3("position", &p.x, 0.05f)) t->SetLocalPosition(p);
                        if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) t->SetLocalEulerAngles(e);
                        if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t->SetLocalScale(s);
                    } else {
                        c->Reflect(r);
                    }
                }
                ImGui::PopID();
            }
        }
    }
    ImGui::End();
    ImGui::PopFont();
}

void ImGuiLayer::EndFrame() {
    // Render closes the frame and builds the draw data. The backend then draws it, which has to
    // happen before the window's buffers are swapped.
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace tg
