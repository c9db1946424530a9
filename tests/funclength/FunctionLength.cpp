// Lists the functions of C++ sources that are longer than a limit, counted in
// lines from the first line of the function's head to its closing brace.
//
//   corvane_funclength LIMIT ALLOWED_FILE ROOT...
//
// ALLOWED_FILE names functions that may stay longer for now, one per line as
// "path-relative-to-ROOT name" ('#' starts a comment). Exit status 1 and a
// "Function too long:" line for every other one; 0 when there is none.
//
// A function is a body whose head ends with ')' (and perhaps const, override,
// noexcept, a trailing return type or a constructor's initialisers) at
// namespace or class level; everything inside it, lambdas and local classes
// included, counts towards it. Comments, string and character literals and
// preprocessor lines are read past.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct LongFunction
{
    std::string path;
    std::string name;
    int line = 0;
    int length = 0;
};

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A quote that follows a digit or a letter is a digit separator (1'000), unless
// the letters are a character literal's prefix (u'x', U'x', L'x', u8'x').
bool IsDigitSeparator(const std::string& text, size_t i)
{
    size_t start = i;
    while (start > 0 && IsWordChar(text[start - 1]))
        --start;
    const std::string word = text.substr(start, i - start);
    return !word.empty() && word != "u" && word != "U" && word != "L" && word != "u8";
}

// The text with comments, literals and preprocessor lines blanked; line breaks kept.
std::string Blanked(const std::string& text)
{
    std::string out = text;
    const auto blank = [&out](size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.size(); ++k) {
            if (out[k] != '\n')
                out[k] = ' ';
        }
    };
    bool lineStart = true;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (lineStart && c == '#') {
            size_t j = i;
            while (j < text.size() && !(text[j] == '\n' && text[j - 1] != '\\'))
                ++j;
            blank(i, j);
            i = j;
        } else if (text.compare(i, 2, "//") == 0) {
            const size_t j = std::min(text.find('\n', i), text.size());
            blank(i, j);
            i = j;
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            const size_t j = end == std::string::npos ? text.size() : end + 2;
            blank(i, j);
            i = j;
        } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' && (i == 0 || !IsWordChar(text[i - 1])
                   || text[i - 1] == 'u' || text[i - 1] == 'U' || text[i - 1] == 'L' || text[i - 1] == '8')) {
            const size_t open = text.find('(', i);
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(close, open);
            const size_t j = end == std::string::npos ? text.size() : end + close.size();
            blank(i + 1, j);
            i = j;
        } else if (c == '"' || (c == '\'' && !IsDigitSeparator(text, i))) {
            size_t j = i + 1;
            while (j < text.size() && text[j] != c && text[j] != '\n')
                j += text[j] == '\\' ? 2 : 1;
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
        if (i > 0 && i <= text.size())
            lineStart = text[i - 1] == '\n' || (lineStart && (text[i - 1] == ' ' || text[i - 1] == '\t'));
    }
    return out;
}

std::string Collapsed(const std::string& s)
{
    std::string out;
    for (const char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Whether the text before a '{' at namespace or class level heads a function.
bool IsFunctionHead(const std::string& head)
{
    static const std::regex notFunction(R"((\b(class|struct|namespace|enum|union)\b[^()]*$)|(=\s*$)|(\breturn\b))");
    static const std::regex control(R"(^(if|for|while|switch|catch|do)\b)");
    static const std::regex endsLikeFunction(
        R"(\)\s*(const|override|final|noexcept|mutable|volatile|&|->[^{]*|:[^{]*|\s)*$)");
    return !head.empty() && !std::regex_search(head, notFunction) && !std::regex_search(head, control)
        && std::regex_search(head, endsLikeFunction);
}

std::string NameOf(const std::string& head)
{
    static const std::regex attribute(R"(__attribute__\s*\(\(.*?\)\))");
    static const std::regex name(R"(([~\w:<>]+)\s*\()");
    const std::string plain = std::regex_replace(head, attribute, "");
    std::smatch m;
    return std::regex_search(plain, m, name) ? m[1].str() : plain.substr(0, 40);
}

std::vector<LongFunction> Functions(const fs::path& file, const std::string& relative)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = Blanked(buffer.str());
    struct Open
    {
        bool function;
        size_t start;
        std::string name;
    };
    std::vector<Open> stack;
    std::vector<LongFunction> found;
    size_t segment = 0;
    const auto lineOf = [&text](size_t pos) {
        return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(pos), '\n'));
    };
    const auto inFunction = [&stack] {
        return std::any_of(stack.begin(), stack.end(), [](const Open& o) { return o.function; });
    };
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '{') {
            bool function = false;
            size_t start = segment;
            std::string head;
            if (!inFunction()) {
                while (start < pos && std::isspace(static_cast<unsigned char>(text[start])))
                    ++start;
                head = Collapsed(text.substr(start, pos - start));
                static const std::regex access(R"(^(public|private|protected)\s*:\s*)");
                std::smatch m;
                if (std::regex_search(head, m, access)) {
                    const size_t colon = text.find(':', start);
                    start = colon + 1;
                    while (start < pos && std::isspace(static_cast<unsigned char>(text[start])))
                        ++start;
                    head = m.suffix().str();
                }
                function = IsFunctionHead(head);
            }
            stack.push_back({function, start, function ? NameOf(head) : std::string()});
            segment = pos + 1;
        } else if (c == '}') {
            if (!stack.empty()) {
                const Open open = stack.back();
                stack.pop_back();
                if (open.function) {
                    const int first = lineOf(open.start);
                    found.push_back({relative, open.name, first, lineOf(pos) - first + 1});
                }
            }
            segment = pos + 1;
        } else if (c == ';' && !inFunction()) {
            segment = pos + 1;
        }
    }
    return found;
}

std::set<std::string> ReadAllowed(const std::string& path)
{
    std::set<std::string> allowed;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        line = Collapsed(line.substr(0, line.find('#')));
        if (!line.empty())
            allowed.insert(line);
    }
    return allowed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: corvane_funclength LIMIT ALLOWED_FILE ROOT...\n";
        return 2;
    }
    const int limit = std::stoi(argv[1]);
    const std::set<std::string> allowed = ReadAllowed(argv[2]);
    std::vector<LongFunction> tooLong;
    for (int a = 3; a < argc; ++a) {
        const fs::path root(argv[a]);
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            for (const LongFunction& f : Functions(entry.path(), relative)) {
                if (f.length > limit && !allowed.count(f.path + " " + f.name))
                    tooLong.push_back(f);
            }
        }
    }
    std::sort(tooLong.begin(), tooLong.end(),
              [](const LongFunction& x, const LongFunction& y) { return x.path + x.name < y.path + y.name; });
    for (const LongFunction& f : tooLong) {
        std::cout << "Function too long: " << f.path << ":" << f.line << " " << f.name << " has " << f.length
                  << " lines (at most " << limit << ")\n";
    }
    return tooLong.empty() ? 0 : 1;
}
