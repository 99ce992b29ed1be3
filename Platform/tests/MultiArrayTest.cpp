/*
 * Tests MultiArray: a shape's product gives the element count and the byte size, the storage is
 * zero-filled and 64-byte aligned, every element type reads back as a float, a copy is independent
 * of its source, and bad shapes and mismatched element types throw.
 */
#include "Platform/MultiArray.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "Platform/Float16.hpp"

namespace platform {
namespace {

TEST(MultiArray, ShapedZeroFilledAndAligned) {
    MultiArray a({1, 3, 5, 7}, ElementType::Float16);
    // 1·3·5·7 = 105 elements of two bytes each gives 210 bytes.
    EXPECT_EQ(a.count(), 105u);
    EXPECT_EQ(a.byteCount(), 210u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % 64, 0u);
    for (std::uint16_t v : a.values<std::uint16_t>()) EXPECT_EQ(v, 0);
}

TEST(MultiArray, ReadsEveryTypeAsFloat) {
    MultiArray h({2}, ElementType::Float16);
    h.values<std::uint16_t>()[1] = halfBits(-1.5f);
    MultiArray f({2}, ElementType::Float32);
    f.values<float>()[1] = 0.25f;
    MultiArray i({1, 2}, ElementType::Int32);
    i.values<std::int32_t>()[1] = -7;
    EXPECT_EQ(h.floatValue(1), -1.5f);
    EXPECT_EQ(f.floatValue(1), 0.25f);
    EXPECT_EQ(i.floatValue(1), -7.0f);

    // The write to the copy leaves f unchanged, so a copy does not share storage with its source.
    MultiArray copy = f;
    copy.values<float>()[1] = 3.0f;
    EXPECT_EQ(f.floatValue(1), 0.25f);
}

TEST(MultiArray, RejectsBadShapesAndWrongTypes) {
    EXPECT_THROW(MultiArray({}, ElementType::Float32), std::invalid_argument);
    EXPECT_THROW(MultiArray({3, 0}, ElementType::Float32), std::invalid_argument);
    EXPECT_THROW(MultiArray({-1}, ElementType::Int32), std::invalid_argument);
    // The shape is valid but needs 2^80 elements, so the failure expected is bad_alloc, not
    // invalid_argument.
    EXPECT_THROW(MultiArray({1LL << 40, 1LL << 40}, ElementType::Int32), std::bad_alloc);
    MultiArray a({4}, ElementType::Int32);
    // values<T>() must match the element type: float has the same size as Int32 and still throws.
    EXPECT_THROW(a.values<float>(), std::logic_error);
    EXPECT_THROW(a.values<std::uint16_t>(), std::logic_error);
}

}  // namespace
}  // namespace platform
