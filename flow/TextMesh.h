#pragma once
// A 3D text standing in the world: block letters built as a flat mesh (a 5 × 7 cell font) in the
// object's x-y plane, facing its −z (read by a camera looking along the object's +z), centred
// on the object. The colour, alpha included, goes to the renderer on the same object; a text
// without a MeshRenderer gets one with an unlit, transparent material.
//
// Letters A-Z (lower case is drawn as upper case), digits and . , ! ? : ; - + ' " / ( ) < > =
// %; other characters leave a blank cell.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Mesh.h"
#include "engine/math/Geometry.h"

namespace tg {

class TextMesh : public Behaviour {
    TG_COMPONENT(TextMesh)
public:
    // Designer-set.
    std::string text;
    float characterSize = 1.0f;       // m, height of a capital letter
    Color color = Color::White();

    // Changes the colour (the fade of a DisappearingText writes alpha here).
    void SetColor(Color c);
    // Replaces the text and rebuilds the mesh.
    void SetText(const std::string& t);

    // The mesh of a text: two triangles per lit cell of each glyph, lines broken at '\n'.
    static Mesh Build(const std::string& text, float characterSize);
    // The rows of a character's glyph, top first, bit 4 the leftmost column; all zero when the
    // font has none.
    static std::vector<int> Glyph(char c);

    void Awake() override;
    void Reflect(Reflector& r) override;

private:
    void Rebuild();
    void ApplyColor();
};

} // namespace tg
