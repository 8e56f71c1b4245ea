/// Script values and native functions. With "engine.h" this is all that the firmware knows of the
/// engine. Only on the engine's thread, and only while there is an engine.
///
/// A script decides how large and how many its values are, so they must never be copied to the
/// system's heap unchecked. Read them through `Text`, and keep them in the containers below.
#pragma once

#include "lib/vesk/base.h"

#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace js {

/// Memory that counts against the script's budget, and goes with the engine at the latest.
void* allocate(size_t size);
void release(void* block);

template <class T>
struct Allocator {
    using value_type = T;

    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) {}

    T* allocate(size_t count) { return static_cast<T*>(js::allocate(count * sizeof(T))); }
    void deallocate(T* block, size_t) { release(block); }
    bool operator==(const Allocator&) const = default;
};

using String = std::basic_string<char, std::char_traits<char>, Allocator<char>>;
template <class T>
using Vector = std::vector<T, Allocator<T>>;
template <class T>
using List = std::list<T, Allocator<T>>;

enum class Symbol { Iterator, AsyncIterator };

namespace detail {

/// The part of a script object that is C++. Its destructor is not run when the engine ends, so it
/// may own nothing but values and the script's memory.
struct Native {
    explicit Native(const void* kind) : kind{kind} {}
    virtual ~Native() = default;
    static void* operator new(size_t size) { return allocate(size); }
    static void operator delete(void* block) { release(block); }

    const void* const kind;
};

template <class T>
struct Holder : Native {
    static inline char tag;

    explicit Holder(T value) : Native{&tag}, value{std::move(value)} {}

    T value;
};

} // namespace detail

/// A counted reference, undefined at first. Whatever may run script code can give "the exception"
/// instead of a result: return that from a native function, or call `take_exception`.
class Value {
public:
    Value();
    Value(std::nullptr_t);
    Value(bool truth);
    Value(double number);
    Value(std::string_view utf8);
    Value(const char* utf8) : Value{std::string_view{utf8}} {}

    Value(const Value& other);
    Value& operator=(Value other);
    ~Value();

    bool is_exception() const;
    bool is_undefined() const;
    bool is_null() const;
    bool is_string() const;
    bool is_object() const;
    bool is_function() const;
    bool is_truthy() const;
    /// Without conversion.
    std::optional<double> as_number() const;

    // These may run script code.

    /// Nothing on an exception.
    std::optional<double> to_number() const;
    Value to_string() const;
    /// A boolean.
    Value has(const char* name) const;
    Value get(const char* name) const;
    Value get(const Value& key) const;
    /// The own enumerable string keys; nothing on an exception.
    std::optional<Vector<Value>> keys() const;
    Value call(const Value& self, std::initializer_list<Value> arguments = {}) const;

    // For objects that we made. These define own properties, so no setter of a script's is run.

    const Value& define(const char* name, const Value& value) const;
    const Value& define(Symbol symbol, const Value& value) const;
    const Value& define_getter(const char* name, const Value& getter) const;

    /// Null unless this is an object that `wrap` made of a `T`.
    template <class T>
    T* native() const {
        detail::Native* const found = any_native();
        const bool matches = found && found->kind == &detail::Holder<T>::tag;
        return matches ? &static_cast<detail::Holder<T>*>(found)->value : nullptr;
    }

private:
    friend struct Raw;

    detail::Native* any_native() const;

    uint64_t raw_[2] = {};
};

/// A value converted to a string, as UTF-8 in the script's memory. False after an exception.
class Text : vesk::Pinned {
public:
    explicit Text(const Value& value);
    ~Text();

    explicit operator bool() const { return data_ != nullptr; }
    std::string_view operator*() const { return {data_, size_}; }

private:
    size_t size_ = 0;
    const char* data_;
};

Value global();
Value object();
Value array(std::initializer_list<Value> elements);
Value array_buffer(std::string_view bytes);
Value uint8_array(std::string_view bytes);
Value parse_json(const String& text);
/// {value, done}
Value iterator_result(const Value& value, bool done);

/// All these give the exception; the first one passes on what has been thrown already.
Value exception();
Value throw_value(const Value& thrown);
Value throw_error(const char* message);
Value throw_type_error(const char* message);
Value throw_invalid_this();
/// The thrown value, which is then no longer pending.
Value take_exception();
/// The start of a thrown value's string form, if it has one.
std::optional<std::string> describe(const Value& thrown);

/// Settling may run script code, through a `then` getter. Only the first time counts.
class Promise {
public:
    Promise();
    static Value resolved(const Value& result);
    static Value rejected(const Value& reason);

    const Value& value() const { return promise_; }
    void resolve(const Value& result) const;
    void reject(const Value& reason) const;

private:
    Value promise_;
    Value resolve_;
    Value reject_;
};

struct Call {
    /// `this`; for a constructor, the prototype that the new object is to have.
    Value self;
    std::span<const Value> arguments;
    void* context;

    size_t count() const { return arguments.size(); }
    /// Undefined beyond the last.
    Value operator[](size_t index) const { return index < count() ? arguments[index] : Value{}; }
};

using Handler = Value (*)(const Call& call);

/// With fewer than `required` arguments, a call throws a TypeError.
Value function(Handler handler, unsigned required = 0, void* context = nullptr);
/// Defines a global that can only be called with `new`, and returns its prototype.
Value define_class(const char* name, Handler constructor, unsigned required = 0);
Value construct_empty(const Call& call);

namespace detail {

Value wrap(const Value& prototype, Native* native);

template <class T, class Member>
T owner_of(Member T::*);

} // namespace detail

/// An object that owns `native`. Unless `prototype` is an object or null, it gets `Object`'s.
template <class T>
Value wrap(T native, const Value& prototype = {}) {
    return detail::wrap(prototype, new detail::Holder<T>{std::move(native)});
}

/// A function that calls `Method` on the native part of its `this`.
template <auto Method>
Value method(unsigned required = 0) {
    const Handler handler = [](const Call& call) {
        auto* const native = call.self.native<decltype(detail::owner_of(Method))>();
        return native ? (native->*Method)(call) : throw_invalid_this();
    };
    return function(handler, required);
}

/// A function that calls `Method` on `target`, which must last for as long as scripts run.
template <auto Method, class T>
Value bound(T* target, unsigned required = 0) {
    const Handler handler = [](const Call& call) {
        return (static_cast<T*>(call.context)->*Method)(call);
    };
    return function(handler, required, target);
}

} // namespace js
