#include "core/common/Session.h"

#include <atomic>

namespace {

// Set on the GUI thread, read by the string tables on whatever thread asks
// for a text: one word, so a reader sees either session whole.
std::atomic<Session>& InForce()
{
    static_assert(std::atomic<Session>::is_always_lock_free);
    static std::atomic<Session> session{Session{}};
    return session;
}

} // namespace

Session Session::Current()
{
    return InForce().load();
}

void Session::Set(const Session& session)
{
    InForce().store(session);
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
