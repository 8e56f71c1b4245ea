#pragma once
/// The typed face of the setting provider. An owner describes its file in one function:
///
///     SettingsFile<Lamp> lamp_file() {
///         return {"/data/settings.json", 1, {
///             setting::boolean("enabled", &Lamp::is_enabled, true),
///             setting::integer("level", &Lamp::level, 50, setting::range(0, 100)),
///             setting::enumeration("mode", &Lamp::mode, LampModeWarm, kModeNames),
///             setting::group("owner", &Lamp::owner, {setting::string("name", &Owner::name, "")}),
///         }};
///     }
///
/// and calls `lamp_file().load()` and `lamp_file().save(lamp)`, so that the table takes memory only
/// during the call. "/data" is the folder of the calling thread's app.

#include "lib/setting_provider/setting_provider.h"

#include <cstdint>
#include <initializer_list>
#include <type_traits>

/// The descriptor of one member of `T`.
template <typename T>
struct Setting {
    SettingProviderSetting descriptor;
};

namespace setting {
namespace detail {

template <typename T, typename M, typename Interface>
Setting<T> bind(const char* name, M T::*member, Interface interface) {
    union Probe {
        Probe() {}
        ~Probe() {}
        T object;
    } probe;
    const auto offset = reinterpret_cast<const char*>(&(probe.object.*member)) -
                        reinterpret_cast<const char*>(&probe);
    return {{name, std::move(interface), static_cast<size_t>(offset)}};
}

template <typename T>
std::vector<SettingProviderSetting> descriptors(std::initializer_list<Setting<T>> members) {
    std::vector<SettingProviderSetting> result;
    result.reserve(members.size());
    for (const Setting<T>& member : members) result.push_back(member.descriptor);
    return result;
}

template <typename T>
SettingProviderStructInterface structure(std::initializer_list<Setting<T>> members,
                                         bool (*is_valid)(const T&)) {
    return {[is_valid](const void* field) {
                return !is_valid || is_valid(*static_cast<const T*>(field));
            },
            descriptors(members)};
}

/// Keeps an argument out of template deduction: the member pointer alone decides the types.
template <typename T>
using Given = std::type_identity_t<T>;

} // namespace detail

/// A validator for `min` <= value <= `max`.
template <typename Number>
auto range(Number min, Number max) {
    return [min, max](Number value) { return min <= value && value <= max; };
}

template <typename T>
Setting<T> boolean(const char* name, bool T::*member, bool default_value) {
    return detail::bind(name, member, SettingProviderBoolInterface{nullptr, default_value});
}

template <typename T, std::integral M>
requires(sizeof(M) ==
         sizeof(int32_t)) Setting<T> integer(const char* name, M T::*member, int default_value,
                                             std::function<bool(int)> is_valid = nullptr) {
    return detail::bind(name, member,
                        SettingProviderIntInterface{std::move(is_valid), default_value});
}

template <typename T>
Setting<T> number(const char* name, float T::*member, float default_value,
                  std::function<bool(float)> is_valid = nullptr) {
    return detail::bind(name, member,
                        SettingProviderFloatInterface{std::move(is_valid), default_value});
}

template <typename T, size_t Size>
Setting<T> string(const char* name, char (T::*member)[Size], const char* default_value,
                  std::function<bool(const char*)> is_valid = nullptr) {
    return detail::bind(name, member,
                        SettingProviderStringInterface{std::move(is_valid), default_value, Size});
}

/// `max_length` does not count a terminator.
template <typename T>
Setting<T> string(const char* name, std::string T::*member, const char* default_value,
                  size_t max_length, std::function<bool(const char*)> is_valid = nullptr) {
    return detail::bind(
        name, member,
        SettingProviderStringInterface{std::move(is_valid), default_value, max_length + 1, true});
}

/// Marks a string whose text must never be logged: `secret(string("passphrase", ...))`.
template <typename T>
Setting<T> secret(Setting<T> text) {
    std::get<SettingProviderStringInterface>(text.descriptor.interface).is_secret = true;
    return text;
}

/// `names` holds the text of the values 0, 1, 2 and so on, and must outlive the table.
template <typename T, typename Enum>
requires(std::is_enum_v<Enum> && sizeof(Enum) <= sizeof(uint32_t)) Setting<T> enumeration(
    const char* name, Enum T::*member, detail::Given<Enum> default_value,
    std::span<const char* const> names) {
    return detail::bind(
        name, member,
        SettingProviderEnumInterface{names, sizeof(Enum), static_cast<uint32_t>(default_value)});
}

/// A value stored as one JSON string. Either function refuses a value by returning false.
template <typename T, typename M>
Setting<T> custom(const char* name, M T::*member, const detail::Given<M>& default_value,
                  detail::Given<bool (*)(const M& value, std::string* text)> serialize,
                  detail::Given<bool (*)(const char* text, M* value)> deserialize) {
    SettingProviderCustomInterface interface {
        nullptr,
            [serialize](const void* field, std::string* text) {
                return serialize(*static_cast<const M*>(field), text);
            },
            [deserialize](const char* text, void* field) {
                return deserialize(text, static_cast<M*>(field));
            },
            SettingDefault{default_value},
    };
    return detail::bind(name, member, std::move(interface));
}

/// A value stored as a JSON object of its owner's making.
template <typename T, typename M>
Setting<T> raw(const char* name, M T::*member, const detail::Given<M>& default_value,
               detail::Given<bool (*)(const M& value, JsonRef object)> serialize,
               detail::Given<bool (*)(JsonView item, M* value)> deserialize) {
    SettingProviderRawInterface interface {
        nullptr,
            [serialize](const void* field, JsonRef object) {
                return serialize(*static_cast<const M*>(field), object);
            },
            [deserialize](JsonView item, void* field) {
                return deserialize(item, static_cast<M*>(field));
            },
            SettingDefault{default_value},
    };
    return detail::bind(name, member, std::move(interface));
}

/// A nested structure. With a null name its members are stored in the parent object.
template <typename T, typename M>
Setting<T> group(const char* name, M T::*member,
                 std::initializer_list<Setting<detail::Given<M>>> members,
                 detail::Given<bool (*)(const M&)> is_valid = nullptr) {
    return detail::bind(name, member, detail::structure<M>(members, is_valid));
}

/// A structure of which only the enumeration `tag` and the variant that it indexes are stored.
template <typename T, typename M>
Setting<T> tagged(const char* name, M T::*member, const Setting<detail::Given<M>>& tag,
                  std::initializer_list<Setting<detail::Given<M>>> variants) {
    return detail::bind(
        name, member,
        SettingProviderUnionInterface{std::make_shared<SettingProviderSetting>(tag.descriptor),
                                      detail::descriptors<M>(variants)});
}

} // namespace setting

/// The members of `T` as the "values" of a document. A migration uses one table for each version.
template <typename T>
class SettingsTable {
public:
    SettingsTable(std::initializer_list<Setting<T>> members, bool (*is_valid)(const T&) = nullptr)
        : root_{nullptr, setting::detail::structure<T>(members, is_valid)} {}

    bool is_valid(const T& value) const {
        return setting_provider_internal_validate(root_, &value);
    }
    bool load(SettingProvider* provider, T* value) const {
        return setting_provider_load(provider, root_, value);
    }
    bool save(SettingProvider* provider, const T& value) const {
        return setting_provider_save(provider, root_, &value);
    }
    bool reset(SettingProvider* provider, T* value) const {
        return setting_provider_reset(provider, root_, value);
    }

private:
    SettingProviderSetting root_;
};

/// A table with its file. See `setting_provider_load` and its fellows for the rules.
template <typename T>
class SettingsFile {
public:
    SettingsFile(std::string path, int version, SettingsTable<T> table,
                 std::span<const SettingProviderMigration> migrations = {})
        : path_{std::move(path)}, version_{version}, table_{std::move(table)}, migrations_{
                                                                                   migrations} {}

    T load() const {
        T value{};
        load(&value);
        return value;
    }
    bool load(T* value) const { return table_.load(provider().get(), value); }
    bool save(const T& value) const { return table_.save(provider().get(), value); }
    bool reset(T* value = nullptr) const { return table_.reset(provider().get(), value); }
    bool is_valid(const T& value) const { return table_.is_valid(value); }

private:
    SettingProviderPtr provider() const {
        return SettingProviderPtr{setting_provider_alloc(path_.c_str(), version_, migrations_)};
    }

    std::string path_;
    int version_;
    SettingsTable<T> table_;
    std::span<const SettingProviderMigration> migrations_;
};
