#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD
    #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "editor/shell/HostXErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD

    #include <atomic>

namespace
{
using ErrorHandler = int (*)(::Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

// Read by the handler on whichever thread meets an error; kept while the handler may be reached.
std::atomic<ErrorHandler> previousHandler{nullptr};

int dropGoneWindowsOfOurConnection(::Display* display, XErrorEvent* event)
{
    // A window that went away, or a graphics context made for one as it went.
    if (event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code == BadGC)
        if (const auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating())
            if (windowing->getDisplay() == display)
                return 0;
    if (const auto previous = previousHandler.load())
        return previous(display, event);
    return 0;
}

class Tolerance : public juce::DeletedAtShutdown
{
public:
    Tolerance()
    {
        // A handler put over ours earlier may still hand errors on to ours: ours is in place.
        if (setHandler == nullptr || stillChained())
            return;
        previousHandler = setHandler(&dropGoneWindowsOfOurConnection);
        ownsHandler = true;
    }

    ~Tolerance() override
    {
        if (ownsHandler)
        {
            const auto current = setHandler(previousHandler.load());
            if (current != &dropGoneWindowsOfOurConnection)
            {
                // Someone installed a handler after ours and may hand errors on to it: theirs stays,
                // and so does this code, which then stays loaded for as long as the process runs.
                setHandler(current);
                stillChained() = true;
                pinThisModule();
            }
        }
        clearSingletonInstance();
    }

    JUCE_DECLARE_SINGLETON_INLINE(Tolerance, false)

private:
    static bool& stillChained()
    {
        static bool chained = false;
        return chained;
    }

    static void pinThisModule()
    {
        static juce::DynamicLibrary self;
        if (self.getNativeHandle() == nullptr)
            self.open(juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName());
    }

    juce::DynamicLibrary x11{"libX11.so.6"};
    const SetErrorHandler setHandler = reinterpret_cast<SetErrorHandler>(x11.getFunction("XSetErrorHandler"));
    bool ownsHandler = false;

    JUCE_DECLARE_NON_COPYABLE(Tolerance)
};
} // namespace

void ZorvHostXErrors::tolerateGoneWindows()
{
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        Tolerance::getInstance();
}

#else

void ZorvHostXErrors::tolerateGoneWindows() {}

#endif
