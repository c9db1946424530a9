#pragma once

// Who runs the program: the interface language and the logged-in user's permission.
// The composition root makes one at start-up (the language from config.ini, the
// user at the login) and puts it in force; windows and the string tables read the
// session in force when they decide, so a change of user reaches windows already
// open. Reading it is safe on any thread; a long-lived worker is handed the
// language it writes in instead, so that its lines keep one language.
struct Session
{
    int language = 0;   // config.ini [Language] Type: 0 Chinese, any other value English
    int userPerm = 1;   // LogUser.UserPerm: 0 the superuser with every right, else an ordinary user

    bool Superuser() const { return userPerm == 0; }
    bool English() const { return language != 0; }

    // The session in force for the process: a Chinese-speaking ordinary user
    // until the composition root says otherwise.
    static Session Current();
    // Puts `session` in force; the composition root, at each step of the start.
    static void Set(const Session& session);

    // Puts a session in force for as long as it lives and restores the one
    // before (tests and the companion tools).
    class Scope;

    // The session in force with one field changed, for the start's steps.
    static Session WithLanguage(int language);
    static Session WithUserPerm(int userPerm);
};

class Session::Scope
{
public:
    explicit Scope(const Session& session);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Session m_saved;
};
