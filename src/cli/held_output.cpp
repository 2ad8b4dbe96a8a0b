/*
 * Buffers characters in a fixed array, writing them to the target and flushing it when the array
 * fills, on each flush and on destruction.
 */
#include "cli/held_output.h"

namespace zorva::cli {

HeldOutput::HeldOutput(std::ostream& target) : m_target(target)
{
    setp(m_held.data(), m_held.data() + m_held.size());
}

HeldOutput::~HeldOutput()
{
    sync();
}

HeldOutput::int_type HeldOutput::overflow(int_type c)
{
    // A failing target makes this put fail as well.
    if (sync() != 0)
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int HeldOutput::sync()
{
    m_target.write(pbase(), pptr() - pbase());
    setp(m_held.data(), m_held.data() + m_held.size());
    m_target.flush();
    return m_target ? 0 : -1;
}

} // namespace zorva::cli
