/*
 * Browses, sells and selects vehicles on a turntable; the shared base does the work and reaches
 * each showroom's own list and index through virtual calls. Awake fills an empty list, Start then
 * picks the vehicle from the saved selection, and Next and Previous move the index, the visible
 * model, the buy panel and the name together. Coins, selection and ownership live in Prefs, so
 * they carry over between showrooms and levels. Update keeps the balance label current and turns
 * the view, while OnEnable and OnDisable hand the turntable from one showroom to the other.
 */
#include "flow/VehicleShowroom.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/common/Settings.h"
#include "flow/SavedProgress.h"

namespace tg {

TG_REGISTER_COMPONENT(Car_Select);
TG_REGISTER_COMPONENT(Bike_Select);

namespace {

// a + (b − a) × t with t limited to 0 … 1.
float Lerp(float a, float b, float t) { return a + (b - a) * Mathf::Clamp01(t); }

// An unset reference is skipped, so a scene may leave out any panel or model.
void SetShown(const Ref<GameObject>& go, bool shown) {
    if (GameObject* g = go.Get()) g->SetActive(shown);
}

// The display models of a roster-filled showroom live under the turntable's root as
// "Showroom_<index>"; both showrooms share them.
GameObject* DisplayModel(Transform& root, int index, const RosterVehicle& v) {
    const std::string name = "Showroom_" + std::to_string(index);
    // A model the other showroom has already made is reused as it stands, visible or not.
    if (Transform* existing = root.Find(name)) return &existing->gameObject();
    GameObject* original = v.Template.Get();
    if (!original) {
        Debug::LogError("Showroom: roster vehicle {0} (\"{1}\") has no template", index, v.Name);
        return nullptr;
    }
    GameObject* model = Instantiate(*original, root.position(), root.rotation(), &root);
    model->SetName(name);
    // Hidden at birth; otherwise all the roster's models would stand in one another on the
    // turntable.
    model->SetActive(false);
    return model;
}

} // namespace

int VehicleShowroom::CurrentVehicle() const { return Index() == -1 ? Count() - 1 : Index(); }

// Goes by the models' active flags rather than the index, and returns the lowest index if several
// are active.
int VehicleShowroom::ShownVehicle() const {
    for (int i = 0; i < Count(); ++i)
        if (GameObject* g = Entry(i).vehicle.Get(); g && g->activeSelf()) return i;
    return -1;
}

// `m_Kinds` is filled only from the roster, so an empty one marks a designer's list, where every
// vehicle counts as the showroom's own.
bool VehicleShowroom::OfOwnKind(int index) const {
    if (m_Kinds.empty()) return true;
    return index >= 0 && index < static_cast<int>(m_Kinds.size()) && m_Kinds[static_cast<size_t>(index)] == Kind();
}

void VehicleShowroom::ShowModel(int index, bool shown) {
    if (index < 0 || index >= Count()) return;
    SetShown(Entry(index).vehicle, shown);
}

// Swaps the buy panel and the Next button so that just one of them shows. `index` must be in the
// list, since the price is read without a range check.
void VehicleShowroom::UpdateBuyPanel(int index) {
    if (SavedProgress::IsOwned(index)) {
        SetShown(Buy_Panel, false);
        SetShown(Next_btn, true);
    } else {
        SetShown(Buy_Panel, true);
        SetShown(Next_btn, false);
        if (Text* t = vehicle_cost.Get()) t->SetText(std::to_string(Entry(index).price));
    }
}

void VehicleShowroom::RefreshName() {
    Text* t = vehicle_name.Get();
    if (!t) return;
    const RosterVehicle* v = nullptr;
    // A designer's list has no roster names, so its label is cleared. `At` also returns null for
    // an index beyond the roster.
    if (VehicleRoster* roster = m_Kinds.empty() ? nullptr : VehicleRoster::Get()) v = roster->At(CurrentVehicle());
    t->SetText(v ? v->Name : std::string());
}

void VehicleShowroom::Awake() {
    // A list set in the scene is kept, and `m_Kinds` stays empty with it.
    if (Count() > 0) return;
    VehicleRoster* roster = VehicleRoster::Get();
    Transform* root = vehicleRoot.Get();
    if (!roster || !root) {
        Debug::LogError("[{0}] {1}: no vehicles, and no roster or vehicleRoot to fill them from", gameObject().Name(), TypeName());
        return;
    }
    std::vector<ShowroomVehicle> vehicles;
    for (int i = 0; i < roster->Count(); ++i) {
        const RosterVehicle& v = *roster->At(i);
        ShowroomVehicle s;
        // A vehicle without a template still gets a record, with a null model. Leaving it out
        // would shift the later entries, and the list index would no longer be the vehicle index
        // that prices and ownership keys use.
        s.vehicle = Ref<GameObject>(DisplayModel(*root, i, v));
        s.price = v.Price;
        s.speed = v.Speed;
        s.brake = v.Brake;
        s.engine = v.Engine;
        s.nitro = v.Nitro;
        vehicles.push_back(s);
        m_Kinds.push_back(v.Kind);
    }
    FillFrom(vehicles);
}

void VehicleShowroom::Start() {
    if (Text* t = Total_Coin.Get()) t->SetText(std::to_string(Prefs::GetInt(SavedKeys::TotalCoin)));
    const int n = Count();
    if (n == 0) return;
    int selected = Prefs::GetInt(SelectionKey());
    // A stored index outside a list that has since become shorter shows vehicle 0.
    if (selected < 0 || selected >= n) selected = 0;
    bool moved = false;
    // The saved index may point at the other kind. With kinds Car, Car, Bike and index 0 stored,
    // the bike showroom moves on to 2. If the roster has none of this kind, the selection stays
    // where it was.
    if (!OfOwnKind(selected))
        for (int i = 0; i < n; ++i)
            if (OfOwnKind(i)) {
                selected = i;
                moved = true;
                break;
            }
    ShowModel(selected, true);
    // Must come before the ratings and the name, which both read the current vehicle through the
    // index.
    SetIndex(selected);
    SetShown(Buy_Panel, false);
    // A bike showroom opened on a fresh install starts on its first bike, which is for sale.
    if (moved) UpdateBuyPanel(selected);
    if (ShowsRatingsAtStart()) Specification();
    RefreshName();
}

// Moves one place forward, whatever the kind. With three vehicles the stored index goes 0, 1, −1,
// 0 while models 0, 1, 2, 0 are shown.
void VehicleShowroom::NextStep() {
    const int n = Count();
    int index = Index() + 1;
    LogNext(index);
    // Reached when the index is held as N − 1 itself, as after a wrap backwards, a selection or a
    // saved last vehicle; from −1 the sum is already 0.
    if (index > n - 1) index = 0;
    LogNext(index);
    SetIndex(index);
    // Needs the real index, so it runs before the last vehicle's index is replaced by −1.
    UpdateBuyPanel(index);
    if (index == n - 1) {
        ShowModel(n - 1, true);
        // With a single vehicle there is no neighbour to hide.
        if (n >= 2) ShowModel(n - 2, false);
        SetIndex(-1);
        return;
    }
    // Overrides the panel just set: vehicle 0 is never offered for sale, even before its ownership
    // key is written, because selecting it grants it.
    if (index == 0) {
        SetShown(Buy_Panel, false);
        SetShown(Next_btn, true);
        ShowModel(n - 1, false);
    }
    ShowModel(index, true);
    if (index > 0) ShowModel(index - 1, false);
}

// Moves one place back, again whatever the kind, and hides the model that stood one place ahead.
void VehicleShowroom::PreviousStep() {
    const int n = Count();
    LogPrevious(Index());
    int index = Index() - 1;
    if (index < 0) {
        ShowModel(n - 1, true);
        ShowModel(0, false);
        // Stored as N − 1, not −1, so the next step back leads to N − 2.
        SetIndex(n - 1);
        UpdateBuyPanel(n - 1);
        return;
    }
    SetIndex(index);
    UpdateBuyPanel(index);
    // The same exception for vehicle 0 as in NextStep.
    if (!SavedProgress::IsOwned(index) && index == 0) {
        SetShown(Buy_Panel, false);
        SetShown(Next_btn, true);
    }
    ShowModel(index, true);
    ShowModel(index + 1, false);
}

void VehicleShowroom::Next_Vehicle() {
    if (Count() == 0) return;
    // One step for a designer list; over the roster, steps until a vehicle of this showroom's
    // kind is on show (at most one round).
    for (int i = 0; i < Count(); ++i) {
        NextStep();
        // Checks CurrentVehicle rather than the raw index, so a last vehicle held as −1 is judged
        // by its own kind. With kinds Car, Bike, Car, Next from 0 passes 1 and stops at 2. A
        // designer's list stops after the first step.
        if (OfOwnKind(CurrentVehicle())) break;
    }
    // Done once after the loop, so the names of vehicles passed over are never written.
    RefreshName();
}

void VehicleShowroom::Pre_Vehicle() {
    if (Count() == 0) return;
    for (int i = 0; i < Count(); ++i) {
        PreviousStep();
        if (OfOwnKind(CurrentVehicle())) break;
    }
    RefreshName();
}

void VehicleShowroom::Specification() {
    if (Count() == 0) return;
    const ShowroomVehicle v = Entry(CurrentVehicle());
    auto bar = [](const Ref<Image>& image, int rating) {
        // A rating of 75 fills three quarters of the bar.
        if (Image* i = image.Get()) i->SetFillAmount(static_cast<float>(rating) / 100.0f);
    };
    bar(spec_speed, v.speed);
    bar(spec_break, v.brake);
    bar(spec_engine, v.engine);
    bar(spec_nitro, v.nitro);
    WriteRatingNumbers(v);
}

void VehicleShowroom::SelectCurrent() {
    if (Count() == 0) return;
    // Turns −1 into a real index before it is saved; Start would read a stored −1 as out of range
    // and show vehicle 0 instead of the last.
    if (Index() == -1) SetIndex(Count() - 1);
    Prefs::SetInt(SelectionKey(), Index());
    if (Index() == 0) Prefs::SetInt(SavedKeys::PurchasedVehicleKey(0), 1);
}

// Buys and selects in one go: takes the price, saves the vehicle as the selection and marks it
// owned. With too few coins nothing is saved and the panel stays.
void VehicleShowroom::Buy_Vehicle() {
    if (Count() == 0) return;
    if (Index() == -1) SetIndex(Count() - 1);
    const int index = Index();
    const int price = Entry(index).price;
    const int balance = Prefs::GetInt(SavedKeys::TotalCoin);
    // An exact balance is enough: 500 coins buy a vehicle at 500 and leave 0.
    if (balance < price) return;
    SetShown(Buy_Panel, false);
    SetShown(Next_btn, true);
    Prefs::SetInt(SavedKeys::TotalCoin, balance - price);
    Prefs::SetInt(SelectionKey(), index);
    Prefs::SetInt(SavedKeys::PurchasedVehicleKey(index), 1);
}

void VehicleShowroom::Quit_Game() { Application::Quit(); }

void VehicleShowroom::ShowLevelSelection() {
    SetShown(Mainmenu, false);
    SetShown(Level_selection_panel, true);
}

void VehicleShowroom::ShowMainMenu() {
    SetShown(Mainmenu, true);
    SetShown(Level_selection_panel, false);
}

void VehicleShowroom::Update() {
    // Read again on every frame, so a purchase shows without the buying code touching the label.
    if (Text* t = Total_Coin.Get()) t->SetText(std::to_string(Prefs::GetInt(SavedKeys::TotalCoin)));

    // One finger: a touch, or (on a desktop not in touch mode) the left mouse button held down
    // over the scene rather than over a control.
    int fingers = Input::touchCount();
    bool moving = false;
    float dragX = 0;  // px since the last frame
    if (fingers == 1) {
        const Touch t = Input::GetTouch(0);
        moving = t.phase == TouchPhase::Moved;
        dragX = t.deltaPosition.x;
    } else if (fingers == 0 && !Input::mouseAsTouch() && Input::GetMouseButton(0)) {
        const Vector3 m = Input::mousePosition();
        const Vector2 now{m.x, m.y};
        // The first frame of a press only records the position; the drag is measured from the
        // second frame on, so the view does not jump by the distance from an old position.
        if (m_MouseDragging) {
            fingers = 1;
            dragX = now.x - m_LastMouse.x;
            moving = dragX != 0 || now.y != m_LastMouse.y;
        } else if (!UISystem::IsPointerOverUI(now)) {
            m_MouseDragging = true;
            fingers = 1;
        }
        m_LastMouse = now;
    }
    // Releasing the button ends the drag, and the next press must again start away from the
    // controls.
    if (!Input::GetMouseButton(0)) m_MouseDragging = false;

    const float dt = Time::deltaTime();
    Camera* cam = Camera::main();
    if (fingers == 1 && moving) {
        // The drag is limited to 2 px a frame, so at speed 5 the target is at most 10 degrees a
        // frame. At dt = 0.02 the step covers 6 % of the gap: from 0.1 towards 10 it becomes
        // 0.694.
        x = Lerp(x, Mathf::Clamp(dragX, -2.0f, 2.0f) * cameraRotateSpeed, dt * 3);
        if (cam) cam->fieldOfView = Lerp(Mathf::Clamp(cam->fieldOfView, 50.0f, 60.0f), 50.0f, dt);
    } else if (fingers != 1) {
        // Left alone, the step eases back to the slow orbit, 0.1 degrees a frame at speed 5, and
        // the view widens towards 60.
        x = Lerp(x, cameraRotateSpeed * 0.02f, dt * 3);
        if (cam) cam->fieldOfView = Lerp(cam->fieldOfView, 60.0f, dt);
    }
    if (Transform* root = vehicleRoot.Get()) transform().RotateAround(root->position(), Vector3::Up(), x);
}

void VehicleShowroom::OnEnable() {
    // Switching showrooms: the one coming back shows its vehicle again.
    if (Internal_Started()) {
        ShowModel(CurrentVehicle(), true);
        // The panel reads the entry directly and needs a non-empty list; the other calls here
        // check for themselves.
        if (Count() > 0) UpdateBuyPanel(CurrentVehicle());
        Specification();
        RefreshName();
    }
}

void VehicleShowroom::OnDisable() {
    // Clears the turntable for the other showroom, whose models may stand under the same root.
    if (Internal_Started()) ShowModel(CurrentVehicle(), false);
}

// ---- the car showroom -----------------------------------------------------------------------

void CarPrefab::Reflect(Reflector& r) {
    r.Field("vehicle", vehicle);
    r.Field("price", price);
    r.Field("speed", speed);
    // The data name differs from the member; changing the string would cut the link to saved
    // scenes.
    r.Field("Break", brake);
    r.Field("engine", engine);
    r.Field("nitro", nitro);
}

// Returns a copy of the shared part, so changing it leaves the list as it was. The index is not
// checked here; callers keep it in 0 … N − 1.
ShowroomVehicle Car_Select::Entry(int index) const { return Car_prefabs[static_cast<size_t>(index)]; }
const char* Car_Select::SelectionKey() const { return SavedKeys::CurrentCar; }

void Car_Select::FillFrom(const std::vector<ShowroomVehicle>& vehicles) {
    Car_prefabs.clear();
    for (const ShowroomVehicle& v : vehicles) {
        CarPrefab p;
        // Assigns just the base part, which holds all the values; CarPrefab adds only its own data
        // names.
        static_cast<ShowroomVehicle&>(p) = v;
        Car_prefabs.push_back(p);
    }
}

void Car_Select::LogNext(int index) const { Debug::Log("Index Number next{0}", index); }

void Car_Select::More_Games() {
    if (GameSettings* g = B::GameSettings()) Application::OpenURL(g->StorePageAddress);
}

void Car_Select::Privacy_policy() {
    if (GameSettings* g = B::GameSettings()) Application::OpenURL(g->PrivacyPolicyAddress);
}

void Car_Select::Reflect(Reflector& r) {
    r.Field("Total_Coin", Total_Coin);
    r.Field("Buy_Panel", Buy_Panel);
    r.Field("Next_btn", Next_btn);
    r.Field("Mainmenu", Mainmenu);
    r.Field("Level_selection_panel", Level_selection_panel);
    r.Field("cameraRotateSpeed", cameraRotateSpeed);
    r.Field("vehicleRoot", vehicleRoot);
    r.Field("vehicle_cost", vehicle_cost);
    r.Field("spec_speed", spec_speed);
    r.Field("spec_break", spec_break);
    r.Field("spec_engine", spec_engine);
    r.Field("spec_nitro", spec_nitro);
    r.Field("vehicle_name", vehicle_name);
    r.Field("Car_prefabs", Car_prefabs);
    r.Field("car_index", car_index);
    r.Field("x", x);
    // These lambdas hold `this`, so they may be called only while the component exists.
    r.Method("Next_Vehicle", [this] { Next_Vehicle(); });
    r.Method("Pre_Vehicle", [this] { Pre_Vehicle(); });
    r.Method("Specification", [this] { Specification(); });
    r.Method("Select_Car", [this] { Select_Car(); });
    r.Method("Buy_Vehicle", [this] { Buy_Vehicle(); });
    r.Method("Next_Scene", [this] { Next_Scene(); });
    r.Method("Back_menu", [this] { Back_menu(); });
    r.Method("Free_coins", [this] { Free_coins(); });
    r.Method("Quit_Game", [this] { Quit_Game(); });
    r.Method("More_Games", [this] { More_Games(); });
    r.Method("Privacy_policy", [this] { Privacy_policy(); });
}

// ---- the bike showroom ----------------------------------------------------------------------

void BikePrefab::Reflect(Reflector& r) {
    r.Field("vehicle", vehicle);
    r.Field("price", price);
    r.Field("Speedspec", speed);
    r.Field("Breakspec", brake);
    r.Field("Enginespec", engine);
    r.Field("Nitrospec", nitro);
}

ShowroomVehicle Bike_Select::Entry(int index) const { return Bike_prefabs[static_cast<size_t>(index)]; }
const char* Bike_Select::SelectionKey() const { return SavedKeys::CurrentBike; }

void Bike_Select::FillFrom(const std::vector<ShowroomVehicle>& vehicles) {
    Bike_prefabs.clear();
    for (const ShowroomVehicle& v : vehicles) {
        BikePrefab p;
        static_cast<ShowroomVehicle&>(p) = v;
        Bike_prefabs.push_back(p);
    }
}

void Bike_Select::Select_Bike() { SelectCurrent(); }

// Gets the index from before the step, so −1 can appear here.
void Bike_Select::LogPrevious(int index) const { Debug::Log("Pre_index{0}", index); }

void Bike_Select::WriteRatingNumbers(const ShowroomVehicle& v) {
    auto label = [](const Ref<Text>& t, int rating) {
        if (Text* text = t.Get()) text->SetText(std::to_string(rating));
    };
    // The same order as the bars: speed, brake, engine, nitro.
    label(a, v.speed);
    label(b, v.brake);
    label(c, v.engine);
    label(d, v.nitro);
}

void Bike_Select::Reflect(Reflector& r) {
    r.Field("Total_Coin", Total_Coin);
    r.Field("Buy_Panel", Buy_Panel);
    r.Field("Next_btn", Next_btn);
    r.Field("mainmenu", Mainmenu);
    r.Field("Level_Selection_Panel", Level_selection_panel);
    r.Field("cameraRotateSpeed", cameraRotateSpeed);
    r.Field("vehicleRoot", vehicleRoot);
    r.Field("vehicle_cost", vehicle_cost);
    // These four names bind the bar images; the ratings themselves are in the records, under names
    // such as "Speedspec".
    r.Field("Speed", spec_speed);
    r.Field("Break", spec_break);
    r.Field("Engine", spec_engine);
    r.Field("Nitro", spec_nitro);
    r.Field("a", a);
    r.Field("b", b);
    r.Field("c", c);
    r.Field("d", d);
    r.Field("vehicle_name", vehicle_name);
    r.Field("Bike_prefabs", Bike_prefabs);
    r.Field("bike_index", bike_index);
    r.Field("x", x);
    r.Method("Next_Vehicle", [this] { Next_Vehicle(); });
    r.Method("Pre_Vehicle", [this] { Pre_Vehicle(); });
    r.Method("Specification", [this] { Specification(); });
    r.Method("Select_Bike", [this] { Select_Bike(); });
    r.Method("Buy_Vehicle", [this] { Buy_Vehicle(); });
    r.Method("Start_levels", [this] { Start_levels(); });
    r.Method("Back_to_mainmenu", [this] { Back_to_mainmenu(); });
    r.Method("Free_coins", [this] { Free_coins(); });
    r.Method("Quit_Game", [this] { Quit_Game(); });
}

} // namespace tg
