#pragma once
// The dashboard of the player's car: digital speed with its unit, the gear in a ring, a
// tachometer needle and bar whose colour follows the revolution band, a turbo needle, a boost bar
// and a plan view of the car with every wheel and the engine coloured by its health. It is part
// of the player rig and only reads the car.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Coroutine.h"
#include "engine/math/Geometry.h"
#include "game/rig/InitializePlayer.h"

namespace tg {

class Text;
class Image;
class DamageableObject;

enum class RpmState { Low = 0, Medium = 1, High = 2 };

// Colours of the plan view's part icons, by health.
struct PartHealthColors {
    Color Full;   // health 1
    Color High;   // damaged, health near 1
    Color Low;    // damaged, health near 0
    Color Dead;   // health 0
};

// Pure rules of the dashboard, apart from the component so they can be checked on their own.
namespace dashboard {
// Revolution band against the fuel-cut speed c: High above c − 300, Medium above c − 1500.
RpmState BandFor(float engineRpm, float cutOffRpm);
// "R" below 0, "N" at 0, the number otherwise.
std::string GearText(int gear);
Color PartColor(float healthPercent, const PartHealthColors& colors);
// Icon positions (plan-view units) for wheels at these positions in the car's own axes: the car's
// right axis maps to the icon's x, its forward axis to the icon's y, the farthest wheel at `radius`.
std::vector<Vector3> WheelIconPositions(const std::vector<Vector3>& wheelLocalPositions, float radius);
}  // namespace dashboard

class CarStateUI : public InitializePlayer {
    TG_COMPONENT(CarStateUI)
public:
    static constexpr const char* NeutralGear = "N";
    static constexpr const char* RearGear = "R";

    // ---- designer data ------------------------------------------------------------------
    float UpdateSpeedTime = 0;            // s between speed refreshes (0: every frame)
    Ref<Text> CurrentSpeedText;
    Ref<Text> CurrentGearText;
    Ref<Text> MeasurementUnits;
    Ref<Image> GearCircleImage;
    Ref<Image> ArrowImage;
    Ref<Transform> ArrowRotateTransform;
    float ZeroRpmArrowAngle = 0;          // deg about local z at 0 rpm
    float MaxRpmArrowAnle = 0;            // deg at the engine's MaxRPM
    Ref<Image> FillTachometrImage;
    float ZeroRpmFill = 0;
    float MaxRpmFill = 0;
    Color LowRpmColor = Color::Black();
    Color MediumRpmColor = Color::Black();
    Color HighRpmColor = Color::Black();
    float ChangeColorSpeed = 10;          // whole colour changes per second
    Ref<GameObject> TurboStateGO;
    Ref<Transform> TurboArrowTransform;
    float ZeroTurboAngle = 0;             // deg at no turbo
    float MaxTurboAngle = -90;            // deg at full turbo
    Ref<GameObject> BoostStateGO;
    Ref<Image> BoostFillImage;
    float ZeroBoostFillAmount = 0;
    float MaxBoostFillAmount = 1;
    Color FullHPPartColor = Color::Black();
    Color HightHPPartColor = Color::Black();
    Color LowHPPartColor = Color::Black();
    Color DeadPartColor = Color::Black();
    float MaxLocalDistanceBetweenWheels = 20;  // plan-view units of the farthest wheel
    Ref<Image> WheelImageRef;
    Ref<Image> EngineImage;

    // ---- live state ----------------------------------------------------------------------
    int CurrentGear = 0;
    float UpdateSpeedTimer = 0;           // s
    RpmState CurrentRpmState = RpmState::Low;
    std::vector<Ref<Image>> WheelImages;  // one per wheel, in the vehicle's wheel order

    bool Initialize(VehicleController* vehicle) override;
    void OnChangeHealthPart(DamageableObject* part, Image* image);
    Coroutine DoSetColor(Color target);
    PartHealthColors HealthColors() const;
    // The "dashboard" section of the run's summary line: what the readouts show.
    std::string ReportJson() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Reflector& r) override;

private:
    void SubscribeHealth(DamageableObject* part, Image* image);
    void UnsubscribeAll();

    uint64_t m_ColorHandle = 0;
    bool m_ColorFinished = false;
    // Every health subscription made, for removal (the part and the icon it colours).
    std::map<DamageableObject*, Subscription> ActionsDict;  // each part's health subscription
};

} // namespace tg
