/*
 * Builds a group's copies once in Awake, then shows or hides them as the quality level changes.
 * Hidden copies stay in the list, so a return to a higher level only switches them on again. The
 * choice depends on a copy's place in the list and the share for the level, with no random state,
 * so it repeats exactly.
 */
#include "flow/SceneryGroup.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/render/QualitySettings.h"

namespace tg {

TG_REGISTER_COMPONENT(SceneryGroup);

int SceneryGroup::ShownCount() const {
    int n = 0;
    for (const Ref<GameObject>& c : m_Copies)
        if (c && c->activeSelf()) ++n;
    return n;
}

// Levels are clamped to the list: with three entries, -1 reads the first and 7 the last. A share
// that is not finite counts as 1, so bad data shows everything.
float SceneryGroup::KeepShare(int qualityLevel) const {
    if (!Thinned || KeepByQuality.empty()) return 1.0f;
    const size_t i = static_cast<size_t>(std::clamp(qualityLevel, 0, static_cast<int>(KeepByQuality.size()) - 1));
    const float share = KeepByQuality[i];
    return std::isfinite(share) ? Mathf::Clamp01(share) : 1.0f;
}

bool SceneryGroup::Kept(int i, float share) {
    if (share >= 1.0f) return true;
    // Fractional parts of i·φ spread evenly over [0, 1) for any run of i, so the items below
    // `share` are an even sample of the list whatever its order.
    const double phi = 0.6180339887498949;
    // Items 0 to 7 give about 0, 0.62, 0.24, 0.85, 0.47, 0.09, 0.71 and 0.33. A share of 0.35
    // keeps 0, 2, 5 and 7; 0.7 adds 1 and 4. Raising the share only ever adds items.
    const double f = std::fmod(static_cast<double>(i) * phi, 1.0);
    return f < share;
}

void SceneryGroup::Awake() {
    const GameObject* proto = Prototype.Get();
    if (!proto) {
        Debug::LogError("[{0}] SceneryGroup without a Prototype; no scenery made", gameObject().Name());
        return;
    }
    if (Items.size() % kStride != 0)
        Debug::LogError("[{0}] SceneryGroup Items hold {1} numbers, not a multiple of {2}; the last item is left out",
                        gameObject().Name(), static_cast<int>(Items.size()), kStride);
    // Integer division drops an incomplete tail: 20 numbers make 2 items.
    const size_t n = Items.size() / kStride;
    m_Copies.reserve(n);
    int skipped = 0;
    for (size_t i = 0; i < n; ++i) {
        const float* v = &Items[i * kStride];
        bool finite = true;
        for (int k = 0; k < kStride; ++k) finite = finite && std::isfinite(v[k]);
        if (!finite) {
            ++skipped;
            continue;
        }
        GameObject* copy = Instantiate(*proto, &transform());
        Transform& t = copy->transform();
        t.SetLocalPosition({v[0], v[1], v[2]});
        t.SetLocalRotation(Quaternion::Euler({v[3], v[4], v[5]}));
        const Vector3 s = proto->transform().localScale();
        // The item's scale multiplies the prototype's own, and v[6] serves both x and z.
        t.SetLocalScale({s.x * v[6], s.y * v[7], s.z * v[6]});
        // Left-out items take no slot, so the index given to Kept counts the copies made, not the
        // entries in Items.
        m_Copies.push_back(Ref<GameObject>(copy));
    }
    if (skipped) Debug::LogError("[{0}] SceneryGroup left out {1} items with numbers that are not finite", gameObject().Name(), skipped);
    // This also activates the copies that should show when they come from an inactive prototype,
    // so it must run for groups that are not thinned too.
    ApplyQuality(QualitySettings::GetQualityLevel());
}

void SceneryGroup::ApplyQuality(int level) {
    m_AppliedLevel = level;
    const float share = KeepShare(level);
    for (size_t i = 0; i < m_Copies.size(); ++i)
        if (GameObject* c = m_Copies[i].Get()) {
            const bool show = Kept(static_cast<int>(i), share);
            if (c->activeSelf() != show) c->SetActive(show);
        }
}

void SceneryGroup::Update() {
    if (Thinned && QualitySettings::GetQualityLevel() != m_AppliedLevel) ApplyQuality(QualitySettings::GetQualityLevel());
}

void SceneryGroup::Reflect(Reflector& r) {
    r.Field("Prototype", Prototype);
    r.Field("Items", Items);
    r.Field("Thinned", Thinned);
    r.Field("KeepByQuality", KeepByQuality);
}

} // namespace tg
