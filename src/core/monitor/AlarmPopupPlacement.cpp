#include "core/monitor/AlarmPopupPlacement.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

QRect Grown(const QRect& r)
{
    constexpr int gap = AlarmPopupPlacement::kGap;
    return r.adjusted(-gap, -gap, gap, gap);
}

// The places a pop-up may stand on: at the corner, or touching what it keeps
// clear of (left of, right of, above or below it, with the gap between).
struct Candidates
{
    std::vector<int> xs;
    std::vector<int> ys;

    Candidates(QPoint corner, QSize size, const std::vector<QRect>& obstacles)
    {
        xs.push_back(corner.x() - size.width());
        ys.push_back(corner.y() - size.height());
        for (const QRect& o : obstacles) {
            xs.push_back(o.x() - size.width());
            xs.push_back(o.x() + o.width());
            ys.push_back(o.y() - size.height());
            ys.push_back(o.y() + o.height());
        }
    }

    // The free place nearest the corner: the fewest pixels up and left of it,
    // the lower and then the further right one of two as near.
    std::optional<QPoint> Nearest(QPoint corner, QSize size, const QRect& room,
                                  const std::vector<QRect>& obstacles) const
    {
        std::optional<QPoint> best;
        long long bestDistance = 0;
        for (const int x : xs) {
            for (const int y : ys) {
                const QRect place(QPoint(x, y), size);
                if (!room.contains(place))
                    continue;
                if (std::any_of(obstacles.begin(), obstacles.end(),
                                [&place](const QRect& o) { return place.intersects(o); }))
                    continue;
                const long long distance = (corner.x() - size.width() - x) + (corner.y() - size.height() - y);
                const bool nearer = !best || distance < bestDistance
                    || (distance == bestDistance && (y > best->y() || (y == best->y() && x > best->x())));
                if (nearer) {
                    best = QPoint(x, y);
                    bestDistance = distance;
                }
            }
        }
        return best;
    }
};

} // namespace

QRect AlarmPopupPlacement::CloseMark(const QRect& popup)
{
    return QRect(popup.x() + popup.width() - kCloseMark, popup.y(), kCloseMark, kCloseMark);
}

bool AlarmPopupPlacement::ClearOfPanel(const QRect& popup, const QRect& panel)
{
    return panel.isEmpty() || !popup.intersects(panel);
}

QPoint AlarmPopupPlacement::Place(const Scene& scene, QSize size)
{
    const QRect& area = scene.available;
    if (area.isEmpty())
        return scene.corner - QPoint(size.width(), size.height());
    // The corner within the screen, so that the pop-up is on it.
    const QPoint corner(std::min(std::max(scene.corner.x(), area.x() + size.width()), area.x() + area.width()),
                        std::min(std::max(scene.corner.y(), area.y() + size.height()), area.y() + area.height()));
    const QRect room(area.topLeft(), QSize(corner.x() - area.x(), corner.y() - area.y()));

    const QRect grownPanel = scene.panel.isEmpty() ? QRect() : Grown(scene.panel);
    std::vector<QRect> all;
    if (!grownPanel.isEmpty())
        all.push_back(grownPanel);
    for (const QRect& other : scene.others) {
        if (!other.isEmpty())
            all.push_back(Grown(other));
    }
    if (const std::optional<QPoint> free = Candidates(corner, size, all).Nearest(corner, size, room, all))
        return *free;

    // No free place: the nearest place on a grid of steps up and left of the
    // corner, clear of the panel, on no other pop-up's close mark.
    const auto coversAMark = [&scene](const QRect& place) {
        return std::any_of(scene.others.begin(), scene.others.end(),
                           [&place](const QRect& o) { return place.intersects(CloseMark(o)); });
    };
    std::optional<QPoint> best;
    int bestDistance = 0;
    for (int up = 0; corner.y() - size.height() - up >= room.y(); up += kCascadeStep) {
        for (int left = 0; corner.x() - size.width() - left >= room.x(); left += kCascadeStep) {
            const QRect place(QPoint(corner.x() - size.width() - left, corner.y() - size.height() - up), size);
            if ((best && left + up >= bestDistance) || !ClearOfPanel(place, grownPanel) || coversAMark(place))
                continue;
            best = place.topLeft();
            bestDistance = left + up;
        }
    }
    return best.value_or(corner - QPoint(size.width(), size.height()));
}
