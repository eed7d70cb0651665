#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "services/UserFolders.h"

#include <cstdlib>

#if !defined(_WIN32)
    #include <csignal>
#endif

namespace
{
void setEnv(const char* name, const juce::String& value)
{
#if defined(_WIN32)
    _putenv_s(name, value.toRawUTF8());
#else
    setenv(name, value.toRawUTF8(), 1);
#endif
}

// Each test gets a fresh, empty HOME with the product's user roots inside it, so per-user files
// of one test never leak into another (and never touch the real user's folders). The roots are
// set through the product's own override: on Windows the system's folders come from the shell,
// whatever the environment says. The environment is set too, for the framework's own files.
class FreshHomeListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // A unique name: test processes run in parallel, and two that picked the same free
        // name would share (and one would delete) the other's home.
        home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("zorv-test-home-" + juce::Uuid().toString());
        home.createDirectory();
        setEnv("HOME", home.getFullPathName());
        setEnv("USERPROFILE", home.getFullPathName());
        setEnv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName());
        setEnv("XDG_DATA_HOME", home.getChildFile(".local/share").getFullPathName());
        ZorvFolders::overrideRoots({home.getChildFile("app-data"), home.getChildFile("documents")});
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        ZorvFolders::resetRoots();
        home.deleteRecursively();
    }

private:
    juce::File home;
};
} // namespace

int main(int argc, char** argv)
{
#if !defined(_WIN32)
    // The loopback test servers may write to a client that has already hung up; that write
    // must fail, not end the whole test program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeListener());
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
