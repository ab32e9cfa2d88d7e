/*
 * Loads the template categories from disk and passes them through arrangeTemplateLists. The
 * downloaded copy is preferred, and the built-in one steps in when the first gives no categories.
 * loadTemplateData returns the whole result at once, while loadTemplate hands over a first part
 * immediately and the full set later on the main queue.
 */
#include <materials/Template/TemplateListHandler.h>

#include <materials/Template/ArrangeTemplateLists.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Logger.h>

#include <memory>

namespace materials {

namespace {

// The categories of one copy; none when it is missing (silently) or does not decode (logged).
TemplateListHandler::Lists decodedCopy(const std::filesystem::path& file, std::string_view which) {
    auto bytes = core::FileManager::readFile(file);
    if (!bytes)
        return {};
    auto lists = TemplateListModel::decodeList(*bytes);
    if (!lists) {
        core::Logger::error("the " + std::string(which) +
                            " template list does not decode: " + lists.error().message);
        return {};
    }
    return std::move(lists).value();
}

// The categories of the downloaded copy when it gives at least one, else those of the built-in copy.
TemplateListHandler::Lists readLists(const TemplateListContext& context) {
    auto lists = decodedCopy(context.downloadedCopy, "downloaded");
    if (lists.empty() && context.builtInCopy)
        lists = decodedCopy(*context.builtInCopy, "built-in");
    return lists;
}

} // namespace

TemplateListHandler::Lists TemplateListHandler::loadTemplateData() const {
    auto context = templateListContext();
    return arrangeTemplateLists(readLists(context), context);
}

void TemplateListHandler::loadTemplate(int with, std::function<void(const Lists&)> preload,
                                       std::function<void(const Lists&)> allData) const {
    // With a count below 1 or no preload callback, nothing is read and neither callback runs.
    if (with < 1 || !preload)
        return;
    auto context = templateListContext();
    auto lists = readLists(context);
    Lists first;
    Lists rest;
    // With a count of 3, five categories split into 3 and 2. Three or fewer all go to the later
    // part, and preload then receives an empty list.
    if (lists.size() <= std::size_t(with)) {
        rest = std::move(lists);
    } else {
        first.assign(std::make_move_iterator(lists.begin()), std::make_move_iterator(lists.begin() + with));
        rest.assign(std::make_move_iterator(lists.begin() + with), std::make_move_iterator(lists.end()));
    }
    // The two parts are arranged separately, so a fixed position counts within its own part. The
    // shared box keeps the first part alive until the queued block appends to it.
    auto box = std::make_shared<Lists>(arrangeTemplateLists(first, context));
    preload(*box);
    core::DispatchQueue::main().async(
        [box, rest = std::move(rest), context = std::move(context), allData = std::move(allData)] {
            auto arranged = arrangeTemplateLists(rest, context);
            // allData is skipped when the later part arranges to nothing, so a caller cannot count
            // on a second call.
            if (arranged.empty() || !allData)
                return;
            box->insert(box->end(), std::make_move_iterator(arranged.begin()),
                        std::make_move_iterator(arranged.end()));
            allData(*box);
        });
}

} // namespace materials
