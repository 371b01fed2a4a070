#pragma once

// Where the scroll bar's thumb lies for a scrolled area, and which scroll offset a dragged thumb
// asks for. Lengths are along the track (the bar less its inner spacing), in pixels.
namespace thumb {

constexpr double minimumLength = 18;

struct Placement {
    double length = 0;
    double position = 0; // of the thumb's top, from the track's top
};

// The thumb for an area `viewport` high showing content `content` high scrolled by `offset`:
// its length is the track's share that the area shows, but at least minimumLength (and at most
// the track), and its position is proportional to the offset.
Placement place(double track, double viewport, double content, double offset);

// The scroll offset that brings the point `grab` below the thumb's top under the pointer at
// `pointer` (both from the track's top), within the offsets the content allows.
double offsetFor(double track, double viewport, double content, double pointer, double grab);

} // namespace thumb
