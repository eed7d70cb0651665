#pragma once

#include "model/ScalingModes.h"

#include <algorithm>
#include <atomic>

// The editor's last size, saved with the state; any size one of the scaling modes allows
// (915..2496 x 564..1520). The editor fits a stored size to its current mode when it opens.
class EditorSizeStore
{
public:
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    static constexpr int minWidth = ZorvScaling::unionMinimum().width;
    static constexpr int maxWidth = ZorvScaling::unionMaximum().width;
    static constexpr int minHeight = ZorvScaling::unionMinimum().height;
    static constexpr int maxHeight = ZorvScaling::unionMaximum().height;

    // 0 x 0 until a size is set.
    Size get() const noexcept { return {width.load(), height.load()}; }
    void set(int newWidth, int newHeight) noexcept
    {
        width.store(std::clamp(newWidth, minWidth, maxWidth));
        height.store(std::clamp(newHeight, minHeight, maxHeight));
    }

private:
    std::atomic<int> width{0};
    std::atomic<int> height{0};
};
