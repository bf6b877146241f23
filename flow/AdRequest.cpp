/*
 * Stores the kind's number, so a later request overwrites an earlier one.
 */
#include "flow/AdRequest.h"

#include "ads/AdsController.h"

namespace tg {

void RequestAdvert(AdvertKind kind) { AdsController::adcounter = static_cast<int>(kind); }

} // namespace tg
