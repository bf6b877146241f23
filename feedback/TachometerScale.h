#pragma once
// The rev counter's scale, drawn for the car it is bound to: a number at every thousand
// revolutions (every two thousand for engines that rev past eight thousand), a tick at every
// number and half-way between, and a red band from where the dashboard turns red to the engine's
// maximum. The numbers and ticks follow the needle's own angles (the dashboard's), so the needle
// points at the number it reads. Part of the player rig; it only reads the car.

#include <vector>

#include "engine/core/Object.h"
#include "game/rig/InitializePlayer.h"

namespace tg {

class CarStateUI;
class Image;
class Text;

// Pure rules of the scale, apart from the component so they can be checked on their own.
namespace tachometer {
// Revolutions between two numbers: 1000, or 2000 past 8000 rpm, so a dial holds at most nine.
int LabelStep(float maxRpm);
// The revolutions that get a number, from 0 up to the maximum (none for a maximum of 0).
std::vector<int> Marks(float maxRpm);
// The needle's angle at these revolutions (degrees about the dial's z), as the dashboard turns it.
float AngleFor(float rpm, float maxRpm, float zeroAngle, float maxAngle);
// Where the red band starts: the dashboard's High band (300 below the fuel cut).
float RedZoneStart(float cutOffRpm);
// Position on the dial (canvas units from its centre) at this needle angle and radius.
Vector3 OnDial(float angle, float radius);
}  // namespace tachometer

class TachometerScale : public InitializePlayer {
    TG_COMPONENT(TachometerScale)
public:
    // ---- designer data ------------------------------------------------------------------
    Ref<CarStateUI> Dashboard;        // the needle's angles come from it
    Ref<Text> LabelRef;               // a number, copied once per mark (hidden after copying)
    Ref<Image> TickRef;               // a tick, copied per mark and half-mark (hidden after copying)
    Ref<Image> RedZoneImage;          // a ring filled round from the red band's start
    float LabelRadius = 100;          // canvas units from the dial's centre
    float TickRadius = 128;           // canvas units to the ticks' centres
    float MinorTickScale = 0.55f;     // length of a half-way tick against a numbered one

    // ---- live state ----------------------------------------------------------------------
    std::vector<Ref<Text>> Labels;    // one per mark, lowest first
    std::vector<Ref<Image>> Ticks;

    bool Initialize(VehicleController* vehicle) override;
    void Reflect(Reflector& r) override;

private:
    void Clear();
};

} // namespace tg
