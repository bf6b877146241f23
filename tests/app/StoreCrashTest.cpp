// Saved progress survives the runner being killed at any moment: the runner raises "Total_Coin"
// every frame (samples/store_writes) and prints each value once its write has returned; it is
// killed with SIGKILL at random moments, and every printed value must be read back afterwards,
// from a store that always opens cleanly.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "engine/core/Prefs.h"

namespace {

namespace fs = std::filesystem;

// Starts the runner writing into `dataDir`, kills it `delay` after its start (or, with
// `afterFirstWrite`, after the first value it prints), and returns the last value it printed (-1
// when it printed none).
int RunAndKill(const std::string& dataDir, std::chrono::microseconds delay, bool afterFirstWrite) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -2;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        close(pipeFds[0]);
        if (chdir(TG_SOURCE_DIR) != 0) _exit(127);
        execl(TG_BINARY_DIR "/tengates-sim", "tengates-sim", "--scene", "samples/store_writes", "--seconds", "3600", "--frame-dt",
              "0.01", "--quiet", "--data-dir", dataDir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + (afterFirstWrite ? std::chrono::seconds(5) : delay);
    char buf[4096];
    for (;;) {
        if (afterFirstWrite && out.find('\n') != std::string::npos) {
            afterFirstWrite = false;
            deadline = std::chrono::steady_clock::now() + delay;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) > 0) {
            ssize_t n = read(pipeFds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
    }
    kill(pid, SIGKILL);
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Only whole lines count: each is printed after its write returned.
    size_t end = out.rfind('\n');
    if (end == std::string::npos) return -1;
    size_t start = out.rfind('\n', end - 1);
    std::string last = out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
    return std::atoi(last.c_str());
}

TEST(StoreCrash, EveryReturnedWriteSurvivesAKill) {
#if defined(__SANITIZE_ADDRESS__)
    // What this checks (no returned write lost to a kill) rests on the store's write order and
    // SQLite's journal, the same in every build. Under the sanitizer it only ran slower: its two
    // hundred runners die by SIGKILL before any report, and the store's code runs under the
    // sanitizer in the PrefsStore tests.
    GTEST_SKIP() << "the release build checks the store against kills";
#endif
    if (!fs::exists(TG_BINARY_DIR "/tengates-sim")) GTEST_SKIP() << "tengates-sim is not built";
    // Memory-backed when there is one: a kill (unlike a power cut) keeps what reached the kernel,
    // so the test needs no disk syncs and stays quick.
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::path(::testing::TempDir());
    fs::path dir = base / ("tg_store_crash_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string db = tg::Prefs::DefaultDatabasePath(dir.string());
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    int saved = 0, printedRuns = 0;
    for (int run = 0; run < 200; ++run) {
        // One kill in four lands anywhere from the start (opening, creating the store), the rest
        // while the runner writes.
        int printed = RunAndKill(dir.string(), std::chrono::microseconds(delayUs(rng)), run % 4 != 0);
        ASSERT_NE(printed, -2);
        if (printed >= 0) ++printedRuns;
        ASSERT_EQ(tg::Prefs::OpenDatabase(db), tg::Prefs::OpenResult::Opened) << "run " << run << ": " << tg::Prefs::Notice();
        int now = tg::Prefs::GetInt("Total_Coin");
        int expected = std::max(saved, printed);
        // The write in flight at the kill may or may not have landed; nothing before it is lost.
        EXPECT_GE(now, expected) << "run " << run;
        EXPECT_LE(now, expected + 1) << "run " << run;
        saved = now;
        tg::Prefs::UseMemory();
    }
    EXPECT_GE(printedRuns, 150) << "three kills in four land while the runner writes";
    for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
    fs::remove_all(dir);
}

} // namespace
