#include "applications/services/audio/audio_cli.h"

#include <cstdio>

#include "applications/services/audio/audio.h"
#include "lib/storage/storage.h"

namespace {

void start(std::string* args) {
    std::string path;
    if (!args_read_probably_quoted_string_and_trim(args, &path)) return;

    if (!storage_file_exists(vesk::Record<Storage>{"storage"}.get(), path.c_str())) {
        printf("File %s does not exist\r\n", path.c_str());
    } else if (!audio_play_file(vesk::Record<Audio>{"audio"}.get(), path.c_str())) {
        printf("Failed to play file %s\r\n", path.c_str());
    }
}

} // namespace

void cli_command_audio(PipeSide*, std::string* args, void*) {
    std::string command;
    if (!args_read_string_and_trim(args, &command)) return;

    if (command == "start") {
        start(args);
    } else if (command == "stop") {
        audio_stop(vesk::Record<Audio>{"audio"}.get());
    } else {
        printf("Invalid command %s\r\nUsage:\r\naudio start <path>\r\naudio stop\r\n",
               command.c_str());
    }
}
