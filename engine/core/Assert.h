#pragma once
// The first of the three tiers of failure: a programmer's mistake, a broken promise of the code
// itself (a list that must be empty, an index a caller must keep in range). Bad data is never
// asserted: a malformed file is a returned error naming the file and key, a bad value at a
// running boundary is logged once with a safe fallback (Log.h).
//
// Checked in builds without NDEBUG (debug and the sanitizer build, which runs every test): prints
// the file and line, the condition and what to fix, then aborts. Release builds do not evaluate
// the condition.
//
//   TG_ASSERT(depth > 0, "EndConstruction without BeginConstruction");

namespace tg::detail {
[[noreturn]] void AssertFailed(const char* file, int line, const char* condition, const char* message);
} // namespace tg::detail

#ifdef NDEBUG
#define TG_ASSERT(condition, message) ((void)0)
#else
#define TG_ASSERT(condition, message) \
    ((condition) ? (void)0 : ::tg::detail::AssertFailed(__FILE__, __LINE__, #condition, message))
#endif
