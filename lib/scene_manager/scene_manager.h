/// A stack of an app's screens over a fixed table. It has no thread and no lock: only the owning
/// app's thread uses it. Apps normally meet it through the app frame (docs/writing-an-app.md).
///
/// In every step the old scene exits before the stack changes and the new one is entered after.
/// A scene id outside the table is a fatal check.
#pragma once

#include <cstddef>
#include <cstdint>

enum SceneManagerEventType : uint8_t {
    SceneManagerEventTypeCustom, ///< `event` holds a code of the app
    SceneManagerEventTypeBack,
    SceneManagerEventTypeTick, ///< for an app's own use; the manager never sends it
};

struct SceneManagerEvent {
    SceneManagerEventType type;
    uint32_t event;
};

using SceneEnterCallback = void (*)(void* context);
using SceneExitCallback = void (*)(void* context);
/// Returns whether the event was consumed.
using SceneEventCallback = bool (*)(const SceneManagerEvent* event, void* context);

struct Scene {
    SceneEnterCallback enter_callback;
    SceneExitCallback exit_callback;
    SceneEventCallback event_callback;
    size_t data_size; ///< bytes of the scene's data block, which starts zeroed and outlives exits
};

/// One row of a scene table, which is indexed by scene id.
using SceneArray = const Scene*;

/// The current scene's id while the stack is empty.
inline constexpr uint32_t kSceneIdNone = UINT32_MAX;

struct SceneManager;

/// The table is borrowed; `context` goes to every handler. No scene is entered yet.
SceneManager* scene_manager_alloc(const SceneArray* scenes, uint32_t scene_count, void* context);
/// Exits the current scene, if any.
void scene_manager_free(SceneManager* manager);

uint32_t scene_manager_get_current_scene_id(const SceneManager* manager);
/// Null while the stack is empty.
const Scene* scene_manager_get_current_scene(const SceneManager* manager);
/// The number of scenes on the stack.
size_t scene_manager_get_depth(const SceneManager* manager);
/// Only the current scene's block may be asked for. Null for a `data_size` of 0.
void* scene_manager_get_scene_data(SceneManager* manager, uint32_t scene_id);

/// Returns whether the current scene consumed the code.
bool scene_manager_handle_custom_event(SceneManager* manager, uint32_t event);
/// Offers Back to the current scene and goes back unless it is consumed. False: no scene is left.
bool scene_manager_handle_back_event(SceneManager* manager);

void scene_manager_next_scene(SceneManager* manager, uint32_t scene_id);
/// Pushes all ids and enters only the last.
void scene_manager_next_scenes(SceneManager* manager, const uint32_t* scene_ids, size_t count);
/// False when no scene is left to enter.
bool scene_manager_previous_scene(SceneManager* manager);
/// Whether the id lies anywhere below the current scene.
bool scene_manager_has_previous_scene(const SceneManager* manager, uint32_t scene_id);
/// Unwinds to the nearest such scene below the current one; false, changing nothing, without one.
bool scene_manager_search_and_switch_to_previous_scene(SceneManager* manager, uint32_t scene_id);
/// Exits the current scene and empties the stack.
void scene_manager_exit_all(SceneManager* manager);
/// False on an empty stack.
bool scene_manager_replace_current_scene(SceneManager* manager, uint32_t scene_id);
