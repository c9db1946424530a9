// corvane_gsmsim: a GSM modem on a pseudo-terminal for the SMS tests. Prints the
// terminal's path on the first line of its output, then answers the AT commands
// of a modem driver: identification, SIM status, service centre, PDU-mode
// sending. Every message it takes (linked parts joined) becomes one line of the
// log file: number, TAB, number of parts, TAB, text (UTF-8; "\n" for a line break).
//
//   corvane_gsmsim --log FILE [--model NAME] [--pin] [--refuse-send] [--mute-after-pin]
//                  [--send-delay MS] [--lose-answer N] [--hold-answer]
//     --pin             the SIM card waits for its PIN
//     --refuse-send     every send is answered with an error
//     --mute-after-pin  nothing is answered after the SIM status (a modem gone dead)
//     --send-delay MS   each message part takes MS milliseconds to go out
//     --lose-answer N   the first N parts go out, but their answer is never written
//     --hold-answer     the answers to the parts that went out are held until the
//                       simulator gets SIGUSR1 (a modem that takes its time)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Filled once in main from the command line. Modem keeps its own copy, and loseAnswers in that
// copy counts down as answers are dropped.
struct Options
{
    std::string log;
    std::string model = "CV-GSM 900";
    bool pinNeeded = false;
    bool refuseSend = false;
    bool muteAfterPin = false;
    int sendDelayMs = 0;
    int loseAnswers = 0;
    bool holdAnswers = false;
};

// Set by SIGUSR1: the held answers go out.
volatile sig_atomic_t g_release = 0;

// Only sets the flag; the main loop releases the answers after ppoll returns, outside the handler.
void OnRelease(int)
{
    g_release = 1;
}

// The default alphabet of 7-bit messages, as code points.
constexpr char16_t kGsmBasic[128] = {
    u'@', 0xA3, u'$', 0xA5, 0xE8, 0xE9, 0xF9, 0xEC, 0xF2, 0xC7, u'\n', 0xD8, 0xF8, u'\r', 0xC5, 0xE5,
    0x394, u'_', 0x3A6, 0x393, 0x39B, 0x3A9, 0x3A0, 0x3A8, 0x3A3, 0x398, 0x39E, 0x1B, 0xC6, 0xE6, 0xDF, 0xC9,
    u' ', u'!', u'"', u'#', 0xA4, u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    0xA1, u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', 0xC4, 0xD6, 0xD1, 0xDC, 0xA7,
    0xBF, u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', 0xE4, 0xF6, 0xF1, 0xFC, 0xE0,
};

// Maps the septet that follows an escape 0x1B in the 7-bit alphabet; any code not listed becomes a
// space.
char16_t GsmExtension(unsigned char c)
{
    switch (c) {
    case 0x14: return u'^';
    case 0x28: return u'{';
    case 0x29: return u'}';
    case 0x2F: return u'\\';
    case 0x3C: return u'[';
    case 0x3D: return u'~';
    case 0x3E: return u']';
    case 0x40: return u'|';
    case 0x65: return 0x20AC;
    default: return u' ';
    }
}

// Encodes one code point as UTF-8 in one to four bytes; e.g. 0x20AC is below 0x10000 and gives E2
// 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One decoded part. reference, total and sequence keep their defaults unless the user-data header
// carries a concatenation element, and OnPdu tells a standalone message from a linked part by
// that.
struct Submit
{
    std::string number;
    std::string text;        // UTF-8
    int reference = -1;      // of linked parts; -1 when the message stands alone
    int total = 1;
    int sequence = 1;
};

// An odd length is rejected before anything is appended. Otherwise out grows pair by pair, so on
// false it may already hold the bytes before the bad pair.
bool HexToBytes(const std::string& hex, std::vector<unsigned char>& out)
{
    if (hex.size() % 2)
        return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return false;
        out.push_back(static_cast<unsigned char>(std::strtoul(pair.c_str(), nullptr, 16)));
    }
    return true;
}

// An SMS-SUBMIT PDU with its service-centre prefix; false when it is not one.
bool DecodeSubmit(const std::string& hex, Submit& out)
{
    std::vector<unsigned char> b;
    if (!HexToBytes(hex, b) || b.empty())
        return false;
    // The first octet is the length of the service-centre part, so i skips that octet and the
    // part; with 00 the submit starts at octet 1.
    size_t i = 1 + b[0];
    auto need = [&](size_t n) { return i + n <= b.size(); };
    // Three octets are needed here: the first octet, the message reference and the digit count.
    if (!need(3))
        return false;
    const unsigned char first = b[i++];
    // The two low bits must mark SMS-SUBMIT. Bit 6 says a user-data header follows, and bits 3 and
    // 4 give the validity-period format.
    if ((first & 0x03) != 0x01)
        return false;
    const bool udhi = first & 0x40;
    const int vpf = (first >> 3) & 0x03;
    ++i;   // message reference
    // The address length counts digits, not octets; two digits share an octet, low nibble first,
    // so 11 digits take 6 octets.
    const int digits = b[i++];
    // Covers the type octet, the digit octets, the protocol identifier, the coding scheme and one
    // octet more.
    if (!need(1 + (digits + 1) / 2 + 3))
        return false;
    const unsigned char type = b[i++];
    // 0x91 marks an international number, which is written with a leading plus.
    if (type == 0x91)
        out.number = "+";
    for (int d = 0; d < digits; ++d) {
        const unsigned char octet = b[i + d / 2];
        // Even-index digits come from the low nibble and odd ones from the high nibble. Only
        // digits digits are read, so with 11 the filler nibble of the last octet is never used.
        out.number += static_cast<char>('0' + ((d % 2) ? (octet >> 4) : (octet & 0x0F)));
    }
    i += (digits + 1) / 2;
    ++i;   // protocol identifier
    const unsigned char dcs = b[i++];
    // Validity period: none for format 0, one relative octet for format 2, seven octets for
    // formats 1 and 3.
    i += vpf == 2 ? 1 : (vpf == 0 ? 0 : 7);
    if (!need(1))
        return false;
    const size_t udl = b[i++];
    // ud runs to the end of the buffer, not to udl; each coding below bounds itself by udl.
    const std::span<const unsigned char> ud(b.data() + i, b.size() - i);

    size_t headerOctets = 0;
    if (udhi) {
        if (ud.empty() || ud.size() < 1u + ud[0])
            return false;
        // The header's first octet is its own length, so headerOctets includes that octet. The
        // elements that follow are each id, length, data.
        headerOctets = 1 + ud[0];
        for (size_t h = 1; h + 1 < headerOctets;) {
            const unsigned char id = ud[h];
            const unsigned char len = ud[h + 1];
            if (h + 2 + len > headerOctets)
                return false;
            // Element 0x00 carries an 8-bit reference and element 0x08 a 16-bit one, each followed
            // by total and sequence. Other elements are stepped over by their length.
            if (id == 0x00 && len == 3) {
                out.reference = ud[h + 2];
                out.total = ud[h + 3];
                out.sequence = ud[h + 4];
            } else if (id == 0x08 && len == 4) {
                out.reference = (ud[h + 2] << 8) | ud[h + 3];
                out.total = ud[h + 4];
                out.sequence = ud[h + 5];
            }
            h += 2 + len;
        }
    }

    // In UCS-2, udl counts octets with the header included, so decoding starts right after the
    // header.
    if ((dcs & 0x0C) == 0x08) {   // UCS-2
        if (udl > ud.size())
            return false;
        for (size_t k = headerOctets; k + 1 < udl; k += 2) {
            char32_t c = (ud[k] << 8) | ud[k + 1];
            // A high surrogate followed by another pair is joined into one code point; e.g. D83D
            // DE00 gives 0x1F600.
            if (c >= 0xD800 && c < 0xDC00 && k + 3 < udl) {
                const char32_t low = (ud[k + 2] << 8) | ud[k + 3];
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                k += 2;
            }
            AppendUtf8(out.text, c);
        }
        return true;
    }
    if ((dcs & 0x0C) == 0x04) {   // 8-bit data
        // Octets after the header, up to udl, are copied as they are, with no conversion to UTF-8.
        out.text.assign(ud.begin() + static_cast<long>(headerOctets), ud.begin() + static_cast<long>(std::min(udl, ud.size())));
        return true;
    }
    // 7-bit: udl counts septets, the header included and padded to a septet.
    std::vector<unsigned char> septets;
    // Septet s starts at bit 7*s, least significant first, and spills into the next octet when it
    // starts past bit 1. E.g. septet 1 is bit 7 of octet 0 plus bits 0 to 5 of octet 1.
    for (size_t s = 0; s < udl; ++s) {
        const size_t bit = s * 7;
        const size_t byte = bit / 8;
        if (byte >= ud.size())
            return false;
        unsigned v = ud[byte] >> (bit % 8);
        if (bit % 8 > 1 && byte + 1 < ud.size())
            v |= ud[byte + 1] << (8 - bit % 8);
        septets.push_back(static_cast<unsigned char>(v & 0x7F));
    }
    // The header and its fill bits take a whole number of septets: a 6-octet header is 48 bits,
    // rounded up to 7 septets.
    const size_t skip = (headerOctets * 8 + 6) / 7;
    for (size_t s = skip; s < septets.size(); ++s) {
        // 0x1B switches the next septet to the extension table; a 0x1B in last place is looked up
        // in the basic table.
        if (septets[s] == 0x1B && s + 1 < septets.size())
            AppendUtf8(out.text, GsmExtension(septets[++s]));
        else
            AppendUtf8(out.text, kGsmBasic[septets[s]]);
    }
    return true;
}

// Holds the state of one conversation with a driver: unread input, the echo and mute flags,
// whether a PDU is being collected, a running send counter, linked parts waiting for their
// siblings, and held answers.
class Modem
{
public:
    Modem(int master, Options options) : m_fd(master), m_options(std::move(options)) {}

    void Feed(const char* data, size_t n)
    {
        m_input.append(data, n);
        // Works in two modes. After AT+CMGS it collects hex until Ctrl-Z (0x1A) sends or ESC
        // (0x1B) cancels; otherwise it takes lines ended by CR. Unfinished input stays in m_input
        // until the next read.
        for (;;) {
            if (m_pduLength >= 0) {
                const size_t end = m_input.find_first_of("\x1a\x1b");
                if (end == std::string::npos)
                    return;
                const bool send = m_input[end] == '\x1a';
                std::string pdu = m_input.substr(0, end);
                m_input.erase(0, end + 1);
                // Reset before the PDU is handled, so the bytes that follow are read as commands
                // again; a cancel is answered OK without decoding.
                m_pduLength = -1;
                if (send)
                    OnPdu(Trimmed(pdu));
                else
                    Write("\r\nOK\r\n");
                continue;
            }
            const size_t end = m_input.find('\r');
            if (end == std::string::npos)
                return;
            std::string line = m_input.substr(0, end);
            m_input.erase(0, end + 1);
            // ESC bytes are dropped from command lines; e.g. "\x1bAT" is handled as AT.
            line.erase(std::remove(line.begin(), line.end(), '\x1b'), line.end());
            line = Trimmed(line);
            if (line.empty())
                continue;
            // A muted modem still consumes its input but neither echoes nor answers, and nothing
            // in the class unmutes it.
            if (m_mute)
                continue;
            // Echo is on until ATE0, so the driver first gets its own line back, ended by CR.
            if (m_echo)
                Write(line + "\r");
            OnCommand(line);
        }
    }

    // Each held answer goes out with its full body and OK, in the order the parts went out.
    void ReleaseHeld()
    {
        for (const std::string& answer : m_held)
            Reply(answer);
        m_held.clear();
    }

private:
    static std::string Trimmed(const std::string& s)
    {
        const size_t a = s.find_first_not_of(" \r\n\t");
        if (a == std::string::npos)
            return {};
        const size_t b = s.find_last_not_of(" \r\n\t");
        return s.substr(a, b - a + 1);
    }

    void Write(const std::string& s)
    {
        // Loops over partial writes; on an error or a zero-byte write the rest of the string is
        // dropped without notice.
        size_t done = 0;
        while (done < s.size()) {
            const ssize_t w = ::write(m_fd, s.data() + done, s.size() - done);
            if (w <= 0)
                return;
            done += static_cast<size_t>(w);
        }
    }

    // The final OK follows the body as a line of its own, after a blank line.
    void Reply(const std::string& body) { Write("\r\n" + body + "\r\n\r\nOK\r\n"); }
    void Ok() { Write("\r\nOK\r\n"); }
    void Error() { Write("\r\nERROR\r\n"); }

    void OnCommand(const std::string& line)
    {
        // Commands are compared in upper case, so "at+cgmm" matches too; the echo repeats the line
        // as it came.
        std::string u = line;
        std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // AT+CSCS=" with any character set is accepted by its prefix; the other commands must
        // match exactly.
        if (u == "AT" || u == "AT+CMEE=1" || u == "AT+CFUN=1" || u == "AT+CMGF=0" || u.rfind("AT+CSCS=\"", 0) == 0)
            return Ok();
        if (u == "ATE0" || u == "ATE1") {
            m_echo = u == "ATE1";
            return Ok();
        }
        if (u == "AT+CGMM")
            return Reply(m_options.model);
        if (u == "AT+CGMI")
            return Reply("Corvane Test Modems");
        if (u == "AT+CGMR")
            return Reply("1.0");
        if (u == "AT+CGSN")
            return Reply("356938035643809");
        if (u == "AT+CPIN?") {
            // The SIM status is still answered; with --mute-after-pin every later line is ignored.
            m_mute = m_options.muteAfterPin;
            return Reply(m_options.pinNeeded ? "+CPIN: SIM PIN" : "+CPIN: READY");
        }
        if (u == "AT+CSCS?")
            return Reply("+CSCS: \"GSM\"");
        if (u == "AT+CSCS=?")
            return Reply("+CSCS: (\"GSM\",\"UCS2\",\"IRA\")");
        if (u == "AT+CSCA?")
            return Reply("+CSCA: \"+8613800100500\",145");
        if (u == "AT+CMGF=?")
            return Reply("+CMGF: (0,1)");
        if (u.rfind("AT+CMGS=", 0) == 0) {
            // The length is stored but never checked against the data, which ends at Ctrl-Z. Text
            // that atoi cannot read gives 0, which still starts PDU mode.
            m_pduLength = std::atoi(u.c_str() + 8);
            Write("\r\n> ");
            return;
        }
        Error();
    }

    void OnPdu(const std::string& hex)
    {
        // The sleep blocks the whole simulator, reading of further input included.
        if (m_options.sendDelayMs > 0)
            ::usleep(static_cast<useconds_t>(m_options.sendDelayMs) * 1000);
        Submit part;
        // A refused or undecodable part is not recorded and uses up no reference.
        if (m_options.refuseSend || !DecodeSubmit(hex, part)) {
            Write("\r\n+CMS ERROR: 500\r\n");
            return;
        }
        // References run 1, 2, … and wrap to 0 after 255. A reference is used even when its answer
        // is lost or held.
        const std::string answer = "+CMGS: " + std::to_string(++m_reference % 256);
        // Losing comes before holding: with --lose-answer 2 --hold-answer the first two answers
        // vanish and only later ones are held.
        if (m_options.loseAnswers > 0)
            --m_options.loseAnswers;
        else if (m_options.holdAnswers)
            m_held.push_back(answer);
        else
            Reply(answer);
        // A part is recorded whatever became of its answer, so the log holds what went out even if
        // the driver never heard back.
        if (part.reference < 0) {
            Record(part.number, 1, part.text);
            return;
        }
        // Parts are grouped by recipient and reference. A repeated sequence number overwrites its
        // earlier text and is not counted twice.
        auto& parts = m_linked[{part.number, part.reference}];
        parts[part.sequence] = part.text;
        // Assembly waits until as many distinct sequence numbers as the part's total have come.
        // The std::map then joins them in sequence order, whatever order they arrived in.
        if (static_cast<int>(parts.size()) < part.total)
            return;
        std::string text;
        for (const auto& [sequence, piece] : parts)
            text += piece;
        Record(part.number, part.total, text);
        m_linked.erase({part.number, part.reference});
    }

    void Record(const std::string& number, int parts, const std::string& text)
    {
        // Only line feeds are escaped as "\n"; every other byte, tabs included, is written as it
        // is.
        std::string line = number + "\t" + std::to_string(parts) + "\t";
        for (char c : text)
            line += c == '\n' ? std::string("\\n") : std::string(1, c);
        // The file is opened and closed for each message, so each line is on disk once Record
        // returns; a failed open loses that line.
        if (FILE* f = std::fopen(m_options.log.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }

    int m_fd;
    Options m_options;
    std::string m_input;
    bool m_echo = true;
    bool m_mute = false;
    long m_pduLength = -1;
    int m_reference = 0;
    std::map<std::pair<std::string, int>, std::map<int, std::string>> m_linked;
    std::vector<std::string> m_held;
};

} // namespace

// Parses the options, opens a pseudo-terminal and prints the slave path for the test to open. It
// then loops, reading the master and feeding the modem, and leaves the loop only when ppoll fails
// with something other than EINTR.
int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that lacks its value, or any unknown word, leads to the usage message.
        if (a == "--log" && i + 1 < argc)
            options.log = argv[++i];
        else if (a == "--model" && i + 1 < argc)
            options.model = argv[++i];
        else if (a == "--pin")
            options.pinNeeded = true;
        else if (a == "--refuse-send")
            options.refuseSend = true;
        else if (a == "--mute-after-pin")
            options.muteAfterPin = true;
        else if (a == "--send-delay" && i + 1 < argc)
            options.sendDelayMs = std::atoi(argv[++i]);
        else if (a == "--lose-answer" && i + 1 < argc)
            options.loseAnswers = std::atoi(argv[++i]);
        else if (a == "--hold-answer")
            options.holdAnswers = true;
        else {
            std::fprintf(stderr, "usage: %s --log FILE [--model NAME] [--pin] [--refuse-send] [--mute-after-pin] [--send-delay MS] [--lose-answer N] [--hold-answer]\n", argv[0]);
            return 2;
        }
    }
    if (options.log.empty()) {
        std::fprintf(stderr, "--log is required\n");
        return 2;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // posix_openpt, grantpt and unlockpt must all succeed before the slave has a name that can be
    // opened.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pseudo-terminal");
        return 1;
    }
    const char* name = ptsname(master);
    // Held open so that the terminal outlives every connection of the driver.
    const int slave = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
        std::perror("pseudo-terminal");
        return 1;
    }
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode turns off echo and CR translation on the line, so the modem sees the bytes exactly
    // as the driver wrote them.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::printf("%s\n", name);
    // Flushed at once: with stdout on a pipe the line would otherwise wait in the buffer while the
    // test waits for it.
    std::fflush(stdout);

    // SIGUSR1 comes in only while the loop waits, so that none is missed.
    struct sigaction release = {};
    release.sa_handler = OnRelease;
    sigaction(SIGUSR1, &release, nullptr);
    sigset_t blocked;
    sigset_t waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    // SIGUSR1 is blocked while the simulator works. ppoll gets the old mask without SIGUSR1, so
    // the signal is handled only inside ppoll, and one sent meanwhile stays pending until then.
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    sigdelset(&waiting, SIGUSR1);

    Modem modem(master, options);
    char buffer[4096];
    for (;;) {
        // Checked before each wait, so answers released by a signal that cut ppoll short go out on
        // the next pass.
        if (g_release) {
            g_release = 0;
            modem.ReleaseHeld();
        }
        pollfd p{master, POLLIN, 0};
        // EINTR is what ppoll returns after SIGUSR1; the loop goes round so the flag is seen.
        if (ppoll(&p, 1, nullptr, &waiting) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // A failed or empty read is ignored, and the loop waits again.
        if (n <= 0)
            continue;
        modem.Feed(buffer, static_cast<size_t>(n));
    }
}
