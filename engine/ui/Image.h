#pragma once
// Images: a filled rectangle (optionally rounded or round, optionally textured), partly filled by
// `fillAmount` along a direction or around the centre.

#include <memory>
#include <string>

#include "engine/ui/Graphic.h"

namespace tg {

struct Texture;

enum class ImageFill { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };
enum class ImageShape { Rectangle = 0, Rounded = 1, Circle = 2, Ring = 3 };

class Image : public Graphic {
    TG_COMPONENT(Image)
public:
    ImageShape shape = ImageShape::Rectangle;
    float cornerRadius = 12;          // canvas units (Rounded)
    float ringThickness = 8;          // canvas units (Ring)
    ImageFill fillMethod = ImageFill::None;
    float fillAmount = 1.0f;          // 0 … 1 of the fill direction
    bool fillFromEnd = false;         // fill from the right / top / counter-clockwise
    std::string textureName;          // optional texture (see Texture.h)
    Color outlineColor{0, 0, 0, 0};   // transparent = no outline
    float outlineWidth = 0;           // canvas units

    void SetFillAmount(float f);      // limited to 0 … 1
    void Draw(UIDrawList& list) const override;
    void Reflect(Reflector& r) override;
};

// A background panel: an image with rounded corners and a translucent dark default colour.
class Panel final : public Image {
    TG_COMPONENT(Panel)
public:
    Panel() { shape = ImageShape::Rounded; color = Color(0.08f, 0.09f, 0.12f, 0.82f); }
};

} // namespace tg
