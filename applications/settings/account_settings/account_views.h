/// The views of the account settings. All need the GUI lock.
#pragma once

#include "applications/app_frame/views.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/countdown.h"
#include "applications/settings/settings_frame/view_parts.h"

inline constexpr StatusIcon kAccountLinkedIcon{
    "/ext/apps_assets/account_settings/images/account_front_ok_8x8.image",
    "/ext/apps_assets/account_settings/images/account_back_11x11.image"};

/// "Connected", over the account's address.
using AccountInfoView = StateCard;

AccountInfoView* account_info_view_front_alloc(Widget* parent);
AccountInfoView* account_info_view_back_alloc(Widget* parent);
void account_info_view_set_state(AccountInfoView* view, std::string_view email);

/// A pairing code with the time that it has left, or a spinner while there is none.
struct LinkPinView : Widget {
    using Widget::Widget;

    AnimPlayer* loading_spinner = nullptr;
    Label* code_label = nullptr;
    Countdown* code_timer = nullptr;
};

LinkPinView* link_pin_view_front_alloc(Widget* parent);
LinkPinView* link_pin_view_back_alloc(Widget* parent);
/// A null `code` shows the spinner. `valid_until` is in Unix seconds.
void link_pin_view_set_state(LinkPinView* view, const char* code, int64_t valid_until);
/// For when the code has expired.
void link_pin_view_set_callback(LinkPinView* view, CountdownCallback callback);
