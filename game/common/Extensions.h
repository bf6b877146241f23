#pragma once
// Small stateless helpers used all over the game. Each group is an inline namespace, so both
// `SafeInvoke(OnDeathAction)` and `ActionExtentions::SafeInvoke(OnDeathAction)` work inside tg.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/Event.h"
#include "engine/math/Vector3.h"

namespace tg {

class Component;
class Transform;

// Raising events: every event of the game goes through these.
inline namespace ActionExtentions {

// Calls every subscriber in subscription order; nothing when there are none. The arguments are
// converted to the event's own parameter types first (an int literal for a float event).
template <class... Args>
void SafeInvoke(const Action<Args...>& action, std::type_identity_t<Args>... args) {
    action.Invoke(args...);
}
// A missing event list is the same as one without subscribers.
template <class... Args>
void SafeInvoke(const Action<Args...>* action, std::type_identity_t<Args>... args) {
    if (action) action->Invoke(args...);
}

} // namespace ActionExtentions

inline namespace MathExtentions {

// `value` wrapped into the inclusive range min … max by whole spans of (max − min + 1):
// Repeat(5, 0, 4) = 0, Repeat(−1, 0, 4) = 4. An empty range (max < min) gives min.
int Repeat(int value, int min, int max);
float Abs(float value);
// Limited to 0 … 1; NaN gives 0.
float Clamp(float value);
// Limited to min … max; NaN gives min.
float Clamp(float value, float min, float max);
// |value| limited to 0 … 1; NaN gives 0.
float AbsClamp(float value);
// Nearest integer with halves to even (2.5 → 2, 3.5 → 4, −2.5 → −2); NaN gives 0, values beyond
// the int range its nearest end.
int ToInt(float value);

} // namespace MathExtentions

inline namespace MaskExtentions {

// True when bit (layer mod 32) of the 32-bit mask is set.
inline bool LayerInMask(int32_t mask, int layer) {
    return (static_cast<uint32_t>(mask) >> (static_cast<uint32_t>(layer) & 31u)) & 1u;
}

} // namespace MaskExtentions

inline namespace OtherExtentions {

// Activates or deactivates the whole object that carries the component. Null does nothing.
void SetActive(Component* component, bool active);

} // namespace OtherExtentions

inline namespace TransformExtensions {

// True when `parent` is above `transform` in its hierarchy (its parent, grandparent … root). A
// transform is not its own parent; a null parent is never found.
bool CheckParent(const Transform& transform, const Transform* parent);

// Replaces only the vertical part of a user-interface element's anchored position. Written
// against any rect type with anchoredPosition()/SetAnchoredPosition() (RectTransform).
template <class Rect>
void SetAnchoredY(Rect* rect, float y) {
    if (!rect) return;
    auto p = rect->anchoredPosition();
    p.y = y;
    rect->SetAnchoredPosition(p);
}

} // namespace TransformExtensions

inline namespace VectorExtentions {

// (v.x, 0, v.z): flattened onto the ground plane.
inline Vector3 ZeroHeight(Vector3 v) { return {v.x, 0.0f, v.z}; }

// Exponential follow of a moving target, per component: with k = time × speed and
// f = (targetCurrentPos − targetOldPos) / k,
//   result = targetCurrentPos − f + (currentPos − targetOldPos + f) · e^(−k).
// The follower closes on the target at rate `speed` while allowing for the target's own motion
// over the step. A step with time × speed ≤ 0 (a paused frame) leaves the follower where it is.
Vector3 SuperSmoothLerp(Vector3 currentPos, Vector3 targetOldPos, Vector3 targetCurrentPos, float time, float speed);

} // namespace VectorExtentions

inline namespace ArrayExtentions {

// A new list one element longer with `item` last; the input is not changed.
template <class T>
std::vector<T> Add(const std::vector<T>& array, const T& item) {
    std::vector<T> out;
    out.reserve(array.size() + 1);
    out.insert(out.end(), array.begin(), array.end());
    out.push_back(item);
    return out;
}
// A missing list gives a one-element list.
template <class T>
std::vector<T> Add(const std::vector<T>* array, const T& item) {
    return array ? Add(*array, item) : std::vector<T>{item};
}

} // namespace ArrayExtentions

} // namespace tg
