/*
 * Draws text as geometry: each lit cell of a 5 by 7 built-in font becomes one flat square in a
 * mesh centred on the object's origin. Awake makes sure a renderer exists, then builds the mesh
 * and applies the colour. Later text changes replace the whole mesh, while colour changes touch
 * only the renderer's property block. Glyph and Build share one bit layout for the rows, so a
 * change to it must be made in both.
 */
#include "flow/TextMesh.h"

#include <array>
#include <cctype>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/MeshFilter.h"
#include "engine/core/Registry.h"
#include "engine/render/Renderer.h"

namespace tg {

TG_REGISTER_COMPONENT(TextMesh);

namespace {

// Rows and columns fix the size of the font table, and the pitches below follow from them: 6 cells
// from letter to letter and 9 from line to line.
constexpr int kRows = 7, kColumns = 5;
// Cell pitch in glyph cells: one blank column between letters, two blank rows between lines.
constexpr float kAdvance = kColumns + 1, kLineAdvance = kRows + 2;

// Each row string must hold at least kColumns characters, because Glyph reads that many without
// checking the length.
struct GlyphRows {
    char c;
    std::array<const char*, kRows> rows;
};

// The font, drawn as it looks: '#' lit, '.' blank.
constexpr GlyphRows kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {';', {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#..."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {'"', {".#.#.", ".#.#.", ".....", ".....", ".....", ".....", "....."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
};

} // namespace

// Returns seven row masks with the leftmost column in the highest bit: the top row of 'A',
// ".###.", becomes 01110, or 14. A character the font lacks, the space among them, gives all zeros
// and so shows as a gap of normal width.
std::vector<int> TextMesh::Glyph(char c) {
    // The cast to unsigned char is required, since toupper is undefined for negative values and
    // char may be signed. Small letters are drawn as capitals.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<int> rows(kRows, 0);
    for (const GlyphRows& g : kFont) {
        if (g.c != upper) continue;
        for (int r = 0; r < kRows; ++r)
            for (int col = 0; col < kColumns; ++col)
                if (g.rows[static_cast<size_t>(r)][col] == '#') rows[static_cast<size_t>(r)] |= 1 << (kColumns - 1 - col);
        break;
    }
    return rows;
}

// Works in metres from characterSize, the height of one letter. With 0.7 a cell is 0.1, so "HI" is
// 11 cells or 1.1 wide, starts at x = -0.55, and its second letter starts at 0.05. Characters are
// single bytes, so a multi-byte UTF-8 character leaves one gap per byte.
Mesh TextMesh::Build(const std::string& text, float characterSize) {
    Mesh m;
    m.triangles().clear();
    // The lines, to centre each one and the block as a whole.
    std::vector<std::string> lines(1);
    // The list starts with one empty line, so empty text still has a line and a trailing newline
    // adds another, which moves the visible text up.
    for (char c : text) {
        if (c == '\n') lines.emplace_back();
        else lines.back() += c;
    }
    const float cell = characterSize / kRows;  // m per glyph cell
    // The two blank rows after the last line are taken off: one line is 7 cells high, two are 16.
    const float blockHeight = (static_cast<float>(lines.size()) * kLineAdvance - 2) * cell;
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::string& line = lines[li];
        // The blank column after the last letter is taken off too, so a line is centred on what
        // can be seen: three letters take 17 cells, not 18.
        const float width = line.empty() ? 0.0f : (static_cast<float>(line.size()) * kAdvance - 1) * cell;
        const float left = -width * 0.5f;
        // Two lines with 0.1 cells make a block 1.6 high, with their tops at 0.8 and -0.1.
        const float top = blockHeight * 0.5f - static_cast<float>(li) * kLineAdvance * cell;
        for (size_t ci = 0; ci < line.size(); ++ci) {
            const std::vector<int> rows = Glyph(line[ci]);
            for (int r = 0; r < kRows; ++r)
                for (int col = 0; col < kColumns; ++col) {
                    // The same mask as in Glyph, so column 0 is tested first and lands at the
                    // left.
                    if (!(rows[static_cast<size_t>(r)] & (1 << (kColumns - 1 - col)))) continue;
                    const float x0 = left + (static_cast<float>(ci) * kAdvance + static_cast<float>(col)) * cell;
                    // Rows count downwards while y points up, hence the subtraction.
                    const float y1 = top - static_cast<float>(r) * cell;
                    const float x1 = x0 + cell, y0 = y1 - cell;
                    // Taken before the four corners are added, so the indices below point at this
                    // cell's own vertices. Neighbouring cells share none.
                    const auto base = static_cast<uint32_t>(m.vertices.size());
                    // Facing −z: seen from a camera behind the object looking along +z, x runs
                    // to the right; the winding is clockwise from that side.
                    for (Vector3 v : {Vector3{x0, y0, 0}, Vector3{x0, y1, 0}, Vector3{x1, y1, 0}, Vector3{x1, y0, 0}}) {
                        m.vertices.push_back(v);
                        m.normals.push_back({0, 0, -1});
                        m.uv.push_back({(v.x - left) / std::max(width, cell), (v.y - top) / cell});
                    }
                    // The corners run lower left, upper left, upper right, lower right; the two
                    // triangles meet on the diagonal from corner 0 to corner 2.
                    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m.triangles().push_back(base + k);
                }
        }
    }
    // Has to wait until all vertices are in, as the bounds are worked out from them.
    m.RecalculateBounds();
    return m;
}

void TextMesh::Awake() {
    // A renderer already on the object keeps its materials and shadow setting; only a missing one
    // gets this unlit, transparent material.
    if (!GetComponent<MeshRenderer>()) {
        MeshRenderer* r = gameObject().AddComponent<MeshRenderer>();
        auto mat = std::make_shared<Material>();
        mat->shader = "unlit";
        mat->transparent = true;
        r->materials = {mat};
        r->castShadows = false;
    }
    Rebuild();
    // Needs the renderer from the step above, since without one ApplyColor does nothing.
    ApplyColor();
}

void TextMesh::SetColor(Color c) {
    color = c;
    ApplyColor();
}

// Rebuilds even when the text is unchanged, so callers that set it every frame pay for a new mesh
// each time.
void TextMesh::SetText(const std::string& t) {
    text = t;
    Rebuild();
}

// Assigning text or characterSize directly has no visible effect until this runs. A new Mesh
// object is made each time rather than the old one edited, so another holder of the previous mesh
// is not affected.
void TextMesh::Rebuild() {
    MeshFilter* f = GetComponent<MeshFilter>();
    if (!f) f = gameObject().AddComponent<MeshFilter>();
    f->mesh = std::make_shared<Mesh>(Build(text, characterSize));
}

// The colour goes into this renderer's property block and not into the material, so other objects
// using the same material keep their own colour.
void TextMesh::ApplyColor() {
    if (MeshRenderer* r = GetComponent<MeshRenderer>()) r->propertyBlock.SetColor(color);
}

void TextMesh::Reflect(Reflector& r) {
    r.Field("text", text);
    r.Field("characterSize", characterSize);
    r.Field("color", color);
}

} // namespace tg
