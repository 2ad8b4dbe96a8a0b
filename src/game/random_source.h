// Where the new-game draw gets its chance from, so that a test can choose the draw.
#pragma once

#include <cstdint>
#include <random>

namespace zorva {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    /// A whole number drawn uniformly from 0 to bound - 1; bound is at least 1.
    virtual std::uint64_t below(std::uint64_t bound) = 0;
};

/// The program's source: seeded once from the system's entropy and the clock. Seeding once,
/// rather than before every draw, keeps draws apart even when the clock has not moved.
class SystemRandom final : public RandomSource {
public:
    SystemRandom();
    std::uint64_t below(std::uint64_t bound) override;

private:
    std::mt19937_64 m_engine;
};

} // namespace zorva
