/*
 * Turns the live physics state into numbers that can be compared between runs. HashPhysicalState
 * feeds each body's or wheel's values through a fresh Hasher, giving one named entry each, and
 * CombineStateHashes folds such a list into a single number. Both rest on HashBytes, and order
 * matters throughout.
 */
#include "engine/physics/StateHash.h"

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace tg {

// Passing the returned value back in continues the hash, so "a" then "b" equals "ab". Size 0
// returns h unchanged.
uint64_t HashBytes(const void* data, size_t size, uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

namespace {

class Hasher {
public:
    // Hashes the bits, not the value, so 0.0 and -0.0 differ.
    void Add(float v) { m_Hash = HashBytes(&v, sizeof v, m_Hash); }
    void Add(bool v) { Add(v ? 1.0f : 0.0f); }
    void Add(Vector3 v) { Add(v.x), Add(v.y), Add(v.z); }
    void Add(Quaternion q) { Add(q.x), Add(q.y), Add(q.z), Add(q.w); }
    uint64_t hash() const { return m_Hash; }
private:
    uint64_t m_Hash = 14695981039346656037ull;
};

} // namespace

std::vector<BodyStateHash> HashPhysicalState() {
    std::vector<Component*> all;
    GameObject::Internal_AllComponents(all);
    std::vector<BodyStateHash> out;
    for (Component* c : all) {
        if (auto* body = dynamic_cast<Rigidbody*>(c)) {
            Hasher h;
            // position() and rotation() give the last step's pose while the object is drawn
            // between steps, so interpolation does not disturb the hash.
            h.Add(body->position());
            h.Add(body->rotation());
            h.Add(body->velocity());
            h.Add(body->angularVelocity());
            h.Add(body->IsSleeping());
            out.push_back({ObjectPath(body->gameObject()), h.hash()});
        } else if (auto* wheel = dynamic_cast<WheelCollider*>(c)) {
            Hasher h;
            h.Add(wheel->m_Rpm);
            h.Add(wheel->m_SpinAngle);
            h.Add(wheel->m_Compression);
            h.Add(wheel->m_Grounded);
            h.Add(wheel->motorTorque);
            h.Add(wheel->brakeTorque);
            h.Add(wheel->steerAngle);
            out.push_back({ObjectPath(wheel->gameObject()) + " (wheel)", h.hash()});
        }
    }
    return out;
}

// An empty list gives the starting value, and reordering entries changes the result.
uint64_t CombineStateHashes(const std::vector<BodyStateHash>& bodies) {
    uint64_t h = 14695981039346656037ull;
    for (const BodyStateHash& b : bodies) {
        h = HashBytes(b.name.data(), b.name.size(), h);
        h = HashBytes(&b.hash, sizeof b.hash, h);
    }
    return h;
}

} // namespace tg
