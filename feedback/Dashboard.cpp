/*
 * Fills the dashboard's texts, needles, bars and icons from a vehicle, and never writes to that
 * vehicle. Initialize binds one vehicle: it drops what the previous binding made, then builds the
 * wheel icons and subscribes each to its part's health. From then on health colours arrive by
 * event, while Update polls speed, gear, revolutions, turbo and boost every frame. Gear and
 * revolution band are cached, so their text and colour fade are touched only on a change. The fade
 * is a coroutine shared through m_ColorHandle, so that at most one runs. The rules in the
 * dashboard namespace hold no state and take everything as arguments.
 */
#include "feedback/Dashboard.h"

#include <algorithm>
#include <string>

#include "damage/DamageableObject.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Registry.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/common/Extensions.h"
#include "game/common/Settings.h"
#include "vehicle/CarController.h"
#include "vehicle/Wheel.h"

namespace tg {

TG_REGISTER_COMPONENT(CarStateUI);

// ---- pure rules ------------------------------------------------------------------------------

namespace dashboard {

// The higher limit must be tested first, because a speed above it also passes the lower one. Both
// comparisons are strict: with a cut-off of 6000, 5701 is High, 5700 is still Medium, and 4500 is
// Low.
RpmState BandFor(float engineRpm, float cutOffRpm) {
    if (engineRpm > cutOffRpm - 300) return RpmState::High;
    if (engineRpm > cutOffRpm - 1500) return RpmState::Medium;
    return RpmState::Low;
}

std::string GearText(int gear) {
    if (gear < 0) return CarStateUI::RearGear;
    if (gear == 0) return CarStateUI::NeutralGear;
    return std::to_string(gear);
}

Color PartColor(float h, const PartHealthColors& c) {
    if (h >= 1) return c.Full;
    if (h <= 0) return c.Dead;
    return Color::Lerp(c.Low, c.High, h);
}

// One scale serves both axes, so the plan keeps the car's proportions. A farthest wheel at (3, 0,
// 4) with radius 20 has length 5 and scale 4, and its icon lands at (12, 16). The result has one
// entry per input, in the same order, which Initialize relies on to match positions to icons.
std::vector<Vector3> WheelIconPositions(const std::vector<Vector3>& local, float radius) {
    float farthest = 0;
    for (const Vector3& p : local) farthest = std::max(farthest, p.Magnitude());
    std::vector<Vector3> out;
    out.reserve(local.size());
    // All wheels at the car's origin would divide by zero; they are then drawn at the centre.
    const float scale = farthest > 0 ? radius / farthest : 0.0f;
    for (const Vector3& p : local) out.emplace_back(p.x * scale, p.z * scale, 0.0f);
    return out;
}

}  // namespace dashboard

// ---- binding ---------------------------------------------------------------------------------

PartHealthColors CarStateUI::HealthColors() const {
    // The braces fill PartHealthColors by position, so this order must follow the struct's: full,
    // high, low, dead.
    return {FullHPPartColor, HightHPPartColor, LowHPPartColor, DeadPartColor};
}

// The unit is written once, here. Missing settings fall back to km/h.
void CarStateUI::Awake() {
    if (Text* units = MeasurementUnits.Get())
        units->SetText(B::GameSettings() && B::GameSettings()->EnumMeasurementSystem == MeasurementSystem::Mile ? "mph"
                                                                                                              : "kmh");
}

// May be called again for another vehicle, or with none. Each step therefore copes with a missing
// car, and everything made by the last binding is removed before anything new is built.
bool CarStateUI::Initialize(VehicleController* vehicle) {
    InitializePlayer::Initialize(vehicle);
    // Ends the old parts' subscriptions before their icons are destroyed, so that a former vehicle
    // can no longer colour this dashboard.
    UnsubscribeAll();
    for (Ref<Image>& copy : WheelImages)
        if (Image* img = copy.Get()) Destroy(&img->gameObject());
    WheelImages.clear();

    CarController* car = Car();
    // These two groups are set both ways, on as well as off, because the next car may have what
    // the last one lacked.
    if (GameObject* turbo = TurboStateGO.Get()) turbo->SetActive(car && car->Engine.EnableTurbo);
    if (GameObject* boost = BoostStateGO.Get()) boost->SetActive(car && car->Engine.EnableBoost);

    VehicleController* v = Vehicle();
    if (v && WheelImageRef) {
        Image* ref = WheelImageRef.Get();
        std::vector<Vector3> local;
        int index = 0;
        // Empty wheel references are skipped for both lists at once, so local[i] always belongs to
        // WheelImages[i]. Skipping in only one of them would shift every later icon to the wrong
        // wheel.
        for (auto& wheelRef : v->Wheels) {
            Wheel* wheel = wheelRef.Get();
            if (!wheel) continue;
            GameObject* copyGo = Instantiate(ref->gameObject(), ref->transform().parent());
            copyGo->SetActive(true);  // the reference icon is hidden after the first binding
            copyGo->SetName(ref->gameObject().Name() + "_" + std::to_string(index++));
            Image* copy = copyGo->GetComponent<Image>();
            WheelImages.emplace_back(copy);
            local.push_back(wheel->LocalPositionOnAwake());
            SubscribeHealth(wheel, copy);
        }
        ref->gameObject().SetActive(false);
        // Placing waits until the loop has ended, since the scale depends on the farthest of all
        // the wheels.
        const auto placed = dashboard::WheelIconPositions(local, MaxLocalDistanceBetweenWheels);
        for (size_t i = 0; i < placed.size() && i < WheelImages.size(); ++i)
            if (Image* img = WheelImages[i].Get()) img->transform().SetLocalPosition(placed[i]);
    }

    if (Image* engineImg = EngineImage.Get()) {
        // Without an engine part there is no health to show, so the icon is hidden instead of
        // keeping a meaningless colour.
        if (car && car->EngineDamageableObject) SubscribeHealth(car->EngineDamageableObject.Get(), engineImg);
        else engineImg->gameObject().SetActive(false);
    }

    // The report section can outlive this component. It holds a Ref instead of a bare pointer and
    // answers null once the component is gone.
    Ref<CarStateUI> self(this);
    RunReport::AddSection("dashboard", [self] { return self ? self->ReportJson() : std::string("null"); });
    return IsInitialized();
}

// Colours the icon at once, then again on every health change. The handler captures this as a
// plain pointer, so the subscription must end before the component does; OnDestroy sees to that
// through UnsubscribeAll. Part and icon are held as Refs and checked on each call, because either
// may be destroyed earlier.
void CarStateUI::SubscribeHealth(DamageableObject* part, Image* image) {
    if (!part || !image) return;
    Ref<Image> icon(image);
    Ref<DamageableObject> partRef(part);
    OnChangeHealthPart(part, image);  // the icon starts with the part's present colour
    // One subscription per part, ended by its handle (a part subscribed again replaces it).
    ActionsDict[part] = part->OnChangeHealthAction.Subscribe([this, partRef, icon](float) {
        if (partRef && icon) OnChangeHealthPart(partRef.Get(), icon.Get());
    });
}

void CarStateUI::UnsubscribeAll() {
    ActionsDict.clear();  // each handle unsubscribes from its part
}

void CarStateUI::OnChangeHealthPart(DamageableObject* part, Image* image) {
    if (!part || !image) return;
    image->color = dashboard::PartColor(part->HealthPercent(), HealthColors());
}

void CarStateUI::OnDestroy() { UnsubscribeAll(); }

// Builds the JSON by hand, with every text passed through JsonQuote. A readout that is not
// assigned is reported as an empty string.
std::string CarStateUI::ReportJson() const {
    // Indexed by the value of RpmState, so the names must stay in the enum's order.
    static const char* kBands[] = {"Low", "Medium", "High"};
    const Text* speed = CurrentSpeedText.Get();
    const Text* gear = CurrentGearText.Get();
    const Text* units = MeasurementUnits.Get();
    std::string out = "{\"shown\": ";
    out += gameObject().activeInHierarchy() ? "true" : "false";
    out += ", \"speed\": " + JsonQuote(speed ? speed->text : "");
    out += ", \"units\": " + JsonQuote(units ? units->text : "");
    out += ", \"gear\": " + JsonQuote(gear ? gear->text : "");
    out += ", \"rpmBand\": " + JsonQuote(kBands[static_cast<int>(CurrentRpmState)]);
    out += ", \"wheelIcons\": " + std::to_string(WheelImages.size()) + "}";
    return out;
}

// ---- every frame -----------------------------------------------------------------------------

void CarStateUI::Update() {
    if (!IsInitialized()) return;
    VehicleController* v = Vehicle();
    if (!v) return;

    // The timer is tested before it is reduced, so the refresh comes on the frame after it runs
    // out. With 0.25 s set and frames of 0.125 s, two frames count down to 0 and the third writes
    // the speed. A setting of 0 refreshes every frame.
    if (UpdateSpeedTimer <= 0) {
        if (Text* speed = CurrentSpeedText.Get()) speed->SetText(std::to_string(ToInt(v->SpeedInHour())));
        UpdateSpeedTimer = UpdateSpeedTime;
    } else {
        UpdateSpeedTimer -= Time::deltaTime();
    }

    CarController* car = Car();
    // Speed works for any vehicle; everything below needs a car.
    if (!car) return;

    // While a gear change is under way the ring shows N, whichever gear is coming.
    const int g = car->ChangeGearTimer > 0 ? 0 : car->CurrentGear();
    if (g != CurrentGear) {
        CurrentGear = g;
        if (Text* gear = CurrentGearText.Get()) gear->SetText(dashboard::GearText(g));
    }

    // A designer MaxRPM of 0 would give a non-finite blend; treat it as an engine at rest.
    const float maxRpm = car->MaxRPM();
    // One fraction drives both needle and bar, so they cannot disagree: 3000 of 6000 rpm puts each
    // halfway between its zero and full setting. The clamp stops them at full when the engine
    // overruns MaxRPM.
    const float a = maxRpm > 0 ? Mathf::Clamp01(car->EngineRPM / maxRpm) : 0.0f;
    if (Transform* arrow = ArrowRotateTransform.Get())
        arrow->SetLocalRotation(Quaternion::AngleAxis(ZeroRpmArrowAngle + (MaxRpmArrowAnle - ZeroRpmArrowAngle) * a,
                                                      Vector3::Forward()));
    if (Image* fill = FillTachometrImage.Get()) fill->SetFillAmount(ZeroRpmFill + (MaxRpmFill - ZeroRpmFill) * a);

    // The band is measured from the fuel cut and not from MaxRPM, so the colour can change at any
    // needle position.
    const RpmState band = dashboard::BandFor(car->EngineRPM, car->Engine.CutOffRPM);
    if (band != CurrentRpmState) {
        CurrentRpmState = band;
        // A fade still running would go on writing its old target over the new one. The new fade
        // starts from the colour now shown, so breaking off the old one causes no jump.
        if (m_ColorHandle != 0) StopCoroutine(m_ColorHandle);
        m_ColorHandle = 0;
        const Color target = band == RpmState::High ? HighRpmColor : band == RpmState::Medium ? MediumRpmColor : LowRpmColor;
        m_ColorFinished = false;
        const uint64_t h = StartCoroutine(DoSetColor(target));
        // Should the fade reach its end inside StartCoroutine, it has already cleared
        // m_ColorHandle. Storing the returned handle then would leave it pointing at a finished
        // coroutine, which the flag prevents.
        if (!m_ColorFinished) m_ColorHandle = h;
    }

    if (car->Engine.EnableTurbo)
        if (Transform* turbo = TurboArrowTransform.Get())
            turbo->SetLocalRotation(Quaternion::AngleAxis(ZeroTurboAngle + (MaxTurboAngle - ZeroTurboAngle) * car->CurrentTurbo,
                                                          Vector3::Forward()));
    if (car->Engine.EnableBoost)
        if (Image* boost = BoostFillImage.Get()) {
            // Engine.BoostAmount is the size of the tank and the car's own BoostAmount what is
            // left in it. The test avoids dividing by an empty design value.
            const float tank = car->Engine.BoostAmount;
            const float f = tank > 0 ? Mathf::Clamp01(car->BoostAmount / tank) : 0.0f;
            boost->SetFillAmount(Mathf::Lerp(ZeroBoostFillAmount, MaxBoostFillAmount, f));
        }
}

// Fades text, ring and needle together, all starting from the gear text's colour. Without that
// text, start equals target and the others change at once. At speed 10 and frames of 0.02 s, t
// grows by 0.2 a frame, so the fade takes about 0.1 s.
Coroutine CarStateUI::DoSetColor(Color target) {
    float t = 0;
    const Color start = CurrentGearText ? CurrentGearText->color : target;
    auto apply = [this](Color c) {
        if (Text* gear = CurrentGearText.Get()) gear->color = c;
        if (Image* ring = GearCircleImage.Get()) ring->color = c;
        if (Image* arrow = ArrowImage.Get()) arrow->color = c;
    };
    while (t < 1) {
        t += Time::deltaTime() * ChangeColorSpeed;
        apply(Color::Lerp(start, target, t));
        co_await NextFrame();
    }
    // The last step can carry t past 1, so the exact target is written once more.
    apply(target);
    m_ColorHandle = 0;
    m_ColorFinished = true;
}

// Lists the designer data only; live state stays out. The strings are the names the fields are
// exposed under, so their spelling, MaxRpmArrowAnle included, must be kept.
void CarStateUI::Reflect(Reflector& r) {
    InitializePlayer::Reflect(r);
    r.Field("UpdateSpeedTime", UpdateSpeedTime);
    r.Field("CurrentSpeedText", CurrentSpeedText);
    r.Field("CurrentGearText", CurrentGearText);
    r.Field("MeasurementUnits", MeasurementUnits);
    r.Field("GearCircleImage", GearCircleImage);
    r.Field("ArrowImage", ArrowImage);
    r.Field("ArrowRotateTransform", ArrowRotateTransform);
    r.Field("ZeroRpmArrowAngle", ZeroRpmArrowAngle);
    r.Field("MaxRpmArrowAnle", MaxRpmArrowAnle);
    r.Field("FillTachometrImage", FillTachometrImage);
    r.Field("ZeroRpmFill", ZeroRpmFill);
    r.Field("MaxRpmFill", MaxRpmFill);
    r.Field("LowRpmColor", LowRpmColor);
    r.Field("MediumRpmColor", MediumRpmColor);
    r.Field("HighRpmColor", HighRpmColor);
    r.Field("ChangeColorSpeed", ChangeColorSpeed);
    r.Field("TurboStateGO", TurboStateGO);
    r.Field("TurboArrowTransform", TurboArrowTransform);
    r.Field("ZeroTurboAngle", ZeroTurboAngle);
    r.Field("MaxTurboAngle", MaxTurboAngle);
    r.Field("BoostStateGO", BoostStateGO);
    r.Field("BoostFillImage", BoostFillImage);
    r.Field("ZeroBoostFillAmount", ZeroBoostFillAmount);
    r.Field("MaxBoostFillAmount", MaxBoostFillAmount);
    r.Field("FullHPPartColor", FullHPPartColor);
    r.Field("HightHPPartColor", HightHPPartColor);
    r.Field("LowHPPartColor", LowHPPartColor);
    r.Field("DeadPartColor", DeadPartColor);
    r.Field("MaxLocalDistanceBetweenWheels", MaxLocalDistanceBetweenWheels);
    r.Field("WheelImageRef", WheelImageRef);
    r.Field("EngineImage", EngineImage);
}

} // namespace tg
