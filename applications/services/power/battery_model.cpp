#include "applications/services/power/battery_model.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "lib/bytes/bytes.h"
#include "lib/storage/scoped_file.h"
#include "lib/vesk/vesk.h"

namespace {

constexpr char TAG[] = "PowerSoc";

constexpr size_t kHeaderSize = 16;
constexpr std::string_view kSignature = "qvtrcal";
constexpr int kVersion = 0;
constexpr uint16_t kMinPercentPoints = 4;

/// Taken off a voltage that was measured while charging.
constexpr int32_t kChargingOffsetMv = 10;

bool read_header(ScopedFile& file, const char* path, PowerBatCalibration& cal) {
    uint8_t bytes[kHeaderSize];
    if (file.read(bytes) != sizeof bytes) {
        VESK_LOG_E(TAG, "Incomplete header: %s", path);
        return false;
    }
    ByteReader header{bytes};
    if (header.text(kSignature.size()) != kSignature) {
        VESK_LOG_E(TAG, "Signature mismatch: %s", path);
        return false;
    }
    if (const uint8_t version = header.u8(); version != kVersion) {
        VESK_LOG_E(TAG, "Unsupported version: %s declares %hhu, we only support %d", path, version,
                   kVersion);
        return false;
    }
    cal.tolerance = header.u16();
    cal.current_range = header.u16();
    cal.percent_points = header.u16();
    cal.current_points = header.u16();
    if (cal.percent_points < kMinPercentPoints || cal.current_points == 0 ||
        cal.current_range == 0) {
        VESK_LOG_E(TAG, "Unusable dimensions: %s", path);
        return false;
    }
    return true;
}

bool read_curves(ScopedFile& file, const char* path, PowerBatCalibration& cal) {
    const uint64_t size = uint64_t{power_curve_size(cal.percent_points)} * cal.current_points;
    if (kHeaderSize + size <= file.size()) {
        // Running out of memory is fatal, and the rest of the system has yet to start.
        if (size > memmgr_heap_get_max_free_block() / 2) {
            VESK_LOG_E(TAG, "Curves too large: %s", path);
            return false;
        }
        cal.owned_curves = std::make_unique<uint8_t[]>(size);
        cal.curves = {cal.owned_curves.get(), static_cast<size_t>(size)};
        if (file.read(cal.owned_curves.get(), cal.curves.size()) == size) return true;
    }
    VESK_LOG_E(TAG, "Incomplete curves: %s", path);
    return false;
}

struct Match {
    int32_t percent = 0;
    int32_t distance_mv = INT32_MAX;
};

Match closest_point(const PowerBatCalibration& cal, size_t curve, int32_t voltage_mv) {
    const size_t size = power_curve_size(cal.percent_points);
    ByteReader points{cal.curves.subspan(curve * size, size)};
    const float percent_step = 100.0f / (cal.percent_points - 1);

    Match best;
    int32_t point_mv = 0;
    for (size_t point = 0; point < cal.percent_points; ++point) {
        point_mv = power_curve_point_is_absolute(point, cal.percent_points)
                       ? points.u16()
                       : point_mv + points.i8();
        const int32_t distance = std::abs(point_mv - voltage_mv);
        if (distance < best.distance_mv) {
            best = {static_cast<int32_t>(point * percent_step), distance};
        }
    }
    return best;
}

} // namespace

std::unique_ptr<PowerBatCalibration> power_load_bat_calibration(const char* path) {
    vesk_check(path);
    const vesk::Record<Storage> storage{"storage"};
    ScopedFile file{storage.get(), path};
    if (!file) {
        VESK_LOG_E(TAG, "Failed to open file: %s", path);
        return nullptr;
    }
    auto cal = std::make_unique<PowerBatCalibration>();
    if (!read_header(file, path, *cal) || !read_curves(file, path, *cal)) return nullptr;

    VESK_LOG_I(TAG, "Loaded cal: -%hdmA<=I<=%hdmA, Istep=%hdmA, %%step=%hd%%, tol=+/-%hd%%",
               cal->current_range, cal->current_range, 2 * cal->current_range / cal->current_points,
               100 / cal->percent_points, cal->tolerance);
    return cal;
}

uint8_t power_get_battery_charge(const PowerBatCalibration* cal, int32_t voltage_mv,
                                 int32_t current_ma) {
    vesk_check(cal);
    if (current_ma > 1) voltage_mv -= kChargingOffsetMv;

    const float middle = cal->current_points / 2;
    const float wanted =
        std::round(middle + middle * (static_cast<float>(current_ma) / cal->current_range));
    const float bucket = std::clamp(wanted, 0.0f, cal->current_points - 1.0f);
    const Match match = closest_point(*cal, static_cast<size_t>(bucket), voltage_mv);

    VESK_LOG_T(TAG,
               "%" PRId32 "mV, %" PRId32 "mA => %" PRId32 "%% (%" PRId32 "%%..%" PRId32
               "%%), Ibkt=%d%s, ΔmV=%" PRId32,
               voltage_mv, current_ma, match.percent, match.percent * (100 - cal->tolerance) / 100,
               match.percent * (100 + cal->tolerance) / 100, static_cast<int>(bucket),
               bucket != wanted ? " (out of range)" : "", match.distance_mv);
    return static_cast<uint8_t>(match.percent);
}
