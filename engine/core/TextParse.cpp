/*
 * Converts a whole string to a float, storing it only after all checks pass.
 */
#include "engine/core/TextParse.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tg {

bool ParseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    // strtof leaves errno alone on success, so an old ERANGE would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

} // namespace tg
