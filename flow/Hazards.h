#pragma once
// Scene pieces of a level's course that end a run or clear the road:
// - `gameover_1`, a hazard: the player's vehicle touching it raises the game-over flag
//   (gameover_script::gameover_panel_var), which the level's game-over panel polls;
// - `Collide_with_Player`, an obstacle on a rigid body that bounces away when the player hits it;
// - `Ai_destroy`, a zone that removes every other vehicle (any body not tagged "Player") that
//   touches it.
// Each reacts to a solid contact and to a trigger alike; the vehicle is the object of the body
// that touched (its root, tagged "Player" for the player's car).

#include "engine/core/Component.h"

namespace tg {

class Collider;
class GameObject;
struct Collision;

// A scene piece that reacts to whatever touches it, solid or trigger, by the object of the body
// behind the contact (the collider's own object for a body-less collider).
class BodyContact : public Behaviour {
public:
    virtual void OnContact(GameObject& body) = 0;
    void OnCollisionEnter(const Collision& c) override;
    void OnTriggerEnter(Collider& other) override;
};

class gameover_1 : public BodyContact {
    TG_COMPONENT(gameover_1)
public:
    void OnContact(GameObject& body) override;
};

class Collide_with_Player : public BodyContact {
    TG_COMPONENT(Collide_with_Player)
public:
    void OnContact(GameObject& body) override;
};

class Ai_destroy : public BodyContact {
    TG_COMPONENT(Ai_destroy)
public:
    void OnContact(GameObject& body) override;
};

} // namespace tg
