#pragma once
// Reading numbers from outside text (command lines, scripts): the number and nothing after it.

#include <string>

namespace tg {

// `s` as a finite float: the text must end with the number (nothing may follow it); a
// value out of float range, NaN or infinity is refused. `out` is untouched on failure.
bool ParseFloat(const std::string& s, float& out);

} // namespace tg
