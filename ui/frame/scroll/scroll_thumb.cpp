#include "ui/frame/scroll/scroll_thumb.h"

#include "ui/frame/scroll/thumb_geometry.h"

double ScrollThumb::length() const {
    return thumb::place(m_track, m_viewport, m_content, m_offset).length;
}

double ScrollThumb::position() const {
    return thumb::place(m_track, m_viewport, m_content, m_offset).position;
}

double ScrollThumb::contentYFor(double pointer, double grab) const {
    return thumb::offsetFor(m_track, m_viewport, m_content, pointer, grab);
}
