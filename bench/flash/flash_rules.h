// WCAG 2.3.1's flashes, as bench/flash/flash_analysis counts them (docs/photosensitivity.md): the
// relative luminance and red value of a colour, one pixel's changes over time, and the area figure
// of a frame.
#pragma once

#include "platform/emu/win32_types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace vorla::flash {

inline constexpr int WindowMs = 1000; // "within any one-second period"
inline constexpr double LuminanceDelta = 0.1;
inline constexpr double DarkerBelow = 0.8;
inline constexpr double RedDelta = 20.0;
inline constexpr double SaturatedRed = 0.8;
inline constexpr double FieldShare = 0.25; // of a 10-degree field
inline constexpr int FieldsAcross = 3;     // a 10-degree field: a third of the screen each way

inline double Linear(uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Entry {
    double luminance;
    double red; // max(0, R - G - B) x 320 for a saturated red, else 0
};

inline Entry Measure(const PALETTEENTRY& e) {
    const double r = Linear(e.peRed), g = Linear(e.peGreen), b = Linear(e.peBlue);
    const double sum = r + g + b;
    const bool saturated = sum > 0 && r / sum >= SaturatedRed;
    return {0.2126 * r + 0.7152 * g + 0.0722 * b, saturated ? std::max(0.0, r - g - b) * 320 : 0.0};
}

// One measure of one pixel over time: its changes, once they have moved delta from the last extreme
// in the other direction (only where the darker state is below `below`, for luminance).
struct Changes {
    double low = 0, high = 0;
    int direction = 0; // of the last change: +1 up, -1 down, 0 none yet
    bool started = false;
    std::deque<int> times; // frames of the changes, the last window's at least

    void Take(double v, int frame, double delta, double below) {
        if (!started) {
            low = high = v;
            started = true;
            return;
        }
        // After a rise the peak since it is followed, after a fall the trough (before the first
        // change both).
        if (direction != +1 && v - low >= delta && low < below) {
            direction = +1;
            high = v;
            times.push_back(frame);
        } else if (direction != -1 && high - v >= delta && v < below) {
            direction = -1;
            low = v;
            times.push_back(frame);
        }
        if (direction >= 0) high = std::max(high, v);
        if (direction <= 0) low = std::min(low, v);
    }

    // The changes in the window that ends at frame, frames msPerFrame apart.
    int CountWithin(int frame, int msPerFrame) {
        while (!times.empty() && (frame - times.front()) * msPerFrame >= WindowMs) times.pop_front();
        return static_cast<int>(times.size());
    }
};

// The largest k such that more than FieldShare of some field's grid cells have k or more changes.
inline int AreaFigure(const std::vector<int>& counts, int columns, int rows) {
    const int fieldColumns = std::max(1, columns / FieldsAcross),
              fieldRows = std::max(1, rows / FieldsAcross);
    const double needed = FieldShare * fieldColumns * fieldRows;
    std::vector<int> sums(static_cast<size_t>(columns + 1) * (rows + 1));
    auto holds = [&](int k) {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                sums[(y + 1) * (columns + 1) + x + 1] =
                    (counts[y * columns + x] >= k ? 1 : 0) + sums[y * (columns + 1) + x + 1] +
                    sums[(y + 1) * (columns + 1) + x] - sums[y * (columns + 1) + x];
        for (int y = 0; y + fieldRows <= rows; ++y)
            for (int x = 0; x + fieldColumns <= columns; ++x) {
                const int area = sums[(y + fieldRows) * (columns + 1) + x + fieldColumns] -
                                 sums[y * (columns + 1) + x + fieldColumns] -
                                 sums[(y + fieldRows) * (columns + 1) + x] + sums[y * (columns + 1) + x];
                if (area > needed) return true;
            }
        return false;
    };
    const int most = *std::max_element(counts.begin(), counts.end());
    int low = 0, high = most; // holds(0) is always true
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (holds(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace vorla::flash
