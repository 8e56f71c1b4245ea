#include "applications/services/input/input_cli.h"

#include <cstdio>
#include <optional>

#include "applications/services/input/input.h"

namespace {

void dump(PipeSide* pipe) {
    const vesk::Record<VeskPubSub> hub{"input_events"};
    vesk::Queue<InputEvent> events{8};
    // A slow terminal loses lines rather than holding up the keys.
    const auto subscription = vesk::subscribe<InputEvent>(
        hub.get(), [&](const InputEvent& event) { events.put(event, 0); });

    printf("Press CTRL+C to stop\r\n");
    while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) {
        if (const auto event = events.get(100)) {
            printf("key: %s type: %s\r\n", input_get_key_name(event->key),
                   input_get_type_name(event->type));
        }
    }
}

template <class Enum>
std::optional<Enum> read_named(std::string* args, Enum count, const char* (*name_of)(Enum)) {
    std::string word;
    args_read_string_and_trim(args, &word);
    for (uint8_t value = 0; value < count; ++value) {
        if (word == name_of(Enum{value})) return Enum{value};
    }
    return std::nullopt;
}

bool send(std::string* args) {
    const auto key = read_named(args, InputKeyMAX, input_get_key_name);
    const auto type = read_named(args, InputTypeMAX, input_get_type_name);
    if (!key || !type) return false;

    const InputEvent event{.key = *key, .type = *type, .sequence_source = 1};
    vesk_pubsub_publish(vesk::Record<VeskPubSub>{"input_events"}.get(), &event);
    return true;
}

} // namespace

void input_cli_command(PipeSide* pipe, std::string* args, void*) {
    std::string command;
    args_read_string_and_trim(args, &command);
    if (command == "dump") return dump(pipe);
    if (command == "send" && send(args)) return;
    printf("Usage: input <command>\r\n"
           "Commands:\r\n"
           "\tdump - Dumps incoming input events\r\n"
           "\tsend <key> <type> - Inject input\r\n");
}
