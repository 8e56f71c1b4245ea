#include "applications/services/cli_commands_common/cli_commands_common.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kStopCheckPeriodMs = 100;
constexpr int kDefaultTopIntervalMs = 1000;

uint32_t uptime_seconds() {
    return vesk_get_tick() / vesk_kernel_get_tick_frequency();
}

void print_log_levels() {
    printf("<log> — start logging using the current level from the system settings\r\n"
           "<log error> — only critical errors and other important messages\r\n"
           "<log warn> — non-critical errors and warnings including <log error>\r\n"
           "<log info> — non-critical information including <log warn>\r\n"
           "<log default> — the default system log level (equivalent to <log info>)\r\n"
           "<log debug> — debug information including <log info> (may impact system "
           "performance)\r\n"
           "<log trace> — system traces including <log debug> (may impact system "
           "performance)\r\n");
}

/// Runs under the log's lock in whichever thread logs, so what does not fit is dropped.
void log_to_pipe(const uint8_t* data, size_t size, void* context) {
    auto* pipe = static_cast<PipeSide*>(context);
    pipe_send(pipe, data, std::min(size, pipe_spaces_available(pipe)));
}

void stream_log(PipeSide* pipe) {
    const char* level_name = "";
    vesk_log_level_to_string(vesk_log_get_level(), &level_name);
    // The pipe takes one writer at a time: this thread has finished before the log begins.
    printf("Current log level: %s\r\n"
           "Use <log ?> to list available log levels\r\n"
           "Press CTRL+C to stop...\r\n",
           level_name);
    const VeskLogHandler handler{log_to_pipe, pipe};
    vesk_log_add_handler(handler);
    while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) vesk_delay_ms(kStopCheckPeriodMs);
    vesk_log_remove_handler(handler);
}

void print_threads(VeskThreadList* threads) {
    const uint32_t uptime = uptime_seconds();
    const size_t count = vesk_thread_list_size(threads);
    printf("Threads: %zu, ISR Time: %0.2f%%, Uptime: %" PRIu32 "h%" PRIu32 "m%" PRIu32
           "s\033[0K\r\n",
           count, static_cast<double>(vesk_thread_list_get_isr_time(threads) * 100), uptime / 3600,
           uptime / 60 % 60, uptime % 60);
    printf("Heap: total %zu, free %zu, minimum %zu, max block %zu\033[0K\r\n\033[0K\r\n",
           memmgr_get_total_heap(), memmgr_get_free_heap(), memmgr_get_minimum_free_heap(),
           memmgr_heap_get_max_free_block());
    printf("%-17s %-20s %-10s %5s %12s %6s %10s %7s %5s\033[0K\r\n", "AppID", "Name", "State",
           "Prio", "Stack start", "Stack", "Stack Min", "Heap", "%CPU");
    for (size_t i = 0; i < count; ++i) {
        const VeskThreadListItem& thread = *vesk_thread_list_get_at(threads, i);
        printf("%-17s %-20s %-10s %5d   0x%08" PRIx32 " %6" PRIu32 " %10" PRIu32
               " %7zu %5.1f\033[0K\r\n",
               thread.app_id.c_str(), thread.name.c_str(), thread.state, thread.priority,
               thread.stack_address, thread.stack_size, thread.stack_min_free, thread.heap,
               static_cast<double>(thread.cpu));
    }
}

} // namespace

void cli_command_free(PipeSide*, std::string*, void*) {
    printf("Free heap size: %zu\r\n", memmgr_get_free_heap());
    printf("Total heap size: %zu\r\n", memmgr_get_total_heap());
    printf("Minimum heap size: %zu\r\n", memmgr_get_minimum_free_heap());
    printf("Maximum heap block: %zu\r\n", memmgr_heap_get_max_free_block());
    printf("Pool free: %zu\r\n", memmgr_pool_get_free());
    printf("Maximum pool block: %zu\r\n", memmgr_pool_get_max_block());
}

void cli_command_free_blocks(PipeSide*, std::string*, void*) {
    memmgr_heap_printf_free_blocks();
}

void cli_command_uptime(PipeSide*, std::string*, void*) {
    const uint32_t uptime = uptime_seconds();
    printf("Uptime: %02" PRIu32 "d %02" PRIu32 "h %02" PRIu32 "m %02" PRIu32 "s", uptime / 86400,
           uptime / 3600 % 24, uptime / 60 % 60, uptime % 60);
}

void cli_command_echo(PipeSide*, std::string* args, void*) {
    printf("%s\r\n", args->c_str());
}

void cli_command_log(PipeSide* pipe, std::string* args, void*) {
    if (args->empty()) return stream_log(pipe);

    VeskLogLevel level = VeskLogLevelDefault;
    if (!vesk_log_level_from_string(args->c_str(), &level)) return print_log_levels();
    const VeskLogLevel previous = vesk_log_get_level();
    vesk_log_set_level(level);
    stream_log(pipe);
    vesk_log_set_level(previous);
}

void cli_command_top(PipeSide* pipe, std::string* args, void*) {
    int interval_ms = kDefaultTopIntervalMs;
    args_read_int_and_trim(args, &interval_ms);
    const vesk::Owned<VeskThreadList, vesk_thread_list_free> threads{vesk_thread_list_alloc()};
    while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) {
        vesk_thread_enumerate(threads.get());
        if (interval_ms != 0) printf("\033[1;1H");
        print_threads(threads.get());
        printf("\033[0J");
        vesk_thread_stdout_flush();
        if (interval_ms <= 0) break;
        vesk_delay_ms(static_cast<uint32_t>(interval_ms));
    }
}
