/*
 * Turns advert requests into delayed answers and a queue of panels, all moved along by Poll. A
 * load waits in m_Loads until its latency has passed; Poll then settles it and hands the caller an
 * advert or an error. Showing an advert puts it in m_Shows, whose front entry belongs to the panel
 * on screen, and closing that panel opens the next. What happens to a panel reaches the caller
 * through m_Events, so its handlers run inside Poll and not inside Show or the panel's own close.
 * Adverts hold the service weakly, so it has to be owned by a shared_ptr.
 */
#include "ads/house/HouseAdService.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "ads/house/HouseAdPanel.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "flow/SavedProgress.h"
#include "flow/VehicleRoster.h"

namespace tg {

// ---- configuration ------------------------------------------------------------------------

const HouseAdKindConfig& HouseAdConfig::Of(AdKind kind) const {
    // The result refers into this config, so it is good only while the config lives. A value
    // outside the three named kinds falls through to the interstitial settings.
    switch (kind) {
        case AdKind::Interstitial: return interstitial;
        case AdKind::Rewarded: return rewarded;
        case AdKind::AppOpen: return appOpen;
    }
    return interstitial;
}

namespace {

using nlohmann::json;

// Reads fields out of parsed JSON and collects problems instead of stopping at the first, so one
// run reports them all. A missing key is no problem and leaves the target as it was. Each lookup
// tests contains() first, because operator[] on a const json must not be given an absent key.
struct Reader {
    std::vector<std::string>& errors;

    // Catches misspelt keys, which would otherwise leave a default in force without a word:
    // "fill_rat" under /rewarded gives "/rewarded/fill_rat: unknown key".
    void Unknown(const json& obj, const std::string& path, std::initializer_list<const char*> known) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const std::string& key = it.key();
            if (!key.empty() && key[0] == '_') continue;   // a comment
            bool ok = false;
            for (const char* k : known) ok = ok || key == k;
            if (!ok) errors.push_back(path + "/" + key + ": unknown key");
        }
    }
    // Both bounds are allowed values. A fill_rate of 1.5 against 0 to 1 adds an error and leaves
    // `out` untouched; exactly 1 is taken.
    void Number(const json& obj, const std::string& path, const char* key, float& out, float lo, float hi) {
        if (!obj.contains(key)) return;
        const json& v = obj[key];
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
            std::ostringstream s;
            s << path << "/" << key << ": expected a number from " << lo << " to " << hi;
            errors.push_back(s.str());
            return;
        }
        out = v.get<float>();
    }
    void String(const json& obj, const std::string& path, const char* key, std::string& out) {
        if (!obj.contains(key)) return;
        if (!obj[key].is_string() || obj[key].get<std::string>().empty()) {
            errors.push_back(path + "/" + key + ": expected a text that is not empty");
            return;
        }
        out = obj[key].get<std::string>();
    }
    // Null means either absent or of the wrong type, and only the second adds an error. The
    // pointer leads into the parsed document, which must outlive its use.
    const json* Object(const json& obj, const std::string& path, const char* key) {
        if (!obj.contains(key)) return nullptr;
        if (!obj[key].is_object()) {
            errors.push_back(path + "/" + key + ": expected an object");
            return nullptr;
        }
        return &obj[key];
    }
    // Which of the two pointers is given decides which timing key the kind accepts: close_after_s
    // when closeAfter is set, length_s otherwise. So length_s under /interstitial is reported as
    // unknown.
    void Kind(const json& root, const char* key, HouseAdKindConfig& k, float* closeAfter, float* length) {
        const json* o = Object(root, "", key);
        if (!o) return;
        const std::string path = std::string("/") + key;
        if (closeAfter) Unknown(*o, path, {"unit", "load_latency_s", "fill_rate", "close_after_s"});
        else Unknown(*o, path, {"unit", "load_latency_s", "fill_rate", "length_s"});
        String(*o, path, "unit", k.unit);
        Number(*o, path, "load_latency_s", k.loadLatency, 0, 600);
        Number(*o, path, "fill_rate", k.fillRate, 0, 1);
        if (closeAfter) Number(*o, path, "close_after_s", *closeAfter, 0, 120);
        if (length) Number(*o, path, "length_s", *length, 0, 120);
    }
    // Code and message are independent: giving just a code keeps the default message, and the
    // reverse.
    void Failure(const json& failures, const char* key, AdError& e) {
        const json* o = Object(failures, "/failures", key);
        if (!o) return;
        const std::string path = std::string("/failures/") + key;
        Unknown(*o, path, {"code", "message"});
        if (o->contains("code")) {
            if ((*o)["code"].is_number_integer()) e.Code = (*o)["code"].get<int>();
            else errors.push_back(path + "/code: expected a whole number");
        }
        String(*o, path, "message", e.Message);
    }
};

} // namespace

bool HouseAdConfig::Parse(const std::string& text, HouseAdConfig& out, std::vector<std::string>& errors) {
    const size_t before = errors.size();
    // With exceptions turned off, malformed text comes back as a discarded value, tested next,
    // instead of throwing.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        errors.push_back("not valid JSON");
        return false;
    }
    if (!root.is_object()) {
        errors.push_back("expected an object at the top");
        return false;
    }
    // Works on a copy that starts from the caller's values, so absent keys keep them and a text
    // with any error leaves `out` wholly unchanged.
    HouseAdConfig c = out;
    Reader r{errors};
    r.Unknown(root, "", {"seed", "interstitial", "rewarded", "app_open", "failures"});
    if (root.contains("seed")) {
        if (root["seed"].is_number_unsigned()) c.seed = root["seed"].get<uint32_t>();
        else errors.push_back("/seed: expected a whole number of 0 or more");
    }
    r.Kind(root, "interstitial", c.interstitial, &c.interstitialCloseAfter, nullptr);
    r.Kind(root, "rewarded", c.rewarded, nullptr, &c.rewardedLength);
    r.Kind(root, "app_open", c.appOpen, &c.appOpenCloseAfter, nullptr);
    if (const json* f = r.Object(root, "", "failures")) {
        r.Unknown(*f, "/failures", {"invalid_unit", "network", "no_fill"});
        r.Failure(*f, "invalid_unit", c.invalidUnit);
        r.Failure(*f, "network", c.networkError);
        r.Failure(*f, "no_fill", c.noFill);
    }
    // Compares with the count at entry because the caller's list may already hold errors from
    // elsewhere.
    if (errors.size() != before) return false;
    out = c;
    return true;
}

bool HouseAdConfig::Load(const std::string& contentRoot, HouseAdConfig& out, std::vector<std::string>& errors) {
    const std::string path = contentRoot + "/ads.json";
    std::ifstream f(path, std::ios::binary);
    if (!f) return true;   // no file: the defaults
    std::ostringstream s;
    s << f.rdbuf();
    // Gathered apart from `errors` so that the file path is put in front of this file's problems
    // alone.
    std::vector<std::string> found;
    const bool ok = Parse(s.str(), out, found);
    for (const std::string& e : found) errors.push_back(path + ": " + e);
    return ok;
}

// ---- adverts ------------------------------------------------------------------------------

struct HouseAdService::PendingLoad {
    // One load waiting for its answer. Of the last three fields only the one that matches the kind
    // is filled.
    AdKind kind;
    double due;                                 // unscaled s
    // Points at one of the errors inside m_Config, so that config must stay in place while loads
    // wait.
    const AdError* refusal;                     // decided when the load started, or null
    // Weak, so a load does not keep an interstitial alive; if its owner drops it first, the answer
    // goes nowhere.
    std::weak_ptr<Interstitial> interstitial;
    RewardedLoaded rewardedDone;
    AppOpenLoaded appOpenDone;
};

// One advert on screen or waiting its turn. Either interstitial or fullScreen is set, and the
// event code tells them apart by testing interstitial. The shared pointers keep the advert alive
// even if the caller lets go of it.
struct HouseAdService::Show {
    AdKind kind;
    std::shared_ptr<InterstitialAd> interstitial;
    std::shared_ptr<FullScreenAd> fullScreen;
    std::function<void(Reward)> onReward;
    size_t record = 0;
};

class HouseAdService::Interstitial final : public InterstitialAd, public std::enable_shared_from_this<Interstitial> {
public:
    Interstitial(std::weak_ptr<HouseAdService> s, std::string unit) : m_Service(std::move(s)), m_Unit(std::move(unit)) {}
    void LoadAd(const AdRequest&) override {
        auto s = m_Service.lock();
        // A second request during a load is ignored, so at most one answer is pending per
        // interstitial.
        if (!s || m_Loading) return;
        m_Loading = true;
        s->StartLoad({AdKind::Interstitial, 0, s->Refusal(AdKind::Interstitial, m_Unit), weak_from_this(), {}, {}});
    }
    bool IsLoaded() const override { return m_Loaded; }
    void Show() override {
        auto s = m_Service.lock();
        if (!s || !m_Loaded) return;
        m_Loaded = false;   // an interstitial shows once
        s->Enqueue({AdKind::Interstitial, shared_from_this(), nullptr, {}});
    }
    // Poll calls this before it raises the load event, so a handler can already see IsLoaded or
    // start another load: with m_Loading still true, a retry from the failure handler would be
    // ignored.
    void Answer(bool loaded) {
        m_Loading = false;
        m_Loaded = loaded;
    }

private:
    std::weak_ptr<HouseAdService> m_Service;
    std::string m_Unit;
    bool m_Loading = false;
    bool m_Loaded = false;
};

// A rewarded or app-open advert: shown once; a second show fails to present, as the platform's do.
template <class Ad>
class HouseAdService::ShownOnce : public Ad {
public:
    explicit ShownOnce(std::weak_ptr<HouseAdService> s) : m_Service(std::move(s)) {}

protected:
    // The derived class passes itself as `self`, since this base has no shared_from_this; the
    // pointer then keeps the advert alive until its events are delivered.
    void Present(AdKind kind, std::shared_ptr<FullScreenAd> self, std::function<void(Reward)> onReward) {
        auto s = m_Service.lock();
        if (!s) return;
        if (m_Used) {
            // Queued rather than raised here, so the caller gets the failure from Poll, as with
            // every other show event.
            s->Later([self] { self->OnAdFailedToPresentFullScreenContent.Invoke({4, "The ad has already been shown."}); });
            return;
        }
        // Set when the advert is queued, not when it appears, so a second show fails even while
        // the first still waits behind another advert.
        m_Used = true;
        s->Enqueue({kind, nullptr, std::move(self), std::move(onReward)});
    }

private:
    std::weak_ptr<HouseAdService> m_Service;
    bool m_Used = false;
};

class HouseAdService::Rewarded final : public ShownOnce<RewardedInterstitialAd>, public std::enable_shared_from_this<Rewarded> {
public:
    using ShownOnce::ShownOnce;
    void Show(std::function<void(Reward)> userEarnedRewardCallback) override {
        Present(AdKind::Rewarded, shared_from_this(), std::move(userEarnedRewardCallback));
    }
};

class HouseAdService::AppOpen final : public ShownOnce<AppOpenAd>, public std::enable_shared_from_this<AppOpen> {
public:
    using ShownOnce::ShownOnce;
    void Show() override { Present(AdKind::AppOpen, shared_from_this(), {}); }
};

// ---- the service ----------------------------------------------------------------------------

HouseAdService::HouseAdService(HouseAdConfig config) : m_Config(std::move(config)), m_Random(m_Config.seed) {}

HouseAdService::~HouseAdService() {
    // The whole panel object goes, not just the component. Weak pointers to the service have
    // expired by now, so the panel can no longer lock it.
    if (HouseAdPanel* panel = m_Panel.Get()) DestroyImmediate(&panel->gameObject());
}

bool HouseAdService::Offline() const {
    return Application::internetReachability() == NetworkReachability::NotReachable;
}

// The unit is checked before the connection, so an unknown unit gets the invalid-unit error even
// when offline. Null means no objection so far; Poll can still fail the load.
const AdError* HouseAdService::Refusal(AdKind kind, const std::string& unit) const {
    if (unit != m_Config.Of(kind).unit) return &m_Config.invalidUnit;
    if (Offline()) return &m_Config.networkError;
    return nullptr;
}

void HouseAdService::StartLoad(PendingLoad load) {
    // Callers pass 0 for `due` and it is set here. The unscaled clock keeps loads running while an
    // advert holds game time at scale 0. A refused load waits the full latency too, so with 1.5 s
    // a refusal at 10.0 is answered from 11.5 on.
    load.due = Time::Internal_UnscaledTimeD() + m_Config.Of(load.kind).loadLatency;
    m_Loads.push_back(std::move(load));
}

// Starts nothing and does not check the unit; that happens at each LoadAd.
std::shared_ptr<InterstitialAd> HouseAdService::CreateInterstitial(const std::string& adUnitId) {
    return std::make_shared<Interstitial>(weak_from_this(), adUnitId);
}

void HouseAdService::LoadRewardedInterstitial(const std::string& adUnitId, const AdRequest&, RewardedLoaded completion) {
    StartLoad({AdKind::Rewarded, 0, Refusal(AdKind::Rewarded, adUnitId), {}, std::move(completion), {}});
}

void HouseAdService::LoadAppOpen(const std::string& adUnitId, ScreenOrientation, const AdRequest&, AppOpenLoaded completion) {
    StartLoad({AdKind::AppOpen, 0, Refusal(AdKind::AppOpen, adUnitId), {}, {}, std::move(completion)});
}

void HouseAdService::Poll() {
    // Loads whose answer is due, in the order they started.
    const double now = Time::Internal_UnscaledTimeD();
    // Due loads are moved out before any is answered, because an answer may start a new load and
    // so grow m_Loads, which would invalidate an iterator into it. Such a new load waits for a
    // later poll, even with zero latency.
    std::vector<PendingLoad> due;
    for (auto it = m_Loads.begin(); it != m_Loads.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = m_Loads.erase(it);
        } else {
            ++it;
        }
    }
    for (PendingLoad& load : due) {
        // The connection may have gone while the load ran; the fill draw is made for every load
        // that reaches the service, so the draws follow the loads, not the network.
        const AdError* error = load.refusal;
        if (!error && Offline()) error = &m_Config.networkError;
        if (!error) {
            // The draw starts at 0 and stays below 1, so the strict comparison makes a rate of 1
            // fill each time and a rate of 0 never. At 0.25, a draw of 0.1 fills and 0.25 does
            // not.
            const float draw = std::uniform_real_distribution<float>(0.0f, 1.0f)(m_Random);
            if (!(draw < m_Config.Of(load.kind).fillRate)) error = &m_Config.noFill;
        }
        // A local copy: the completions below get a pointer to it that is valid only during the
        // call, so a receiver that needs the error later has to copy it.
        const AdError failure = error ? *error : AdError{};
        switch (load.kind) {
            case AdKind::Interstitial:
                if (auto ad = load.interstitial.lock()) {
                    ad->Answer(!error);
                    if (error) ad->OnAdFailedToLoad.Invoke(failure);
                    else ad->OnAdLoaded.Invoke();
                }
                break;
            case AdKind::Rewarded:
                if (error) load.rewardedDone(nullptr, &failure);
                else load.rewardedDone(std::make_shared<Rewarded>(weak_from_this()), nullptr);
                break;
            case AdKind::AppOpen:
                if (error) load.appOpenDone(nullptr, &failure);
                else load.appOpenDone(std::make_shared<AppOpen>(weak_from_this()), nullptr);
                break;
        }
    }
    // Events of the adverts on screen, one at a time; an event may queue more for the next poll.
    std::vector<std::function<void()>> events = std::move(m_Events);
    // A moved-from vector has no promised content, so it is emptied explicitly before handlers
    // append to it. As the events are taken after the loads are answered, an advert shown from a
    // load's completion has its opening events delivered in this same poll.
    m_Events.clear();
    for (auto& e : events) e();
}

bool HouseAdService::AdOnScreen() const { return m_Panel.Get() != nullptr; }

HouseAdPanel* HouseAdService::Panel() const { return m_Panel.Get(); }

void HouseAdService::Enqueue(Show show) {
    m_Shows.push_back(std::move(show));
    // With a panel up the show just waits; Internal_Closed opens it when its turn comes.
    if (!m_Panel) OpenNext();
}

void HouseAdService::OpenNext() {
    if (m_Shows.empty()) return;
    // The entry stays at the front while its panel is up. Its record index is written into it
    // below, so that Internal_Closed can complete the same record.
    Show& s = m_Shows.front();
    const HouseCreative creative = NextCreative();
    ShownAd record;
    record.kind = s.kind;
    record.subject = creative.subject;
    if (Scene* scene = SceneManager::GetActiveScene()) record.scene = scene->buildIndex();
    record.atSeconds = Time::Internal_TimeD();
    s.record = AdService::RecordShown(record);
    // A rewarded advert gets no wait here; its length goes to the panel as a separate argument.
    const float closeAfter = s.kind == AdKind::Interstitial ? m_Config.interstitialCloseAfter
                             : s.kind == AdKind::AppOpen    ? m_Config.appOpenCloseAfter
                                                            : 0.0f;
    m_Panel = Ref<HouseAdPanel>(HouseAdPanel::Open(weak_from_this(), s.kind, creative, closeAfter, m_Config.rewardedLength, unattended));
    Internal_Presented();
}

void HouseAdService::Internal_Presented() {
    if (m_Shows.empty()) return;
    // A copy, not a move: the front entry is needed again when the panel closes.
    Show s = m_Shows.front();
    Later([s] {
        if (s.interstitial) {
            s.interstitial->OnAdOpening.Invoke();
            return;
        }
        s.fullScreen->OnAdDidPresentFullScreenContent.Invoke();
        s.fullScreen->OnAdDidRecordImpression.Invoke();
    });
}

// Each call takes one entry off the queue, so a panel has to report its close exactly once; a
// second report would drop the advert that followed it.
void HouseAdService::Internal_Closed(bool watchedToEnd, double onScreenSeconds) {
    if (m_Shows.empty()) return;
    Show s = std::move(m_Shows.front());
    m_Shows.pop_front();
    AdService::RecordClosed(s.record, onScreenSeconds, watchedToEnd);
    // Cleared before OpenNext puts the next panel here; if nothing waits, AdOnScreen turns false
    // at once, ahead of the closing events.
    m_Panel = Ref<HouseAdPanel>();
    // Queued before OpenNext runs, so the closing events of this advert come before the opening
    // events of the next.
    Later([s, watchedToEnd] {
        if (s.interstitial) {
            s.interstitial->OnAdClosed.Invoke();
            return;
        }
        // The reward comes before the dismissal, so a dismissal handler can already count on it.
        // App-open adverts carry an empty callback and skip this.
        if (watchedToEnd && s.onReward) s.onReward(Reward{"coins", 10});
        s.fullScreen->OnAdDidDismissFullScreenContent.Invoke();
    });
    OpenNext();
}

// ---- what the adverts show ----------------------------------------------------------------

HouseCreative HouseAdService::NextCreative() {
    // `wanted` holds what the player still lacks, `all` everything on offer; `all` is used only
    // when `wanted` is empty.
    std::vector<HouseCreative> wanted, all;
    if (VehicleRoster* roster = VehicleRoster::Get())
        for (int i = 0; i < roster->Count(); ++i) {
            const RosterVehicle& v = *roster->At(i);
            HouseCreative c;
            c.subject = v.Name;
            c.headline = "The " + v.Name;
            const char* what = v.Kind == RosterKind::Bike ? "motorbike" : "car";
            c.body = "Top speed " + std::to_string(v.Speed) + ", engine " + std::to_string(v.Engine) + ", brakes " +
                     std::to_string(v.Brake) + ". This " + what + " waits in the showroom for " + std::to_string(v.Price) +
                     " coins.";
            all.push_back(c);
            // The vehicle at index 0 is never counted as lacking, whatever its saved state.
            if (!SavedProgress::IsOwned(i) && i > 0) wanted.push_back(c);
        }
    for (int level = 1; level <= SavedProgress::kLevelCount; ++level) {
        const std::string scene = SceneManager::SceneNameAt(level);
        // A level without a scene name is left out of both lists.
        if (scene.empty()) continue;
        HouseCreative c;
        c.subject = "Level " + std::to_string(level);
        c.headline = c.subject;
        // The text follows the level's state: with level 4 still shut it reads "Finish level 3 to
        // open the road to its gate."
        c.body = SavedProgress::IsLevelOpen(level)
                     ? "Drive it again: its finish gate is waiting for a faster run."
                     : "Finish level " + std::to_string(level - 1) + " to open the road to its gate.";
        all.push_back(c);
        if (!SavedProgress::IsLevelOpen(level)) wanted.push_back(c);
    }
    const std::vector<HouseCreative>& from = wanted.empty() ? all : wanted;
    // Also keeps the remainder below from dividing by zero.
    if (from.empty()) return {"Ten Gates", "Ten levels, one gate at the end of each.", ""};
    // The counter moves on with each call and wraps by remainder: with three entries the picks are
    // 0, 1, 2, 0. It is not reset when the list changes, so after a purchase the turn may skip or
    // repeat an entry.
    return from[static_cast<size_t>(m_Creative++) % from.size()];
}

} // namespace tg
