/*
 * Gates advert requests on the off switch and passes them to one client, either a replacement
 * given at run time or the built-in house adverts. The house client holds the state of a single
 * panel, which View copies out, and counts it down in the engine's pass after late update. A
 * reward callback waits with the panel or in the refused list until that pass, or an early close,
 * answers it. The countdown therefore needs Install to have given the service to the engine.
 */
#include "platform/Adverts.h"

#include <cmath>

#include "platform/Log.h"
#include "platform/StoredSettings.h"

namespace lanehop {

namespace {
std::unique_ptr<AdvertClient>& Replacement() {
    static std::unique_ptr<AdvertClient> client;
    return client;
}
}  // namespace

// ---------------------------------------------------------------- the switch and the client

bool Adverts::Enabled() {
    return !disabledForRun && StoredSettings::GetInt(kOffKey, 0) != 1;
}

AdvertClient& Adverts::Client() {
    if (auto& c = Replacement()) return *c;
    return HouseAdverts::Get();
}

void Adverts::Use(std::unique_ptr<AdvertClient> client) {
    // The former client is destroyed here, so a reference from Client must not be kept across this
    // call. Null brings the house adverts back.
    Replacement() = std::move(client);
}

void Adverts::Install() {
    Engine::Get().AddService(&HouseAdverts::Get());
}

void AdvertClient::ShowBanner() {
    if (Adverts::Enabled()) DoShowBanner();
}

bool AdvertClient::InterstitialAvailable() {
    return Adverts::Enabled() && DoInterstitialAvailable();
}

bool AdvertClient::ShowInterstitial() {
    if (!InterstitialAvailable()) return false;
    DoShowInterstitial();
    return true;
}

bool AdvertClient::RewardedAvailable() {
    return Adverts::Enabled() && DoRewardedAvailable();
}

void AdvertClient::ShowRewarded(RewardedDone done) {
    // Calling an empty function would throw, so a missing callback becomes one that does nothing.
    if (!done) done = [](bool, std::string_view) {};
    if (!RewardedAvailable()) {
        LogWarn("rewarded advert asked for while none is available");
        Refuse(std::move(done));
        return;
    }
    DoShowRewarded(std::move(done));
}

// ---------------------------------------------------------------- house adverts

HouseAdverts& HouseAdverts::Get() {
    static HouseAdverts house;
    return house;
}

HouseAdvertView HouseAdverts::View() const {
    HouseAdvertView v;
    // The request itself outlives the switch: a banner asked for earlier returns when adverts are
    // enabled again.
    v.bannerVisible = banner_ && Adverts::Enabled();
    v.panelVisible = panel_;
    v.kind = panel_ ? kind_ : HouseAdvertView::Kind::None;
    v.secondsLeft = panel_ ? left_ : 0;
    // Rounded up: 2.2 s left shows 3, and the label stays at 1 until the end.
    v.secondsShown = panel_ ? int(std::ceil(left_)) : 0;
    return v;
}

void HouseAdverts::Reset() {
    banner_ = panel_ = false;
    kind_ = HouseAdvertView::Kind::None;
    left_ = 0;
    pending_ = nullptr;
    refused_.clear();
}

void HouseAdverts::DoShowInterstitial() {
    panel_ = true;
    kind_ = HouseAdvertView::Kind::Interstitial;
    // A zero, negative, infinite or NaN setting falls back to 3 s.
    left_ = std::isfinite(countdownSeconds) && countdownSeconds > 0 ? countdownSeconds : 3.0f;
}

void HouseAdverts::DoShowRewarded(RewardedDone done) {
    DoShowInterstitial();
    // Set after the shared call, which has just marked the panel as an interstitial.
    kind_ = HouseAdvertView::Kind::Rewarded;
    pending_ = std::move(done);
}

void HouseAdverts::Refuse(RewardedDone done) {
    refused_.push_back(std::move(done));
}

void HouseAdverts::CloseEarly() {
    if (panel_) Close(false);
}

void HouseAdverts::Close(bool completed) {
    panel_ = false;
    kind_ = HouseAdvertView::Kind::None;
    left_ = 0;
    // Cleared before the call: the callback may ask for the next advert at once.
    RewardedDone done = std::move(pending_);
    pending_ = nullptr;
    if (done) done(completed, kAdvertiser);
}

void HouseAdverts::AfterLateUpdate(float, float unscaledDt) {
    if (!refused_.empty()) {
        std::vector<RewardedDone> answers;
        // A callback may ask again and be refused at once. Taking the list first leaves that
        // answer for the next pass, instead of growing the vector while it is walked.
        answers.swap(refused_);
        for (auto& done : answers)
            done(false, kAdvertiser);
    }
    if (!panel_) return;
    if (unscaledDt > 0) left_ -= unscaledDt;
    if (left_ <= 1e-4f) Close(true);  // frame times summed in float fall just short of the end
}

}  // namespace lanehop
