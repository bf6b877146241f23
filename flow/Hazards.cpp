/*
 * Sends solid collisions and trigger entries through one OnContact call, so each hazard is written
 * once for both kinds. BodyContact first works out which object the contact belongs to, and the
 * subclasses then choose by its "Player" tag.
 */
#include "flow/Hazards.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "flow/gameover_script.h"

namespace tg {

TG_REGISTER_COMPONENT(gameover_1);
TG_REGISTER_COMPONENT(Collide_with_Player);
TG_REGISTER_COMPONENT(Ai_destroy);

void BodyContact::OnCollisionEnter(const Collision& c) {
    // The tag sits on the body's object, while the collider hit may be on a child of it, so the
    // body's object is preferred.
    if (GameObject* body = c.rigidbody ? &c.rigidbody->gameObject() : c.gameObject) OnContact(*body);
}

void BodyContact::OnTriggerEnter(Collider& other) {
    Rigidbody* rb = other.attachedRigidbody();
    OnContact(rb ? rb->gameObject() : other.gameObject());
}

void gameover_1::OnContact(GameObject& body) {
    Debug::Log("Collide");
    if (body.CompareTag("Player")) gameover_script::gameover_panel_var = 1;
}

void Collide_with_Player::OnContact(GameObject& body) {
    if (!body.CompareTag("Player")) return;
    Rigidbody* rb = GetComponent<Rigidbody>();
    if (!rb) return;
    // As velocity changes these do not depend on the obstacle's mass: 4 backwards along its own
    // forward axis and 2 up, whichever side was hit.
    rb->AddForce(transform().forward() * -4.0f, ForceMode::VelocityChange);
    rb->AddForce(transform().up() * 2.0f, ForceMode::VelocityChange);
}

void Ai_destroy::OnContact(GameObject& body) {
    if (!body.CompareTag("Player")) Destroy(&body);
}


} // namespace tg
