/*
 * Keeps the tree of objects: it links them to a parent or a display root, takes them apart, and
 * works out where they show. Changes mark areas for redrawing and layouts as stale, and the layout
 * pass later writes the offsets and sizes that `area` adds up along the chain of parents. Events
 * go to the object's own method first and then to its handlers.
 */
#include "lib/gfx/display.h"
#include "lib/gfx/engine.h"
#include "lib/gfx/group.h"

namespace gfx {
namespace {

void apply_theme(Object& object, const Class& kind) {
    // Base classes come first, so that the theme for the derived class can override theirs.
    if (kind.theme_inheritable && kind.base != nullptr) apply_theme(object, *kind.base);
    object.display().theme().apply(object, kind);
}

// Checks the parent while the constructor's initialisers run, before anything reads through it.
Display* display_of(const Object* parent) {
    require(parent != nullptr);
    return &parent->display();
}

} // namespace

const Class object_class{.name = "object"};

void destroy(Object* object) {
    delete object;
}

Object::Object(Object* parent, const Class& kind)
    : kind_{&kind}, display_{display_of(parent)}, parent_{parent} {
    parent->children_.push_back(this);
    request_layout();
    apply_theme(*this, kind);
}

Object::Object(Display& display, Root root)
    : kind_{&object_class}, display_{&display}, size_{display.width(), display.height()} {
    // A display has one object in each root slot, so a second one is refused.
    require(display.root(root) == nullptr);
    display.roots_[static_cast<size_t>(root)] = this;
    // States the size as a style too, since the next layout works from that and not from `size_`.
    set_size(size_.x, size_.y);
    apply_theme(*this, object_class);
}

Object::~Object() {
    // Must come first, while the parent link needed to find the area still exists.
    invalidate();
    if (parent_ != nullptr) {
        std::erase(parent_->children_, this);
        parent_->request_layout();
    } else {
        std::replace(display_->roots_.begin(), display_->roots_.end(), this,
                     static_cast<Object*>(nullptr));
    }
    // What the handlers captured may have gone with the derived object.
    handlers_.clear();
    if (group_ != nullptr) group_->remove(this);
    destroy_children();
    stop_animations();
}

void Object::announce() {
    // Set before anything else, because `send` holds back size and style events until then.
    announced_ = true;
    // A layout during construction told nobody of the size, so the next one has to.
    invalidate();
    settled_ = {};
    request_layout();
    if (display_->config_.object_created) display_->config_.object_created(*this);
    if (parent_ != nullptr) parent_->send({.code = EventCode::ChildCreated, .child = this});
}

bool Object::is_a(const Class& kind) const {
    const Class* candidate = kind_;
    while (candidate != nullptr && candidate != &kind) candidate = candidate->base;
    return candidate != nullptr;
}

Object& Object::root() {
    return parent_ != nullptr ? parent_->root() : *this;
}

// Ends because each child's destructor removes it from this list. The last child goes first.
void Object::destroy_children() {
    while (!children_.empty()) destroy(children_.back());
}

void Object::move_to_foreground() {
    move_to_index(SIZE_MAX);
}

void Object::move_to_background() {
    move_to_index(0);
}

void Object::move_to_index(size_t index) {
    if (parent_ == nullptr) {
        warn("parent is NULL");
        return;
    }
    std::vector<Object*>& siblings = parent_->children_;
    std::erase(siblings, this);
    // The index counts the siblings without this object: moving the first of three to 1 makes it
    // the second. Larger values mean the end.
    siblings.insert(siblings.begin() + static_cast<ptrdiff_t>(std::min(index, siblings.size())),
                    this);
    invalidate();
    parent_->request_layout();
}

void Object::set_flag(Flag flag, bool on) {
    if (has_flag(flag) == on) return;
    // Marked before and after, because a flag such as Floating changes where the object shows.
    invalidate();
    flags_ ^= static_cast<uint8_t>(flag);
    invalidate();
    request_layout();
}

void Object::request_layout() {
    // Goes all the way up, since the layout starts at the root and passes over objects that are
    // not stale.
    for (Object* object = this; object != nullptr; object = object->parent_) {
        object->layout_stale_ = true;
    }
}

void Object::update_layout() {
    display_->update_layout();
}

Point Object::origin_for(const Object& child, Point corner) const {
    return child.has_flag(Flag::Floating) ? corner
                                          : Point{corner.x - scroll_.x, corner.y - scroll_.y};
}

Area Object::area() const {
    Point origin;
    for (const Object* object = this; object != nullptr; object = object->parent_) {
        // The offset 5 in a parent at 20 that is scrolled by 3 gives 5 - 3 + 20 = 22; a floating
        // child would show at 25.
        origin = {origin.x + object->offset_.x, origin.y + object->offset_.y};
        if (object->parent_ != nullptr) origin = object->parent_->origin_for(*object, origin);
    }
    return Area::at(origin.x, origin.y, size_.x, size_.y);
}

Area Object::inner_area() const {
    const Area outer = area();
    const auto [before, after] = insets();
    return {outer.x1 + before.x, outer.y1 + before.y, outer.x2 - after.x, outer.y2 - after.y};
}

Point Object::position() const {
    const Point corner = parent_ != nullptr ? parent_->insets().before : Point{};
    return {offset_.x - corner.x, offset_.y - corner.y};
}

void Object::invalidate() {
    for (const Object* object = this; object != nullptr; object = object->parent_) {
        // Under a hidden ancestor nothing shows, so nothing needs redrawing.
        if (!object->visible()) return;
    }
    display_->invalidate(area());
}

void Object::on(EventCode code, std::function<void(Event&)> handler) {
    handlers_.push_back({code, std::move(handler)});
}

void Object::send(Event event) {
    // An object under construction is not ready for what the engine has to say by itself.
    if (!announced_ &&
        (event.code == EventCode::SizeChanged || event.code == EventCode::StyleChanged)) {
        return;
    }
    // One copy of the event passes through the method and the matching handlers in the order they
    // were added, so each sees what the earlier ones changed in it.
    on_event(event);
    for (const Handler& handler : handlers_) {
        if (handler.code == event.code) handler.call(event);
    }
}

} // namespace gfx
