// Output held back and passed on a piece at a time.
#pragma once

#include <array>
#include <ostream>
#include <streambuf>

namespace zorva::cli {

/// Holds what is written to it and passes it on to a stream 64 KiB at a time, and whatever is
/// left when flushed or destroyed. Standard error writes each << at once, one system call each:
/// an import that tells a million skipped lines would spend most of its time there.
class HeldOutput final : public std::streambuf {
public:
    explicit HeldOutput(std::ostream& target);
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;
    ~HeldOutput() override;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    std::ostream& m_target;
    std::array<char, 65536> m_held{};
};

} // namespace zorva::cli
