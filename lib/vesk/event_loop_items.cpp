/// Subscriptions to queues, stream buffers, semaphores and event flags.
#include "lib/vesk/event_loop_internal.h"

using vesk::owned;

namespace {

VeskEventLoopItem*& slot_for(VeskEventLoopLink& link, VeskEventLoopEvent direction) {
    if (direction == VeskEventLoopEventIn) return link.item_in;
    if (direction == VeskEventLoopEventOut) return link.item_out;
    vesk_crash();
}

VeskEventLoopItem*& slot_of(const VeskEventLoopItem& item) {
    return slot_for(*item.contract->get_link(item.object), item.event & VeskEventLoopEventMask);
}

bool level_holds(const VeskEventLoopItem& item) {
    return item.contract->get_level(item.object, item.event & VeskEventLoopEventMask);
}

void vesk_event_loop_item_notify(VeskEventLoopItem& item) {
    const kernel::Critical section;
    vesk_check(item.owner);
    if (!item.waiting_node.linked()) item.owner->waiting_list.push_back(item.waiting_node);
    item.owner->raise(VeskEventLoopFlagEvent);
}

void vesk_event_loop_object_subscribe(VeskEventLoop* loop, VeskEventLoopObject* object,
                                      const VeskEventLoopContract& contract,
                                      VeskEventLoopEvent event, VeskEventLoopEventCallback callback,
                                      void* context) {
    vesk_check(object && callback && !vesk_event_loop_is_subscribed(loop, object));
    auto& item = loop->tree[object];
    item.reset(new VeskEventLoopItem{loop, event, object, &contract, callback, context});

    const kernel::Critical section;
    vesk_check(!slot_of(*item));
    slot_of(*item) = item.get();
    if (!(event & VeskEventLoopEventFlagEdge) && level_holds(*item)) {
        vesk_event_loop_item_notify(*item);
    }
}

VeskEventLoopItem* take_waiting_item(VeskEventLoop& loop) {
    const kernel::Critical section;
    return loop.waiting_list.pop_front();
}

void serve(VeskEventLoop& loop, VeskEventLoopItem& item) {
    const bool edge = item.event & VeskEventLoopEventFlagEdge;
    loop.current_item = &item;
    if (item.event & VeskEventLoopEventFlagOnce) vesk_event_loop_unsubscribe(&loop, item.object);

    if (edge || level_holds(item)) {
        item.callback(item.object, item.callback_context);
        // A callback that unsubscribed may also have freed the object.
        if (!edge && item.owner && level_holds(item)) vesk_event_loop_item_notify(item);
    }
    loop.current_item = nullptr;
    loop.retired_item.reset();
}

class Watch : public vesk::Subscription::Link {
public:
    Watch(VeskEventLoop* loop, VeskEventLoopObject* object, const VeskEventLoopContract& contract,
          VeskEventLoopEvent event, vesk::EventLoop::Action action)
        : loop_{loop}, object_{object}, action_{std::move(action)} {
        const auto run = [](VeskEventLoopObject*, void* self) {
            static_cast<Watch*>(self)->action_();
        };
        vesk_event_loop_object_subscribe(loop, object, contract, event, run, this);
    }

    ~Watch() override {
        // A subscription made with the Once flag may be gone, and another may have taken its place.
        const auto entry = loop_->tree.find(object_);
        if (entry != loop_->tree.end() && entry->second->callback_context == this) {
            vesk_event_loop_unsubscribe(loop_, object_);
        }
    }

private:
    VeskEventLoop* loop_;
    VeskEventLoopObject* object_;
    vesk::EventLoop::Action action_;
};

vesk::Subscription make_watch(VeskEventLoop* loop, VeskEventLoopObject* object,
                              const VeskEventLoopContract& contract, VeskEventLoopEvent event,
                              vesk::EventLoop::Action& action) {
    return vesk::Subscription{
        std::make_unique<Watch>(loop, object, contract, event, std::move(action))};
}

} // namespace

void vesk_event_loop_link_notify(VeskEventLoopLink* link, VeskEventLoopEvent event) {
    if (VeskEventLoopItem* const item = slot_for(*link, event)) vesk_event_loop_item_notify(*item);
}

void vesk_event_loop_subscribe_message_queue(VeskEventLoop* loop, VeskMessageQueue* queue,
                                             VeskEventLoopEvent event,
                                             VeskEventLoopEventCallback callback, void* context) {
    vesk_event_loop_object_subscribe(loop, queue, vesk_message_queue_event_loop_contract, event,
                                     callback, context);
}

void vesk_event_loop_subscribe_stream_buffer(VeskEventLoop* loop, VeskStreamBuffer* buffer,
                                             VeskEventLoopEvent event,
                                             VeskEventLoopEventCallback callback, void* context) {
    vesk_event_loop_object_subscribe(loop, buffer, vesk_stream_buffer_event_loop_contract, event,
                                     callback, context);
}

void vesk_event_loop_subscribe_semaphore(VeskEventLoop* loop, VeskSemaphore* semaphore,
                                         VeskEventLoopEvent event,
                                         VeskEventLoopEventCallback callback, void* context) {
    vesk_event_loop_object_subscribe(loop, semaphore, vesk_semaphore_event_loop_contract, event,
                                     callback, context);
}

void vesk_event_loop_subscribe_event_flag(VeskEventLoop* loop, VeskEventFlag* flag,
                                          VeskEventLoopEvent event,
                                          VeskEventLoopEventCallback callback, void* context) {
    vesk_event_loop_object_subscribe(loop, flag, vesk_event_flag_event_loop_contract, event,
                                     callback, context);
}

void vesk_event_loop_unsubscribe(VeskEventLoop* loop, VeskEventLoopObject* object) {
    auto entry = owned(loop).tree.extract(object);
    vesk_check(entry);
    std::unique_ptr<VeskEventLoopItem>& item = entry.mapped();

    const kernel::Critical section;
    vesk_check(slot_of(*item) == item.get());
    slot_of(*item) = nullptr;
    item->waiting_node.unlink();
    item->owner = nullptr;
    if (item.get() == loop->current_item) loop->retired_item = std::move(item);
}

bool vesk_event_loop_is_subscribed(VeskEventLoop* loop, VeskEventLoopObject* object) {
    return owned(loop).tree.contains(object);
}

namespace vesk {

void handle_waiting_item(VeskEventLoop& loop) {
    if (VeskEventLoopItem* const item = take_waiting_item(loop)) serve(loop, *item);
    if (!loop.waiting_list.empty()) loop.raise(VeskEventLoopFlagEvent);
}

Subscription EventLoop::watch(VeskMessageQueue* queue, VeskEventLoopEvent event, Action action) {
    return make_watch(loop_, queue, vesk_message_queue_event_loop_contract, event, action);
}

Subscription EventLoop::watch(VeskStreamBuffer* buffer, VeskEventLoopEvent event, Action action) {
    return make_watch(loop_, buffer, vesk_stream_buffer_event_loop_contract, event, action);
}

Subscription EventLoop::watch(VeskSemaphore* semaphore, VeskEventLoopEvent event, Action action) {
    return make_watch(loop_, semaphore, vesk_semaphore_event_loop_contract, event, action);
}

Subscription EventLoop::watch(VeskEventFlag* flag, VeskEventLoopEvent event, Action action) {
    return make_watch(loop_, flag, vesk_event_flag_event_loop_contract, event, action);
}

} // namespace vesk
