#include "game/GameController.h"

#include <algorithm>
#include <sstream>

#include "control/MobileUI.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/core/Transform.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Application.h"
#include "engine/ui/Text.h"
#include "game/common/Extensions.h"
#include "game/KillPlane.h"
#include "game/rig/InitializePlayer.h"
#include "game/common/Settings.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleController.h"

namespace tg {

// The rig parts' way to the scene's game controller (declared with them, which stand below it).
tg::GameController* InitializePlayer::GameController() const { return tg::GameController::Instance(); }

namespace {

// Only the first eight cars of a scene take part in the choice by saved index; cars listed after
// them stay as they are (traffic, props).
constexpr int kSelectableCars = 8;

ICarControl* s_PlayerControlOverride = nullptr;
// The car the override was last put on, so it can be taken back when another car gets it.
Ref<CarController> s_OverrideCar;

template <class T>
int IndexOf(const std::vector<Ref<T>>& list, const T* item) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Get() == item) return static_cast<int>(i);
    return -1;
}

// The vehicle controller on a template's root, when the template is live.
VehicleController* TemplateVehicle(const Ref<GameObject>& t) {
    GameObject* go = t.Get();
    return go ? go->GetComponent<VehicleController>() : nullptr;
}

bool IsCarTemplate(const Ref<GameObject>& t) {
    GameObject* go = t.Get();
    return go && go->GetComponent<CarController>() != nullptr;
}

} // namespace

bool GameController::IsMobilePlatform() { return Application::isMobilePlatform(); }

void GameController::SetPlayerControlOverride(ICarControl* control) {
    if (CarController* car = s_OverrideCar.Get())
        if (control != s_PlayerControlOverride) car->Seat().Release(s_PlayerControlOverride);
    s_OverrideCar.Reset();
    s_PlayerControlOverride = control;
}

ICarControl* GameController::PlayerControlOverride() { return s_PlayerControlOverride; }

void GameController::ApplyPlayerControlOverride(CarController* car) {
    if (!s_PlayerControlOverride || !car) return;
    // The car left behind (a switch to another car) must not go on driving by the script: it
    // is released, as a car whose rig went is.
    CarController* previous = s_OverrideCar.Get();
    if (previous && previous != car) previous->Seat().Release(s_PlayerControlOverride);
    car->Seat().Take(s_PlayerControlOverride, ControlClaim::Script);
    s_OverrideCar = Ref<CarController>(car);
}

void GameController::Start() {
    // 1. The label shows only while the time scale differs from 1.
    if (Text* label = TimeScaleText.Get()) label->gameObject().SetActive(false);

    // 2. On a phone the panel's next-car and restart buttons act through this controller.
    if (IsMobilePlatform()) {
        if (MobileUI* ui = MobileUI::Instance()) {
            if (Button* next = ui->SelectNextCarButton.Get()) next->AddListener(this, [this] { SetNextCar(); });
            if (Button* restart = ui->RestartSceneButton.Get()) restart->AddListener(this, [this] { ReloadScene(); });
            m_MobileButtonsWired = true;
        }
    }

    // 3. Start positions: the designer's list, else every object tagged "Respawn".
    if (StartPositions.empty())
        for (GameObject* go : GameObject::FindGameObjectsWithTag("Respawn"))
            StartPositions.push_back(Ref<Transform>(&go->transform()));

    // 4, 5. Every vehicle of the scene; every car joins the designer's pre-filled list once.
    std::erase_if(AllCars, [](const Ref<CarController>& c) { return !c; });
    AllVehicles.clear();
    for (VehicleController* v : GameObject::FindObjectsOfType<VehicleController>())
        AllVehicles.push_back(Ref<VehicleController>(v));
    for (CarController* c : GameObject::FindObjectsOfType<CarController>())
        if (IndexOf(AllCars, c) < 0) AllCars.push_back(Ref<CarController>(c));
    // Every scene with vehicles has a floor under its world: without one placed in the scene,
    // the controller adds one at its own object.
    if (!AllVehicles.empty() && !GameObject::FindObjectOfType<KillPlane>()) gameObject().AddComponent<KillPlane>();

    // 6. The player's car.
    GameSettings* game = B::GameSettings();
    if (!AllCars.empty()) {
        int saved = Prefs::GetInt("Current_Car", 0);
        int selectable = std::min<int>(kSelectableCars, static_cast<int>(AllCars.size()));
        if (saved < 0 || saved >= selectable) {
            // A saved index from a longer car list than this scene holds: drive the first car
            // rather than leave the player without one.
            Debug::Log("[{0}] GameController: saved car index {1} is not among the {2} cars of this scene; car 0 is used",
                       gameObject().Name(), saved, selectable);
            saved = 0;
        }
        for (int i = 0; i < selectable; ++i) {
            if (i == saved) PlayerCar1 = AllCars[static_cast<size_t>(i)];
            else if (CarController* c = AllCars[static_cast<size_t>(i)].Get()) c->gameObject().SetActive(false);
        }
    } else {
        const Ref<GameObject>* carTemplate = nullptr;
        if (game)
            for (const Ref<GameObject>& t : game->AvailableVehicles)
                if (IsCarTemplate(t)) { carTemplate = &t; break; }
        if (!carTemplate) {
            Debug::LogError("[{0}] GameController: the scene has no car and Settings lists no car in AvailableVehicles; "
                            "no player car", gameObject().Name());
        } else {
            GameObject* go = nullptr;
            if (!StartPositions.empty() && StartPositions[0])
                go = Instantiate(*carTemplate->Get(), StartPositions[0]->position(), StartPositions[0]->rotation());
            else
                go = Instantiate(*carTemplate->Get());
            if (CarController* car = go ? go->GetComponent<CarController>() : nullptr) {
                PlayerCar1 = Ref<CarController>(car);
                AllVehicles.push_back(Ref<VehicleController>(car));
                AllCars.push_back(Ref<CarController>(car));
            }
        }
    }

    // 7. The template each vehicle is rebuilt from: the available vehicle of the same name, else
    // a copy of the scene's first vehicle.
    VehiclePrefabs.clear();
    for (const Ref<VehicleController>& v : AllVehicles) {
        Ref<GameObject> prefab;
        if (game && v)
            for (const Ref<GameObject>& t : game->AvailableVehicles)
                if (VehicleController* tv = TemplateVehicle(t); tv && tv->VehicleName == v->VehicleName) {
                    prefab = t;
                    break;
                }
        if (!prefab && AllVehicles[0]) prefab = Ref<GameObject>(&AllVehicles[0]->gameObject());
        VehiclePrefabs.push_back(prefab);
    }
    // A scene car that serves as a template dents, loses health and drops panels as it is
    // driven; a copy taken now, before any of that, is what it is rebuilt from ("undamaged and
    // at rest"). One copy per scene car, shared by every entry that names it.
    m_PristinePrefabs.assign(VehiclePrefabs.size(), Ref<GameObject>());
    for (size_t i = 0; i < VehiclePrefabs.size(); ++i) {
        GameObject* prefab = VehiclePrefabs[i].Get();
        if (!prefab || !prefab->scene() || !prefab->scene()->Internal_Live()) continue;
        for (size_t j = 0; j < i && !m_PristinePrefabs[i]; ++j)
            if (VehiclePrefabs[j].Get() == prefab) m_PristinePrefabs[i] = m_PristinePrefabs[j];
        if (m_PristinePrefabs[i]) continue;
        if (!m_PristineHolder) m_PristineHolder = std::make_unique<Scene>("Pristine cars", -1);
        GameObject* copy = Internal_CloneInto(*prefab, m_PristineHolder.get(), nullptr, false, Vector3::Zero(),
                                              Quaternion::Identity());
        if (!copy) continue;
        // The copy shares its meshes with the car, whose damage controller dents them in place:
        // the copy keeps meshes of its own.
        for (MeshFilter* mf : copy->GetComponentsInChildren<MeshFilter>(true))
            if (mf->mesh) mf->mesh = std::make_shared<Mesh>(*mf->mesh);
        for (MeshCollider* mc : copy->GetComponentsInChildren<MeshCollider>(true))
            if (mc->sharedMesh()) mc->SetSharedMesh(std::make_shared<Mesh>(*mc->sharedMesh()));
        m_PristinePrefabs[i] = Ref<GameObject>(copy);
    }

    // 8, 9.
    UpdateSelectedCars();
    Application::SetSleepTimeout(Application::kNeverSleep);
}

InitializePlayer* GameController::UpdateSelectedCar(InitializePlayer* player, CarController* car) {
    ResourcesSettings* res = B::ResourcesSettings();
    const Ref<GameObject>* rigTemplate = nullptr;
    if (res) rigTemplate = IsMobilePlatform() ? &res->PlayerControllerPrefab_ForMobile : &res->PlayerControllerPrefab;

    auto instantiateRig = [&]() -> InitializePlayer* {
        if (!rigTemplate || !*rigTemplate) {
            Debug::LogError("[{0}] GameController: Settings names no player rig template for this platform", gameObject().Name());
            return nullptr;
        }
        GameObject* go = Instantiate(*rigTemplate->Get());
        InitializePlayer* rig = go ? go->GetComponent<InitializePlayer>() : nullptr;
        if (!rig) Debug::LogError("[{0}] GameController: the player rig template {1} has no PlayerController on its root",
                                  gameObject().Name(), rigTemplate->Get()->Name());
        return rig;
    };

    if (player && player->Car() != car) {
        Destroy(&player->gameObject());
        player = instantiateRig();
    } else if (!player) {
        player = instantiateRig();
    }
    if (!player) return nullptr;

    if (player->Initialize(car)) {
        const std::string& name = player->Vehicle()->gameObject().Name();
        player->gameObject().SetName("PlayerController_" + name);
        Debug::Log("Player for {0} is initialized", name);
    }
    if (car) {
        // The run's control source (a script, or all-zero in the headless runner) replaces the
        // rig's input on the player's car.
        ApplyPlayerControlOverride(car);
        AudioListener* listener = car->GetComponent<AudioListener>();
        if (!listener) listener = car->gameObject().AddComponent<AudioListener>();
        listener->SetEnabled(true);
    }
    return player;
}

void GameController::UpdateSelectedCars() {
    Player1 = Ref<InitializePlayer>(UpdateSelectedCar(Player1.Get(), PlayerCar1.Get()));
}

void GameController::TryResetCar() {
    Vector3 position;
    Quaternion rotation = Quaternion::Identity();
    if (!StartPositions.empty() && StartPositions[0]) {
        position = StartPositions[0]->position();
        rotation = StartPositions[0]->rotation();
    }

    const GameObject* source = nullptr;
    CarController* old = PlayerCar1.Get();
    int vehicleIndex = old ? IndexOf(AllVehicles, static_cast<VehicleController*>(old)) : -1;
    if (old) {
        position = old->transform().position();
        rotation = old->transform().rotation();
    }
    if (vehicleIndex >= 0 && static_cast<size_t>(vehicleIndex) < VehiclePrefabs.size())
        source = RebuildSource(static_cast<size_t>(vehicleIndex));
    if (!source) {
        // No car yet, or a car the lists do not hold (an earlier rebuild of a spawned car): the
        // first car template serves.
        for (size_t i = 0; i < VehiclePrefabs.size(); ++i)
            if (IsCarTemplate(VehiclePrefabs[i])) { source = RebuildSource(i); break; }
    }
    if (!source) {
        Debug::LogError("[{0}] GameController: no template to rebuild the player's car from", gameObject().Name());
        return;
    }

    GameObject* go = Instantiate(*source, position + Vector3::Up() * 2.0f, rotation);
    // A copy of a parked (deactivated) scene car comes out parked too; the player's car drives.
    if (go && !go->activeSelf()) go->SetActive(true);
    CarController* car = go ? go->GetComponent<CarController>() : nullptr;
    if (!car) {
        Debug::LogError("[{0}] GameController: the template {1} holds no CarController", gameObject().Name(), source->Name());
        if (go) Destroy(go);
        return;
    }
    if (old) {
        GameObject* oldObject = &old->gameObject();
        if (vehicleIndex >= 0) AllVehicles[static_cast<size_t>(vehicleIndex)] = Ref<VehicleController>(car);
        if (int carIndex = IndexOf(AllCars, old); carIndex >= 0) AllCars[static_cast<size_t>(carIndex)] = Ref<CarController>(car);
        // A vehicle rebuilt from a copy of a scene car must not lose its template when that car
        // goes: the new car, a copy of it, takes its place as the template.
        for (Ref<GameObject>& t : VehiclePrefabs)
            if (t.Get() == oldObject) t = Ref<GameObject>(go);
        Destroy(oldObject);
    }
    PlayerCar1 = Ref<CarController>(car);
    UpdateSelectedCars();
}

GameController::GameController(const GameController& o) : Singleton<GameController>(o), GameControllerSettings(o) {}

GameController::~GameController() = default;

const GameObject* GameController::RebuildSource(size_t i) const {
    if (i < m_PristinePrefabs.size())
        if (const GameObject* pristine = m_PristinePrefabs[i].Get()) return pristine;
    return i < VehiclePrefabs.size() ? VehiclePrefabs[i].Get() : nullptr;
}

void GameController::SetNextCar() {
    if (AllCars.empty()) return;
    CarController* current = PlayerCar1.Get();
    if (current)
        if (AudioListener* l = current->GetComponent<AudioListener>()) l->SetEnabled(false);
    int count = static_cast<int>(AllCars.size());
    int n = current ? IndexOf(AllCars, current) + 1 : 1;
    n = MathExtentions::Repeat(n, 0, count - 1);
    // A car destroyed during play is passed over (at most one full round).
    for (int tries = 0; tries < count && !AllCars[static_cast<size_t>(n)]; ++tries)
        n = MathExtentions::Repeat(n + 1, 0, count - 1);
    PlayerCar1 = AllCars[static_cast<size_t>(n)];
    UpdateSelectedCars();
}

void GameController::ChangeTimeScale(float delta) {
    float scale = Mathf::Clamp(Time::timeScale() + delta, 0.1f, 2.0f);
    Time::SetTimeScale(scale);
    if (Text* label = TimeScaleText.Get()) {
        label->gameObject().SetActive(!Mathf::Approximately(scale, 1.0f));
        // Six significant digits: 1 + 0.1 + 0.1 + 0.1 reads "1.3", not "1.3000001".
        std::ostringstream s;
        s << scale;
        label->SetText("Time scale: " + s.str());
    }
}

void GameController::ReloadScene() {
    Scene* scene = SceneManager::GetActiveScene();
    if (!scene) return;
    // Sample scenes outside the build list reload by name.
    if (scene->buildIndex() >= 0) SceneManager::LoadScene(scene->buildIndex());
    else SceneManager::LoadScene(scene->name());
}

void GameController::Update() {
    if (Input::GetKeyDown(KeyCode::F2)) TryResetCar();
    if (Input::GetKeyDown(KeyCode::F3)) ReloadScene();
    if (Input::GetKeyDown(KeyCode::N)) SetNextCar();
    // A game held still (an advert on screen, the pause menu, the no-connection panel: each sets
    // the scale to 0, which these keys never reach themselves) is left still: one press would
    // otherwise set it running at 0.1 under the advert or the panel.
    if (Time::timeScale() == 0.0f) return;
    if (Input::GetKeyDown(KeyCode::KeypadPlus)) ChangeTimeScale(0.1f);
    if (Input::GetKeyDown(KeyCode::KeypadMinus)) ChangeTimeScale(-0.1f);
}

void GameController::OnDestroy() {
    if (!m_MobileButtonsWired) return;
    if (MobileUI* ui = MobileUI::Instance()) {
        if (Button* next = ui->SelectNextCarButton.Get()) next->RemoveListener(this);
        if (Button* restart = ui->RestartSceneButton.Get()) restart->RemoveListener(this);
    }
}

void GameController::Reflect(Reflector& r) {
    Singleton<GameController>::Reflect(r);
    r.Field("TimeScaleText", TimeScaleText);
    r.Field("StartPositions", StartPositions);
    r.Field("AllCars", AllCars);
    r.Method("TryResetCar", [this] { TryResetCar(); });
    r.Method("SetNextCar", [this] { SetNextCar(); });
    r.Method("UpdateSelectedCars", [this] { UpdateSelectedCars(); });
}

TG_REGISTER_COMPONENT(GameController);

} // namespace tg
