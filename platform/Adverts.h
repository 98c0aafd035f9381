// platform/Adverts.h — the advertising client the game talks to (banner, interstitial, rewarded
// video), and house adverts: the offline client, whose adverts are the game's own panels with a
// short countdown. Nothing here draws: the renderer reads HouseAdverts::View().
//
// Adverts can be switched off by the stored setting "AdvertsOff" = 1 or, for a whole run, by the
// command line (`--ads none` sets Adverts::disabledForRun); then nothing is available and the banner
// stays hidden, whatever the client.
#pragma once
#include <functional>
#include <memory>
#include <string_view>

#include "platform/Engine.h"

namespace lanehop {

// completed is true only for a video watched to the end; advertiser names who showed it.
using RewardedDone = std::function<void(bool completed, std::string_view advertiser)>;

class AdvertClient {
public:
    virtual ~AdvertClient() = default;

    // The public calls check the off switch, then ask the client.
    void Initialize() { DoInitialize(); }
    void ShowBanner();
    void HideBanner() { DoHideBanner(); }
    bool InterstitialAvailable();
    bool ShowInterstitial();  // false when none was available
    bool RewardedAvailable();
    // done is called exactly once per call, on the main thread during a later frame (never from
    // inside this call): completed false when no video could be shown.
    void ShowRewarded(RewardedDone done);

protected:
    virtual void DoInitialize() = 0;
    virtual void DoShowBanner() = 0;
    virtual void DoHideBanner() = 0;
    virtual bool DoInterstitialAvailable() = 0;
    virtual void DoShowInterstitial() = 0;
    virtual bool DoRewardedAvailable() = 0;
    virtual void DoShowRewarded(RewardedDone done) = 0;
    // A request that cannot be served: answered with completed false at the next frame.
    virtual void Refuse(RewardedDone done) = 0;
};

class Adverts {
public:
    static constexpr std::string_view kOffKey = "AdvertsOff";
    static inline bool disabledForRun = false;  // `--ads none`

    static bool Enabled();
    // The client in use: house adverts unless Use gave another.
    static AdvertClient& Client();
    static void Use(std::unique_ptr<AdvertClient> client);
    // Installs the house adverts' service; idempotent, call again after Engine::Reset().
    static void Install();
};

// What a house advert shows, for the renderer and for tests.
struct HouseAdvertView {
    enum class Kind { None, Interstitial, Rewarded };
    bool bannerVisible = false;
    bool panelVisible = false;
    Kind kind = Kind::None;
    float secondsLeft = 0;  // of the countdown
    int secondsShown = 0;   // the whole seconds a countdown label shows (3, 2, 1)
};

class HouseAdverts final : public AdvertClient, public EngineService {
public:
    static constexpr std::string_view kAdvertiser = "house";
    float countdownSeconds = 3;  // unscaled: the panel counts down while the game is paused

    static HouseAdverts& Get();
    HouseAdvertView View() const;
    // The player closes the panel before the end: a rewarded video then pays nothing.
    void CloseEarly();
    // Back to nothing shown and nothing pending (tests; a new run).
    void Reset();

    void AfterLateUpdate(float dt, float unscaledDt) override;

protected:
    void DoInitialize() override {}
    void DoShowBanner() override { banner_ = true; }
    void DoHideBanner() override { banner_ = false; }
    bool DoInterstitialAvailable() override { return !panel_; }
    void DoShowInterstitial() override;
    bool DoRewardedAvailable() override { return !panel_; }
    void DoShowRewarded(RewardedDone done) override;
    void Refuse(RewardedDone done) override;

private:
    void Close(bool completed);

    bool banner_ = false;
    bool panel_ = false;
    HouseAdvertView::Kind kind_ = HouseAdvertView::Kind::None;
    float left_ = 0;
    RewardedDone pending_;               // the shown video's callback
    std::vector<RewardedDone> refused_;  // answered with false at the next pass
};

}  // namespace lanehop
