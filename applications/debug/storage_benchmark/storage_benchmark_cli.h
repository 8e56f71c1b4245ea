/// The shell command `storage_benchmark`: counts what is on "/ext" and times writes and reads of
/// eight sizes. It overwrites "/ext/benchmark.bin" and leaves it there.
#pragma once

#include "lib/cli/cli_command.h"

void storage_benchmark(PipeSide* pipe, std::string* args, void* context);
