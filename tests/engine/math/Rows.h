#pragma once
// Table rows carry a `name`: gtest prints it for a failing row and uses it in the test's name.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {
template <class Row>
    requires requires(const Row& r) { r.name; }
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name;
}

struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        std::string s;
        for (const char* p = info.param.name; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return s + "_" + std::to_string(info.index);
    }
};
} // namespace
