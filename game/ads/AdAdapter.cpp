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
    // One listener per adapter: the sequencer outlives the scenes and each scene's feed
    // initialises its adapters again, so listeners kept from earlier initialisations
    // would pile up and handle every event once per feed read.
    alive_ = std::make_shared<int>(0);
    if (sdk_) sdk_->listen(alive_, std::move(fn));
}

} // namespace talon
