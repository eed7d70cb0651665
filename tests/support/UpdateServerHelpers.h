#pragma once

#include <juce_core/juce_core.h>

namespace zorv::test
{
// An https address on a loopback port nobody listens on, so any check against it fails at once.
juce::URL unreachableManifest();

// The loopback HTTPS servers that tests/services/update_https_test.sh starts for the "UpdateHttps"
// tests, with the ports they bound.
struct UpdateTestServers
{
    juce::File folder;
    juce::var ports;

    juce::String url(const char* server, const juce::String& path) const;
};

// The running servers, or null with the reason in `whyNot` (run outside that script).
const UpdateTestServers* updateTestServers(juce::String& whyNot);
} // namespace zorv::test

// Skips the test unless the loopback HTTPS servers run; `name` then points at them.
#define ZORV_REQUIRE_UPDATE_SERVERS(name)                           \
    juce::String whyNot;                                            \
    const auto* name = ::zorv::test::updateTestServers(whyNot);     \
    if (name == nullptr)                                            \
        GTEST_SKIP() << whyNot;
