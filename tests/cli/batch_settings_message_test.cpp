// The settings message a worker started anew runs every job with: every
// switch of the request arrives as the batch set it, the check settings as
// the batch vetted them, in their order, and a message with a setting the
// library refuses fails the worker.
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

// Each switch away from its default, one at a time: a worker that lost
// one would validate otherwise than the batch's own runs.
TEST(BatchSettingsMessage, CarriesEverySwitchOfTheRequest)
{
    using QIFValidation::RunRequest;
    using QIFValidation::SandboxMode;
    const std::vector<std::pair<const char*, void (*)(RunRequest&)>> cases = {
        {"sandbox off", [](RunRequest& r) { r.sandbox = SandboxMode::Off; }},
        {"sandbox required", [](RunRequest& r) { r.sandbox = SandboxMode::Required; }},
        {"no diagnostic notes", [](RunRequest& r) { r.schema.diagnosticNotes = false; }},
        {"no schema cache", [](RunRequest& r) { r.schema.useSchemaCache = false; }},
        {"no grammar image", [](RunRequest& r) { r.schema.useGrammarImage = false; }},
        {"library's identity constraints", [](RunRequest& r) { r.schema.ownIdentityConstraints = false; }},
        {"linked documents", [](RunRequest& r) { r.linkedDocuments = true, r.linkedRoot = "/root"; }},
        {"time limit", [](RunRequest& r) { r.ruleCheckTimeLimit = std::chrono::milliseconds(1234); }},
    };
    for (const auto& [name, change] : cases) {
        qifvalidate::JobSettings sent;
        change(sent.options);
        qifvalidate::JobSettings received;
        ASSERT_TRUE(qifvalidate::Decoded(qifvalidate::Encoded(sent), received)) << name;
        const RunRequest& a = sent.options;
        const RunRequest& b = received.options;
        EXPECT_EQ(b.sandbox, a.sandbox) << name;
        EXPECT_EQ(b.schema.diagnosticNotes, a.schema.diagnosticNotes) << name;
        EXPECT_EQ(b.schema.useSchemaCache, a.schema.useSchemaCache) << name;
        EXPECT_EQ(b.schema.useGrammarImage, a.schema.useGrammarImage) << name;
        EXPECT_EQ(b.schema.ownIdentityConstraints, a.schema.ownIdentityConstraints) << name;
        EXPECT_EQ(b.linkedDocuments, a.linkedDocuments) << name;
        EXPECT_EQ(b.linkedRoot, a.linkedRoot) << name;
        EXPECT_EQ(b.ruleCheckTimeLimit, a.ruleCheckTimeLimit) << name;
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
