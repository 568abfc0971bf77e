#pragma once
// Per-user preferences and the vendor's data directory.
//
// A preference key is "folder.entry": the text before the first dot names a
// folder of the data directory, whose "config.json" holds one JSON object with
// a member per entry. Every load reads the file and every save rewrites it;
// failures are silent (a load gives nothing, a save does nothing).
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace zorvik::config {

// The vendor's per-user data directory, created with its parents on the first call
// and fixed for the rest of the process.
const std::filesystem::path& data_dir();

// Enumerations are stored by variant name. Specialise with the names in variant order:
//   template <> struct EnumNames<UiStyle> { static constexpr std::array names{"Dark", "Light"}; };
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::names.size(); };

// One stored value as the file holds it: a boolean, a number or a string (null: not finite).
using PrefValue = std::variant<std::monostate, bool, double, std::string>;

namespace detail {

std::optional<PrefValue> load_value(std::string_view key);
void save_value(std::string_view key, const PrefValue& value);

// The data directory for the given environment: $XDG_DATA_HOME when absolute,
// else ~/.local/share, joined with "zorvik"; "./zorvik" without a home.
std::filesystem::path data_dir_for(const char* xdg_data_home, const char* home);

// (folder, entry) of a key, split at its first dot.
std::pair<std::string_view, std::string_view> split_key(std::string_view key);

}  // namespace detail

template <class T>
    requires std::same_as<T, bool> || std::floating_point<T> || NamedEnum<T>
std::optional<T> load_pref(std::string_view key) {
    const std::optional<PrefValue> stored = detail::load_value(key);
    if (!stored) return std::nullopt;
    if constexpr (std::same_as<T, bool>) {
        if (const bool* b = std::get_if<bool>(&*stored)) return *b;
    } else if constexpr (std::floating_point<T>) {
        if (const double* d = std::get_if<double>(&*stored)) return static_cast<T>(*d);
    } else {
        if (const std::string* s = std::get_if<std::string>(&*stored)) {
            const auto& names = EnumNames<T>::names;
            for (size_t i = 0; i < names.size(); ++i)
                if (*s == std::string_view(names[i])) return static_cast<T>(i);
        }
    }
    return std::nullopt;
}

template <class T>
    requires std::same_as<T, bool> || std::floating_point<T> || NamedEnum<T>
void save_pref(std::string_view key, const T& value) {
    if constexpr (std::same_as<T, bool>) {
        detail::save_value(key, PrefValue{value});
    } else if constexpr (std::floating_point<T>) {
        const double wide = static_cast<double>(value);
        detail::save_value(key, std::isfinite(wide) ? PrefValue{wide} : PrefValue{});
    } else {
        const auto& names = EnumNames<T>::names;
        const auto index = static_cast<size_t>(value);
        if (index < names.size()) detail::save_value(key, PrefValue{std::string(names[index])});
    }
}

}  // namespace zorvik::config
