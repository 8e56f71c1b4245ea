#include "lib/cli/cli_registry.h"

#include "lib/toolbox/text.h"

#include <algorithm>
#include <map>

struct CliRegistry {
    vesk::Mutex mutex;
    std::map<std::string, CliRegistryCommand, std::less<>> commands;
};

CliRegistry* cli_registry_alloc() {
    return new CliRegistry{};
}

void cli_registry_free(CliRegistry* registry) {
    vesk_check(registry);
    delete registry;
}

void cli_registry_add_command(CliRegistry* registry, const char* name, CliCommandFlag flags,
                              CliCommandExecuteCallback callback, void* context) {
    cli_registry_add_command_ex(registry, name, flags, callback, context,
                                kCliCommandDefaultStackSize);
}

void cli_registry_add_command_ex(CliRegistry* registry, const char* name, CliCommandFlag flags,
                                 CliCommandExecuteCallback callback, void* context,
                                 size_t stack_size) {
    vesk_check(registry && name && callback);
    vesk_check(std::string_view{name}.find(' ') == std::string_view::npos);
    vesk_check(
        !((flags & CliCommandFlagUseShellThread) && (flags & CliCommandFlagDontAttachStdio)));

    CliRegistryCommand command{context, callback, flags, stack_size, nullptr};
    if (flags & CliCommandFlagExclusive) {
        command.run_semaphore = std::make_shared<vesk::Semaphore>(1, 1);
    }
    const vesk::Lock lock{registry->mutex};
    registry->commands.insert_or_assign(name, std::move(command));
}

void cli_registry_delete_command(CliRegistry* registry, const char* name) {
    vesk_check(registry && name);
    std::string key{text_trim(name)};
    std::replace(key.begin(), key.end(), ' ', '_');
    const vesk::Lock lock{registry->mutex};
    registry->commands.erase(key);
}

bool cli_registry_get_command(CliRegistry* registry, std::string_view name,
                              CliRegistryCommand* result) {
    vesk_check(registry && result);
    const vesk::Lock lock{registry->mutex};
    const auto found = registry->commands.find(name);
    if (found == registry->commands.end()) return false;
    *result = found->second;
    return true;
}

std::vector<std::string> cli_registry_get_commands(CliRegistry* registry) {
    vesk_check(registry);
    const vesk::Lock lock{registry->mutex};
    std::vector<std::string> names;
    names.reserve(registry->commands.size());
    for (const auto& entry : registry->commands) names.push_back(entry.first);
    return names;
}
