#pragma once
// Names parameterised cases by their position ("case0", "case1" ...) instead of a byte dump of the
// parameter, which makes unreadable test names for structs.
#include <gtest/gtest.h>

#include <string>

namespace quenatix::test {

struct CaseIndexName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return "case" + std::to_string(info.index);
    }
};

} // namespace quenatix::test
