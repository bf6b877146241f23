#pragma once
// The game's moments ask for adverts through the advert controller's shared request value; the
// controller of the loaded scene shows one as soon as it is ready.

namespace tg {

enum class AdvertKind { Interstitial = 1, RewardedInterstitial = 2 };

// AdsController::adcounter := kind.
void RequestAdvert(AdvertKind kind);

} // namespace tg
