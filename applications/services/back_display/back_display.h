/// The grey OLED on the back. Frames are written right after the panel's frame signal, so they
/// never tear. Any thread; no call waits for the panel.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char RECORD_BACK_DISPLAY[] = "back_display";

struct BackDisplaySrv;

struct BackDisplayContrast {
    uint8_t val;
};

/// The pulse widths, 0 to 63, of grey levels 1 to 15.
struct BackDisplayGammaTable {
    uint8_t data[15];
};

int32_t back_display_srv(void* argument);

constexpr size_t back_display_get_width() {
    return 160;
}

constexpr size_t back_display_get_height() {
    return 80;
}

/// Copies a frame of one grey byte a pixel. Of several before a frame signal, the last one shows.
void back_display_draw(BackDisplaySrv* display, const uint8_t* data);

void back_display_set_contrast(BackDisplaySrv* display, BackDisplayContrast contrast);
void back_display_set_gamma_table(BackDisplaySrv* display, const BackDisplayGammaTable* table);

/// The panel sleeps until each request to sleep has been matched by one to wake.
void back_display_sleep_mode(BackDisplaySrv* display, bool sleep);
