/// The far end of the console wire: the terminal and `console.log`.
#pragma once

#include <string>
#include <string_view>

#include "sim/core/part.h"

namespace sim {

class Console : public Part {
public:
    ~Console() override;

    /// Passes bytes on at each line end. Never blocks the firmware.
    void write(std::string_view bytes);

    void on_stop(bool) override { flush(); }

private:
    void flush();

    std::string line_;
    int file_ = -1;
};

} // namespace sim
