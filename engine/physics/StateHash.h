#pragma once
// A fingerprint of the whole physical state: every body's pose and velocity and every physics
// wheel's state, one hash per body, for replays that check a run step for step. Equal hashes
// mean equal bits: the same run on the same build gives the same hashes on every machine.

#include <cstdint>
#include <string>
#include <vector>

namespace tg {

struct BodyStateHash {
    std::string name;    // object path ("Car_0", "Car_0/Wheels/FL"); a wheel's ends in " (wheel)"
    uint64_t hash = 0;
};

// Every live body (Rigidbody: true pose, velocity, angular velocity, sleeping) and wheel
// (WheelCollider: spin, spin angle, compression, grounded, motor, brake and steer commands), in
// the order of the loaded objects.
std::vector<BodyStateHash> HashPhysicalState();

// One hash over a list of body hashes (their names included).
uint64_t CombineStateHashes(const std::vector<BodyStateHash>& bodies);

// 64-bit FNV-1a over bytes, continuing from `h`.
uint64_t HashBytes(const void* data, size_t size, uint64_t h = 14695981039346656037ull);

} // namespace tg
