// The settings message a worker started anew runs every job with: every
// option of the request arrives as the batch set it, the check settings in
// their order, and a message with a setting the library refuses fails the
// worker.
#include <chrono>
#include <functional>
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

// Each option away from its default, one at a time, so that an option the
// message leaves out shows as the one that arrived with its default.
TEST(BatchSettingsMessage, CarriesEveryRunOption)
{
    using Request = QIFValidation::RunRequest;
    struct Case {
        const char* option;
        std::function<void(Request&)> change;
        std::function<bool(const Request&, const Request&)> same;
    };
    const std::vector<Case> cases = {
        {"time limit", [](Request& r) { r.ruleCheckTimeLimit = std::chrono::milliseconds(1234); },
         [](const Request& a, const Request& b) { return a.ruleCheckTimeLimit == b.ruleCheckTimeLimit; }},
        {"linked documents", [](Request& r) { r.linkedDocuments = !r.linkedDocuments; },
         [](const Request& a, const Request& b) { return a.linkedDocuments == b.linkedDocuments; }},
        {"linked root", [](Request& r) { r.linkedRoot = "/models"; },
         [](const Request& a, const Request& b) { return a.linkedRoot == b.linkedRoot; }},
        {"sandbox off", [](Request& r) { r.sandbox = QIFValidation::SandboxMode::Off; },
         [](const Request& a, const Request& b) { return a.sandbox == b.sandbox; }},
        {"sandbox required", [](Request& r) { r.sandbox = QIFValidation::SandboxMode::Required; },
         [](const Request& a, const Request& b) { return a.sandbox == b.sandbox; }},
        {"schema cache", [](Request& r) { r.schema.useSchemaCache = !r.schema.useSchemaCache; },
         [](const Request& a, const Request& b) { return a.schema.useSchemaCache == b.schema.useSchemaCache; }},
        {"grammar image", [](Request& r) { r.schema.useGrammarImage = !r.schema.useGrammarImage; },
         [](const Request& a, const Request& b) { return a.schema.useGrammarImage == b.schema.useGrammarImage; }},
        {"own identity constraints",
         [](Request& r) { r.schema.ownIdentityConstraints = !r.schema.ownIdentityConstraints; },
         [](const Request& a, const Request& b) {
             return a.schema.ownIdentityConstraints == b.schema.ownIdentityConstraints;
         }},
        {"diagnostic notes", [](Request& r) { r.schema.diagnosticNotes = !r.schema.diagnosticNotes; },
         [](const Request& a, const Request& b) { return a.schema.diagnosticNotes == b.schema.diagnosticNotes; }},
    };
    for (const Case& c : cases) {
        qifvalidate::JobSettings sent;
        c.change(sent.options);
        ASSERT_FALSE(c.same(sent.options, Request())) << c.option << ": the case changes nothing";
        qifvalidate::JobSettings received;
        ASSERT_TRUE(qifvalidate::Decoded(qifvalidate::Encoded(sent), received)) << c.option;
        EXPECT_TRUE(c.same(received.options, sent.options)) << c.option;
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

TEST(BatchSettingsMessage, RefusesASandboxModeItDoesNotKnow)
{
    const qifvalidate::JobSettings sent;
    std::string payload = qifvalidate::Encoded(sent);
    // Without check settings the message ends with the sandbox mode's byte
    // and their count (8 bytes).
    ASSERT_GE(payload.size(), 9u);
    payload[payload.size() - 9] = 3;
    qifvalidate::JobSettings received;
    EXPECT_FALSE(qifvalidate::Decoded(payload, received));
    payload[payload.size() - 9] = static_cast<char>(QIFValidation::SandboxMode::Off);
    EXPECT_TRUE(qifvalidate::Decoded(payload, received));
    EXPECT_EQ(received.options.sandbox, QIFValidation::SandboxMode::Off);
}

}  // namespace
