#include "lib/bytes/bytes.h"

#include <gtest/gtest.h>

#include <array>

TEST(Bytes, FieldsHaveTheirByteOrderBothWays) {
    constexpr std::array<uint8_t, 15> kWire{0x34, 0x12, 0x12, 0x34, 0xEF, 0xBE, 0xAD, 0xDE,
                                            0x00, 0x00, 0x80, 0x3F, 'h',  'i',  0};
    std::array<uint8_t, 15> written{};
    ByteWriter{written}.u16(0x1234).u16_be(0x1234).u32(0xDEADBEEF).f32(1.0f).text("hi", 3);
    EXPECT_EQ(written, kWire);

    ByteReader reader{kWire};
    EXPECT_EQ(reader.u16(), 0x1234);
    EXPECT_EQ(reader.u16_be(), 0x1234);
    EXPECT_EQ(reader.u32(), 0xDEADBEEF);
    EXPECT_EQ(reader.f32(), 1.0f);
    EXPECT_EQ(reader.text(3), "hi");
    EXPECT_TRUE(reader.ok());
}

TEST(Bytes, AnOverrunIsStickyAndTouchesNothing) {
    std::array<uint8_t, 3> buffer{1, 2, 3};
    EXPECT_FALSE(ByteWriter{buffer}.u32(0).u8(0).ok());
    EXPECT_EQ(buffer, (std::array<uint8_t, 3>{1, 2, 3}));

    ByteReader reader{buffer};
    EXPECT_TRUE(reader.bytes(SIZE_MAX).empty());
    reader.seek(0);
    EXPECT_EQ(reader.u8(), 0);
    EXPECT_FALSE(reader.ok());
}
