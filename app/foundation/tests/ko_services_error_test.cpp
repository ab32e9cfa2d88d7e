/*
 * Pins down the texts, the failure events, equality, hashing and throwing of KOServicesError. One
 * table lists an error for each case and reason, and two tests run over it: one compares each
 * row's texts, the other compares every row with every other. The remaining tests turn reasons
 * into strings and back, and catch a thrown error through std::exception.
 */
#include <foundation/KOServicesError.h>

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using foundation::KOServicesError;
using InputEmpty = KOServicesError::InputEmpty;
using Timeout = KOServicesError::Timeout;

struct Row {
    KOServicesError error;
    const char* description;
    // Empty: the case logs no failure event.
    const char* failureEventContent;
};

// One row per case and reason.
std::vector<Row> everyError() {
    // No two rows may hold equal errors, since the equality test expects a match only of a row
    // with itself. Timeouts have no event of their own: each uses the one for its stage, so a
    // service timeout gives "ServerError", as serviceError does.
    return {
        {KOServicesError::inputEmpty(InputEmpty::source), "input Empty: source", "UploadError"},
        {KOServicesError::inputEmpty(InputEmpty::detect), "input Empty: detect", "UploadError"},
        {KOServicesError::inputEmpty(InputEmpty::params), "input Empty: params", "UploadError"},
        {KOServicesError::timeout(Timeout::upload), "upload timeout", "UploadError"},
        {KOServicesError::timeout(Timeout::service), "service timeout", "ServerError"},
        {KOServicesError::timeout(Timeout::download), "download timeout", "DownloadError"},
        {KOServicesError::networkError(), "networkError", ""},
        {KOServicesError::uploadFailed(), "uploadFailed", "UploadError"},
        {KOServicesError::serviceError(), "serviceError", "ServerError"},
        {KOServicesError::invalidToken(), "invalidToken", "TokenError"},
        {KOServicesError::invalidJSON(), "invalidJSON", "JsonError"},
        {KOServicesError::outputEmpty(), "outputEmpty", "DownloadError"},
        {KOServicesError::translate(), "translate", ""},
        {KOServicesError::cancel(), "cancel", ""},
    };
}

TEST(KOServicesErrorTest, DescriptionsAndFailureEventContents) {
    for (const auto& row : everyError()) {
        SCOPED_TRACE(row.description);
        EXPECT_EQ(row.error.description(), row.description);
        // what() returns a C string, so it is compared by its characters and not by its address.
        EXPECT_STREQ(row.error.what(), row.description);
        auto content = row.error.failureEventContent();
        // An empty text in the table stands for no value at all; an error that returned an empty
        // string instead would fail here.
        if (*row.failureEventContent == '\0')
            EXPECT_FALSE(content.has_value()) << *content;
        else
            EXPECT_EQ(content, std::optional<std::string_view>(row.failureEventContent));
    }
}

TEST(KOServicesErrorTest, EqualByCaseAndReasonAndHashedAlike) {
    auto errors = everyError();
    std::unordered_set<KOServicesError> set;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        // Goes through all 14 × 14 ordered pairs, so equality is checked in both directions and
        // for each error with itself.
        for (std::size_t j = 0; j < errors.size(); ++j)
            EXPECT_EQ(errors[i].error == errors[j].error, i == j)
                << errors[i].description << " vs " << errors[j].description;
        set.insert(errors[i].error);
    }
    // Equal errors would have merged in the set, so a full count shows again that the rows are
    // distinct.
    EXPECT_EQ(set.size(), errors.size());
    // A value made again is the same member of the set.
    EXPECT_TRUE(set.contains(KOServicesError::timeout(Timeout::service)));
    // Two separately made values: an unordered set finds an equal element only if equal values
    // hash alike, reason included.
    EXPECT_EQ(std::hash<KOServicesError>{}(KOServicesError::inputEmpty(InputEmpty::detect)),
              std::hash<KOServicesError>{}(KOServicesError::inputEmpty(InputEmpty::detect)));

    // A reason can be read only through the accessor of its own case; the other accessor gives an
    // empty optional, as does either one's use on a case it does not belong to.
    EXPECT_EQ(KOServicesError::timeout(Timeout::upload).timeoutReason(), Timeout::upload);
    EXPECT_FALSE(KOServicesError::timeout(Timeout::upload).inputEmptyReason());
    EXPECT_EQ(KOServicesError::inputEmpty(InputEmpty::params).inputEmptyReason(), InputEmpty::params);
    EXPECT_FALSE(KOServicesError::serviceError().timeoutReason());
    EXPECT_EQ(KOServicesError::cancel().errorCase(), KOServicesError::Case::cancel);
}

TEST(KOServicesErrorTest, ReasonStringsRoundTripAndHashByTheirString) {
    for (auto reason : {InputEmpty::source, InputEmpty::detect, InputEmpty::params}) {
        auto text = KOServicesError::rawValue(reason);
        EXPECT_EQ(KOServicesError::inputEmptyFromRawValue(text), reason) << text;
        // The hash of a reason is that of its text, not of its enum number, so both sides must go
        // through the same string.
        EXPECT_EQ(std::hash<InputEmpty>{}(reason), std::hash<std::string_view>{}(text));
    }
    for (auto reason : {Timeout::upload, Timeout::service, Timeout::download}) {
        auto text = KOServicesError::rawValue(reason);
        EXPECT_EQ(KOServicesError::timeoutFromRawValue(text), reason) << text;
        EXPECT_EQ(std::hash<Timeout>{}(reason), std::hash<std::string_view>{}(text));
    }
    EXPECT_EQ(KOServicesError::rawValue(InputEmpty::params), "params");
    EXPECT_EQ(KOServicesError::rawValue(Timeout::download), "download");
    // Near misses: the match is exact, so "Source" fails by its capital, "upload " by its trailing
    // space and "params\n" by its line end. "service timeout" is a description and not a reason's
    // raw value.
    for (const char* unknown : {"", "Source", "upload ", "service timeout", "params\n", "networkError"}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(KOServicesError::inputEmptyFromRawValue(unknown));
        EXPECT_FALSE(KOServicesError::timeoutFromRawValue(unknown));
    }
    // Each reason type reads only its own names.
    EXPECT_FALSE(KOServicesError::inputEmptyFromRawValue("upload"));
    EXPECT_FALSE(KOServicesError::timeoutFromRawValue("source"));
}

TEST(KOServicesErrorTest, IsThrownAndCaughtAsItself) {
    try {
        // Caught by reference to the base class, which keeps the thrown object whole; catching by
        // value would cut it down to std::exception.
        throw KOServicesError::timeout(Timeout::download);
    } catch (const std::exception& error) {
        // The pointer form gives null for another type, which the assertion reports before the
        // pointer is used.
        auto* thrown = dynamic_cast<const KOServicesError*>(&error);
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(*thrown, KOServicesError::timeout(Timeout::download));
    }
}

} // namespace
