/*
 * Turns a coin award into images that fly to the counter, each paying as it lands. A pickup or an
 * enabled reward screen asks the controller for a burst; the burst launches pooled images one by
 * one, and each runs its own flight coroutine. Responsibility for the money moves with the coin:
 * it sits in the controller's pending count until launch, then in the image's running flag until
 * arrival. Disabling either object settles what that object still holds. The saved balance is the
 * one shared total, and the counter rereads it every frame.
 */
#include "flow/CoinEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Curve.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/SavedProgress.h"

namespace tg {

TG_REGISTER_COMPONENT(ItemDisplayer);
TG_REGISTER_COMPONENT(CollectingAnimation);
TG_REGISTER_COMPONENT(CollectingEffectController);
TG_REGISTER_COMPONENT(CollectableItem);

namespace {

// Entries stand in the order of the enum's values, which start at 0; keep both in step, with the
// null last.
const char* const kSoundModeNames[] = {"NONE", "AT_BEGINNING", "AT_THE_END", nullptr};
const char* const kExpansionModeNames[] = {"UPWARD", "EXPLOSION", nullptr};

// Adds coins to the balance through the counter when there is one, else to the store directly
// (a counter that has already gone with its scene).
void Pay(ItemDisplayer* counter, int coins) {
    // Settling with nothing pending arrives here with 0 and must leave the store untouched.
    if (coins <= 0) return;
    if (counter) counter->AddItem(coins);
    else Prefs::SetInt(SavedKeys::TotalCoin, Prefs::GetInt(SavedKeys::TotalCoin) + coins);
}

// The middle of a user-interface element in its canvas's units.
Vector2 CanvasCentre(const Transform& t) {
    const RectTransform* rt = t.gameObject().GetComponent<RectTransform>();
    if (!rt) return {t.localPosition().x, t.localPosition().y};
    return rt->canvasRect().center();
}

// Moves an element so its middle is at the canvas point.
void MoveCentreTo(Transform& t, Vector2 canvasPoint) {
    // Shifts the local position by the gap between wanted and present middle, so the pivot need
    // not be at the centre. With the middle at x 100, a target of 130 and local x 10, the new
    // local x is 40. Depth is kept.
    const Vector2 now = CanvasCentre(t);
    const Vector3 p = t.localPosition();
    t.SetLocalPosition({p.x + canvasPoint.x - now.x, p.y + canvasPoint.y - now.y, p.z});
}

} // namespace

// ---- the coin counter ------------------------------------------------------------------------------
void ItemDisplayer::Refresh() {
    // Read from the store each frame, so coins paid past the counter also show up.
    _itemQuantity = Prefs::GetInt(SavedKeys::TotalCoin);
    if (Text* t = _itemDisplay.Get()) t->SetText(std::to_string(_itemQuantity));
}

void ItemDisplayer::AddItem(int quantity) {
    // Adds to the stored balance and not to the displayed number, which may be out of date: 200
    // stored plus 50 gives 250 even if the label still shows less.
    _itemQuantity = quantity + Prefs::GetInt(SavedKeys::TotalCoin);
    if (Text* t = _itemDisplay.Get()) t->SetText(std::to_string(_itemQuantity));
    Prefs::SetInt(SavedKeys::TotalCoin, _itemQuantity);
}

void ItemDisplayer::Start() { Refresh(); }
void ItemDisplayer::Update() { Refresh(); }

void ItemDisplayer::Reflect(Reflector& r) { r.Field("_itemDisplay", _itemDisplay); }

// ---- one coin ----------------------------------------------------------------------------------------
void CollectingAnimation::Initialize(Transform* destination, Transform* parent, Vector3 localPosition, Vector3 localScale,
                                     PLAY_SOUND_MODE playSoundMode, EXPANSION_MODE expansionMode,
                                     CollectingEffectController* controller) {
    _itemDisplayerTransform = Ref<Transform>(destination);
    _itemDisplayer = Ref<ItemDisplayer>(destination ? destination->gameObject().GetComponent<ItemDisplayer>() : nullptr);
    // The parent is set first because the position and scale that follow are local to it.
    transform().SetParent(parent, false);
    transform().SetLocalPosition(localPosition);
    transform().SetLocalScale(localScale);
    _playSoundMode = playSoundMode;
    _expansionMode = expansionMode;
    _collectinEffectController = Ref<CollectingEffectController>(controller);
}

void CollectingAnimation::StartAnimation() {
    // Set before the coroutine starts: from here the burst won't reuse this image, and disabling
    // it pays its coin.
    _animationRunning = true;
    if (Image* image = _image.Get()) image->SetEnabled(true);
    StartCoroutine(Flight());
}

// Runs in two phases on fixed steps, spread then flight, each with its own clock t. At a 0.02 s
// step and speed 2, t grows by 0.04, so a phase of length 1 takes about 25 steps.
Coroutine CollectingAnimation::Flight() {
    float t = 0, speed = 1;
    if (_playSoundMode == PLAY_SOUND_MODE::AT_BEGINNING)
        if (CollectingEffectController* c = _collectinEffectController.Get()) c->PlayCollectingSound();
    const float r1 = Random::Value(), r2 = Random::Value();
    const bool explosion = _expansionMode == EXPANSION_MODE::EXPLOSION;
    // An explosion centres both draws on zero, so images scatter every way; upward always rises by
    // the full factor. A draw of 0.75 with horizontal factor 3 drifts 0.75 units a step.
    const Vector3 direction{(r1 - 0.5f) * _moveHorizontalFactor, explosion ? (r2 - 0.5f) * _moveUpFactor : _moveUpFactor, 0};
    const float duration = _expansionDuration > 0 ? _expansionDuration : 1e-6f;

    // Spread: a drift that dies away (the horizontal drift of an upward spread is not slowed).
    while (t < _expansionDuration) {
        t += Time::fixedDeltaTime() * _animationSpeed;
        const Vector3 p = transform().localPosition();
        const float dx = explosion ? direction.x * speed : direction.x;
        transform().SetLocalPosition({p.x + dx, p.y + direction.y * speed, p.z + direction.z});
        // Decays from 1 to about 0.14 halfway through the spread and 0.02 at its end.
        speed = std::exp(-4.0f * t / duration);
        co_await WaitForFixedUpdate();
    }

    // Flight to the counter, wherever it is now, shrinking on the way.
    t = 0;
    // Taken after the spread, so the flight begins where the drift left the image.
    const Vector2 start = CanvasCentre(transform());
    const Vector3 targetScale = transform().localScale() / (_scaleDiminutionFactor != 0 ? _scaleDiminutionFactor : 1.0f);
    while (t < 1) {
        t += Time::fixedDeltaTime() * _animationSpeed;
        const float c = std::clamp(t, 0.0f, 1.0f);
        // Looked up at each step to follow a counter that moves. If the counter is gone the image
        // stays in place, still shrinks and still pays.
        if (Transform* dest = _itemDisplayerTransform.Get()) {
            const Vector2 end = CanvasCentre(*dest);
            MoveCentreTo(transform(), {start.x + (end.x - start.x) * c, start.y + (end.y - start.y) * c});
        }
        const Vector3 s = transform().localScale();
        // Closes the fraction c of the remaining gap, not of the original one, so shrinking runs
        // ahead of the movement; at c = 1 it lands exactly on the target, 0.5 for a start of 1 and
        // factor 2.
        transform().SetLocalScale(s + (targetScale - s) * c);
        co_await WaitForFixedUpdate();
    }

    if (_playSoundMode == PLAY_SOUND_MODE::AT_THE_END)
        if (CollectingEffectController* c = _collectinEffectController.Get()) c->PlayCollectingSound();
    Arrive();
    co_await NextFrame();
}

// Shared ending of a finished and an interrupted flight. Clearing the flag first means a later
// disable finds nothing to pay, so each launch pays once.
void CollectingAnimation::Arrive() {
    _animationRunning = false;
    if (Image* image = _image.Get()) image->SetEnabled(false);
    Pay(_itemDisplayer.Get(), kCoinValue);
}

void CollectingAnimation::OnDisable() {
    // A flight cut short (its screen hidden, the scene left) still pays its coins.
    if (_animationRunning) Arrive();
}

void CollectingAnimation::Reflect(Reflector& r) {
    r.Field("_moveUpFactor", _moveUpFactor);
    r.Field("_moveHorizontalFactor", _moveHorizontalFactor);
    r.Field("_scaleDiminutionFactor", _scaleDiminutionFactor);
    r.Field("_expansionDuration", _expansionDuration);
    r.Field("_animationSpeed", _animationSpeed);
    r.Field("_image", _image);
}

// ---- the burst ----------------------------------------------------------------------------------------
CollectingEffectController* CollectingEffectController::Instance() { return s_Instance.Get(); }

void CollectingEffectController::Awake() {
    // A newer controller takes over the shared reference, so pickups follow the latest one.
    s_Instance = Ref<CollectingEffectController>(this);
    _audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
}

void CollectingEffectController::OnEnable() {
    if (_collectOnEnable) Call_collectItem();
}

void CollectingEffectController::CollectItem(int quantity) {
    if (quantity <= 0) return;
    // Counted before the first launch, so disabling the controller at any point of the burst can
    // still pay the rest.
    m_Pending += quantity;
    StartCoroutine(Burst(quantity));
}

void CollectingEffectController::CollectItemAtPosition(int quantity, Vector3 screenPosition) {
    // Moves the shared pop point before launching, which also shifts where the remaining coins of
    // a running burst appear. Without a canvas the point stays where it was.
    if (Transform* pop = _popPosition.Get()) {
        const RectTransform* rt = pop->gameObject().GetComponent<RectTransform>();
        if (const Canvas* canvas = rt ? rt->canvas() : nullptr)
            MoveCentreTo(*pop, canvas->ScreenToCanvas({screenPosition.x, screenPosition.y}));
    }
    CollectItem(quantity);
}

void CollectingEffectController::Call_collectItem() {
    if (_callQuantity <= 0) return;
    // Counted already during the one-second wait, so a screen closed before the burst starts still
    // pays.
    m_Pending += _callQuantity;
    Invoke("CollectCalled", 1.0f);
}

void CollectingEffectController::PlayCollectingSound() {
    if (AudioSource* s = _audioSource.Get()) s->Play();
}

// Launches one coin per pass. Coin i tries only pool slot i; if that is missing or still flying, a
// new copy is made and added to the pool.
Coroutine CollectingEffectController::Burst(int quantity) {
    for (int i = 0; i < quantity; ++i) {
        CollectingAnimation* coin = nullptr;
        if (static_cast<size_t>(i) < _itemList.size())
            if (CollectingAnimation* pooled = _itemList[static_cast<size_t>(i)].Get(); pooled && !pooled->_animationRunning)
                coin = pooled;
        if (!coin) {
            const GameObject* prefab = _itemPrefab.Get();
            GameObject* go = prefab ? Instantiate(*prefab, _popPosition.Get()) : nullptr;
            coin = go ? go->GetComponent<CollectingAnimation>() : nullptr;
            if (!coin) {
                // No coin image to show: the coins are paid all the same.
                m_Pending -= quantity - i;
                Pay(_itemDisplayer ? _itemDisplayer->gameObject().GetComponent<ItemDisplayer>() : nullptr,
                    (quantity - i) * kCoinValue);
                co_return;
            }
            _itemList.push_back(Ref<CollectingAnimation>(coin));
        }
        // Position and scale are reset because a pooled image still has the place and shrunken
        // size of its last flight.
        coin->Initialize(_itemDisplayer.Get(), _popPosition.Get(), Vector3::Zero(), Vector3::One(), _playSoundMode,
                         _expansionMode, this);
        // Hands the coin over from the pending count to the image's running flag, so it is neither
        // paid twice nor lost.
        --m_Pending;
        coin->StartAnimation();
        co_await WaitForSeconds(_emissionRate);
    }
}

void CollectingEffectController::PayUnlaunched() {
    // Cancelled first, since a delayed call firing later would launch coins that are paid here.
    CancelInvoke("CollectCalled");
    // Six pending coins pay 300. Images in flight are not in this count; they settle through their
    // own disabling.
    Pay(_itemDisplayer ? _itemDisplayer->gameObject().GetComponent<ItemDisplayer>() : nullptr, m_Pending * kCoinValue);
    m_Pending = 0;
}

void CollectingEffectController::OnDisable() { PayUnlaunched(); }

void CollectingEffectController::Reflect(Reflector& r) {
    r.Field("_playSoundMode", _playSoundMode, kSoundModeNames);
    r.Field("_expansionMode", _expansionMode, kExpansionModeNames);
    r.Field("_emissionRate", _emissionRate);
    r.Field("_itemDisplayer", _itemDisplayer);
    r.Field("_popPosition", _popPosition);
    r.Field("_itemPrefab", _itemPrefab);
    r.Field("_callQuantity", _callQuantity);
    r.Field("_collectOnEnable", _collectOnEnable);
    r.Method("Call_collectItem", [this] { Call_collectItem(); });
    r.Method("CollectCalled", [this] {
        // The waiting coins are taken out because CollectItem counts them again: 10 pending drops
        // to 0, then returns to 10.
        m_Pending -= _callQuantity;
        CollectItem(_callQuantity);
    });
}

// ---- the pickup -------------------------------------------------------------------------------------------
void CollectableItem::OnTriggerEnter(Collider&) { Collect(); }

void CollectableItem::Collect() {
    // Further contacts before the object is destroyed must not pay again.
    if (m_Taken) return;
    m_Taken = true;
    Vector3 point{Screen::width() * 0.5f, Screen::height() * 0.5f, 0};
    if (const Camera* cam = Camera::main()) {
        const Vector3 p = cam->WorldToScreenPoint(transform().position());
        if (p.z > 0) point = p;   // behind the camera: from the middle of the screen
    }
    CollectingEffectController* effect = CollectingEffectController::Instance();
    // With no active controller to run a burst, the value goes straight to the store: a quantity
    // of 3 adds 150.
    if (effect && effect->gameObject().activeInHierarchy()) effect->CollectItemAtPosition(_quantity, point);
    else Pay(nullptr, _quantity * kCoinValue);
    Destroy(&gameObject());
}

void CollectableItem::Reflect(Reflector& r) { r.Field("_quantity", _quantity); }

} // namespace tg
