/*
 * Keeps a world-space ribbon as a list of points running from oldest to newest. LateUpdate trims
 * expired points from the front, then may append the current position at the back. Clear and
 * OnEnable empty the list, and bounds() wraps whatever is left.
 */
#include "engine/render/TrailRenderer.h"

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace tg {

TG_REGISTER_COMPONENT(TrailRenderer);

void TrailRenderer::Clear() { m_Points.clear(); }

void TrailRenderer::OnEnable() {
    // A trail that comes back on starts fresh where it is; the old ribbon would otherwise join
    // across the jump.
    m_Points.clear();
}

void TrailRenderer::LateUpdate() {
    float now = Time::time();
    // Laying order lets the scan stop at the first point young enough to keep. With `time` 5 and
    // now 12, points laid at 6 and 6.5 go, while one laid at 7 stays.
    size_t drop = 0;
    while (drop < m_Points.size() && now - m_Points[drop].time > time) ++drop;
    if (drop) m_Points.erase(m_Points.begin(), m_Points.begin() + static_cast<long>(drop));
    // Tested after the trimming, so a trail that stops emitting still fades away.
    if (!emitting) return;
    Vector3 p = transform().position();
    if (!p.IsFinite()) return;
    if (m_Points.empty() || Vector3::Distance(m_Points.back().position, p) >= minVertexDistance)
        m_Points.push_back({p, transform().up(), now});
    else
        m_Points.back().time = std::max(m_Points.back().time, m_Points.back().time);  // keep the head
}

Bounds TrailRenderer::bounds() const {
    if (m_Points.empty()) return Bounds(transform().position(), Vector3::Zero());
    Bounds b(m_Points[0].position, Vector3::Zero());
    for (auto& p : m_Points) b.Encapsulate(p.position);
    float w = std::max(startWidth, endWidth);
    b.extents += Vector3{w, w, w} * 0.5f;
    return b;
}

void TrailRenderer::Reflect(Reflector& r) {
    r.Field("time", time);
    r.Field("startWidth", startWidth);
    r.Field("endWidth", endWidth);
    r.Field("startColor", startColor);
    r.Field("endColor", endColor);
    r.Field("minVertexDistance", minVertexDistance);
    r.Field("emitting", emitting);
    r.Field("flatOnGround", flatOnGround);
}

} // namespace tg
