/// Results, time-outs and ownership helpers that the whole runtime shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#define VESK_PRINTF(format_index, first_argument)                                                  \
    __attribute__((format(printf, format_index, first_argument)))

enum VeskStatus : int32_t {
    VeskStatusOk = 0,
    VeskStatusError = -1,
    VeskStatusErrorTimeout = -2,
    /// Not available now, and the time-out was 0.
    VeskStatusErrorResource = -3,
    VeskStatusErrorParameter = -4,
    VeskStatusErrorNoMemory = -5,
    VeskStatusErrorISR = -6,
};

using VeskWait = uint32_t;
constexpr VeskWait VeskWaitForever = 0xFFFFFFFF;

/// Options of a wait for thread flags or event flags.
constexpr uint32_t VeskFlagWaitAny = 0;
constexpr uint32_t VeskFlagWaitAll = 1;
constexpr uint32_t VeskFlagNoClear = 2;

/// Results of flag operations. Every error has the `VeskFlagError` bit.
constexpr uint32_t VeskFlagError = 0x80000000;
constexpr uint32_t VeskFlagErrorTimeout = 0xFFFFFFFE;
constexpr uint32_t VeskFlagErrorResource = 0xFFFFFFFD;
constexpr uint32_t VeskFlagErrorParameter = 0xFFFFFFFC;
constexpr uint32_t VeskFlagErrorISR = 0xFFFFFFFA;

using VeskThreadId = void*;

namespace vesk {

template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* object) const {
        Free(object);
    }
};

/// Owns the result of an `_alloc` function: `vesk::Owned<File, storage_file_free>`.
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

/// Base of objects whose address others hold.
class Pinned {
public:
    Pinned() = default;
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;
};

/// Runs an action at the end of the scope, for the rare clean-up that has no guard of its own.
template <class Action>
class [[nodiscard]] Finally {
public:
    explicit Finally(Action action) : action_{std::move(action)} {}
    ~Finally() { action_(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    Action action_;
};

/// Keeps a callback attached to a hub, a state or an event loop until it is reset or destroyed.
/// Declare it after everything that the callback uses.
class [[nodiscard]] Subscription {
public:
    struct Link {
        virtual ~Link() = default;
    };

    Subscription() = default;
    explicit Subscription(std::unique_ptr<Link> link) : link_{std::move(link)} {}

    void reset() { link_.reset(); }
    explicit operator bool() const { return link_ != nullptr; }

private:
    std::unique_ptr<Link> link_;
};

} // namespace vesk
