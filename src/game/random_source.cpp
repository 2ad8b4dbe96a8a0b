/*
 * Seeds the engine once from entropy and the clock; each draw then comes from that one engine.
 */
#include "game/random_source.h"

#include <chrono>

namespace zorva {

SystemRandom::SystemRandom()
{
    std::random_device entropy;
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq seed{entropy(), entropy(), static_cast<unsigned>(now),
                       static_cast<unsigned>(now >> 32)};
    m_engine.seed(seed);
}

std::uint64_t SystemRandom::below(std::uint64_t bound)
{
    // Bounds are inclusive: bound 3 gives 0, 1 or 2.
    return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(m_engine);
}

} // namespace zorva
