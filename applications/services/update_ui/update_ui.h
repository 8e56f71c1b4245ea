/// The screens that cover both displays, and take all keys, while a bundle is fetched and unpacked.
#pragma once

/// Start-up hook. The thread "UpdateUi" exists only while a screen is shown.
void update_ui_startup();
