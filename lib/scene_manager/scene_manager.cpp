/*
 * Runs a stack of screens over a borrowed table of scenes. The public functions check their
 * arguments and then work through the members of SceneManager. The stack holds only scene ids, its
 * last element being the current scene. Going back uncovers a scene and enters it again, so state
 * that has to last meanwhile belongs in its data block, which is kept per id.
 */
#include "lib/scene_manager/scene_manager.h"

#include "lib/vesk/vesk.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

struct SceneManager {
    std::span<const SceneArray> scenes;
    // Indexed by scene id like the table, so a scene that is on the stack twice has a single
    // block.
    std::vector<std::unique_ptr<std::byte[]>> scene_data;
    std::vector<uint32_t> scene_id_stack;
    void* context = nullptr;

    const Scene* current() const {
        return scene_id_stack.empty() ? nullptr : scenes[scene_id_stack.back()];
    }

    void enter_current() {
        if (const Scene* scene = current()) scene->enter_callback(context);
    }

    void exit_current() {
        if (const Scene* scene = current()) scene->exit_callback(context);
    }

    bool deliver(const SceneManagerEvent& event) {
        const Scene* scene = current();
        return scene && scene->event_callback(&event, context);
    }

    // The exit callback still finds its own scene current and can reach its data block. With depth
    // 0 nothing is entered.
    void unwind_to(size_t depth) {
        exit_current();
        scene_id_stack.resize(depth);
        enter_current();
    }

    /// The depth at which the nearest `scene_id` below the top would be the current scene.
    std::optional<size_t> find_below_top(uint32_t scene_id) const {
        vesk_check(scene_id < scenes.size());
        // `above` counts the scenes up to and including the one on top of the candidate. With ids
        // 2, 5, 2, 7 a search for 2 matches at `above` 4 and gives 3, which keeps 2, 5, 2. The top
        // itself is not compared.
        for (size_t above = scene_id_stack.size(); above > 1; --above) {
            if (scene_id_stack[above - 2] == scene_id) return above - 1;
        }
        return std::nullopt;
    }
};

SceneManager* scene_manager_alloc(const SceneArray* scenes, uint32_t scene_count, void* context) {
    vesk_check(scenes && scene_count > 0);
    auto* manager = new SceneManager;
    manager->scenes = {scenes, scene_count};
    manager->context = context;
    for (const Scene* scene : manager->scenes) {
        // A scene without data still takes a row, or later ids would find the wrong block.
        manager->scene_data.push_back(
            scene->data_size ? std::make_unique<std::byte[]>(scene->data_size) : nullptr);
    }
    return manager;
}

void scene_manager_free(SceneManager* manager) {
    // Comes before the delete, since the exit callback may still use the manager and its data.
    scene_manager_exit_all(manager);
    delete manager;
}

void scene_manager_exit_all(SceneManager* manager) {
    vesk_check(manager);
    manager->unwind_to(0);
}

uint32_t scene_manager_get_current_scene_id(const SceneManager* manager) {
    vesk_check(manager);
    return manager->scene_id_stack.empty() ? kSceneIdNone : manager->scene_id_stack.back();
}

const Scene* scene_manager_get_current_scene(const SceneManager* manager) {
    vesk_check(manager);
    return manager->current();
}

size_t scene_manager_get_depth(const SceneManager* manager) {
    vesk_check(manager);
    return manager->scene_id_stack.size();
}

void* scene_manager_get_scene_data(SceneManager* manager, uint32_t scene_id) {
    // On an empty stack the current id is kSceneIdNone, which would match itself and index far
    // outside the blocks.
    vesk_check(scene_id != kSceneIdNone && scene_id == scene_manager_get_current_scene_id(manager));
    return manager->scene_data[scene_id].get();
}

bool scene_manager_handle_custom_event(SceneManager* manager, uint32_t event) {
    vesk_check(manager);
    return manager->deliver({SceneManagerEventTypeCustom, event});
}

bool scene_manager_handle_back_event(SceneManager* manager) {
    vesk_check(manager);
    return manager->deliver({SceneManagerEventTypeBack, 0}) ||
           scene_manager_previous_scene(manager);
}

void scene_manager_next_scene(SceneManager* manager, uint32_t scene_id) {
    scene_manager_next_scenes(manager, &scene_id, 1);
}

void scene_manager_next_scenes(SceneManager* manager, const uint32_t* scene_ids, size_t count) {
    vesk_check(manager && scene_ids && count > 0);
    manager->exit_current();
    // Scenes in the middle are entered only when Back uncovers them: pushing 4 and 2 on top of 1
    // gives 1, 4, 2, and Back then enters 4.
    for (const uint32_t scene_id : std::span{scene_ids, count}) {
        vesk_check(scene_id < manager->scenes.size());
        manager->scene_id_stack.push_back(scene_id);
    }
    manager->enter_current();
}

bool scene_manager_previous_scene(SceneManager* manager) {
    const size_t depth = scene_manager_get_depth(manager);
    // The last scene is exited too, which empties the stack and gives false.
    if (depth > 0) manager->unwind_to(depth - 1);
    return depth > 1;
}

bool scene_manager_has_previous_scene(const SceneManager* manager, uint32_t scene_id) {
    vesk_check(manager);
    return manager->find_below_top(scene_id).has_value();
}

bool scene_manager_search_and_switch_to_previous_scene(SceneManager* manager, uint32_t scene_id) {
    vesk_check(manager);
    const std::optional<size_t> depth = manager->find_below_top(scene_id);
    if (depth) manager->unwind_to(*depth);
    return depth.has_value();
}

bool scene_manager_replace_current_scene(SceneManager* manager, uint32_t scene_id) {
    vesk_check(manager && scene_id < manager->scenes.size());
    if (manager->scene_id_stack.empty()) return false;
    manager->exit_current();
    // The depth stays the same, so Back leads to the scene that was beneath the old one.
    manager->scene_id_stack.back() = scene_id;
    manager->enter_current();
    return true;
}
