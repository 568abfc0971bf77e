#pragma once
// Multichannel test signals with channel pointer tables.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testhost {

struct Signal {
    // A distinct pseudo-random signal per seed and channel, with values a
    // copy must keep bit for bit (negative zero, tiny and large numbers).
    Signal(uint32_t channels, uint32_t frames, uint32_t seed) : data(channels, std::vector<float>(frames)) {
        uint32_t x = 0x9e3779b9u * (seed + 1);
        for (auto& ch : data)
            for (auto& v : ch) {
                x = x * 1664525u + 1013904223u;
                v = float(int32_t(x)) / 2147483648.0f;
            }
        for (auto& ch : data)
            if (ch.size() > 3) {
                ch[0] = -0.0f;
                ch[1] = 1e-40f;  // subnormal
                ch[2] = 3.0e8f;
            }
    }
    // A sine of `cycles` per sample at amplitude 0.25, its phase moved a
    // quarter turn per channel.
    static Signal sine(uint32_t channels, uint32_t frames, double cycles) {
        Signal s(channels, frames, 0);
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < frames; ++i)
                s.data[c][i] = float(0.25 * std::sin(6.283185307179586 * (cycles * i + 0.25 * c)));
        return s;
    }
    // Root mean square of the last n samples of channel c.
    double tail_rms(size_t c, size_t n) const {
        double sum = 0.0;
        for (size_t i = data[c].size() - n; i < data[c].size(); ++i) sum += double(data[c][i]) * data[c][i];
        return std::sqrt(sum / double(n));
    }
    Signal zeros() const {
        Signal s = *this;
        for (auto& ch : s.data) std::fill(ch.begin(), ch.end(), 0.0f);
        return s;
    }
    float* const* ptrs() {
        table.clear();
        for (auto& ch : data) table.push_back(ch.data());
        return table.data();
    }
    // Bit-exact comparison (negative zero differs from zero).
    bool same_bits(const Signal& o) const {
        if (data.size() != o.data.size()) return false;
        for (size_t c = 0; c < data.size(); ++c)
            if (data[c].size() != o.data[c].size() ||
                std::memcmp(data[c].data(), o.data[c].data(), data[c].size() * sizeof(float)) != 0)
                return false;
        return true;
    }

    std::vector<std::vector<float>> data;
    std::vector<float*> table;
};

}  // namespace testhost
