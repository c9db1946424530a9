#include "core/common/Session.h"

#include <atomic>
#include <cstdint>

namespace {

constexpr std::uint64_t Packed(const Session& session)
{
    return std::uint64_t(std::uint32_t(session.language)) << 32 | std::uint32_t(session.userPerm);
}

Session Unpacked(std::uint64_t word)
{
    return {.language = int(std::uint32_t(word >> 32)), .userPerm = int(std::uint32_t(word))};
}

// Set on the GUI thread, read by the string tables on whatever thread asks
// for a text: both fields in one word, so a reader sees either session whole
// (a plain integer, which every compiler loads and stores without a lock).
std::atomic<std::uint64_t>& InForce()
{
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
    static std::atomic<std::uint64_t> session{Packed(Session{})};
    return session;
}

} // namespace

Session Session::Current()
{
    return Unpacked(InForce().load());
}

void Session::Set(const Session& session)
{
    InForce().store(Packed(session));
}

Session::Scope::Scope(const Session& session) : m_saved(Current())
{
    Set(session);
}

Session::Scope::~Scope()
{
    Set(m_saved);
}

Session Session::WithLanguage(int language)
{
    Session session = Current();
    session.language = language;
    return session;
}

Session Session::WithUserPerm(int userPerm)
{
    Session session = Current();
    session.userPerm = userPerm;
    return session;
}
