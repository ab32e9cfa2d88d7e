/*
 * Compares two documents by background, resize and layers in their order; the resolution takes no
 * part.
 */
#include <editor/EditModel.h>

namespace editor {

bool EditModel::operator==(const EditModel& other) const {
    if (!(background == other.background) || !(resize == other.resize))
        return false;
    if (renderData.size() != other.renderData.size())
        return false;
    for (std::size_t i = 0; i < renderData.size(); ++i) {
        const auto& left = renderData[i];
        const auto& right = other.renderData[i];
        // Two empty slots match, an empty one does not match a layer, and two layers are compared
        // by value.
        if (!left || !right) {
            if (left != right)
                return false;
            continue;
        }
        if (!(*left == *right))
            return false;
    }
    return true;
}

} // namespace editor
