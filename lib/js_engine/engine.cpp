/*
 * Wraps one JavaScript runtime at a time, with its memory, running time and module loading under
 * the control of a host object. All allocations go to the script RAM and are measured against a
 * budget, which is checked while scripts run and after a module is loaded. The runtime calls back
 * here to allocate, to poll for a stop and to resolve and read imports. These callbacks find their
 * state through one global pointer, so it must be set before the runtime is created.
 */
#include "lib/js_engine/engine_i.h"

#include "lib/toolbox/path.h"
#include "lib/vesk/check.h"
#include "lib/vesk/kernel.h"
#include "platform/context.h"
#include "platform/cpu.h"
#include "platform/script_ram.h"
#include "vesk_hal/random.h"

namespace js {

Engine::State* engine = nullptr;

namespace {

namespace script_ram = platform::script_ram;

/// The compiler needs some twenty times the size of its source for a moment.
constexpr size_t kCompilerAllowance = 8 * 1024 * 1024;
constexpr size_t kMaxModuleName = 255;

// What the device would take for 500 calls and branches, and to parse a statement.
constexpr uint32_t kCyclesPerPoll = 32'000;
constexpr uint32_t kCyclesPerStatement = 2'000;
constexpr uint32_t kPollsPerPause = 100;

// Not every part of the engine survives a failed allocation, so none ever fails. The budget is
// checked where the collector may run, and only a script that is far beyond it is stopped here.
void* resize(void* block, size_t size) {
    const size_t limit = engine->budget + 2 * kCompilerAllowance;
    if (size > limit - (script_ram::used() - script_ram::size_of(block))) {
        engine->host.on_out_of_memory();
    }
    return script_ram::resize(block, size ? size : 1);
}

/// Keeps the figure by which the engine decides when to collect.
void* engine_resize(JSMallocState* state, void* block, size_t size) {
    if (size == 0) script_ram::release(block);
    void* const result = size ? resize(block, size) : nullptr;
    state->malloc_size = script_ram::used();
    return result;
}

constexpr JSMallocFunctions kAllocator{
    [](JSMallocState* state, size_t size) {
        return engine_resize(state, nullptr, size ? size : 1);
    },
    [](JSMallocState* state, void* block) { engine_resize(state, block, 0); },
    engine_resize,
    script_ram::size_of,
};

/// Garbage in cycles only goes when the collector runs.
bool fits_budget(size_t more) {
    if (script_ram::used() + more > engine->budget) JS_RunGC(engine->runtime);
    return script_ram::used() + more <= engine->budget;
}

// Returning true makes the runtime abort the script. The budget is left alone during loading, when
// on_statement() grants the compiler its extra room.
int on_interrupt_poll(JSRuntime*, void*) {
    if (engine->host.should_stop()) return true;
    platform::cpu::account_cycles(kCyclesPerPoll);
    // An endless script must not starve the threads of lower priority.
    if (++engine->polls % kPollsPerPause == 0) vesk_delay_tick(1);
    if (!engine->is_loading && !fits_budget(0)) engine->host.on_out_of_memory();
    return false;
}

int on_statement(JSRuntime*, void*) {
    platform::cpu::account_cycles(kCyclesPerStatement);
    // The flag lets load_module() tell this halt from a syntax error, as both end in an exception.
    if (engine->is_loading && script_ram::used() > engine->budget + kCompilerAllowance) {
        engine->load_ran_out_of_memory = true;
        return true;
    }
    return engine->host.should_stop();
}

JSValue compile_module(const String& source, const char* name) {
    const uint32_t imports_before = engine->imports_tried;
    const JSValue module = JS_Eval(engine->context, source.c_str(), source.size(), name,
                                   JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    // The engine has freed the failed module, but those that it imported may still point to it.
    if (JS_IsException(module) && engine->imports_tried > imports_before + 1) {
        engine->imports_are_closed = true;
    }
    return module;
}

void throw_no_module(const char* name) {
    JS_ThrowReferenceError(engine->context, "could not load module '%s'", name);
}

char* resolve_import(JSContext* context, const char* importer, const char* specifier, void*) {
    ++engine->imports_tried;
    if (engine->imports_are_closed || std::strlen(specifier) > kMaxModuleName) {
        throw_no_module(specifier);
        return nullptr;
    }
    std::string path = importer;
    // Keeps the importer's folder with its slash: "/a/b/c.js" becomes "/a/b/". Without a slash,
    // npos + 1 wraps to 0 and the whole name goes.
    path.erase(path.rfind('/') + 1);
    // The runtime frees this name itself, so it must come from the runtime's own allocator.
    return js_strdup(context, path_normalize(path + specifier, true).c_str());
}

JSModuleDef* load_import(JSContext*, const char* name, void*) {
    const std::optional<String> source = engine->host.read_module(name);
    if (!source) {
        throw_no_module(name);
        return nullptr;
    }
    // The context keeps its own hold on a compiled module, so the pointer outlives this value.
    const Value module = Raw::adopt(compile_module(*source, name));
    if (module.is_exception()) return nullptr;
    return static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(Raw::borrow(module)));
}

void register_native_class() {
    static JSClassID id = 0;
    // Assigns a number only while `id` is 0, so a later engine reuses the first one; the class
    // itself is registered anew in each runtime.
    engine->native_class = JS_NewClassID(&id);
    const JSClassDef definition{"Object", [](JSRuntime*, JSValue object) {
                                    delete static_cast<detail::Native*>(JS_GetOpaque(object, id));
                                }};
    JS_NewClass(engine->runtime, id, &definition);
    // Setting the prototype takes over a reference, hence share() and not borrow().
    JS_SetClassProto(engine->context, id, Raw::share(global().get("Object").get("prototype")));
}

void prepare_globals() {
    JSContext* const context = engine->context;
    for (const char* name :
         {"Reflect", "escape", "unescape", "InternalError", "FinalizationRegistry"}) {
        const JSAtom atom = JS_NewAtom(context, name);
        JS_DeleteProperty(context, Raw::borrow(global()), atom, 0);
        JS_FreeAtom(context, atom);
    }
    // These atoms are not freed one by one; they go with the whole script RAM.
    JSAtom* symbol = engine->symbols;
    for (const char* name : {"iterator", "asyncIterator"}) {
        *symbol++ = JS_ValueToAtom(context, Raw::borrow(global().get("Symbol").get(name)));
    }
}

} // namespace

void* allocate(size_t size) {
    return resize(nullptr, size);
}

void release(void* block) {
    script_ram::release(block);
}

Engine::Engine(Host& host) : state_{new State{host}} {
    vesk_check(!engine);
    // Must come before the runtime is created, because the allocator already reads the budget
    // through this pointer.
    engine = state_.get();
    JSRuntime* const runtime = state_->runtime = JS_NewRuntime2(&kAllocator, nullptr);
    // The rest is for the bindings and the services that they call.
    JS_SetMaxStackSize(runtime, platform::context::stack_left() / 3 * 2);
    JS_SetStripInfo(runtime, JS_STRIP_SOURCE);
    JS_SetInterruptHandler(runtime, on_interrupt_poll, nullptr);
    JS_SetParserHaltHandler(runtime, on_statement);
    JS_SetModuleLoaderFunc(runtime, resolve_import, load_import, nullptr);
    state_->context = JS_NewContext(runtime);
    register_native_class();
    prepare_globals();
}

// All in one piece: nothing in there owns anything else, and nothing can leak.
Engine::~Engine() {
    script_ram::clear();
    engine = nullptr;
}

// The budget starts from what is in use now, so whatever was set up before this call does not
// count against the script's heap.
void Engine::limit_heap(size_t heap_size) {
    state_->heap_size = heap_size;
    state_->budget = script_ram::used() + kHeapFactor * heap_size;
}

// Demands an eighth of the scaled heap on top of the size, so that a large request does not take
// the last free memory.
bool Engine::has_room(size_t size) {
    return fits_budget(size + kHeapFactor * state_->heap_size / 8);
}

void Engine::enforce_budget() {
    if (!fits_budget(0)) state_->host.on_out_of_memory();
}

// Imports are resolved after the module's own text is parsed, so a failure with none tried is a
// parsing fault. A syntax error inside an imported module counts as Linking.
LoadResult Engine::load_module(String source, const char* name) {
    const uint32_t imports_before = state_->imports_tried;
    state_->is_loading = true;
    state_->load_ran_out_of_memory = false;
    Value module = Raw::adopt(compile_module(source, name));
    // Swapping gives the buffer to a temporary that dies at once, so the source is gone before
    // linking and the final budget check.
    String{}.swap(source);
    if (!module.is_exception() && JS_LinkModule(state_->context, Raw::borrow(module)) < 0) {
        module = exception();
    }
    state_->is_loading = false;
    return {module,
            state_->imports_tried == imports_before ? LoadResult::Parsing : LoadResult::Linking,
            state_->load_ran_out_of_memory || !fits_budget(0)};
}

// A promise that is pending or fulfilled gives nullopt; only a rejected one gives its reason.
std::optional<Value> Engine::rejection(const Value& promise) {
    const JSValue raw = Raw::borrow(promise);
    if (JS_PromiseState(state_->context, raw) != JS_PROMISE_REJECTED) return std::nullopt;
    return Raw::adopt(JS_PromiseResult(state_->context, raw));
}

Value Engine::compile_script(const char* source) {
    return Raw::adopt(JS_Eval(state_->context, source, std::strlen(source), "<input>",
                              JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY));
}

// Evaluation consumes a reference to the code, so a shared one is passed and the caller's value
// stays usable.
Value Engine::run(const Value& code) {
    return Raw::adopt(JS_EvalFunction(state_->context, Raw::share(code)));
}

// Runs at most one job. Nullopt means that the queue was empty, an empty value that the job
// succeeded, and anything else is the exception it threw.
std::optional<Value> Engine::run_job() {
    JSContext* context = nullptr;
    const int outcome = JS_ExecutePendingJob(state_->runtime, &context);
    if (outcome == 0) return std::nullopt;
    return outcome < 0 ? exception() : Value{};
}

void Engine::discard_jobs() {
    JS_DiscardPendingJobs(state_->runtime);
}

} // namespace js

int64_t js_port_current_time_ms() {
    return js::engine->host.current_time_ms();
}

int js_port_utc_offset_minutes(int64_t unix_seconds) {
    return js::engine->host.utc_offset_minutes(unix_seconds);
}

// The first draw goes into a 64-bit variable, as shifting a 32-bit one by 32 would be undefined.
uint64_t js_port_random_seed() {
    const uint64_t high = vesk_hal_random_get();
    return high << 32 | vesk_hal_random_get();
}
