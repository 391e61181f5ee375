#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tavelorn::test
{
/** Builds an expected byte sequence field by field, with the byte order spelled out here and
    not borrowed from the code under test, so a layout change shows as a difference. */
class GoldenBytes
{
public:
    GoldenBytes& u8(int value)
    {
        bytes.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    GoldenBytes& i16be(int value)
    {
        const auto v = static_cast<std::uint16_t>(value);
        return u8(v >> 8).u8(v & 0xff);
    }
    GoldenBytes& i32(std::int32_t value) { return littleEndian(static_cast<std::uint32_t>(value)); }
    GoldenBytes& f32(float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return littleEndian(bits);
    }
    GoldenBytes& f64(double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int i = 0; i < 8; ++i)
            u8(static_cast<int>((bits >> (8 * i)) & 0xff));
        return *this;
    }
    GoldenBytes& str(const std::string& text)
    {
        for (const char c : text)
            u8(static_cast<unsigned char>(c));
        return u8(0);
    }
    GoldenBytes& raw(const std::string& text)
    {
        for (const char c : text)
            u8(static_cast<unsigned char>(c));
        return *this;
    }

    const std::vector<std::uint8_t>& data() const { return bytes; }
    std::size_t size() const { return bytes.size(); }

private:
    GoldenBytes& littleEndian(std::uint32_t bits)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<int>((bits >> (8 * i)) & 0xff));
        return *this;
    }

    std::vector<std::uint8_t> bytes;
};

} // namespace tavelorn::test
