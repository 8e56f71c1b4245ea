/*
 * Reads, edits and owns cJSON trees. Lookups walk a node's linked list of children and give an
 * empty view when nothing matches, which the next lookup accepts in turn. Edits hand the new
 * subtree over to cJSON, so the tree it joins deletes it from then on. Text is scanned for size
 * and depth before cJSON parses it, and a failure at either stage gives an empty document.
 */
#include "lib/toolbox/json.h"

#include "lib/toolbox/text.h"
#include "lib/vesk/base.h"
#include "lib/vesk/check.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <limits>

namespace {

// Where cJSON is a shared library, its own `malloc` is not ours.
[[gnu::constructor(101)]] void use_firmware_heap() {
    // The constructor priority puts this ahead of static objects without one, so a tree built by
    // such an object already uses this pair of functions.
    cJSON_Hooks hooks{std::malloc, std::free};
    cJSON_InitHooks(&hooks);
}

// Casting a double outside the integer's range is undefined, so the limits are tested first. The
// upper test needs >= because the largest int64_t rounds up to 2^63 as a double, which no longer
// fits. NaN fails both comparisons and yields the minimum. For uint32_t, -2.9 gives 0; for int it
// gives -2.
template <typename Integer>
std::optional<Integer> saturate(std::optional<double> number) {
    using Limits = std::numeric_limits<Integer>;
    if (!number) return std::nullopt;
    if (*number >= static_cast<double>(Limits::max())) return Limits::max();
    if (*number > static_cast<double>(Limits::min())) return static_cast<Integer>(*number);
    return Limits::min();
}

// The returned string is copied from cJSON's buffer before the owner frees it; a failed print
// gives "".
std::string take_text(char* printed) {
    const vesk::Owned<char, cJSON_free> owner{printed};
    return printed ? printed : "";
}

} // namespace

bool JsonView::is_null() const {
    return cJSON_IsNull(node_);
}

bool JsonView::is_bool() const {
    return cJSON_IsBool(node_);
}

bool JsonView::is_number() const {
    return cJSON_IsNumber(node_);
}

bool JsonView::is_string() const {
    return cJSON_IsString(node_);
}

bool JsonView::is_array() const {
    return cJSON_IsArray(node_);
}

bool JsonView::is_object() const {
    return cJSON_IsObject(node_);
}

std::optional<bool> JsonView::as_bool() const {
    if (!is_bool()) return std::nullopt;
    return cJSON_IsTrue(node_) != 0;
}

std::optional<double> JsonView::as_number() const {
    if (!is_number()) return std::nullopt;
    return node_->valuedouble;
}

std::optional<int> JsonView::as_int() const {
    return saturate<int>(as_number());
}

std::optional<uint32_t> JsonView::as_uint32() const {
    return saturate<uint32_t>(as_number());
}

std::optional<int64_t> JsonView::as_int64() const {
    return saturate<int64_t>(as_number());
}

std::optional<std::string_view> JsonView::as_string() const {
    if (!is_string()) return std::nullopt;
    return node_->valuestring;
}

JsonView JsonView::operator[](std::string_view key) const {
    if (!is_object()) return {};
    for (const JsonView member : *this) {
        if (text_equal_ignoring_case(member.key(), key)) return member;
    }
    return {};
}

JsonView JsonView::exact(std::string_view key) const {
    if (!is_object()) return {};
    for (const JsonView member : *this) {
        if (member.key() == key) return member;
    }
    return {};
}

// Counts down along the list, so reaching element n takes n steps; iterate to visit them all.
JsonView JsonView::at(size_t index) const {
    for (const JsonView element : *this) {
        if (index-- == 0) return element;
    }
    return {};
}

std::string_view JsonView::key() const {
    return node_ && node_->string ? node_->string : "";
}

size_t JsonView::size() const {
    return static_cast<size_t>(cJSON_GetArraySize(node_));
}

// Scalars have no child, so a loop over one ends at once, as does a loop over an empty view.
JsonView::Iterator JsonView::begin() const {
    return Iterator{node_ ? node_->child : nullptr};
}

JsonView::Iterator JsonView::end() const {
    return Iterator{nullptr};
}

JsonView::Iterator& JsonView::Iterator::operator++() {
    node_ = node_->next;
    return *this;
}

Json JsonView::clone() const {
    return Json::adopt(cJSON_Duplicate(node_, true));
}

std::string JsonView::print() const {
    return node_ ? take_text(cJSON_PrintUnformatted(node_)) : "";
}

std::string JsonView::print_formatted() const {
    return node_ ? take_text(cJSON_Print(node_)) : "";
}

// Matches without regard to case, whereas set matches exactly. A missing member gives an empty
// reference, on which set and push fail their check.
JsonRef JsonRef::edit(std::string_view key) {
    return JsonRef{const_cast<cJSON*>((*this)[key].get())};
}

// The exact lookup chooses the call: an existing member is replaced in its place, otherwise one is
// appended. Setting "key" beside "Key" therefore leaves two members. cJSON copies the name, so the
// temporary string may go afterwards, while the released value now belongs to this tree.
JsonRef& JsonRef::set(std::string_view key, Json value) {
    vesk_check(is_object() && value);
    const auto put = exact(key) ? cJSON_ReplaceItemInObjectCaseSensitive : cJSON_AddItemToObject;
    put(get(), std::string{key}.c_str(), value.release());
    return *this;
}

JsonRef& JsonRef::push(Json value) {
    vesk_check(is_array() && value);
    cJSON_AddItemToArray(get(), value.release());
    return *this;
}

// The child must hang directly under this node, because cJSON unlinks it by pointer without
// searching for it.
Json JsonRef::detach(JsonView child) {
    return Json::adopt(cJSON_DetachItemViaPointer(get(), const_cast<cJSON*>(child.get())));
}

void JsonRef::remove(std::string_view key) {
    // The detached tree is a temporary, and its destructor deletes the member.
    detach((*this)[key]);
}

Json Json::object() {
    return adopt(cJSON_CreateObject());
}

Json Json::array() {
    return adopt(cJSON_CreateArray());
}

// Counts the root, then one value for each opening bracket and one for each comma. "[1,2,3]" gives
// 1 + 1 + 2 = 4, the array and its three numbers. An empty container counts one too many, so
// well-formed text is never counted too low.
bool Json::is_within_limits(std::string_view text, size_t max_values, size_t max_nesting) {
    size_t depth = 0;
    size_t values = 1;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            in_string = !in_string;
        } else if (in_string) {
            // Skips the escaped character, so that an escaped quote does not end the string and
            // expose brackets inside it.
            if (c == '\\') ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > max_nesting || ++values > max_values) return false;
        } else if (c == ']' || c == '}') {
            // The bracket that closes the first value ends the scan. A stray closing bracket at
            // depth 0 also returns here, before the wrapped depth could be used.
            if (depth-- <= 1) return true;
        } else if (c == ',' && ++values > max_values) {
            return false;
        }
    }
    return true;
}

Json Json::parse(std::string_view text, size_t max_nesting) {
    if (!is_within_limits(text, kMaxValues, max_nesting)) return {};
    // Some releases of cJSON look one byte past a text that ends in a comma.
    if (text.ends_with(',')) text.remove_suffix(1);
    return adopt(cJSON_ParseWithLength(text.data(), text.size()));
}

Json Json::adopt(cJSON* root) {
    Json json;
    json.node_ = root;
    return json;
}

Json Json::from_bool(bool value) {
    return adopt(cJSON_CreateBool(value));
}

Json Json::from_number(double value) {
    return adopt(cJSON_CreateNumber(value));
}

Json::Json(std::nullptr_t) : JsonRef{cJSON_CreateNull()} {}

// cJSON takes a terminated string, hence the copy; a zero character inside the text cuts it short.
Json::Json(std::string_view text) : JsonRef{cJSON_CreateString(std::string{text}.c_str())} {}

// The new tree is released from its source before the old one is deleted at the end of the scope.
// A document can thus be assigned a part detached from itself, and assigning it to itself keeps
// the tree.
Json& Json::operator=(Json&& other) noexcept {
    const Json previous = adopt(const_cast<cJSON*>(std::exchange(node_, other.release())));
    return *this;
}

Json::~Json() {
    cJSON_Delete(get());
}

Json& Json::set(std::string_view key, Json value) & {
    JsonRef::set(key, std::move(value));
    return *this;
}

Json Json::set(std::string_view key, Json value) && {
    // Inside the body the object is an lvalue, so this calls the overload above and not itself.
    // Returning by value moves the tree out of a temporary, which a reference would not outlive.
    return std::move(set(key, std::move(value)));
}

Json& Json::push(Json value) & {
    JsonRef::push(std::move(value));
    return *this;
}

Json Json::push(Json value) && {
    return std::move(push(std::move(value)));
}
