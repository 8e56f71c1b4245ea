/// What the engine's files share. Not for its users.
#pragma once

#include "lib/gfx/object.h"
#include "lib/gfx/port.h"

#include <optional>
#include <vector>

namespace gfx {

const Port& port();

inline void require(bool condition) {
    if (!condition) port().fail();
}

/// Logs `message` followed by `path`.
void warn(std::string_view message, std::string_view path = {});

/// Whether `bytes` can be allocated with enough left over for the rest of the system.
bool can_afford(uint64_t bytes);

/// The whole file; none when it cannot be read or is more than memory can afford.
std::optional<std::vector<uint8_t>> read_file(const char* path);
/// As much of the first `size` bytes as the file has.
std::optional<std::vector<uint8_t>> read_file_start(const char* path, size_t size);

void run_animations(uint32_t now);

/// Gives the objects under a root their sizes and places.
class LayoutPass {
public:
    /// Says whether there was anything to do. Handlers of SizeChanged may leave more.
    static bool run(Object& root);

private:
    class Flex;

    static void size(Object& object, Point room, Point imposed);
    static Point arrange(Object& parent, Point inner);
    static Point place_freely(Object& child, Point corner, Point inner);
    static void settle(Object& object);
};

class Renderer {
public:
    /// Draws `object`, whose corner lies at `corner`, with its children.
    static void draw(Object& object, Point corner, const Painter& painter);

private:
    static void draw_directly(Object& object, const Area& area, const Painter& painter);
};

} // namespace gfx
