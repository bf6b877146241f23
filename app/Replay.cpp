/*
 * Turns a run into a JSON file and back, and feeds such a file into a second run. A recorder needs
 * BeginFrame before RecordInput and EndFrame, since events and checks take the index of the step
 * pushed last; Write then serialises a copy. For playback, PrepareReplay reads and validates the
 * file, compares build and content, and rewrites the options. ReplayPlayer then serves steps and
 * events by a frame counter that its EndFrame advances. Both sides count physics steps from the
 * run's startFixedSteps, which makes their checks comparable.
 */
#include "app/Replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include <unistd.h>

#include "engine/core/Prefs.h"
#include "engine/core/Time.h"

namespace tg::app {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kFormat = "tengates-replay";
constexpr int kVersion = 1;
constexpr uint64_t kStepsPerCheck = 50;                 // one game second of 0.02 s steps
constexpr std::uintmax_t kMaxReplayBytes = 512u << 20;  // a day of driving is well below
constexpr std::uintmax_t kMaxContentFileBytes = 64u << 20;
constexpr size_t kMaxFrames = 50'000'000;               // about a week at 60 frames a second
constexpr float kMaxFrameDt = 1.0f;                     // s; the clock caps frames lower anyway

// Pads to 16 digits, so 255 becomes "00000000000000ff"; the 17th byte holds the terminator. Text
// keeps all 64 bits, where a JSON reader that stores numbers as doubles would round them.
std::string Hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Takes 1 to 16 lowercase hex digits and leaves `out` alone on failure. The length limit means the
// shift never pushes a digit out: "1f" gives 1, then 1 * 16 + 15 = 31.
bool ParseHex(const json& j, uint64_t& out) {
    if (!j.is_string()) return false;
    const std::string s = j.get<std::string>();
    if (s.empty() || s.size() > 16) return false;
    uint64_t v = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    out = v;
    return true;
}

const char* NetworkName(Network n) {
    return n == Network::Offline ? "offline" : n == Network::Online ? "online" : "default";
}

// An input event as a list of numbers: frame, kind, key, mouse button, x, y, finger, gamepad,
// button, axis, value.
json EventJson(const ReplayEvent& e) {
    const InputEvent& v = e.event;
    return json::array({e.frame, static_cast<int>(v.kind), static_cast<int>(v.key), v.mouseButton, v.position.x,
                        v.position.y, v.fingerId, v.gamepad, static_cast<int>(v.button), static_cast<int>(v.axis),
                        v.value});
}

// Reads what EventJson wrote, refusing anything outside the enumerations' ranges.
bool ParseEvent(const json& j, ReplayEvent& out) {
    // The count and the indexes below follow the order of EventJson's list; a field added there
    // has to be added here at the same position.
    if (!j.is_array() || j.size() != 11) return false;
    for (const json& n : j)
        if (!n.is_number()) return false;
    // Checks that the number is finite, whole and in range before the cast, because converting a
    // double that does not fit a long is undefined. 3.0 passes, 3.5 does not.
    auto whole = [&](int i, long lo, long hi, long& v) {
        double d = j[static_cast<size_t>(i)].get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) return false;
        v = static_cast<long>(d);
        return true;
    };
    auto real = [&](int i, float& v) {
        double d = j[static_cast<size_t>(i)].get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e9) return false;
        v = static_cast<float>(d);
        return true;
    };
    long frame, kind, key, mouse, finger, pad, button, axis;
    InputEvent& e = out.event;
    // FocusLost is itself the highest kind accepted, while the Count enumerators lie one past the
    // last value, hence the - 1. A kind added after FocusLost would be refused until this limit
    // moves. On failure `out` may already hold a position, so callers must drop it.
    if (!whole(0, 0, static_cast<long>(kMaxFrames), frame) ||
        !whole(1, 0, static_cast<long>(InputEvent::Kind::FocusLost), kind) ||
        !whole(2, 0, static_cast<long>(KeyCode::Count) - 1, key) || !whole(3, -1, 7, mouse) ||
        !real(4, e.position.x) || !real(5, e.position.y) || !whole(6, -1, 1 << 20, finger) ||
        !whole(7, 0, 15, pad) || !whole(8, 0, static_cast<long>(GamepadButton::Count) - 1, button) ||
        !whole(9, 0, static_cast<long>(GamepadAxis::Count) - 1, axis) || !real(10, e.value))
        return false;
    out.frame = static_cast<uint32_t>(frame);
    e.kind = static_cast<InputEvent::Kind>(kind);
    e.key = static_cast<KeyCode>(key);
    e.mouseButton = static_cast<int>(mouse);
    e.fingerId = static_cast<int>(finger);
    e.gamepad = static_cast<int>(pad);
    e.button = static_cast<GamepadButton>(button);
    e.axis = static_cast<GamepadAxis>(axis);
    return true;
}

json ChecksJson(const std::vector<ReplayCheck>& checks) {
    json out = json::array();
    for (const ReplayCheck& c : checks) {
        json bodies = json::array();
        // Keeps the order of the bodies, because ReplayPlayer::EndFrame compares the two lists
        // position by position.
        for (const BodyStateHash& b : c.bodies) bodies.push_back(json::array({b.name, Hex(b.hash)}));
        out.push_back({{"frame", c.frame}, {"step", c.step}, {"time", c.time}, {"hash", Hex(c.hash)}, {"bodies", bodies}});
    }
    return out;
}

// Frame steps run-length coded: [[dt, count], ...] (a headless run is one pair).
json FramesJson(const std::vector<float>& frames) {
    json out = json::array();
    // Only exactly equal neighbours join a run, so no step is altered by the coding: 0.5, 0.5,
    // 0.5, 0.25 becomes [[0.5, 3], [0.25, 1]]. The index jumps by the run's length, which is at
    // least 1.
    for (size_t i = 0; i < frames.size();) {
        size_t n = 1;
        while (i + n < frames.size() && frames[i + n] == frames[i]) ++n;
        out.push_back(json::array({frames[i], n}));
        i += n;
    }
    return out;
}

} // namespace

std::map<std::string, std::string> ContentIdentity(const std::string& contentRoot) {
    std::map<std::string, std::string> out;
    // One error code serves the whole loop. Advancing the iterator sets it anew, so an entry that
    // fails a query is skipped, while a failure to open the root or to advance ends the walk with
    // what was gathered so far.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(contentRoot, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string rel = fs::relative(it->path(), contentRoot, ec).generic_string();
        if (ec) continue;
        // The hash of no bytes is the starting value; each block is then chained onto it, and an
        // empty file keeps it as its hash.
        uint64_t h = HashBytes(nullptr, 0);
        auto size = it->file_size(ec);
        if (!ec && size <= kMaxContentFileBytes) {
            std::ifstream in(it->path(), std::ios::binary);
            // The last, short block makes read() fail but still reports its bytes through
            // gcount(), so both are tested. A file of 70,000 bytes is hashed as 65,536 and then
            // 4,464.
            char buf[1 << 16];
            while (in.read(buf, sizeof buf) || in.gcount() > 0) h = HashBytes(buf, static_cast<size_t>(in.gcount()), h);
        } else {
            h = HashBytes(&size, sizeof size, h);  // too large to read: its size stands for it
        }
        out[rel] = Hex(h);
    }
    return out;
}

bool WriteReplay(const std::string& path, const ReplayData& d, std::string& error) {
    json content = json::object();
    for (auto& [file, hash] : d.content) content[file] = hash;
    json prefs = json::array();
    for (auto& [key, value] : d.prefs) prefs.push_back(json::array({key, value}));
    json events = json::array();
    for (const ReplayEvent& e : d.events) events.push_back(EventJson(e));
    // The seed is written as decimal text, which ReadReplay expects, so that all 64 bits survive.
    // A run without a script stores null for "control", which keeps it distinct from a run whose
    // script is empty.
    json doc = {{"format", kFormat},
                {"version", kVersion},
                {"build", d.build},
                {"content", content},
                {"program", d.program},
                {"scene", d.scene},
                {"seed", std::to_string(d.seed)},
                {"mobile", d.mobile},
                {"network", NetworkName(d.network)},
                {"window", json::array({d.width, d.height})},
                {"prefs", prefs},
                {"control", d.hasControl ? json(d.control) : json(nullptr)},
                {"autopilot", d.autopilot},
                {"show_from", d.showFrom},
                {"frames", FramesJson(d.frames)},
                {"events", events},
                {"checks", ChecksJson(d.checks)}};
    // The temporary lies beside the target because a rename cannot move a file to another file
    // system.
    std::string tmp = path + ".part";
    {
        // The enclosing block closes the stream before the rename further down.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write the replay file " + path;
            return false;
        }
        out << doc.dump() << "\n";
        // Pushes the buffered bytes out now, so that a full disk shows in the test below; an error
        // while the destructor closes the file would go unnoticed.
        out.flush();
        if (!out) {
            error = "writing the replay file " + path + " failed (disk full?)";
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    // A reader never sees half a file: the finished one takes the name at once.
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        error = "cannot write the replay file " + path + ": " + ec.message();
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Checks each field as it reads it and stops at the first bad one, leaving `d` partly filled.
// Lists are appended to, so `d` must come in freshly constructed. Frames have to be read before
// events and checks, whose frame indexes are tested against their number.
bool ReadReplay(const std::string& path, ReplayData& d, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = path + ": no such replay file";
        return false;
    }
    // The size is tested before the whole file is read into memory.
    auto size = fs::file_size(path, ec);
    if (ec || size > kMaxReplayBytes) {
        error = path + ": not a replay (larger than 512 MB)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions turned off, bad JSON comes back as a discarded value, which is tested below.
    json doc = json::parse(text.str(), nullptr, false);
    auto bad = [&](const std::string& what) {
        error = path + ": damaged replay: " + what;
        return false;
    };
    if (doc.is_discarded())
        return bad(size == 0 ? "the file is empty" : "not JSON (truncated, or not a replay file)");
    // The object test has to come first, since value() throws on anything else. A missing key
    // yields null, which equals neither the format nor the version.
    if (!doc.is_object() || doc.value("format", json()) != kFormat)
        return (error = path + ": not a replay (no \"format\": \"tengates-replay\")"), false;
    if (doc.value("version", json()) != kVersion) return bad("version " + doc.value("version", json()).dump() + ", this program reads version 1");
    auto text_of = [&](const char* key, std::string& out) {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    std::string seed, network;
    if (!text_of("build", d.build)) return bad("no \"build\"");
    if (!text_of("program", d.program)) return bad("no \"program\"");
    if (!text_of("scene", d.scene) || d.scene.empty()) return bad("no \"scene\"");
    // Digits are checked here because strtoull would also take leading spaces or a sign. The
    // largest 64-bit number has 20 digits, but some 20-digit numbers are still too large, which
    // errno catches below.
    if (!text_of("seed", seed) || seed.empty() || seed.size() > 20 ||
        !std::all_of(seed.begin(), seed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return bad("\"seed\" is not a whole number");
    // strtoull sets errno on overflow but does not clear it on success, so an older error has to
    // be wiped first.
    errno = 0;
    d.seed = std::strtoull(seed.c_str(), nullptr, 10);
    if (errno) return bad("\"seed\" is out of range");
    if (!text_of("network", network)) return bad("no \"network\"");
    if (network == "offline") d.network = Network::Offline;
    else if (network == "online") d.network = Network::Online;
    else if (network == "default") d.network = Network::Default;
    else return bad("\"network\" is \"" + network.substr(0, 20) + "\"");
    auto mobile = doc.find("mobile");
    if (mobile == doc.end() || !mobile->is_boolean()) return bad("no \"mobile\"");
    d.mobile = mobile->get<bool>();
    if (auto autopilot = doc.find("autopilot"); autopilot != doc.end()) {
        if (!autopilot->is_boolean()) return bad("\"autopilot\" is not true or false");
        d.autopilot = autopilot->get<bool>();
    }
    auto window = doc.find("window");
    if (window == doc.end() || !window->is_array() || window->size() != 2 || !(*window)[0].is_number_integer() ||
        !(*window)[1].is_number_integer())
        return bad("\"window\" is not [width, height]");
    // Odd sizes are pulled into range, not refused: [10, 20000] becomes 64 by 16384.
    d.width = std::clamp((*window)[0].get<int>(), 64, 16384);
    d.height = std::clamp((*window)[1].get<int>(), 64, 16384);

    auto content = doc.find("content");
    if (content == doc.end() || !content->is_object()) return bad("no \"content\"");
    for (auto it = content->begin(); it != content->end(); ++it) {
        if (!it->is_string()) return bad("\"content\" holds a value that is not a hash");
        d.content[it.key()] = it->get<std::string>();
    }
    auto prefs = doc.find("prefs");
    if (prefs == doc.end() || !prefs->is_array()) return bad("no \"prefs\"");
    for (const json& p : *prefs) {
        // Read as long long first, so that 3000000000 is refused and not cut down to some other
        // int. The shape tests stand first because the indexing relies on them.
        if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_number_integer() ||
            p[1].get<long long>() < INT32_MIN || p[1].get<long long>() > INT32_MAX)
            return bad("\"prefs\" holds an entry that is not [key, whole number]");
        d.prefs.emplace_back(p[0].get<std::string>(), static_cast<int>(p[1].get<long long>()));
    }
    auto control = doc.find("control");
    if (control == doc.end() || !(control->is_null() || control->is_string())) return bad("no \"control\"");
    d.hasControl = control->is_string();
    if (d.hasControl) d.control = control->get<std::string>();
    auto showFrom = doc.find("show_from");
    if (showFrom == doc.end() || !showFrom->is_number() || !std::isfinite(showFrom->get<double>()) ||
        showFrom->get<double>() < 0)
        return bad("no \"show_from\"");
    d.showFrom = showFrom->get<double>();

    auto frames = doc.find("frames");
    if (frames == doc.end() || !frames->is_array()) return bad("no \"frames\"");
    for (const json& f : *frames) {
        if (!f.is_array() || f.size() != 2 || !f[0].is_number() || !f[1].is_number_unsigned())
            return bad("\"frames\" holds an entry that is not [time step, count]");
        double dt = f[0].get<double>();
        uint64_t n = f[1].get<uint64_t>();
        // Comparing with the room left avoids adding the count to the size, which could overflow;
        // the size never exceeds the limit, so the subtraction cannot wrap. This matters because a
        // few characters can ask for a huge number of frames. The negated test also refuses NaN.
        if (!(dt > 0) || dt > kMaxFrameDt || n == 0 || n > kMaxFrames - d.frames.size())
            return bad("\"frames\" holds a time step outside 0 … 1 s or too many frames");
        d.frames.insert(d.frames.end(), n, static_cast<float>(dt));
    }
    auto events = doc.find("events");
    if (events == doc.end() || !events->is_array()) return bad("no \"events\"");
    for (const json& e : *events) {
        ReplayEvent ev;
        // Several events may share a frame, but the index may not go back, since PlayInput only
        // moves forward through the list.
        if (!ParseEvent(e, ev) || ev.frame >= d.frames.size() || (!d.events.empty() && ev.frame < d.events.back().frame))
            return bad("\"events\" holds an entry that is not an input event of a recorded frame, in order");
        d.events.push_back(ev);
    }
    auto checks = doc.find("checks");
    if (checks == doc.end() || !checks->is_array()) return bad("no \"checks\"");
    for (const json& c : *checks) {
        ReplayCheck check;
        // A missing key reads as null and fails its type test. That makes the plain [] lookups
        // below valid, which on a const object need the key to exist.
        if (!c.is_object() || !c.value("frame", json()).is_number_unsigned() ||
            !c.value("step", json()).is_number_unsigned() || !c.value("time", json()).is_number() ||
            !ParseHex(c.value("hash", json()), check.hash) || !c.value("bodies", json()).is_array())
            return bad("\"checks\" holds an entry without frame, step, time, hash and bodies");
        // Capped before narrowing: 4294967296 would otherwise wrap to frame 0 and pass for a real
        // one. The capped value fails the range test below.
        check.frame = static_cast<uint32_t>(std::min<uint64_t>(c["frame"].get<uint64_t>(), UINT32_MAX));
        check.step = c["step"].get<uint64_t>();
        check.time = c["time"].get<double>();
        // Unlike events, checks need strictly rising frames, because playback looks at no more
        // than one check per frame.
        if (check.frame >= d.frames.size() || (!d.checks.empty() && check.frame <= d.checks.back().frame))
            return bad("\"checks\" holds a check after no recorded frame, or out of order");
        for (const json& b : c["bodies"]) {
            BodyStateHash body;
            if (!b.is_array() || b.size() != 2 || !b[0].is_string() || !ParseHex(b[1], body.hash))
                return bad("a check holds a body that is not [name, hash]");
            body.name = b[0].get<std::string>();
            check.bodies.push_back(std::move(body));
        }
        // The recorder derives the hash from this same list. Holding the file to that means that
        // when the totals differ during playback, there is also an entry in the lists that differs
        // and can be named.
        if (CombineStateHashes(check.bodies) != check.hash) return bad("a check's bodies do not give its hash");
        d.checks.push_back(std::move(check));
    }
    return true;
}

// The build is compared first, and a mismatch returns before the content folder is read and
// hashed.
std::string IdentityDifference(const ReplayData& recorded, const std::string& contentRoot) {
    if (recorded.build != BuildIdentity())
        return "it was recorded by another build (" + recorded.build + "; this one is " + BuildIdentity() + ")";
    std::map<std::string, std::string> now = ContentIdentity(contentRoot);
    std::vector<std::string> differ;
    for (auto& [file, hash] : recorded.content) {
        auto it = now.find(file);
        if (it == now.end()) differ.push_back(file + " is gone");
        else if (it->second != hash) differ.push_back(file + " differs");
    }
    // The loop above finds files that are gone or changed; files added since the recording show up
    // only when looking from the current side.
    for (auto& [file, hash] : now)
        if (!recorded.content.count(file)) differ.push_back(file + " is new");
    if (differ.empty()) return "";
    std::string list;
    // Names at most five files: with seven differences the list ends in "and 2 more".
    for (size_t i = 0; i < differ.size() && i < 5; ++i) list += (i ? ", " : "") + differ[i];
    if (differ.size() > 5) list += " and " + std::to_string(differ.size() - 5) + " more";
    return "it was recorded with other content (" + list + ")";
}

// ---- recording ---------------------------------------------------------------------------------

ReplayRecorder::ReplayRecorder(const AppOptions& o, const std::string& controlText) : m_NextCheckStep(kStepsPerCheck) {
    m_Data.build = BuildIdentity();
    m_Data.content = ContentIdentity(o.contentRoot);
    m_Data.program = o.program == Program::Sim ? "tengates-sim" : "tengates";
    m_Data.scene = o.scene;
    m_Data.seed = o.seed;
    m_Data.mobile = o.mobile;
    m_Data.network = o.network;
    m_Data.width = o.width;
    m_Data.height = o.height;
    m_Data.prefs = Prefs::AllValues();
    // Follows the option and not the text, so a script file that is empty still counts as a
    // script.
    m_Data.hasControl = !o.controlFile.empty();
    m_Data.control = controlText;
    m_Data.autopilot = o.autopilot;
}

void ReplayRecorder::BeginFrame(float dt) { m_Data.frames.push_back(dt); }

// Stamps the events with the frame begun last and keeps their order; the list itself is left as it
// is for the game to use.
void ReplayRecorder::RecordInput(std::vector<InputEvent>& events) {
    if (m_Data.frames.empty()) return;  // input outside a recorded frame
    uint32_t frame = static_cast<uint32_t>(m_Data.frames.size() - 1);
    for (const InputEvent& e : events) m_Data.events.push_back({frame, e});
}

void ReplayRecorder::EndFrame(const AppContext& run) {
    uint64_t steps = run.engine->fixedStepCount() - run.startFixedSteps;
    // A frame that passes several marks takes a single check. With the next mark at 50 and 120
    // steps run, the mark moves on to 150 and the check stores step 120, the number playback has
    // to reach after the same frame.
    if (steps < m_NextCheckStep || m_Data.frames.empty()) return;
    while (m_NextCheckStep <= steps) m_NextCheckStep += kStepsPerCheck;
    ReplayCheck c;
    c.frame = static_cast<uint32_t>(m_Data.frames.size() - 1);
    c.step = steps;
    c.time = run.simSeconds();
    c.bodies = HashPhysicalState();
    c.hash = CombineStateHashes(c.bodies);
    m_Data.checks.push_back(std::move(c));
}

// Works on a copy, so the recording can go on and be written again later. A negative start, say
// -30, becomes 0, since ReadReplay refuses values below zero.
bool ReplayRecorder::Write(const std::string& path, double showFrom, std::string& error) const {
    ReplayData copy = m_Data;
    copy.showFrom = std::max(0.0, showFrom);
    return WriteReplay(path, copy, error);
}

// ---- playback ----------------------------------------------------------------------------------

ReplayPlayer::ReplayPlayer(ReplayData data) : m_Data(std::move(data)) {}

// Drops the live events and hands out those stamped with the current frame. It must run in every
// frame that has events, before EndFrame: events left behind would never match the counter again
// and would hold up all later ones. A second call in the same frame gives an empty list.
void ReplayPlayer::PlayInput(std::vector<InputEvent>& events) {
    events.clear();
    while (m_NextEvent < m_Data.events.size() && m_Data.events[m_NextEvent].frame == m_Frame)
        events.push_back(m_Data.events[m_NextEvent++].event);
}

bool ReplayPlayer::EndFrame(const AppContext& run) {
    m_Time = run.simSeconds();
    // Keeps the index of the frame just played and moves the counter on, also when the check below
    // fails.
    size_t frame = m_Frame++;
    if (m_NextCheck >= m_Data.checks.size() || m_Data.checks[m_NextCheck].frame != frame) return true;
    const ReplayCheck& want = m_Data.checks[m_NextCheck++];
    uint64_t steps = run.engine->fixedStepCount() - run.startFixedSteps;
    char when[96];
    std::snprintf(when, sizeof when, "at %.2f s of game time (frame %zu, step %llu)", want.time, frame,
                  static_cast<unsigned long long>(want.step));
    // Compared before the hashes, since states taken after different numbers of steps belong to
    // different moments and naming a body would mislead.
    if (steps != want.step) {
        m_Failure = std::string("the replay differs ") + when + ": it has run " + std::to_string(steps) + " physics steps";
        return false;
    }
    std::vector<BodyStateHash> now = HashPhysicalState();
    if (CombineStateHashes(now) == want.hash) {
        ++m_Matched;
        return true;
    }
    std::string which;
    // Runs to the longer list's length and stops at the first difference; the two length tests
    // come first because they guard the indexing after them. A body lost from the middle shows as
    // a name mismatch: with A, B, C recorded and A, C now, the report says "B" was recorded where
    // the replay has "C".
    for (size_t i = 0; i < std::max(now.size(), want.bodies.size()) && which.empty(); ++i) {
        if (i >= now.size()) which = "\"" + want.bodies[i].name + "\" is missing from the replay";
        else if (i >= want.bodies.size()) which = "\"" + now[i].name + "\" was not in the recording";
        else if (now[i].name != want.bodies[i].name)
            which = "\"" + want.bodies[i].name + "\" was recorded where the replay has \"" + now[i].name + "\"";
        else if (now[i].hash != want.bodies[i].hash) which = "\"" + now[i].name + "\"";
    }
    m_Failure = std::string("the replay differs ") + when + ": first body that differs: " + which;
    return false;
}

// "ok" needs every recorded frame played as well as no failure, so a replay that is stopped early
// does not count as passed.
std::string ReplayPlayer::ReportJson() const {
    json r = {{"checks", m_Data.checks.size()}, {"matched", m_Matched}, {"frames", m_Data.frames.size()},
              {"ok", m_Failure.empty() && m_Frame >= m_Data.frames.size()}};
    return r.dump();
}

// Reads, compares, then overwrites the options, so the recorded scene, seed and switches win over
// those given on the command line. The options are untouched when the file is refused.
int PrepareReplay(AppOptions& o, ReplayData& data, std::ostream& err) {
    const std::string prog = o.program == Program::Sim ? "tengates-sim" : "tengates";
    std::string error;
    if (!ReadReplay(o.replayFile, data, error)) {
        err << prog << ": " << error << "\n";
        return kExitBadInput;
    }
    std::string differs = IdentityDifference(data, o.contentRoot);
    if (!differs.empty()) {
        if (!o.replayForce) {
            err << prog << ": " << o.replayFile << " cannot be replayed here: " << differs
                << " (--replay-force plays it anyway and stops where it departs)\n";
            return kExitBadInput;
        }
        err << prog << ": " << o.replayFile << ": " << differs << "; played anyway\n";
    }
    o.scene = data.scene;
    o.sceneGiven = true;
    o.seed = data.seed;
    o.mobile = data.mobile;
    o.network = data.network;
    o.autopilot = data.autopilot;
    o.dataDir.clear();  // a replay never touches saved progress
    if (o.program == Program::Window) {
        // Pointer positions are pixels: the window takes the recorded size whatever was asked.
        o.width = data.width;
        o.height = data.height;
    }
    // Depends on the program that recorded, not the one playing. A headless recording without a
    // script therefore keeps the player's car still in the window too, through
    // zeroControlWithoutScript in the run session.
    o.playerInputDrives = data.program == "tengates";
    // Cleared even when the recording has no script, or one named on the command line would drive
    // the replay.
    o.controlFile.clear();
    if (data.hasControl) {
        // The run reads its script from a file: the recorded text gets one of its own.
        std::error_code ec;
        // The process id in the name keeps replays running at the same time from overwriting each
        // other's script.
        fs::path tmp = fs::temp_directory_path(ec) / ("tengates-replay-" + std::to_string(::getpid()) + ".ctl");
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << data.control;
        if (!f) {
            err << prog << ": cannot write the replay's control script to " << tmp.string() << "\n";
            return kExitFailure;
        }
        o.controlFile = tmp.string();
        o.controlFileIsTemporary = true;
    }
    return -1;
}

void RestoreReplayProgress(const ReplayData& data) {
    // Has to precede the SetInt calls, so that the recorded values land in memory and not in the
    // player's stored progress.
    Prefs::UseMemory();
    for (auto& [key, value] : data.prefs) Prefs::SetInt(key, value);
}

// Swaps the database's file name for "replays", so a database at data/x.db gives data/replays.
// Only the path is built; the folder is not created here.
std::string ReplayFolder(const std::string& dataDir) {
    return (fs::path(Prefs::DefaultDatabasePath(dataDir)).parent_path() / "replays").string();
}

} // namespace tg::app
