/*
 * Gives update tests a loopback address without a listener, and a lookup of the HTTPS servers that
 * the environment names. The lookup runs once per process and keeps its result, found or not; only
 * the reason for a skip is worked out anew.
 */
#include "tests/support/UpdateServerHelpers.h"

#include <cstdlib>
#include <memory>

namespace zorv::test
{
juce::URL unreachableManifest()
{
    juce::StreamingSocket socket;
    int port = 9;
    // Port 0 lets the system pick a free port, which the close below gives up again; 9 stays when
    // no listener can be made.
    if (socket.createListener(0, "127.0.0.1"))
        port = socket.getBoundPort();
    socket.close();
    return juce::URL("https://127.0.0.1:" + juce::String(port) + "/news/audio/zupdates.json");
}

juce::String UpdateTestServers::url(const char* server, const juce::String& path) const
{
    // A server name that ports.json lacks gives port 0.
    return "https://127.0.0.1:" + ports.getProperty(server, 0).toString() + path;
}

const UpdateTestServers* updateTestServers(juce::String& whyNot)
{
    static const auto found = []() -> std::unique_ptr<UpdateTestServers> {
        const auto* folder = std::getenv("ZORV_TEST_UPDATE_SERVERS");
        if (folder == nullptr)
            return {};
        auto s = std::make_unique<UpdateTestServers>();
        s->folder = juce::File(juce::String::fromUTF8(folder));
        s->ports = juce::JSON::parse(s->folder.getChildFile("ports.json"));
        // A ports.json that cannot be read or parsed counts as no servers.
        return s->ports.isObject() ? std::move(s) : nullptr;
    }();

    if (found == nullptr)
    {
        const auto* reason = std::getenv("ZORV_TEST_UPDATE_SKIP");
        whyNot = reason != nullptr ? juce::String("HTTPS test servers unavailable: ") + reason
                                   : juce::String("needs the loopback HTTPS servers of tests/services/"
                                                  "update_https_test.sh (CTest entry UpdateServiceHttps)");
    }
    return found.get();
}
} // namespace zorv::test
