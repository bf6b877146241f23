// Drawing between steps.
//
// Steps come at 50 a second and frames at the display's rate, so a fast car drawn at its step pose
// moves in uneven strides. An interpolated body's object is shown between its last two step poses,
// as far along as game time is past the last step (a step's lag, evenly paced). Before the next
// step it goes back to its true pose, so steps, fixed updates and contacts never see the blend. An
// object that someone moves while it is shown keeps that move: the next step takes it as a teleport.

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace tg {

namespace {
bool DrawnBetweenSteps(const BodyHandle& h) {
    if (!h.inWorld || h.rb->isKinematic() || h.rb->interpolation() != RigidbodyInterpolation::Interpolate) return false;
    return !InsideAnotherBody(*h.rb);  // that one moves with its parent body
}
} // namespace

void PhysicsWorld::RecordStepPoses() {
    for (auto& hp : m_Bodies) {
        BodyHandle& h = *hp;
        if (!DrawnBetweenSteps(h)) {
            h.hasStepPoses = false;
            continue;
        }
        const Transform& t = h.rb->transform();
        const Vector3 p = t.position();
        const Quaternion q = t.rotation();
        if (h.hasStepPoses) {
            h.prevPos = h.lastPos;
            h.prevRot = h.lastRot;
        } else {
            h.prevPos = p;
            h.prevRot = q;
        }
        h.lastPos = p;
        h.lastRot = q;
        h.hasStepPoses = true;
    }
}

void PhysicsWorld::RestoreStepPose(BodyHandle& h) {
    if (!h.shownBetween) return;
    h.shownBetween = false;
    Transform& t = h.rb->transform();
    if (t.WorldVersion() != h.shownVersion) {
        h.hasStepPoses = false;  // moved while shown: that move stands
        return;
    }
    t.SetPositionAndRotation(h.lastPos, h.lastRot);
    (void)t.localToWorldMatrix();
    h.writtenVersion = t.WorldVersion();
}

void PhysicsWorld::RestoreStepPoses() {
    for (auto& hp : m_Bodies) RestoreStepPose(*hp);
}

void PhysicsWorld::ShowBetweenSteps(float alpha) {
    if (!std::isfinite(alpha)) return;
    alpha = Mathf::Clamp01(alpha);
    for (auto& hp : m_Bodies) {
        BodyHandle& h = *hp;
        if (!h.hasStepPoses || !DrawnBetweenSteps(h)) continue;
        Transform& t = h.rb->transform();
        // Moved by someone since the step (or since the last blend): leave it where it was put.
        const uint64_t expected = h.shownBetween ? h.shownVersion : h.writtenVersion;
        if (t.WorldVersion() != expected) continue;
        if (h.shownBetween && h.shownAlpha == alpha) continue;  // a frame without game time
        t.SetPositionAndRotation(Vector3::Lerp(h.prevPos, h.lastPos, alpha),
                                 Quaternion::Slerp(h.prevRot, h.lastRot, alpha));
        (void)t.localToWorldMatrix();
        h.shownVersion = t.WorldVersion();
        h.writtenVersion = h.shownVersion;
        h.shownBetween = true;
        h.shownAlpha = alpha;
    }
}

void PhysicsWorld::UpdateFollowingTriggers() {
    for (auto& hp : m_Bodies)
        for (ColliderHandle* t : hp->triggers) PlaceSingle(*t);
}

} // namespace tg
