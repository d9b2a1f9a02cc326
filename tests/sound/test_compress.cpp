#include "sound/auwav.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Background 128 + k in the k-th stretch between peaks, so that every kept
// stretch can be told apart; a peak of 200 every `period` bytes from `first`.
Bytes pulses(std::size_t n, int first, int period) {
    Bytes b(n, 128);
    for (std::size_t i = first; i < n; ++i) b[i] = static_cast<std::uint8_t>(128 + (i - first) / period);
    for (std::size_t i = first; i < n; i += period) b[i] = 200;
    return b;
}

Bytes slice(const Bytes& b, std::size_t from, std::size_t toIncluded) {
    return Bytes(b.begin() + from, b.begin() + toIncluded + 1);
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes compressed(Bytes b, std::uint16_t bits, std::uint16_t rate) {
    auto n = auwav::compressSpeech(b.data(), static_cast<std::uint16_t>(b.size()), bits, rate);
    b.resize(n);
    return b;
}

}  // namespace

TEST(CompressSpeech, DropsEveryOtherPeriodAt11025) {
    // Peaks at 250, 350, ... 950: the first search finds 250, then the
    // periods 250..350, 450..550 and 650..750 are dropped.
    const Bytes in = pulses(1000, 250, 100);
    const Bytes want = join({slice(in, 0, 249), slice(in, 350, 450), slice(in, 550, 650), slice(in, 750, 850)});
    EXPECT_EQ(compressed(in, 8, 11025), want);
}

TEST(CompressSpeech, OtherRatesUseLongerPeriods) {
    // At 22050 the search starts at 800 and periods are sought 320..520 ahead.
    const Bytes in = pulses(3000, 1000, 400);
    const Bytes want = join({slice(in, 0, 999), slice(in, 1400, 1800), slice(in, 2200, 2600)});
    EXPECT_EQ(compressed(in, 8, 22050), want);
    EXPECT_NE(compressed(in, 8, 11025), want);
}

TEST(CompressSpeech, EqualPeaksTakeTheFirst) {
    // A flat block: every search answers the start of its range.
    const Bytes in(1000, 128);
    EXPECT_EQ(compressed(in, 8, 11025).size(), 524u);
}

TEST(CompressSpeech, EndsWhereTheLevelIsNearSilence) {
    // After the last kept period the output continues from the read position
    // while the byte at the write position is far from 128.
    Bytes in = pulses(1000, 250, 100);
    for (int i = 553; i < 558; ++i) in[i] = 60;
    const Bytes want =
        join({slice(in, 0, 249), slice(in, 350, 450), slice(in, 550, 650), slice(in, 750, 850), slice(in, 850, 854)});
    EXPECT_EQ(compressed(in, 8, 11025), want);
}

TEST(CompressSpeech, SixteenBitSamplesBecomeEightBit) {
    // Fewer than 1000 samples: converted only, not shortened.
    Bytes in;
    const std::int16_t samples[] = {0, 0x1234, -1, -32768, 32767};
    for (auto s : samples) {
        in.push_back(static_cast<std::uint8_t>(s & 0xFF));
        in.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    EXPECT_EQ(compressed(in, 16, 11025), (Bytes{0x80, 0x92, 0x7F, 0x00, 0xFF}));
}

TEST(CompressSpeech, SixteenBitBlocksAreShortenedAfterConversion) {
    const Bytes eight = pulses(1000, 250, 100);
    Bytes sixteen;
    for (auto v : eight) {
        sixteen.push_back(0x55);
        sixteen.push_back(static_cast<std::uint8_t>(v ^ 0x80));
    }
    EXPECT_EQ(compressed(sixteen, 16, 11025), compressed(eight, 8, 11025));
}

TEST(CompressSpeech, ShortAndOddBlocksStayInBounds) {
    for (std::size_t n : {0u, 1u, 999u, 1000u, 1001u, 1039u, 1040u, 1321u, 65534u}) {
        Bytes in(n, 255);
        for (std::size_t i = 0; i < n; i += 3) in[i] = static_cast<std::uint8_t>(i * 7);
        for (std::uint16_t bits : {8, 16})
            for (std::uint16_t rate : {11025, 22050}) {
                Bytes b = in;
                auto m = auwav::compressSpeech(b.data(), static_cast<std::uint16_t>(n), bits, rate);
                EXPECT_LE(m, bits == 16 ? n / 2 : n) << n << " " << bits << " " << rate;
            }
    }
}
