/// Lets code outside the foreground app show elements on both displays, above that app.
///
/// One app id owns the screen at a time, and a draw from another wipes its elements. A draw needs
/// at least the foreground app's priority and the owner's, and more than both to take the screen
/// from the owner. While any element shows, the device stays awake and no app gets keys; Back or
/// the mode switch clears the screen.
#pragma once

#include "applications/services/canvas/canvas_element.h"

struct CanvasSrv;

inline constexpr char RECORD_CANVAS[] = "CANVAS";

/// A draw that fails midway keeps the elements that came before.
enum CanvasResult : uint8_t {
    CanvasResultOk,
    CanvasResultBadParameters,   ///< an id exists with another type or on the other display
    CanvasResultLowPriority,     ///< refused for 1.5 s, or until another draw was refused
    CanvasResultEmptyScreen,     ///< nothing shows, and all the draw's elements have expired
    CanvasResultTooManyElements, ///< more than 100, or than the memory holds
    CanvasResultNonexistentElementId,
    CanvasResultWrongAppId,
};

/// Runs on the service's thread, so it must not wait for the service.
using CanvasDrawCallback = std::function<void(CanvasResult result)>;

int32_t canvas_service_start(void* argument);

/// Adds the elements, or changes those whose ids exist. `callback` is called exactly once. Any
/// thread but the GUI's; waits only for room in the service's queue.
void canvas_show_elements_async(CanvasSrv* canvas, const char* app_id, size_t priority,
                                std::vector<CanvasElement> elements, CanvasDrawCallback callback);

/// Deletes all of `element_ids` or none of them; null means every element. A null `app_id` passes
/// for any owner. Blocks until it is done, so never call it with the GUI lock held.
CanvasResult canvas_delete_elements(CanvasSrv* canvas, const char* app_id,
                                    const std::vector<std::string>* element_ids);
