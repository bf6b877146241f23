#pragma once
// Base of the drawn user-interface controls: a colour, and whether the control takes pointer hits.
// A control draws and takes hits only while its object is active in the hierarchy and the
// component is enabled.

#include "engine/core/Component.h"
#include "engine/math/Geometry.h"

namespace tg {

class RectTransform;
struct UIDrawList;

class Graphic : public Behaviour {
public:
    Color color = Color::White();
    bool raycastTarget = true;    // takes part in hit tests

    RectTransform* rectTransform() const;
    // Drawn and hit-testable now.
    bool isShown() const;
    // The colour after the tint a button on the same object applies.
    Color drawColor() const;
    void Internal_SetTint(Color t) { m_Tint = t; }

    virtual void Draw(UIDrawList& list) const = 0;
    // The size the content wants in canvas units (text length, image size); 0 when none.
    virtual Vector2 preferredSize() const { return {0, 0}; }

    void Reflect(Reflector& r) override;

private:
    Color m_Tint = Color::White();
};

} // namespace tg
