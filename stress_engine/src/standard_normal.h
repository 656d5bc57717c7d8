#pragma once
// Standard-normal samples in double precision by the ziggurat method (Marsaglia and Tsang, in
// Doornik's form with 128 layers): about 99 % of draws cost one 64-bit random number, a compare
// and a multiply, several times faster than the polar method behind std::normal_distribution.
// The distribution is exact, not an approximation.

#include <array>
#include <cmath>
#include <cstdint>

#include "xoshiro256.h"

namespace velmora {

class StandardNormal {
public:
    explicit StandardNormal(std::uint64_t seed) : engine_(seed) {}

    double operator()() {
        const Tables& t = tables();
        for (;;) {
            const std::uint64_t bits = engine_();
            // 53 bits make u uniform on (-1, 1); 7 other bits pick the layer.
            const double u = 2.0 * (static_cast<double>(bits >> 11) + 0.5) * 0x1p-53 - 1.0;
            const unsigned layer = static_cast<unsigned>(bits) & 0x7Fu;
            if (std::fabs(u) < t.ratio[layer]) return u * t.x[layer];
            if (layer == 0) return tail(u < 0);
            const double x = u * t.x[layer];
            const double f0 = std::exp(-0.5 * (t.x[layer] * t.x[layer] - x * x));
            const double f1 = std::exp(-0.5 * (t.x[layer + 1] * t.x[layer + 1] - x * x));
            if (f1 + uniform() * (f0 - f1) < 1.0) return x;
        }
    }

private:
    static constexpr int kLayers = 128;
    static constexpr double kR = 3.442619855899;       // start of the tail
    static constexpr double kV = 9.91256303526217e-3;  // area of each layer

    struct Tables {
        std::array<double, kLayers + 1> x{};
        std::array<double, kLayers> ratio{};
    };

    static const Tables& tables() {
        static const Tables t = [] {
            Tables s;
            double f = std::exp(-0.5 * kR * kR);
            s.x[0] = kV / f;
            s.x[1] = kR;
            s.x[kLayers] = 0.0;
            for (int i = 2; i < kLayers; ++i) {
                s.x[i] = std::sqrt(-2.0 * std::log(kV / s.x[i - 1] + f));
                f = std::exp(-0.5 * s.x[i] * s.x[i]);
            }
            for (int i = 0; i < kLayers; ++i) s.ratio[i] = s.x[i + 1] / s.x[i];
            return s;
        }();
        return t;
    }

    // Uniform on (0, 1), never 0, so its logarithm is finite.
    double uniform() { return (static_cast<double>(engine_() >> 11) + 0.5) * 0x1p-53; }

    // Beyond kR: Marsaglia's exponential rejection.
    double tail(bool negative) {
        double x = 0.0;
        double y = 0.0;
        do {
            x = std::log(uniform()) / kR;
            y = std::log(uniform());
        } while (-2.0 * y < x * x);
        return negative ? x - kR : kR - x;
    }

    Xoshiro256 engine_;
};

}  // namespace velmora
