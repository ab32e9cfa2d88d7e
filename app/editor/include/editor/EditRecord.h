#pragma once

#include <editor/EditModel.h>
#include <editor/EditRecordType.h>

#include <optional>
#include <string>
#include <vector>

namespace editor {

// One undo step: its kind, the document as it stood after it, and the layers it concerns (none or empty:
// the whole canvas).
struct EditRecord {
    EditRecordType type{EditRecordType::init};
    EditModel model;
    std::optional<std::vector<std::string>> targetModelIDs;
};

} // namespace editor
