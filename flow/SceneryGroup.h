#pragma once
// Generated scenery: copies of one prototype object (a tree, a rock, a house, a cloud, a stretch
// of barrier, a road marking) at a list of poses, made when the group is created. Copies share
// the prototype's mesh and materials, so the renderer draws each group as instances. A group
// that the quality levels thin keeps only a share of its copies on the lower levels (spread
// evenly over the list, the same copies every time) and follows a change of level at once; a
// group whose copies collide (barriers) must not be thinned, so quality never changes the game.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace tg {

class SceneryGroup : public Behaviour {
    TG_COMPONENT(SceneryGroup)
public:
    static constexpr int kStride = 8;  // floats per item

    // Designer-set.
    Ref<GameObject> Prototype;  // the object copied, usually an inactive child of the group
    // kStride floats per item: x, y, z (m, in the group's space), pitch, yaw, roll (deg), the
    // scale across (x and z) and the scale up (y).
    std::vector<float> Items;
    bool Thinned = true;        // the quality levels thin the group
    // Share of the copies shown at quality level 0, 1, 2 …; levels past the list take its last.
    std::vector<float> KeepByQuality{0.35f, 0.7f, 1.0f};

    int Count() const { return static_cast<int>(m_Copies.size()); }
    int ShownCount() const;
    // The share kept at a quality level, 0 … 1.
    float KeepShare(int qualityLevel) const;
    // Whether item i of n is shown when `share` of them are kept: the items at the front of an
    // even spread (the golden-ratio sequence), so the lower levels keep a thinner version of the
    // same layout.
    static bool Kept(int i, float share);

    void Awake() override;
    void Update() override;
    void Reflect(Reflector& r) override;

private:
    void ApplyQuality(int level);
    std::vector<Ref<GameObject>> m_Copies;
    int m_AppliedLevel = -1;
};

} // namespace tg
