/*
 * Retries on each fixed step until the player's car has a trailer connected or `TrySeconds` have
 * gone by, then latches `m_Done` and does nothing more. A missing controller, car or nearby
 * trailer just lets the clock run on.
 */
#include "flow/TowAtStart.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/GameController.h"
#include "vehicle/CarController.h"
#include "vehicle/TrailerController.h"

namespace tg {

TG_REGISTER_COMPONENT(TowAtStart);

void TowAtStart::FixedUpdate() {
    if (m_Done) return;
    m_Elapsed += Time::fixedDeltaTime();
    GameController* gc = GameController::Instance();
    CarController* car = gc ? gc->PlayerCar1.Get() : nullptr;
    // Comes before the toggle below, which would unhitch a trailer that is already connected.
    if (car && car->ConnectedTrailer) {
        m_Hitched = m_Done = true;
    } else if (car && car->NearestTrailer) {
        // The hitch's own toggle, as the T key would press it.
        car->TryConnectDisconnectTrailer();
        m_Hitched = m_Done = car->ConnectedTrailer.Get() != nullptr;
    }
    if (!m_Done && m_Elapsed >= TrySeconds) {
        Debug::Log("TowAtStart: no trailer at the hitch of the player's car; it drives alone");
        m_Done = true;
    }
}

void TowAtStart::Reflect(Reflector& r) { r.Field("TrySeconds", TrySeconds); }

} // namespace tg
