/*
 * Queues loads and keeps shown adverts on a stack, so a test decides when each one ends. A load
 * goes into m_Pending and leaves through Finish, called from CompleteLoad or Poll; Show pushes the
 * advert onto m_Screen, where the event methods act on the top entry. Entries are taken out of
 * either container before a completion or closing event runs, because those callbacks may start
 * new loads or shows. The adverts refer to the service by plain reference, so it has to outlive
 * any advert on which Show is called.
 */
#include "ads/ScriptedAdService.h"

#include <utility>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace tg {

class ScriptedAdService::Interstitial final : public InterstitialAd, public std::enable_shared_from_this<Interstitial> {
public:
    explicit Interstitial(ScriptedAdService& s) : m_Service(s) {}
    void LoadAd(const AdRequest&) override {
        // Queued weakly: an advert its owner drops before the load ends gets no event.
        m_Service.m_Pending.push_back({AdKind::Interstitial, weak_from_this(), {}, {}});
    }
    bool IsLoaded() const override { return loaded; }
    void Show() override {
        if (!loaded) return;
        loaded = false;   // shown once
        m_Service.PutOnScreen({AdKind::Interstitial, shared_from_this(), nullptr, {}});
    }
    bool loaded = false;
    std::string adUnitId;

private:
    ScriptedAdService& m_Service;
};

class ScriptedAdService::Rewarded final : public RewardedInterstitialAd, public std::enable_shared_from_this<Rewarded> {
public:
    explicit Rewarded(ScriptedAdService& s) : m_Service(s) {}
    // Unlike the interstitial it needs no loaded flag, as the object is created only by a load
    // that was filled.
    void Show(std::function<void(Reward)> userEarnedRewardCallback) override {
        m_Service.PutOnScreen({AdKind::Rewarded, nullptr, shared_from_this(), std::move(userEarnedRewardCallback)});
    }

private:
    ScriptedAdService& m_Service;
};

class ScriptedAdService::AppOpen final : public AppOpenAd, public std::enable_shared_from_this<AppOpen> {
public:
    explicit AppOpen(ScriptedAdService& s) : m_Service(s) {}
    void Show() override { m_Service.PutOnScreen({AdKind::AppOpen, nullptr, shared_from_this(), {}}); }

private:
    ScriptedAdService& m_Service;
};

std::shared_ptr<InterstitialAd> ScriptedAdService::CreateInterstitial(const std::string& adUnitId) {
    auto ad = std::make_shared<Interstitial>(*this);
    ad->adUnitId = adUnitId;
    // Recorded at creation, whereas the pending entry appears only with LoadAd.
    loads.push_back({AdKind::Interstitial, adUnitId});
    return ad;
}

void ScriptedAdService::LoadRewardedInterstitial(const std::string& adUnitId, const AdRequest&, RewardedLoaded completion) {
    loads.push_back({AdKind::Rewarded, adUnitId});
    m_Pending.push_back({AdKind::Rewarded, {}, std::move(completion), {}});
}

void ScriptedAdService::LoadAppOpen(const std::string& adUnitId, ScreenOrientation, const AdRequest&, AppOpenLoaded completion) {
    loads.push_back({AdKind::AppOpen, adUnitId});
    m_Pending.push_back({AdKind::AppOpen, {}, {}, std::move(completion)});
}

int ScriptedAdService::PendingLoads(AdKind kind) const {
    int n = 0;
    for (const Pending& p : m_Pending) n += p.kind == kind ? 1 : 0;
    return n;
}

bool ScriptedAdService::CompleteLoad(AdKind kind, bool filled) {
    for (auto it = m_Pending.begin(); it != m_Pending.end(); ++it) {
        if (it->kind != kind) continue;
        // Moved out and erased first: the completion may queue another load, which could
        // invalidate the iterator.
        Pending p = std::move(*it);
        m_Pending.erase(it);
        Finish(std::move(p), filled);
        // True even when the interstitial's owner has gone and Finish had nobody to tell.
        return true;
    }
    return false;
}

void ScriptedAdService::Finish(Pending p, bool filled) {
    // A copy, so the error passed out stays unchanged if a callback edits failure. It lives only
    // for this call, so a completion must not keep the pointer.
    const AdError error = failure;
    switch (p.kind) {
        case AdKind::Interstitial:
            if (auto ad = p.interstitial.lock()) {
                // Set before the event, so a handler may show the advert at once.
                ad->loaded = filled;
                if (filled) ad->OnAdLoaded.Invoke();
                else ad->OnAdFailedToLoad.Invoke(error);
            }
            break;
        case AdKind::Rewarded:
            if (filled) p.rewardedDone(std::make_shared<Rewarded>(*this), nullptr);
            else p.rewardedDone(nullptr, &error);
            break;
        case AdKind::AppOpen:
            if (filled) p.appOpenDone(std::make_shared<AppOpen>(*this), nullptr);
            else p.appOpenDone(nullptr, &error);
            break;
    }
}

void ScriptedAdService::PutOnScreen(Showing s) {
    shown.push_back(s.kind);
    ShownAd record;
    record.kind = s.kind;
    // Without an active scene the record keeps its default of -1.
    if (Scene* scene = SceneManager::GetActiveScene()) record.scene = scene->buildIndex();
    record.atSeconds = Time::Internal_TimeD();
    // The index ties this showing to its record, so that closing can complete the right entry.
    s.record = AdService::RecordShown(record);
    m_Screen.push_back(std::move(s));
}

// Gives Interstitial for an empty screen too, so ask OnScreen first.
AdKind ScriptedAdService::OnScreenKind() const { return m_Screen.empty() ? AdKind::Interstitial : m_Screen.back().kind; }

bool ScriptedAdService::Present() {
    if (m_Screen.empty()) return false;
    Showing s = m_Screen.back();   // a copy keeps the advert alive while its subscribers run
    if (s.interstitial) s.interstitial->OnAdOpening.Invoke();
    else s.fullScreen->OnAdDidPresentFullScreenContent.Invoke();
    return true;
}

bool ScriptedAdService::Impression() {
    // An interstitial has no impression event: the answer is true, with nothing invoked.
    if (m_Screen.empty() || !m_Screen.back().fullScreen) return !m_Screen.empty();
    Showing s = m_Screen.back();
    s.fullScreen->OnAdDidRecordImpression.Invoke();
    return true;
}

bool ScriptedAdService::Paid(const AdValue& value) {
    if (m_Screen.empty() || !m_Screen.back().fullScreen) return !m_Screen.empty();
    Showing s = m_Screen.back();
    s.fullScreen->OnPaidEvent.Invoke(value);
    return true;
}

bool ScriptedAdService::FailToPresent(const AdError& error) {
    if (m_Screen.empty()) return false;
    Showing s = std::move(m_Screen.back());
    m_Screen.pop_back();
    // Zero seconds instead of the default -1 marks the entry as closed.
    AdService::RecordClosed(s.record, 0, false);
    if (s.fullScreen) s.fullScreen->OnAdFailedToPresentFullScreenContent.Invoke(error);
    else s.interstitial->OnAdClosed.Invoke();   // an interstitial has no failure event
    return true;
}

bool ScriptedAdService::Close(bool watchedToEnd) {
    if (m_Screen.empty()) return false;
    Showing s = std::move(m_Screen.back());
    m_Screen.pop_back();
    AdService::RecordClosed(s.record, 0, watchedToEnd);
    if (watchedToEnd && s.onReward) s.onReward(reward);
    if (s.interstitial) s.interstitial->OnAdClosed.Invoke();
    else s.fullScreen->OnAdDidDismissFullScreenContent.Invoke();
    return true;
}

void ScriptedAdService::Poll() {
    if (answer != Answer::Hold) {
        // Takes the whole batch first, so loads started by these completions wait for the next
        // poll.
        std::vector<Pending> due = std::move(m_Pending);
        m_Pending.clear();
        for (Pending& p : due) Finish(std::move(p), answer == Answer::Fill);
    }
    // A handler may show another advert while one closes; the loop runs until the screen is empty.
    if (autoClose)
        while (OnScreen()) {
            Present();
            Impression();
            Close(true);
        }
}

} // namespace tg
