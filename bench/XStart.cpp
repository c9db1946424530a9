/*
 * Times how long a program takes to map its main window. XDisplay gives one display per process:
 * the inherited DISPLAY or an Xvfb it starts itself. Each XStart opens its own XCB connection
 * there and listens for map events on the root window. Run builds the child's environment and
 * spawns it, then alternates between reading queued XCB events and polling the connection until
 * one of these happens: a qualifying map arrives, the child exits, the display closes or the
 * deadline passes. On success the child's /proc footprint is read before the child is ended with
 * SIGTERM and, after a grace period, SIGKILL.
 */
#include "XStart.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A passed deadline gives 0 rather than a negative value, which poll would take as an
    // unlimited wait.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Ends a child: SIGTERM, then SIGKILL when it has not gone within the grace.
void EndChild(pid_t pid, std::chrono::milliseconds grace)
{
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + grace;
    // Checks every 5 ms with WNOHANG, so a child that exits within the grace period is reaped at
    // once. A child still alive afterwards is killed and reaped with a blocking wait.
    while (Clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// What the child holds at the moment: its resident memory and the shared
// libraries it mapped.
XStart::Footprint FootprintOf(pid_t pid)
{
    XStart::Footprint out;
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            // A line such as "VmRSS:   12345 kB" gives "12345" as the first token after the
            // six-character prefix, in kilobytes.
            if (line.startsWith("VmRSS:"))
                out.residentKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    QFile maps(u"/proc/%1/maps"_s.arg(pid));
    if (maps.open(QIODevice::ReadOnly)) {
        QSet<QByteArray> libraries;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            // A maps line ends in the file path when a file is mapped, so the text from the first
            // slash is that path. The set keeps a library mapped in several segments once, and its
            // iteration order sets the order of the list.
            const qsizetype slash = line.indexOf('/');
            if (slash >= 0 && line.contains(".so"))
                libraries.insert(line.mid(slash));
        }
        for (const QByteArray& library : std::as_const(libraries))
            out.libraries.append(QString::fromLocal8Bit(library));
    }
    return out;
}

// Whether the child has ended (and is reaped).
bool ChildEnded(pid_t pid)
{
    return ::waitpid(pid, nullptr, WNOHANG) == pid;
}

} // namespace

XDisplay& XDisplay::Shared()
{
    // A function-local static: made on first use and destroyed at process exit, which is when its
    // Xvfb is ended.
    static XDisplay display;
    return display;
}

XDisplay::XDisplay()
{
    // An inherited display is used as is; m_server stays 0, so the destructor ends nothing.
    if (const QString own = qEnvironmentVariable("DISPLAY"); !own.isEmpty()) {
        m_name = own;
        return;
    }
    // Xvfb picks a free display number itself and writes it to the pipe once it
    // accepts connections.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        m_error = u"no pipe for Xvfb"_s;
        return;
    }
    const pid_t pid = ::fork();
    // The child keeps only the write end and passes its number to -displayfd. If exec fails,
    // _exit(127) leaves without running the copied process's exit handlers.
    if (pid == 0) {
        ::close(pipeFds[0]);
        const QByteArray fd = QByteArray::number(pipeFds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        m_error = u"Xvfb could not be started"_s;
        return;
    }
    m_server = pid;
    QByteArray number;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // Reads until the newline ending the display number, within 20 s in all. The parent closed its
    // write end, so once Xvfb exits, read returns 0. A timeout, end of file or read error ends the
    // loop with no newline.
    while (!number.endsWith('\n')) {
        pollfd wait{pipeFds[0], POLLIN, 0};
        if (::poll(&wait, 1, MillisecondsLeft(deadline)) <= 0)
            break;
        char buffer[32];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    ::close(pipeFds[0]);
    if (!number.endsWith('\n')) {
        m_error = u"Xvfb did not start (is the xvfb package installed?)"_s;
        return;
    }
    // Xvfb writes the bare number, such as "99\n", which becomes ":99".
    m_name = u':' + QString::fromLatin1(number.trimmed());
}

XDisplay::~XDisplay()
{
    // Only a server started by this process is ended, with five seconds before SIGKILL.
    if (m_server > 0)
        EndChild(static_cast<pid_t>(m_server), std::chrono::seconds(5));
}

// Holds the observing XCB connection, its root window and the atoms interned once for the
// properties that identify a main window.
struct XStart::Watch
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = 0;
    xcb_atom_t typeAtom = 0;
    xcb_atom_t dialogAtom = 0;

    explicit Watch(const QString& display)
    {
        connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(connection))
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // SubstructureNotify on the root window delivers a MapNotify for every top-level window
        // mapped on that screen, whichever client owns it.
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        pidAtom = Atom("_NET_WM_PID");
        typeAtom = Atom("_NET_WM_WINDOW_TYPE");
        dialogAtom = Atom("_NET_WM_WINDOW_TYPE_DIALOG");
    }
    ~Watch() { xcb_disconnect(connection); }

    bool isValid() const { return xcb_connection_has_error(connection) == 0 && pidAtom != 0; }

    xcb_atom_t Atom(const char* name) const
    {
        const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        // With only_if_exists 0, a missing atom is created. A failed reply yields 0, which isValid
        // rejects for the pid atom.
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    // The values of a 32-bit property of a window; empty when it has none.
    std::vector<uint32_t> Property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        const auto cookie = xcb_get_property(connection, 0, window, name, type, 0, 32);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        std::vector<uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // A long_length of 32 asks for up to 32 four-byte values. The value length is in
            // bytes, so dividing by 4 gives the count.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    // Whether the mapped window is the main window of the process.
    bool IsMainWindowOf(xcb_window_t window, pid_t pid) const
    {
        // A window qualifies only when its _NET_WM_PID equals the spawned pid and none of its
        // types is the dialog type. A window with no type list counts as main.
        const std::vector<uint32_t> owner = Property(window, pidAtom, XCB_ATOM_CARDINAL);
        if (owner.empty() || owner.front() != static_cast<uint32_t>(pid))
            return false;
        for (const uint32_t type : Property(window, typeAtom, XCB_ATOM_ATOM)) {
            if (type == dialogAtom)
                return false;
        }
        return true;
    }

    // Discards every queued event, so the loop in Run sees only events that arrive after this
    // call.
    void Drain() const
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            std::free(event);
    }
};

XStart::XStart(QString program, std::map<QString, QString> environment)
    : m_program(std::move(program)), m_environment(std::move(environment))
{
    XDisplay& display = XDisplay::Shared();
    if (!display.isValid()) {
        m_error = display.error();
        return;
    }
    // The child always goes to the display the watch observes, replacing any DISPLAY given by the
    // caller.
    m_environment[u"DISPLAY"_s] = display.name();
    m_watch = std::make_unique<Watch>(display.name());
    if (!m_watch->isValid()) {
        m_error = u"no connection to display "_s + display.name();
        // Without a watch, Run returns nullopt at once and m_error holds the reason.
        m_watch.reset();
    }
}

XStart::~XStart() = default;

std::optional<XStart::Clock::duration> XStart::Run(std::chrono::milliseconds timeout)
{
    if (!m_watch)
        return std::nullopt;
    // The child's environment: this process's, with ours over it.
    std::vector<QByteArray> variables;
    // An inherited variable is left out when its name is also in m_environment, so the caller's
    // value replaces it.
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray variable(*entry);
        const QString name = QString::fromLocal8Bit(variable.left(variable.indexOf('=')));
        if (!m_environment.contains(name))
            variables.push_back(variable);
    }
    for (const auto& [name, value] : m_environment) {
        // A null value unsets the variable: it is skipped above and not added here. For example,
        // {"X", QString()} removes X.
        if (!value.isNull())
            variables.push_back((name + u'=' + value).toLocal8Bit());
    }
    // envp points into the buffers of variables, which must stay alive until posix_spawn returns.
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    QByteArray program = QDir::toNativeSeparators(m_program).toLocal8Bit();
    char* argv[] = {program.data(), nullptr};

    m_watch->Drain();
    const Clock::time_point started = Clock::now();
    pid_t pid = 0;
    // posix_spawn takes the path as given, without searching PATH.
    if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, envp.data()) != 0) {
        m_error = u"cannot start "_s + m_program;
        return std::nullopt;
    }
    const auto deadline = started + timeout;
    const pollfd events{xcb_get_file_descriptor(m_watch->connection), POLLIN, 0};
    std::optional<Clock::duration> mapped;
    while (!mapped) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_watch->connection)) {
            const Clock::time_point seen = Clock::now();
            // The top bit of response_type marks events sent by a client; masking it treats those
            // like server events.
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                // Override-redirect windows are excluded before the property round trips. The time
                // was read when the event was dequeued, so those queries are not counted.
                if (!map->override_redirect && m_watch->IsMainWindowOf(map->window, pid))
                    mapped = seen - started;
            }
            std::free(event);
            if (mapped)
                break;
        }
        if (mapped)
            break;
        if (xcb_connection_has_error(m_watch->connection)) {
            m_error = u"the display closed"_s;
            break;
        }
        // A child that has exited is already reaped by ChildEnded, so this path returns without
        // calling EndChild.
        if (ChildEnded(pid)) {
            m_error = u"the program ended before its main window was mapped"_s;
            return std::nullopt;
        }
        if (Clock::now() >= deadline) {
            m_error = u"no main window mapped in time"_s;
            break;
        }
        // Waits at most 50 ms, so the child's exit and the deadline are checked at least that
        // often even when no events arrive.
        pollfd wait = events;
        ::poll(&wait, 1, std::min(MillisecondsLeft(deadline), 50));
    }
    // The footprint is read while the child still runs, just after the map. On failure the
    // previous footprint is kept.
    if (mapped)
        m_footprint = FootprintOf(pid);
    // Every path that reaches here ends the child, including a timeout and a closed display.
    EndChild(pid, std::chrono::seconds(20));
    return mapped;
}
