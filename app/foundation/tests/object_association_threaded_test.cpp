#include <foundation/ObjectAssociation.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace foundation {

// Pictures are named on the main thread and read by work on other queues: one slot shared by threads, each
// with objects of its own and one object they all read.
TEST(ObjectAssociationThreaded, ThreadsSetAndReadOneSlot) {
    ObjectAssociation<std::string> names;
    auto shared = std::make_shared<int>(0);
    names.set(shared, "shared");
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                auto object = std::make_shared<int>(i);
                const std::string name = std::to_string(t) + "-" + std::to_string(i);
                names.set(object, name);
                if (names.get(object) != name || names.get(shared) != "shared")
                    ++mismatches[t];
                names.set(object, std::nullopt);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int count : mismatches)
        EXPECT_EQ(count, 0);
}

} // namespace foundation
