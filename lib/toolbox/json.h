#pragma once
/// JSON documents over cJSON. `Json` owns a tree, `JsonView` reads a node, `JsonRef` edits one.
///
///     const Json body = Json::object().set("name", name).set("tags", Json::array().push(1));
///     const Json reply = Json::parse(text);
///     const int level = reply["light"]["level"].as_int().value_or(0);
///
/// A node that is not there is an empty view: it is false, has no members and yields no value, so
/// lookups chain without tests. Views and the texts they return live as long as their node.
/// Nothing locks; a tree belongs to one thread at a time.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct cJSON;
class Json;

class JsonView {
public:
    class Iterator;

    JsonView() = default;
    explicit JsonView(const cJSON* node) : node_{node} {}

    explicit operator bool() const { return node_ != nullptr; }
    const cJSON* get() const { return node_; }

    bool is_null() const;
    bool is_bool() const;
    bool is_number() const;
    bool is_string() const;
    bool is_array() const;
    bool is_object() const;

    std::optional<bool> as_bool() const;
    std::optional<double> as_number() const;
    /// The integer views drop the fraction and saturate at the limits of their type.
    std::optional<int> as_int() const;
    std::optional<uint32_t> as_uint32() const;
    std::optional<int64_t> as_int64() const;
    /// The text is terminated, so `data()` is a C string.
    std::optional<std::string_view> as_string() const;

    /// The first member of that name, ignoring ASCII letter case.
    JsonView operator[](std::string_view key) const;
    /// The first member of exactly that name.
    JsonView exact(std::string_view key) const;
    JsonView at(size_t index) const;
    /// The name under which this node is a member of its object (terminated), or "".
    std::string_view key() const;

    /// The elements of an array or the members of an object; other nodes have none.
    size_t size() const;
    Iterator begin() const;
    Iterator end() const;

    Json clone() const;
    /// Compact text; "" for an empty view.
    std::string print() const;
    /// Indented text, one member a line, without a final line end.
    std::string print_formatted() const;

protected:
    const cJSON* node_ = nullptr;
};

class JsonView::Iterator {
public:
    explicit Iterator(const cJSON* node) : node_{node} {}
    JsonView operator*() const { return JsonView{node_}; }
    Iterator& operator++();
    bool operator==(const Iterator&) const = default;

private:
    const cJSON* node_;
};

/// Edits a node of somebody's tree. Editing a node of the wrong kind, or adding an empty `Json`,
/// is a fatal check.
class JsonRef : public JsonView {
public:
    JsonRef() = default;
    explicit JsonRef(cJSON* node) : JsonView{node} {}

    cJSON* get() const { return const_cast<cJSON*>(node_); }
    /// The member that `operator[]` finds, for editing.
    JsonRef edit(std::string_view key);

    /// Replaces the member of exactly that name where it stands, or appends a new one.
    JsonRef& set(std::string_view key, Json value);
    /// Appends to an array.
    JsonRef& push(Json value);
    /// Takes `child` out of this object or array; an empty view gives an empty `Json`.
    Json detach(JsonView child);
    /// Deletes the member that `operator[]` finds, if there is one.
    void remove(std::string_view key);
};

class Json : public JsonRef {
public:
    /// The parser recurses, so deeper text is refused before it can exhaust a thread's stack.
    static constexpr size_t kMaxNesting = 32;
    /// Each value takes some hundred bytes, so a larger document could exhaust the heap.
    static constexpr size_t kMaxValues = 8192;

    static Json object();
    static Json array();
    /// Empty when `text` does not begin with a JSON value within these limits; what follows that
    /// value is ignored.
    static Json parse(std::string_view text, size_t max_nesting = kMaxNesting);
    /// Looks only at the punctuation of the first value; whether it is well formed is for `parse`.
    static bool is_within_limits(std::string_view text, size_t max_values,
                                 size_t max_nesting = kMaxNesting);
    /// Takes over a tree made with cJSON itself.
    static Json adopt(cJSON* root);

    Json() = default;
    Json(std::nullptr_t);
    Json(std::string_view text);
    Json(const std::string& text) : Json{std::string_view{text}} {}
    Json(const char* text) : Json{std::string_view{text}} {}
    template <std::same_as<bool> T>
    Json(T value) : Json{from_bool(value)} {}
    template <typename T>
    requires(std::is_arithmetic_v<T> && !std::same_as<T, bool>) Json(T value)
        : Json{from_number(static_cast<double>(value))} {}

    Json(Json&& other) noexcept : JsonRef{other.release()} {}
    Json& operator=(Json&& other) noexcept;
    ~Json();

    /// Gives up the tree; the caller must delete it.
    cJSON* release() { return const_cast<cJSON*>(std::exchange(node_, nullptr)); }

    Json& set(std::string_view key, Json value) &;
    Json set(std::string_view key, Json value) &&;
    Json& push(Json value) &;
    Json push(Json value) &&;

private:
    static Json from_bool(bool value);
    static Json from_number(double value);
};
