#include "ui/frame/scroll/thumb_geometry.h"

#include <algorithm>

namespace thumb {

namespace {

double lengthOf(double track, double viewport, double content) {
    if (track <= 0)
        return 0;
    if (content <= viewport || content <= 0)
        return track;
    return std::min(track, std::max(minimumLength, track * viewport / content));
}

} // namespace

Placement place(double track, double viewport, double content, double offset) {
    const double length = lengthOf(track, viewport, content);
    const double scrollRange = content - viewport;
    const double travel = track - length;
    if (scrollRange <= 0 || travel <= 0)
        return {length, 0};
    return {length, travel * std::clamp(offset, 0.0, scrollRange) / scrollRange};
}

double offsetFor(double track, double viewport, double content, double pointer, double grab) {
    const double length = lengthOf(track, viewport, content);
    const double scrollRange = content - viewport;
    const double travel = track - length;
    if (scrollRange <= 0 || travel <= 0)
        return 0;
    return scrollRange * std::clamp(pointer - grab, 0.0, travel) / travel;
}

} // namespace thumb
