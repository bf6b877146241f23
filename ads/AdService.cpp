#include "ads/AdService.h"

#include <utility>

namespace tg {

namespace {
std::shared_ptr<IAdService>& Installed() {
    static std::shared_ptr<IAdService> service;
    return service;
}
} // namespace

IAdService* AdService::Current() { return Installed().get(); }

void AdService::Install(std::shared_ptr<IAdService> service) { Installed() = std::move(service); }

} // namespace tg
