#include "zorvik/util/config.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "files.h"
#include "text.h"

namespace zorvik::config {
namespace {

using nlohmann::json;

constexpr std::string_view kFileName = "config.json";
// Deeper documents are refused rather than risk the stack while rewriting them.
constexpr int kMaxDepth = 128;
constexpr int kIndent = 2;

// Threads of this process queue here; other processes are kept out by flock().
std::mutex g_save_mutex;

std::optional<json> parse_object(std::string_view text) {
    bool too_deep = false;
    const json::parser_callback_t guard = [&too_deep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) too_deep = true;
        return true;
    };
    json doc = json::parse(text.begin(), text.end(), guard, /*allow_exceptions=*/false);
    if (too_deep || doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

// The shortest digits that read back to the same double, laid out as plain
// decimals while the point stays within 16 digits (a whole number keeps ".0"),
// otherwise as d.ddde<exp>. With the digits d (n of them) and the value
// 0.d * 10^p: p >= n gives d000.0, 0 < p < n gives dd.dd, -5 < p <= 0 gives 0.000d.
void append_double(std::string& out, double value) {
    std::array<char, 40> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string_view text(buf.data(), res.ptr);
    if (text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    const std::string_view exp_text = text.substr(e + 1);
    std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);

    const int n = static_cast<int>(digits.size());
    const int p = exponent + 1;
    if (n <= p && p <= 16) {
        out.append(digits).append(static_cast<size_t>(p - n), '0').append(".0");
    } else if (0 < p && p <= 16) {
        out.append(digits, 0, static_cast<size_t>(p)).append(".").append(digits, static_cast<size_t>(p));
    } else if (-5 < p && p <= 0) {
        out.append("0.").append(static_cast<size_t>(-p), '0').append(digits);
    } else {
        out.push_back(digits.front());
        if (n > 1) out.append(".").append(digits, 1);
        out.push_back('e');
        util::append_int(out, p - 1);
    }
}

void append_string(std::string& out, const std::string& text) {
    out.append(json(text).dump(-1, ' ', false, json::error_handler_t::replace));
}

// Pretty layout: one member or element per line, two spaces per level, no
// newline after the last brace; object members in ascending byte order (the
// default json object is a std::map of std::string).
void render(std::string& out, const json& value, int depth) {
    const auto open_line = [&](int level) { out.append("\n").append(static_cast<size_t>(kIndent * level), ' '); };
    switch (value.type()) {
    case json::value_t::object:
    case json::value_t::array: {
        const bool object = value.is_object();
        if (value.empty()) {
            out.append(object ? "{}" : "[]");
            return;
        }
        out.push_back(object ? '{' : '[');
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out.push_back(',');
            first = false;
            open_line(depth + 1);
            if (object) {
                append_string(out, it.key());
                out.append(": ");
            }
            render(out, *it, depth + 1);
        }
        open_line(depth);
        out.push_back(object ? '}' : ']');
        return;
    }
    case json::value_t::string: append_string(out, value.get_ref<const std::string&>()); return;
    case json::value_t::boolean: out.append(value.get<bool>() ? "true" : "false"); return;
    case json::value_t::number_integer: util::append_int(out, value.get<int64_t>()); return;
    case json::value_t::number_unsigned: util::append_int(out, value.get<uint64_t>()); return;
    case json::value_t::number_float: append_double(out, value.get<double>()); return;
    default: out.append("null"); return;
    }
}

json to_json(const PrefValue& value) {
    return std::visit(
        [](const auto& v) -> json {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) return nullptr;
            else return v;
        },
        value);
}

std::optional<PrefValue> from_json(const json& value) {
    switch (value.type()) {
    case json::value_t::boolean: return PrefValue{value.get<bool>()};
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return PrefValue{value.get<double>()};
    case json::value_t::string: return PrefValue{value.get<std::string>()};
    default: return std::nullopt;
    }
}

struct PrefFile {
    std::filesystem::path path;
    std::string entry;
};

// Locates the key's file and creates its folder (one level; errors such as
// "already exists" are of no interest).
PrefFile locate(std::string_view key) {
    const auto [folder, entry] = detail::split_key(key);
    std::filesystem::path dir = data_dir() / folder;
    ::mkdir(dir.c_str(), 0777);
    return {dir / kFileName, std::string(entry)};
}

// Opens and exclusively locks the current file at `path`. A writer that renamed a
// new version into place while we waited leaves us holding the old one, so the
// lock is only kept once it is on the file the path names.
int open_locked(const std::filesystem::path& path) {
    static constexpr int kAttempts = 64;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return -1;
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

namespace detail {

std::pair<std::string_view, std::string_view> split_key(std::string_view key) {
    const size_t dot = key.find('.');
    if (dot == std::string_view::npos) return {key, {}};
    return {key.substr(0, dot), key.substr(dot + 1)};
}

std::filesystem::path data_dir_for(const char* xdg_data_home, const char* home) {
    if (xdg_data_home && xdg_data_home[0] == '/') return std::filesystem::path(xdg_data_home) / "zorvik";
    if (home && home[0] != '\0') return std::filesystem::path(home) / ".local" / "share" / "zorvik";
    return std::filesystem::path(".") / "zorvik";
}

std::optional<PrefValue> load_value(std::string_view key) {
    const PrefFile file = locate(key);
    const std::optional<std::string> text = util::read_file(file.path.c_str());
    if (!text) return std::nullopt;
    const std::optional<json> doc = parse_object(*text);
    if (!doc) return std::nullopt;
    const auto it = doc->find(file.entry);
    if (it == doc->end()) return std::nullopt;
    return from_json(*it);
}

void save_value(std::string_view key, const PrefValue& value) {
    const PrefFile file = locate(key);
    const std::lock_guard lock(g_save_mutex);
    const int fd = open_locked(file.path);
    if (fd < 0) return;
    struct stat held {};
    // Content that cannot be read is kept as it is rather than replaced.
    const std::optional<std::string> text = ::fstat(fd, &held) == 0 ? util::read_fd(fd) : std::nullopt;
    if (text) {
        json doc = parse_object(*text).value_or(json::object());
        doc[file.entry] = to_json(value);
        std::string bytes;
        render(bytes, doc, 0);

        util::FileReplacement next(file.path);
        if (next.is_open()) {
            ::fchmod(next.fd(), held.st_mode & 07777);
            if (next.write(bytes)) next.commit();
        }
    }
    ::close(fd);
}

}  // namespace detail

const std::filesystem::path& data_dir() {
    static const std::filesystem::path dir = [] {
        const char* home = std::getenv("HOME");
        std::string account_home;
        if (home == nullptr || home[0] == '\0') {
            struct passwd entry {};
            struct passwd* found = nullptr;
            std::vector<char> buf(16384);
            if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
                account_home = found->pw_dir;
            home = account_home.c_str();
        }
        std::filesystem::path path = detail::data_dir_for(std::getenv("XDG_DATA_HOME"), home);
        std::error_code ignored;
        std::filesystem::create_directories(path, ignored);
        return path;
    }();
    return dir;
}

}  // namespace zorvik::config
