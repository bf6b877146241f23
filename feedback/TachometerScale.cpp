/*
 * Draws the dial behind the dashboard's needle: numbers, ticks and a red arc, fitted to the bound
 * car's MaxRPM and fuel cut. Initialize does all the work once per binding, cloning the two
 * reference objects for each mark; nothing is updated per frame. Needle angles come from the
 * CarStateUI it refers to, and every position passes through AngleFor and then OnDial, so the
 * scale agrees with the needle.
 */
#include "feedback/TachometerScale.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "feedback/Dashboard.h"
#include "vehicle/CarController.h"

namespace tg {

TG_REGISTER_COMPONENT(TachometerScale);

namespace tachometer {

// Keeps the numbers from crowding. Exactly 8000 still gets steps of 1000.
int LabelStep(float maxRpm) { return maxRpm > 8000 ? 2000 : 1000; }

std::vector<int> Marks(float maxRpm) {
    std::vector<int> out;
    // Written as a negated test so that NaN is turned away too; infinity would make the cast to
    // int below undefined.
    if (!(maxRpm > 0) || !std::isfinite(maxRpm)) return out;
    const int step = LabelStep(maxRpm);
    // The top mark is included when it falls on a step: 7000 gives 0 to 7000, 6500 stops at 6000,
    // and 9000 gives 0, 2000, 4000, 6000, 8000.
    for (int rpm = 0; rpm <= static_cast<int>(maxRpm) + 1e-3f; rpm += step) out.push_back(rpm);
    return out;
}

// The same blend as the needle's in CarStateUI::Update; change both together or the marks drift
// from the needle. From 120 to -120 degrees, 3000 of 6000 rpm gives 0, straight up.
float AngleFor(float rpm, float maxRpm, float zeroAngle, float maxAngle) {
    const float a = maxRpm > 0 ? Mathf::Clamp01(rpm / maxRpm) : 0.0f;
    return zeroAngle + (maxAngle - zeroAngle) * a;
}

// Must match the High limit in dashboard::BandFor, so that the needle enters the arc as the colour
// changes.
float RedZoneStart(float cutOffRpm) { return cutOffRpm - 300; }

// Angle 90 gives (-radius, 0), the left side of the dial.
Vector3 OnDial(float angle, float radius) {
    const float r = angle * Mathf::Deg2Rad;
    // The needle points up at angle 0 and turns counter-clockwise with a positive angle.
    return {-std::sin(r) * radius, std::cos(r) * radius, 0};
}

}  // namespace tachometer

void TachometerScale::Clear() {
    for (Ref<Text>& l : Labels)
        if (Text* t = l.Get()) Destroy(&t->gameObject());
    for (Ref<Image>& k : Ticks)
        if (Image* i = k.Get()) Destroy(&i->gameObject());
    Labels.clear();
    Ticks.clear();
}

bool TachometerScale::Initialize(VehicleController* vehicle) {
    InitializePlayer::Initialize(vehicle);
    Clear();
    CarController* car = Car();
    const CarStateUI* dash = Dashboard.Get();
    // The references are hidden before the early return below, so the patterns themselves never
    // show, with or without a car.
    if (Text* ref = LabelRef.Get()) ref->gameObject().SetActive(false);
    if (Image* ref = TickRef.Get()) ref->gameObject().SetActive(false);
    if (!car || !dash) {
        if (Image* red = RedZoneImage.Get()) red->gameObject().SetActive(false);
        return IsInitialized();
    }
    const float maxRpm = car->MaxRPM();
    const float zero = dash->ZeroRpmArrowAngle, full = dash->MaxRpmArrowAnle;
    auto angle = [&](float rpm) { return tachometer::AngleFor(rpm, maxRpm, zero, full); };

    const std::vector<int> marks = tachometer::Marks(maxRpm);
    const int step = tachometer::LabelStep(maxRpm);
    if (Text* ref = LabelRef.Get())
        for (int rpm : marks) {
            GameObject* go = Instantiate(ref->gameObject(), ref->transform().parent());
            go->SetActive(true);
            go->SetName(ref->gameObject().Name() + "_" + std::to_string(rpm / 1000));
            go->transform().SetLocalPosition(tachometer::OnDial(angle(static_cast<float>(rpm)), LabelRadius));
            // Numbers stay upright around the dial, while ticks are turned to point along the
            // radius.
            go->transform().SetLocalRotation(Quaternion::Identity());
            Text* label = go->GetComponent<Text>();
            label->SetText(std::to_string(rpm / 1000));
            Labels.emplace_back(label);
        }
    if (Image* ref = TickRef.Get())
        for (int rpm = 0; rpm <= static_cast<int>(maxRpm); rpm += step / 2) {
            const bool major = rpm % step == 0;
            GameObject* go = Instantiate(ref->gameObject(), ref->transform().parent());
            go->SetActive(true);
            go->SetName(ref->gameObject().Name() + "_" + std::to_string(rpm));
            const float a = angle(static_cast<float>(rpm));
            const float length = ref->transform().localScale().y * (major ? 1.0f : MinorTickScale);
            // A short tick keeps its outer end on the ring: its centre moves out by half the cut.
            const float cut = ref->rectTransform() ? ref->rectTransform()->sizeDelta.y * (1 - length) * 0.5f : 0.0f;
            // A tick 20 high, reference scale 1 and MinorTickScale 0.5 has length 0.5, so its
            // centre moves out by 20 * 0.5 * 0.5 = 5.
            go->transform().SetLocalPosition(tachometer::OnDial(a, TickRadius + cut));
            go->transform().SetLocalRotation(Quaternion::AngleAxis(a, Vector3::Forward()));
            Vector3 scale = ref->transform().localScale();
            scale.y = length;
            go->transform().SetLocalScale(scale);
            Ticks.emplace_back(go->GetComponent<Image>());
        }
    if (Image* red = RedZoneImage.Get()) {
        // The clamp keeps the arc on the dial. A red zone starting beyond maxRpm shrinks to no
        // sweep and is hidden below.
        const float from = Mathf::Clamp(tachometer::RedZoneStart(car->Engine.CutOffRPM), 0.0f, maxRpm);
        // With 120 to -120 degrees and both MaxRPM and cut-off at 6000, the arc starts at 5700, or
        // -108 degrees. The sweep is 12 degrees, a fill of 12 / 360, about 0.033.
        const float sweep = angle(from) - angle(maxRpm);   // positive: clockwise on the screen
        red->gameObject().SetActive(maxRpm > 0 && std::fabs(sweep) > 0);
        red->transform().SetLocalRotation(Quaternion::AngleAxis(angle(from), Vector3::Forward()));
        red->fillMethod = ImageFill::Radial360;
        // A dial whose angles grow with the revolutions has a negative sweep, so the arc must fill
        // the other way round.
        red->fillFromEnd = sweep < 0;
        red->SetFillAmount(std::fabs(sweep) / 360.0f);
    }
    return IsInitialized();
}

// Labels and Ticks are left out because Initialize rebuilds them.
void TachometerScale::Reflect(Reflector& r) {
    InitializePlayer::Reflect(r);
    r.Field("Dashboard", Dashboard);
    r.Field("LabelRef", LabelRef);
    r.Field("TickRef", TickRef);
    r.Field("RedZoneImage", RedZoneImage);
    r.Field("LabelRadius", LabelRadius);
    r.Field("TickRadius", TickRadius);
    r.Field("MinorTickScale", MinorTickScale);
}

} // namespace tg
