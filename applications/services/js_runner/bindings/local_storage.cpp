#include "applications/services/js_runner/bindings/bindings.h"

#include "lib/js_app/js_app.h"
#include "lib/storage/scoped_file.h"
#include "lib/toolbox/json.h"

#include <algorithm>
#include <map>

namespace {

constexpr char TAG[] = "JsLocalStorage";

constexpr int kFormatVersion = 1;
/// The store is kept and printed on the system's heap.
constexpr size_t kQuota = 128 * 1024;
constexpr uint64_t kMaxFileSize = 2 * kQuota;

/// At least what a key or a value takes in the file, and a share for its place in memory.
size_t cost_of(std::string_view text) {
    size_t cost = 32;
    for (const unsigned char c : text) cost += c < ' ' ? 6 : c == '"' || c == '\\' ? 2 : 1;
    return cost;
}

/// Nothing if it is no number or out of range. The conversion's exception is dropped.
std::optional<int> js_value_to_integer(const js::Value& value) {
    const std::optional<double> number = value.to_number();
    if (!number) js::take_exception();
    if (!number || !(*number > INT32_MIN && *number < INT32_MAX)) return std::nullopt;
    return static_cast<int>(*number);
}

class LocalStorage : public JsBinding {
public:
    explicit LocalStorage(JsRunnerApp& app)
        : filename_{vesk::format("%s/%s.localstorage.json", kJsAppDataFolder, app.id().c_str())} {
        const js::Value object = js::wrap(this);
        object.define_getter("length", member<&LocalStorage::length>())
            .define("key", member<&LocalStorage::key>(1))
            .define("getItem", member<&LocalStorage::get_item>(1))
            .define("setItem", member<&LocalStorage::set_item>(2))
            .define("removeItem", member<&LocalStorage::remove_item>(1))
            .define("clear", member<&LocalStorage::clear>());
        js::global().define("localStorage", object);
    }

private:
    enum class FileState { Unknown, Loaded, Unusable, Unreadable };

    template <auto Method>
    static js::Value member(unsigned required = 0) {
        const js::Handler handler = [](const js::Call& call) {
            LocalStorage* const* const self = call.self.native<LocalStorage*>();
            if (!self) return js::throw_invalid_this();
            (*self)->load();
            return ((*self)->*Method)(call);
        };
        return js::function(handler, required);
    }

    js::Value length(const js::Call&) { return static_cast<double>(dict_.size()); }

    js::Value key(const js::Call& call) {
        const int index = js_value_to_integer(call[0]).value_or(-1);
        if (index < 0 || static_cast<size_t>(index) >= dict_.size()) return nullptr;
        return std::string_view{std::next(dict_.begin(), index)->first};
    }

    js::Value get_item(const js::Call& call) {
        const js::Text key{call[0]};
        if (!key) return js::exception();
        const auto found = dict_.find(*key);
        return found == dict_.end() ? js::Value{nullptr} : std::string_view{found->second};
    }

    js::Value set_item(const js::Call& call) {
        const js::Text key{call[0]};
        if (!key) return js::exception();
        const js::Text value{call[1]};
        if (!value) return js::exception();

        size_t total = cost_of(*key) + cost_of(*value);
        for (const auto& [other, text] : dict_) {
            if (other != *key) total += cost_of(other) + cost_of(text);
        }
        if (total > kQuota) return js::throw_error("Local storage is full");
        // Not an assignment, which would keep the room of a longer value.
        std::string{*value}.swap(dict_[std::string{*key}]);
        return commit();
    }

    js::Value remove_item(const js::Call& call) {
        const js::Text key{call[0]};
        if (!key) return js::exception();
        if (const auto found = dict_.find(*key); found != dict_.end()) dict_.erase(found);
        return commit();
    }

    js::Value clear(const js::Call&) {
        dict_.clear();
        return commit();
    }

    js::Value commit() {
        // A file that could not be read may hold what the store lacks.
        if (state_ != FileState::Unreadable && save()) return {};
        return js::throw_error("Local storage database cannot be saved");
    }

    void load() {
        if (state_ == FileState::Loaded) return;
        state_ = read_file();
        if (state_ == FileState::Unusable) save();
    }

    FileState read_file() {
        ScopedFile file{storage_.get(), filename_.c_str()};
        if (file.error() == FSE_NOT_EXIST &&
            storage_recover_file(storage_.get(), filename_.c_str())) {
            file = ScopedFile{storage_.get(), filename_.c_str()};
        }
        if (!file) {
            VESK_LOG_W(TAG, "Failed to open file: \"%s\".", filename_.c_str());
            return file.error() == FSE_NOT_EXIST ? FileState::Unusable : FileState::Unreadable;
        }
        const uint64_t size = file.size();
        std::string text(static_cast<size_t>(std::min(size, kMaxFileSize)), '\0');
        if (file.error() != FSE_OK || file.read(text.data(), text.size()) != size) {
            VESK_LOG_W(TAG, "Failed to read file: \"%s\".", filename_.c_str());
            return FileState::Unreadable;
        }
        return take_document(Json::parse(text)) ? FileState::Loaded : FileState::Unusable;
    }

    bool take_document(JsonView root) {
        if (!root.is_object()) return false;
        if (root["format_version"].as_int() != kFormatVersion) {
            VESK_LOG_W(TAG, "Wrong version (\"%s\").", filename_.c_str());
            return false;
        }
        if (!root["data"].is_object()) return false;
        for (const JsonView item : root["data"]) {
            if (item.is_string()) dict_[std::string{item.key()}] = *item.as_string();
        }
        return true;
    }

    bool save() {
        const auto fail = [](const char* what, const char* path) {
            VESK_LOG_E(TAG, "%s: \"%s\".", what, path);
            return false;
        };
        Json data = Json::object();
        for (const auto& [key, value] : dict_) data.set(key, value);
        const std::string text = Json::object()
                                     .set("format_version", kFormatVersion)
                                     .set("data", std::move(data))
                                     .print_formatted();

        if (!storage_simply_mkpath(storage_.get(), kJsAppDataFolder)) {
            return fail("Failed to make path", kJsAppDataFolder);
        }
        bool is_created = false;
        if (storage_write_file(storage_.get(), filename_.c_str(), text, &is_created) == FSE_OK) {
            return true;
        }
        return fail(is_created ? "Failed to write file" : "Failed to open file for writing",
                    filename_.c_str());
    }

    const vesk::Record<Storage> storage_{RECORD_STORAGE};
    const std::string filename_;
    FileState state_ = FileState::Unknown;
    std::map<std::string, std::string, std::less<>> dict_;
};

} // namespace

std::unique_ptr<JsBinding> js_setup_local_storage(JsRunnerApp& app) {
    return std::make_unique<LocalStorage>(app);
}
