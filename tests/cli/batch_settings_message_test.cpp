// The settings message a Windows batch worker runs every job with: the
// request's check settings arrive as the batch vetted them, in their order,
// and a message with a setting the library refuses fails the worker.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "batch_job.h"
#include "batch_messages.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

TEST(BatchSettingsMessage, CarriesTheCheckSettingsInTheirOrder)
{
    const std::vector<Settings> cases = {
        {},
        {{"MaxLinks", "6"}},
        {{"Check.Q10", "false"}, {"Severity.X-RE-TY", "info"}, {"MaxRecursionLevel", "3"}},
    };
    for (const Settings& settings : cases) {
        qifvalidate::JobSettings sent;
        sent.qifDir = "/q";
        sent.toolsDir = "/t";
        for (const auto& setting : settings)
            ASSERT_TRUE(sent.options.checkSettings.Set(setting.first, setting.second));
        qifvalidate::JobSettings received;
        ASSERT_TRUE(qifvalidate::Decoded(qifvalidate::Encoded(sent), received)) << settings.size();
        EXPECT_EQ(received.options.checkSettings.Entries(), settings);
        EXPECT_EQ(received.qifDir, "/q");
    }
}

TEST(BatchSettingsMessage, RefusesASettingTheLibraryWouldRefuse)
{
    qifvalidate::JobSettings sent;
    ASSERT_TRUE(sent.options.checkSettings.Set("MaxLinks", "6"));
    std::string payload = qifvalidate::Encoded(sent);
    // The value's one byte, the last of the message, made a blank.
    payload.back() = ' ';
    qifvalidate::JobSettings received;
    EXPECT_FALSE(qifvalidate::Decoded(payload, received));
    // Cut short inside the settings.
    payload = qifvalidate::Encoded(sent);
    payload.pop_back();
    EXPECT_FALSE(qifvalidate::Decoded(payload, received));
}

}  // namespace
