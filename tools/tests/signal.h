#pragma once
// Multichannel test signals with channel pointer tables.
#include <algorithm>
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
