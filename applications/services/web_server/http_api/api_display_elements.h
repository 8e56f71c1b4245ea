/// Turns the JSON elements of one draw request into canvas elements. Blocks on the storage, to look
/// at the images that they name.
#pragma once

#include "applications/services/canvas/canvas_element.h"
#include "lib/toolbox/json.h"

class DrawElementParser {
public:
    /// The name is borrowed.
    explicit DrawElementParser(std::string_view app_name) : app_name_{app_name} {}

    /// Returns the first fault, worded to follow "elements[3]", or "".
    std::string parse(JsonView json, CanvasElement& element);

private:
    std::string_view app_name_;
    /// For the elements that state none, so that later ones lie on top.
    int32_t next_z_index_ = 0;
};
