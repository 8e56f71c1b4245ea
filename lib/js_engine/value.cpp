#include "lib/js_engine/engine_i.h"

#include <algorithm>

namespace js {
namespace {

constexpr size_t kMaxDescription = 1024;

JSContext* context() {
    return engine->context;
}

Value invoke(int index, const Value& self, int count, JSValue* raw_arguments) {
    const Engine::State::Function function = engine->functions[index];
    // The engine polls only now and then, and a stopped script must start nothing new.
    if (engine->host.should_stop()) {
        const Value error = Raw::adopt(JS_NewError(context()));
        JS_SetUncatchableError(context(), Raw::borrow(error), true);
        return throw_value(error);
    }
    if (static_cast<unsigned>(count) < function.required) {
        return Raw::adopt(
            JS_ThrowTypeError(context(), "At least %u arguments required", function.required));
    }
    Vector<Value> arguments;
    arguments.reserve(count);
    for (int i = 0; i < count; ++i) arguments.push_back(Raw::copy(raw_arguments[i]));
    return function.handler({self, arguments, function.context});
}

JSValue call_function(JSContext*, JSValue self, int count, JSValue* arguments, int index) {
    return Raw::share(invoke(index, Raw::copy(self), count, arguments));
}

JSValue call_constructor(JSContext*, JSValue target, int count, JSValue* arguments, int index) {
    if (JS_IsUndefined(target)) {
        return JS_ThrowTypeError(context(), "Class constructor cannot be invoked without 'new'");
    }
    const Value prototype = Raw::copy(target).get("prototype");
    if (prototype.is_exception()) return JS_EXCEPTION;
    return Raw::share(invoke(index, prototype, count, arguments));
}

Value new_function(JSCFunctionMagic* entry, JSCFunctionEnum kind, const char* name,
                   const Engine::State::Function& function) {
    auto& table = engine->functions;
    const size_t index = std::find(table.begin(), table.end(), function) - table.begin();
    if (index == table.size()) table.push_back(function);
    const JSCFunctionType any{.generic_magic = entry};
    return Raw::adopt(
        JS_NewCFunction2(context(), any.generic, name, function.required, kind, index));
}

/// Owns the engine's handle for a property key.
struct Atom : vesk::Pinned {
    explicit Atom(const char* name) : id{JS_NewAtom(context(), name)} {}
    explicit Atom(const Value& key) : id{JS_ValueToAtom(context(), Raw::borrow(key))} {}
    ~Atom() { JS_FreeAtom(context(), id); }

    const JSAtom id;
};

void settle(const Value& settler, const Value& outcome) {
    // Only a script that is being stopped, or has run out of stack, makes this fail.
    if (settler.call({}, {outcome}).is_exception()) take_exception();
}

} // namespace

Value::Value() {
    Raw::store(*this, JS_UNDEFINED);
}

Value::Value(std::nullptr_t) {
    Raw::store(*this, JS_NULL);
}

Value::Value(bool truth) {
    Raw::store(*this, JS_NewBool(context(), truth));
}

Value::Value(double number) {
    Raw::store(*this, JS_NewFloat64(context(), number));
}

Value::Value(std::string_view utf8) {
    Raw::store(*this, JS_NewStringLen(context(), utf8.empty() ? "" : utf8.data(), utf8.size()));
}

Value::Value(const Value& other) {
    Raw::store(*this, Raw::share(other));
}

Value& Value::operator=(Value other) {
    std::swap(raw_, other.raw_);
    return *this;
}

Value::~Value() {
    JS_FreeValue(context(), Raw::borrow(*this));
}

bool Value::is_exception() const {
    return JS_IsException(Raw::borrow(*this));
}

bool Value::is_undefined() const {
    return JS_IsUndefined(Raw::borrow(*this));
}

bool Value::is_null() const {
    return JS_IsNull(Raw::borrow(*this));
}

bool Value::is_string() const {
    return JS_IsString(Raw::borrow(*this));
}

bool Value::is_object() const {
    return JS_IsObject(Raw::borrow(*this));
}

bool Value::is_function() const {
    return JS_IsFunction(context(), Raw::borrow(*this));
}

bool Value::is_truthy() const {
    return JS_ToBool(context(), Raw::borrow(*this)) > 0;
}

std::optional<double> Value::as_number() const {
    return JS_IsNumber(Raw::borrow(*this)) ? to_number() : std::nullopt;
}

std::optional<double> Value::to_number() const {
    double number = 0;
    if (JS_ToFloat64(context(), &number, Raw::borrow(*this)) < 0) return std::nullopt;
    return number;
}

Value Value::to_string() const {
    return Raw::adopt(JS_ToString(context(), Raw::borrow(*this)));
}

Value Value::has(const char* name) const {
    const int found = JS_HasProperty(context(), Raw::borrow(*this), Atom{name}.id);
    return found < 0 ? exception() : Value{found > 0};
}

Value Value::get(const char* name) const {
    return Raw::adopt(JS_GetPropertyStr(context(), Raw::borrow(*this), name));
}

Value Value::get(const Value& key) const {
    return Raw::adopt(JS_GetProperty(context(), Raw::borrow(*this), Atom{key}.id));
}

std::optional<Vector<Value>> Value::keys() const {
    JSPropertyEnum* table = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(context(), &table, &count, Raw::borrow(*this),
                               JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
        return std::nullopt;
    }
    Vector<Value> names;
    for (const JSPropertyEnum& entry : std::span{table, count}) {
        names.push_back(Raw::adopt(JS_AtomToString(context(), entry.atom)));
        JS_FreeAtom(context(), entry.atom);
    }
    js_free(context(), table);
    return names;
}

Value Value::call(const Value& self, std::initializer_list<Value> arguments) const {
    const Value callee = *this; // It may clear the place where it is kept.
    Vector<JSValue> raw;
    for (const Value& argument : arguments) raw.push_back(Raw::borrow(argument));
    return Raw::adopt(
        JS_Call(context(), Raw::borrow(callee), Raw::borrow(self), raw.size(), raw.data()));
}

const Value& Value::define(const char* name, const Value& value) const {
    JS_DefinePropertyValueStr(context(), Raw::borrow(*this), name, Raw::share(value),
                              JS_PROP_C_W_E);
    return *this;
}

const Value& Value::define(Symbol symbol, const Value& value) const {
    JS_DefinePropertyValue(context(), Raw::borrow(*this), engine->symbols[static_cast<int>(symbol)],
                           Raw::share(value), JS_PROP_C_W_E);
    return *this;
}

const Value& Value::define_getter(const char* name, const Value& getter) const {
    JS_DefinePropertyGetSet(context(), Raw::borrow(*this), Atom{name}.id, Raw::share(getter),
                            JS_UNDEFINED, 0);
    return *this;
}

detail::Native* Value::any_native() const {
    return static_cast<detail::Native*>(JS_GetOpaque(Raw::borrow(*this), engine->native_class));
}

Text::Text(const Value& value) : data_{JS_ToCStringLen(context(), &size_, Raw::borrow(value))} {}

Text::~Text() {
    JS_FreeCString(context(), data_);
}

Value global() {
    return Raw::adopt(JS_GetGlobalObject(context()));
}

Value object() {
    return Raw::adopt(JS_NewObject(context()));
}

Value array(std::initializer_list<Value> elements) {
    const Value result = Raw::adopt(JS_NewArray(context()));
    uint32_t index = 0;
    for (const Value& element : elements) {
        JS_DefinePropertyValueUint32(context(), Raw::borrow(result), index++, Raw::share(element),
                                     JS_PROP_C_W_E);
    }
    return result;
}

Value array_buffer(std::string_view bytes) {
    return Raw::adopt(JS_NewArrayBufferCopy(
        context(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

Value uint8_array(std::string_view bytes) {
    const Value buffer = array_buffer(bytes);
    JSValue arguments[]{Raw::borrow(buffer), JS_UNDEFINED, JS_UNDEFINED};
    return Raw::adopt(JS_NewTypedArray(context(), 3, arguments, JS_TYPED_ARRAY_UINT8));
}

Value parse_json(const String& text) {
    return Raw::adopt(JS_ParseJSON(context(), text.c_str(), text.size(), "<json>"));
}

Value iterator_result(const Value& value, bool done) {
    return object().define("value", value).define("done", done);
}

Value exception() {
    return Raw::adopt(JS_EXCEPTION);
}

Value throw_value(const Value& thrown) {
    return Raw::adopt(JS_Throw(context(), Raw::share(thrown)));
}

Value throw_error(const char* message) {
    return throw_value(Raw::adopt(JS_NewError(context())).define("message", message));
}

Value throw_type_error(const char* message) {
    return Raw::adopt(JS_ThrowTypeError(context(), "%s", message));
}

Value throw_invalid_this() {
    return throw_type_error("Invalid \"this\" value");
}

Value take_exception() {
    return JS_HasException(context()) ? Raw::adopt(JS_GetException(context())) : Value{};
}

std::optional<std::string> describe(const Value& thrown) {
    if (const Text text{thrown}) return std::string{(*text).substr(0, kMaxDescription)};
    take_exception();
    return std::nullopt;
}

Promise::Promise() {
    JSValue settlers[]{JS_UNDEFINED, JS_UNDEFINED};
    promise_ = Raw::adopt(JS_NewPromiseCapability(context(), settlers));
    resolve_ = Raw::adopt(settlers[0]);
    reject_ = Raw::adopt(settlers[1]);
}

Value Promise::resolved(const Value& result) {
    const Promise promise;
    promise.resolve(result);
    return promise.value();
}

Value Promise::rejected(const Value& reason) {
    const Promise promise;
    promise.reject(reason);
    return promise.value();
}

void Promise::resolve(const Value& result) const {
    if (!promise_.is_exception()) settle(resolve_, result);
}

void Promise::reject(const Value& reason) const {
    if (!promise_.is_exception()) settle(reject_, reason);
}

Value function(Handler handler, unsigned required, void* target) {
    return new_function(call_function, JS_CFUNC_generic_magic, "", {handler, target, required});
}

Value define_class(const char* name, Handler handler, unsigned required) {
    const Value constructor = new_function(call_constructor, JS_CFUNC_constructor_or_func_magic,
                                           name, {handler, nullptr, required});
    const Value prototype = object();
    JS_SetConstructor(context(), Raw::borrow(constructor), Raw::borrow(prototype));
    global().define(name, constructor);
    return prototype;
}

Value construct_empty(const Call& call) {
    return detail::wrap(call.self, nullptr);
}

Value detail::wrap(const Value& prototype, Native* native) {
    const JSClassID id = engine->native_class;
    const JSValue object = prototype.is_object() || prototype.is_null()
                               ? JS_NewObjectProtoClass(context(), Raw::borrow(prototype), id)
                               : JS_NewObjectClass(context(), id);
    JS_SetOpaque(object, native);
    return Raw::adopt(object);
}

} // namespace js
