#include "game/ads/AdAdapter.h"

#include "game/ads/AdsSequence.h"

namespace talon {

AdAdapter::AdAdapter(const char* network) {
    if (AdNetworks* ads = AdNetworks::current()) sdk_ = ads->network(network);
}

bool AdAdapter::testMode() {
    return AdsSequence::instance && AdsSequence::instance->Test_Ads;
}

void AdAdapter::listen(std::function<void(const AdEvent&)> fn) {
    if (sdk_) sdk_->listen(alive_, std::move(fn));
}

} // namespace talon
