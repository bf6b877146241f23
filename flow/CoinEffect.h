#pragma once
// Coins paid out where the player sees them: a burst of coin images pops out at a point of the
// screen, drifts apart, then each image flies to the coin counter, shrinking on the way, and adds
// 50 coins to the saved balance ("Total_Coin") the moment it arrives.
//
//   CollectingEffectController    emits a burst's coins one after another from a pool
//   CollectingAnimation           one coin image in flight
//   ItemDisplayer                 the coin counter, bound to "Total_Coin"
//   CollectableItem               a pickup in the world that starts a burst where it was touched
//
// Coins counted are coins kept: a coin whose flight is cut short (its screen hidden, the scene
// left) is paid at once, and so is every coin of a burst not yet launched.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"

namespace tg {

class AudioSource;
class Image;
class Text;
class Transform;
class Collider;

enum class PLAY_SOUND_MODE { NONE = 0, AT_BEGINNING = 1, AT_THE_END = 2 };
enum class EXPANSION_MODE { UPWARD = 0, EXPLOSION = 1 };

// Coins one arriving image adds to the balance.
inline constexpr int kCoinValue = 50;

class ItemDisplayer : public Behaviour {
    TG_COMPONENT(ItemDisplayer)
public:
    Ref<Text> _itemDisplay;
    int _itemQuantity = 0;   // the balance last read or written

    // Balance := quantity + "Total_Coin"; shown and saved.
    void AddItem(int quantity);

    void Start() override;
    void Update() override;
    void Reflect(Reflector& r) override;

private:
    void Refresh();
};

class CollectingEffectController;

class CollectingAnimation : public Behaviour {
    TG_COMPONENT(CollectingAnimation)
public:
    float _moveUpFactor = 8;             // canvas units of vertical spread per step
    float _moveHorizontalFactor = 3;     // canvas units of horizontal spread per step
    float _scaleDiminutionFactor = 2;    // the flight ends at the scale divided by this
    float _expansionDuration = 1;        // animation time of the spread
    float _animationSpeed = 2;           // animation time per second of step time
    Ref<Image> _image;
    bool _animationRunning = false;
    Ref<CollectingEffectController> _collectinEffectController;
    Ref<Transform> _itemDisplayerTransform;
    Ref<ItemDisplayer> _itemDisplayer;
    PLAY_SOUND_MODE _playSoundMode = PLAY_SOUND_MODE::NONE;
    EXPANSION_MODE _expansionMode = EXPANSION_MODE::UPWARD;

    void Initialize(Transform* destination, Transform* parent, Vector3 localPosition, Vector3 localScale,
                    PLAY_SOUND_MODE playSoundMode, EXPANSION_MODE expansionMode, CollectingEffectController* controller);
    void StartAnimation();

    void OnDisable() override;
    void Reflect(Reflector& r) override;

private:
    Coroutine Flight();
    void Arrive();
};

class CollectingEffectController : public Behaviour {
    TG_COMPONENT(CollectingEffectController)
public:
    PLAY_SOUND_MODE _playSoundMode = PLAY_SOUND_MODE::AT_THE_END;
    EXPANSION_MODE _expansionMode = EXPANSION_MODE::EXPLOSION;
    float _emissionRate = 0.08f;         // s between two coins of a burst
    Ref<Transform> _itemDisplayer;       // the coin counter (carries the ItemDisplayer)
    Ref<Transform> _popPosition;         // where coins appear; they are parented to it
    Ref<GameObject> _itemPrefab;         // one coin image with a CollectingAnimation
    std::vector<Ref<CollectingAnimation>> _itemList;   // the pool, only grows
    Ref<AudioSource> _audioSource;       // the collecting sound, from this object
    // The quantity of the delayed burst (`Call_collectItem`), and whether showing this object
    // asks for one (a reward screen pays its coins when it comes up).
    int _callQuantity = 10;
    bool _collectOnEnable = false;

    // The controller last created (pickups use it).
    static CollectingEffectController* Instance();

    void CollectItem(int quantity);
    // `screenPosition` in pixels from the bottom left; the burst pops there.
    void CollectItemAtPosition(int quantity, Vector3 screenPosition);
    // A burst of `_callQuantity` coins 1 s later.
    void Call_collectItem();
    void PlayCollectingSound();
    // Coins of bursts asked for and not yet launched.
    int PendingCoins() const { return m_Pending; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;

private:
    Coroutine Burst(int quantity);
    void PayUnlaunched();
    int m_Pending = 0;
    inline static Ref<CollectingEffectController> s_Instance;
};

class CollectableItem : public Behaviour {
    TG_COMPONENT(CollectableItem)
public:
    int _quantity = 1;   // coin images the pickup releases

    void Collect();
    void OnTriggerEnter(Collider& other) override;
    void Reflect(Reflector& r) override;

private:
    bool m_Taken = false;
};

} // namespace tg
