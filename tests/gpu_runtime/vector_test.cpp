/*
 * Checks the fixed-size float vectors float2, float3 and float4. Brace initialisation fills
 * elements in order and pads the rest with zeros, and too many values throw std::logic_error. The
 * named x, y, z, w properties read and write the same storage as column and operator[]. Copies and
 * assignments keep each vector's properties bound to its own elements, even after the source is
 * gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "gpu/math/vector.h"

namespace quenatix::math {
namespace {

// Copies a vector's elements through data() and size() into a std::vector, so whole vectors
// compare with EXPECT_EQ and print on failure.
template <class V>
std::vector<float> values(const V& v) {
    return std::vector<float>(v.data(), v.data() + v.size());
}

TEST(FloatVectors, InitialiserListsFillInOrderWithZeros) {
    EXPECT_EQ(values(float3{1, 2}), (std::vector<float>{1, 2, 0}));
    EXPECT_EQ(values(float4{}), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(values(float2{1.5, -2.0}), (std::vector<float>{1.5f, -2.0f}));
    const float4 colour{0.1f, 0.2f, 0.3f, 1.0f};
    EXPECT_FLOAT_EQ(colour.x, 0.1f);
    EXPECT_FLOAT_EQ(colour.y, 0.2f);
    EXPECT_FLOAT_EQ(colour.z, 0.3f);
    EXPECT_FLOAT_EQ(colour.w, 1.0f);
}

TEST(FloatVectors, TooLongInitialiserListThrows) {
    try {
        float2 v{1, 2, 3};
        // Reaching here means three values were accepted for two elements; v.x is printed only so
        // that v is used.
        FAIL() << "expected std::logic_error, got " << v.x.get();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Col::fixed: initialiser list is too long");
    }
    EXPECT_THROW((float3{1, 2, 3, 4}), std::logic_error);
    EXPECT_THROW((float4{1, 2, 3, 4, 5}), std::logic_error);
}

TEST(FloatVectors, PropertiesAndColumnAreTheSameStorage) {
    float2 v{1, 2};
    v.y.set(5);
    EXPECT_EQ(v.column[1], 5.0f);
    EXPECT_EQ(v.y.ref(), 5.0f);
    v.column[0] = 9;
    EXPECT_EQ(v.x.get(), 9.0f);
    v.x.ref() += 1;
    EXPECT_EQ(v[0], 10.0f);
    v.x = 3;
    // Assigning a property from another property copies the float, so the later v.x = 4 leaves y
    // at 3.
    v.y = v.x;  // value copy, not a rebinding
    v.x = 4;
    EXPECT_EQ(values(v), (std::vector<float>{4, 3}));
}

TEST(FloatVectors, CopiesAreBoundToTheirOwnElements) {
    const float2 original{3, 4};
    float2 copy = original;
    copy.x = 7;
    EXPECT_EQ(values(copy), (std::vector<float>{7, 4}));
    EXPECT_EQ(values(original), (std::vector<float>{3, 4}));

    float4 assigned{9, 9, 9, 9};
    // The later set on w checks that assignment leaves assigned's properties bound to assigned's
    // own elements rather than to the temporary's.
    assigned = float4{1, 2, 3, 4};  // from a temporary that is gone right after
    assigned.w.set(8);
    EXPECT_EQ(values(assigned), (std::vector<float>{1, 2, 3, 8}));

    auto temporary = std::make_unique<float3>(float3{5, 6, 7});
    float3 survivor(*temporary);
    // Destroying the source before any read checks that copy construction binds survivor's
    // properties to survivor's own storage.
    temporary.reset();
    EXPECT_EQ(survivor.x.get(), 5.0f);
    EXPECT_EQ(survivor.y.ref(), 6.0f);
    EXPECT_EQ(static_cast<float>(survivor.z), 7.0f);
    survivor.z.ref() = 1;
    EXPECT_EQ(survivor.column[2], 1.0f);
}

} // namespace
} // namespace quenatix::math
