#include "core/common/Session.h"

namespace {

Session& InForce()
{
    static Session session;
    return session;
}

} // namespace

const Session& Session::Current()
{
    return InForce();
}

void Session::Set(const Session& session)
{
    InForce() = session;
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
