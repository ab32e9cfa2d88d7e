#pragma once

// Greedy non-maximum suppression of detection boxes. Header-only so the library and its tests share one
// definition without exporting it.

#include <tesselo/object_detection.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace TESSELO {

inline bool sort_score(const BBox& a, const BBox& b) {
    return a.score > b.score;
}

// Takes the best-scoring box, drops every remaining box whose intersection over union with it exceeds
// `overlap`, and repeats. Returns the kept boxes by decreasing score and leaves `boxes` empty. Removing
// boxes keeps the others in order, so one sort up front stands for a sort in every round.
inline std::vector<BBox> nms(std::vector<BBox>& boxes, float overlap) {
    std::sort(boxes.begin(), boxes.end(), sort_score);
    std::vector<BBox> kept;
    std::vector<bool> removed(boxes.size(), false);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (removed[i]) {
            continue;
        }
        const BBox& top = boxes[i];
        kept.push_back(top);
        const float top_area = (top.x2 - top.x1) * (top.y2 - top.y1);
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            if (removed[j]) {
                continue;
            }
            const BBox& box = boxes[j];
            const float ix1 = std::max(box.x1, top.x1);
            const float iy1 = std::max(box.y1, top.y1);
            const float ix2 = std::min(box.x2, top.x2);
            const float iy2 = std::min(box.y2, top.y2);
            float iou = 0.0f;
            if (ix2 > ix1 && iy2 > iy1) {
                const float inter = (ix2 - ix1) * (iy2 - iy1);
                const float area = (box.x2 - box.x1) * (box.y2 - box.y1);
                iou = inter / (area + top_area - inter);
            }
            if (iou > overlap) {
                removed[j] = true;
            }
        }
    }
    boxes.clear();
    return kept;
}

} // namespace TESSELO
