#pragma once
/// Named commands for shells to run. The system's registry is the record "cli". Any thread.

#include "lib/cli/cli_command.h"

#include <memory>
#include <string_view>
#include <vector>

struct CliRegistry;

inline constexpr size_t kCliCommandDefaultStackSize = 4096;

struct CliRegistryCommand {
    void* context = nullptr;
    CliCommandExecuteCallback execute_callback = nullptr;
    CliCommandFlag flags = CliCommandFlagDefault;
    size_t stack_depth = kCliCommandDefaultStackSize;
    /// Only for an exclusive command. Shared, because a command may be deleted while it runs.
    std::shared_ptr<vesk::Semaphore> run_semaphore;
};

CliRegistry* cli_registry_alloc();
void cli_registry_free(CliRegistry* registry);
using CliRegistryPtr = vesk::Owned<CliRegistry, cli_registry_free>;

/// Replaces a command of the same name. The name must not contain a space.
void cli_registry_add_command(CliRegistry* registry, const char* name, CliCommandFlag flags,
                              CliCommandExecuteCallback callback, void* context);
void cli_registry_add_command_ex(CliRegistry* registry, const char* name, CliCommandFlag flags,
                                 CliCommandExecuteCallback callback, void* context,
                                 size_t stack_size);
/// `name` is trimmed, and its remaining spaces stand for '_'. An unknown name is ignored.
void cli_registry_delete_command(CliRegistry* registry, const char* name);

/// Copies the entry, so that the command can run without the registry's lock.
bool cli_registry_get_command(CliRegistry* registry, std::string_view name,
                              CliRegistryCommand* result);
/// A copy of all names, sorted, so that no lock is held while they go out to a slow peer.
std::vector<std::string> cli_registry_get_commands(CliRegistry* registry);
