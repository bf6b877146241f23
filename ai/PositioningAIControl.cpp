/*
 * Keeps a driver's place on a path as a distance in metres and turns it into the point and speed
 * limit that derived drivers steer by. Start settles path and tuning, then searches for the sample
 * nearest the car; a failed check disables the component. From then on FixedUpdate pushes the
 * distance forward until its point is no longer behind the car, and passes the result to the lap
 * and off-path statistics. RaceAIControl calls both base methods before its own work, because it
 * reads the progress and speed limit they set.
 */
#include "ai/PositioningAIControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

namespace tg {

bool PositioningAIControl::Finished() const {
    const tg::AIPath* path = AIPath.Get();
    return path && !path->LoopedPath && ProgressDistance >= path->Length();
}

float PositioningAIControl::FindStartingProgress(tg::AIPath& path, Vector3 worldPosition) {
    // The nearest of the path's samples every 0.5 m (the last may lie up to 0.5 m beyond the
    // length; on an open path it reads the end point), found chord by chord in a fixed number of
    // reads per chord, so a long path costs no more than a short one with as many waypoints.
    const double length = path.Length();
    // Leaves before the cast below, since converting a non-finite length to an integer is
    // undefined.
    if (!path.Usable() || !std::isfinite(length)) return 0.0f;
    constexpr double kStep = 0.5;
    // Rounded up so the end is covered: a length of 10.2 m gives 21, a last sample at 10.5 m.
    const int64_t last = static_cast<int64_t>(std::ceil(length / kStep));
    auto sqAt = [&](int64_t k) {
        float l, r, s;
        return (path.GetRoutePosition(static_cast<float>(k * kStep), l, r, s) - worldPosition).SqrMagnitude();
    };
    int64_t best = 0;
    float bestSq = sqAt(0);
    auto consider = [&](int64_t k) {
        if (k < 0 || k > last) return;
        const float sq = sqAt(k);
        // Ties go to the lower index, so the result does not depend on the order in which
        // overlapping chords offer their samples.
        if (sq < bestSq || (sq == bestSq && k < best)) {
            best = k;
            bestSq = sq;
        }
    };
    const std::vector<float>& dist = path.Distances;
    for (size_t j = 0; j + 1 < dist.size(); ++j) {
        const int64_t from = static_cast<int64_t>(std::ceil(dist[j] / kStep));
        // Reaches one sample past the chord's end, so no gap is left between chords: 3.2 m to 7.9
        // m covers samples 7 to 16, which is 3.5 m to 8.0 m.
        const int64_t to = std::min(last, static_cast<int64_t>(std::floor(dist[j + 1] / kStep)) + 1);
        constexpr int64_t kCoarse = 32;
        if (to - from <= 2 * kCoarse) {
            for (int64_t k = from; k <= to; ++k) consider(k);
            continue;
        }
        // A coarse look along the chord, then a narrowing search around its best sample.
        int64_t lo = from, hi = to, coarseBest = from;
        float coarseSq = sqAt(from);
        for (int64_t c = 1; c <= kCoarse; ++c) {
            const int64_t k = from + (to - from) * c / kCoarse;
            const float sq = sqAt(k);
            if (sq < coarseSq) {
                coarseSq = sq;
                coarseBest = k;
            }
        }
        // The extra 1 makes up for the integer division, so the window takes in both coarse
        // neighbours of the best sample: 330 intervals give a span of 11.
        const int64_t span = (to - from) / kCoarse + 1;
        lo = std::max(from, coarseBest - span);
        hi = std::min(to, coarseBest + span);
        // Each pass drops about a third of the window, which relies on the distance falling and
        // then rising within it. Stopping at 8 keeps the thirds at 3 or more, so the loop always
        // shrinks.
        while (hi - lo > 8) {
            const int64_t m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
            if (sqAt(m1) <= sqAt(m2)) hi = m2;
            else lo = m1;
        }
        for (int64_t k = lo; k <= hi; ++k) consider(k);
    }
    // Tried separately in case the chords in Distances end short of the length.
    consider(last);
    return static_cast<float>(best * kStep);
}

void PositioningAIControl::Start() {
    RegisterDriver();
    // Set again only at the very end, so after an early return FixedUpdate and derived drivers do
    // nothing.
    m_StartedOk = false;
    if (!AIPath) AIPath = Ref<tg::AIPath>(tg::AIPath::FirstPath());
    if (!AIPath) {
        Debug::LogError("AIPath not found");
        SetEnabled(false);
        return;
    }
    // Tuning set on the driver wins over the path's own.
    if (!AIConfigAsset) {
        if (!AIPath->AIConfigAsset) {
            Debug::LogError("AIConfig not found");
            SetEnabled(false);
            return;
        }
        AIConfigAsset = AIPath->AIConfigAsset;
    }
    if (!AIPath->Usable()) {
        Debug::LogError("[{0}] AIPath \"{1}\" has no line to follow; this driver stays parked", gameObject().Name(),
                        AIPath->gameObject().Name());
        SetEnabled(false);
        return;
    }
    BaseAIConfig = AIConfigAsset->AIConfig;
    ProgressPoint = AIPath->GetRoutePoint(0);
    BindCar();

    const float best = FindStartingProgress(*AIPath, transform().position());
    ProgressDistance = best;
    ProgressPoint = AIPath->GetRoutePoint(best);
    // Laps and progress count from here, not from the path's origin: a start at 120 m on a 1000 m
    // loop completes its first lap at 1120 m.
    m_StartProgress = best;
    m_Stats.LastLapStartTime = Time::time();
    m_StartedOk = true;
}

void PositioningAIControl::FixedUpdate() {
    tg::AIPath* path = AIPath.Get();
    if (!m_StartedOk || !path) return;
    const Vector3 own = transform().position();
    // The 0.5 m floor lets the point move on even when the car stands still. At 50 m/s and a 0.02
    // s step it is 1 m.
    const float step = Mathf::Max(0.5f, CarSpeed() * Time::fixedDeltaTime());
    // Catch up while the progress point lies behind the car. A closed curve always has points
    // ahead, and an open path's end has no direction, so this ends; the cap only guards against
    // a broken path.
    const int cap = static_cast<int>(path->Length() / 0.5f) + 8;
    for (int i = 0; i < cap && Vector3::Dot(ProgressPoint.Position - own, ProgressPoint.Direction) < 0.0f; ++i) {
        ProgressDistance += step;
        ProgressPoint = path->GetRoutePoint(ProgressDistance);
    }
    SpeedLimit = ProgressPoint.SpeedLimit;
    UpdateStats();
}

void PositioningAIControl::UpdateStats() {
    const tg::AIPath* path = AIPath.Get();
    const float now = Time::time();
    m_Stats.ProgressMeters = ProgressDistance - m_StartProgress;
    if (path->LoopedPath && path->Length() > 0) {
        // ProgressDistance is not reduced after a lap, so whole path lengths since the start are
        // laps: 2010 m on a 1000 m loop gives 2.
        const int laps = static_cast<int>(std::floor(m_Stats.ProgressMeters / path->Length()));
        if (laps > m_Stats.Laps) {
            const float lap = now - m_Stats.LastLapStartTime;
            // A negative best time means no lap has been completed yet.
            if (m_Stats.BestLapSeconds < 0 || lap < m_Stats.BestLapSeconds) m_Stats.BestLapSeconds = lap;
            m_Stats.LastLapStartTime = now;
            m_Stats.Laps = laps;
        }
    }
    Vector3 off = ProgressPoint.Position - transform().position();
    // Height is ignored. The distance is to the progress point, not to the nearest spot on the
    // path, so a car lagging far behind that point also counts as off the path.
    off.y = 0;
    const float offPath = off.Magnitude();
    if (offPath > m_Stats.MaxOffPathMeters) m_Stats.MaxOffPathMeters = offPath;
    if (offPath > AIDriverStats::OffPathLimit) {
        m_Stats.OffPathSeconds += Time::fixedDeltaTime();
        if (m_Stats.OffPathSeconds > m_Stats.LongestOffPathSeconds) m_Stats.LongestOffPathSeconds = m_Stats.OffPathSeconds;
    } else {
        // Back within the limit the running time restarts, so the longest value measures one
        // unbroken excursion, not a sum.
        m_Stats.OffPathSeconds = 0;
    }
}

void PositioningAIControl::Reflect(Reflector& r) {
    BaseAIControl::Reflect(r);
    r.Field("AIPath", AIPath);
}

std::string PositioningAIControl::SummaryJson() const {
    std::string s = BaseAIControl::SummaryJson();
    // Removed so more fields can be appended; the return below puts it back.
    s.pop_back();  // the closing brace
    const tg::AIPath* path = AIPath.Get();
    char buf[160];
    if (path && path->LoopedPath) {
        std::snprintf(buf, sizeof buf, ", \"laps\": %d, \"best_lap_s\": ", m_Stats.Laps);
        s += buf;
        s += m_Stats.BestLapSeconds >= 0 ? SummaryNumber(m_Stats.BestLapSeconds, 2) : "null";
    }
    return s + ", \"longest_off_path_s\": " + SummaryNumber(m_Stats.LongestOffPathSeconds, 2) + ", \"finished\": " +
           (Finished() ? "true" : "false") + "}";
}

} // namespace tg
