#pragma once

#include <gtest/gtest.h>
#include <string>

namespace tambrix::test {

/// Names a parameterised test after its row's `name`.
struct RowName {
    template <class Row> std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

} // namespace tambrix::test
