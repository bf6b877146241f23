#pragma once
// Writing JSON by hand for summary lines and reports: the one string quoter every writer uses.

#include <string>
#include <string_view>

namespace tg {

// `s` as a JSON string literal: quotes, backslashes and control characters escaped
// ("\n", "\t", "\r", others as "\u00XX"); other bytes (UTF-8 included) pass unchanged.
std::string JsonQuote(std::string_view s);

} // namespace tg
