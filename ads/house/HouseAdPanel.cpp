/*
 * Draws a full-screen advert over the game and holds time and sound still until it closes. Open
 * saves the clock and sound state, builds the widgets and switches off the other menus; Update
 * then counts unscaled time, and Refresh derives the button, status and bar from it. Close decides
 * whether the advert was watched, puts the game back through Restore and reports to the service
 * last. Restore also runs from OnDestroy, and a flag makes it act once, so a panel destroyed
 * without Close restores the game but reports nothing.
 */
#include "ads/house/HouseAdPanel.h"

#include <algorithm>
#include <cmath>

#include "ads/house/HouseAdService.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "flow/Check_Internet.h"
#include "flow/MenuNavigator.h"

namespace tg {

TG_REGISTER_COMPONENT(HouseAdPanel);

namespace {

// Above every canvas of the game's scenes (their panels use orders below 1000).
constexpr int kSortingOrder = 30000;

GameObject* Child(GameObject* parent, const std::string& name, Vector2 at, Vector2 size) {
    GameObject* go = GameObject::Create(name, &parent->transform());
    auto* r = go->AddComponent<RectTransform>();
    r->sizeDelta = size;
    r->SetAnchoredPosition(at);
    return go;
}

// Anchors at opposite corners with zero extra size make the rectangle follow its parent's. The
// RectTransform is added only if missing.
void Stretch(GameObject* go) {
    auto* r = go->GetComponent<RectTransform>();
    if (!r) r = go->AddComponent<RectTransform>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    r->SetAnchoredPosition({0, 0});
}

Text* Label(GameObject* parent, const std::string& name, const std::string& text, float size, Vector2 at, Vector2 box) {
    auto* t = Child(parent, name, at, box)->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->wrap = true;
    return t;
}

// Rounded up, so the count reaches 0 only when no time is left: 2.1 becomes 3, and negative values
// become 0.
std::string WholeSeconds(float s) { return std::to_string(static_cast<int>(std::ceil(std::max(0.0f, s)))); }

} // namespace

HouseAdPanel* HouseAdPanel::Open(std::weak_ptr<HouseAdService> service, AdKind kind, const HouseCreative& creative,
                                 float closeAfter, float length, bool unattended) {
    GameObject* root = GameObject::Create("HouseAd");
    // The advert has to survive a scene change beneath it and keep counting there.
    DontDestroyOnLoad(root);
    auto* panel = root->AddComponent<HouseAdPanel>();
    panel->m_Service = std::move(service);
    panel->m_Kind = kind;
    // Negative times count as zero, which makes the advert closable, or watched, from the start.
    panel->m_CloseAfter = std::max(0.0f, closeAfter);
    panel->m_Length = std::max(0.0f, length);
    panel->m_Unattended = unattended;

    // The game stops where it is: time, sound, and the scenes' own menu keys.
    panel->m_SavedTimeScale = Time::timeScale();
    panel->m_SavedSoundPause = AudioListener::pause();
    Time::SetTimeScale(0);
    AudioListener::SetPause(true);
    // Build comes before SilenceSceneMenus, which needs m_Navigator to tell the panel's own menu
    // from the others.
    panel->Build(creative);
    panel->SilenceSceneMenus();
    panel->Refresh();
    return panel;
}

void HouseAdPanel::Build(const HouseCreative& creative) {
    GameObject* root = &gameObject();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = kSortingOrder;
    Stretch(root);

    // The backdrop covers the screen and takes every pointer that misses the button.
    GameObject* backdrop = GameObject::Create("Backdrop", &root->transform());
    Stretch(backdrop);
    backdrop->AddComponent<Image>()->color = Color(0.04f, 0.05f, 0.09f, 1);

    GameObject* card = Child(root, "Card", {0, 0}, {1400, 820});
    auto* cardImage = card->AddComponent<Panel>();
    cardImage->color = Color(0.11f, 0.14f, 0.22f, 1);
    cardImage->outlineColor = Color(1.0f, 0.78f, 0.25f, 1);
    cardImage->outlineWidth = 4;

    const char* tag = m_Kind == AdKind::Rewarded ? "TEN GATES  -  REWARDED ADVERT" : "TEN GATES  -  ADVERT";
    Label(card, "Brand", tag, 36, {0, 340}, {1300, 60})->color = Color(1.0f, 0.78f, 0.25f, 1);
    m_Headline = Ref<Text>(Label(card, "Headline", creative.headline, 104, {0, 190}, {1300, 140}));
    Label(card, "Body", creative.body, 48, {0, 30}, {1200, 160});
    m_Status = Ref<Text>(Label(card, "Status", "", 38, {0, -110}, {1200, 60}));
    m_Status->color = Color(0.8f, 0.85f, 0.95f, 1);

    GameObject* bar = Child(card, "Progress", {0, -170}, {900, 22});
    m_Bar = Ref<ProgressBar>(bar->AddComponent<ProgressBar>());
    m_Bar->color = Color(1.0f, 0.78f, 0.25f, 1);

    GameObject* button = Child(card, "Close", {0, -290}, {520, 130});
    auto* buttonImage = button->AddComponent<Image>();
    buttonImage->shape = ImageShape::Rounded;
    buttonImage->cornerRadius = 24;
    buttonImage->color = Color(0.95f, 0.62f, 0.12f, 1);
    m_Close = Ref<Button>(button->AddComponent<Button>());
    // Registered under this, the key OnDestroy uses to remove it.
    m_Close->AddListener(this, [this] { Close(); });
    auto* label = Child(button, "Label", {0, 0}, {500, 120})->AddComponent<Text>();
    label->fontSize = 52;
    label->color = Color(0.08f, 0.06f, 0.02f, 1);
    label->shadow = false;
    m_ButtonText = Ref<Text>(label);

    // Keys and gamepad: the button is the screen's only one, and Escape / B press it too.
    GameObject* navHolder = GameObject::Create("Navigator", &root->transform());
    // Kept inactive while Layers is filled, so the navigator becomes active with its button
    // already in place.
    navHolder->SetActive(false);
    auto* nav = navHolder->AddComponent<MenuNavigator>();
    nav->Layers = {{Ref<GameObject>(card), Ref<Button>(m_Close.Get()), Ref<Button>(m_Close.Get())}};
    navHolder->SetActive(true);
    m_Navigator = Ref<MenuNavigator>(nav);
}

bool HouseAdPanel::mayClose() const {
    if (m_Kind == AdKind::Rewarded) return true;   // skipping is always allowed; the reward is not
    // With a delay of 5, an elapsed 4.9 seconds refuses and 5.0 allows.
    return m_Elapsed >= m_CloseAfter;
}

// Only a rewarded advert can count as unwatched; with m_Length at 0 even that one is watched at
// once.
bool HouseAdPanel::watchedToEnd() const { return m_Kind != AdKind::Rewarded || m_Elapsed >= m_Length; }

const std::string& HouseAdPanel::buttonLabel() const {
    // A static empty string gives the returned reference something to point at when the label is
    // gone.
    static const std::string kNone;
    return m_ButtonText ? m_ButtonText->text : kNone;
}

const std::string& HouseAdPanel::headline() const {
    static const std::string kNone;
    return m_Headline ? m_Headline->text : kNone;
}

void HouseAdPanel::Refresh() {
    Button* button = m_Close.Get();
    Text* label = m_ButtonText.Get();
    Text* status = m_Status.Get();
    ProgressBar* bar = m_Bar.Get();
    // One missing widget skips the whole refresh, since the code below uses all four.
    if (!button || !label || !status || !bar) return;
    switch (m_Kind) {
        case AdKind::Rewarded:
            button->interactable = true;
            if (watchedToEnd()) {
                label->text = "Close";
                status->text = "Reward earned";
            } else {
                label->text = "Skip";
                status->text = "Reward in " + WholeSeconds(m_Length - m_Elapsed) + " s - skipping earns nothing";
            }
            // At 3 of 12 seconds the bar stands at 0.25; a zero length shows it full and avoids
            // dividing by zero.
            bar->SetValue(m_Length > 0 ? m_Elapsed / m_Length : 1);
            break;
        case AdKind::Interstitial:
        case AdKind::AppOpen:
            button->interactable = mayClose();
            // The dimmed button keeps a light label, so the count stays readable.
            label->color = mayClose() ? Color(0.08f, 0.06f, 0.02f, 1) : Color(0.85f, 0.85f, 0.85f, 1);
            label->text = mayClose() ? (m_Kind == AdKind::AppOpen ? "Continue" : "Close")
                                     : "Close in " + WholeSeconds(m_CloseAfter - m_Elapsed);
            status->text = m_Kind == AdKind::AppOpen ? "Welcome back" : "";
            bar->SetValue(m_CloseAfter > 0 ? m_Elapsed / m_CloseAfter : 1);
            break;
    }
}

void HouseAdPanel::SilenceSceneMenus() {
    MenuNavigator* own = m_Navigator.Get();
    for (MenuNavigator* nav : GameObject::FindObjectsOfType<MenuNavigator>())
        if (nav != own && nav->enabled()) {
            // Only menus found enabled are noted, so those the game had switched off stay off
            // after Restore.
            nav->SetEnabled(false);
            m_SwitchedOff.emplace_back(nav);
        }
}

void HouseAdPanel::Update() {
    // After Close the clock and menus are the game's again, so a further update must not silence
    // them.
    if (m_Closed) return;
    SilenceSceneMenus();   // a scene loaded under the advert brings menus of its own
    // Scaled time stands still at scale 0, so only the unscaled delta can advance the count.
    m_Elapsed += Time::unscaledDeltaTime();
    Refresh();
    // For a rewarded advert mayClose is true from the start, so watchedToEnd is what makes an
    // unattended panel wait its full length.
    if (m_Unattended && mayClose() && watchedToEnd()) Close();
}

void HouseAdPanel::Close() {
    if (m_Closed || !mayClose()) return;
    m_Closed = true;
    const bool watched = watchedToEnd();
    // Done before the service is told, so whatever it does in response runs with the game's sound
    // and menus back.
    Restore();
    Destroy(&gameObject());
    // The service is held weakly: if it has gone, the panel still closes and nobody is told.
    if (auto service = m_Service.lock()) service->Internal_Closed(watched, m_Elapsed);
}

void HouseAdPanel::Restore() {
    if (m_Restored) return;
    m_Restored = true;
    // A connection lost while the advert was up has put the level behind its no-connection panel,
    // which holds time still: the advert leaves it still rather than run the game behind it.
    const bool heldByConnection = !Check_Internet::Reachable() && GameObject::FindObjectOfType<Check_Internet>();
    // Being offline is not enough: without a Check_Internet object in the scene the saved scale
    // returns.
    Time::SetTimeScale(heldByConnection ? 0.0f : m_SavedTimeScale);
    AudioListener::SetPause(m_SavedSoundPause);
    // Menus that went away with their scene yield null and are skipped.
    for (auto& nav : m_SwitchedOff)
        if (MenuNavigator* n = nav.Get()) n->SetEnabled(true);
    m_SwitchedOff.clear();
}

void HouseAdPanel::OnDestroy() {
    if (Button* b = m_Close.Get()) b->RemoveListener(this);
    Restore();   // a panel torn down with the game still gives the game back its clock
}

} // namespace tg
