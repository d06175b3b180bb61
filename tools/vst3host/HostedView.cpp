/*
 * Opens a plug-in's editor in a window of its own and keeps it running by hand. Impl::open goes
 * step by step from the binary to its factory, a second controller, the connection to the
 * component, the view and the host window, and stops at the first step that fails with a text for
 * openingError. From then on the plug-in's descriptors and timers are served only while settle
 * runs, which alternates JUCE's message loop with Frame::serve. ~Impl takes down whatever open had
 * reached, in an order the plug-in depends on.
 */
#include "HostedView.h"

#include "ScreenCapture.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <vector>

using namespace Steinberg;

namespace
{
bool sameId (const TUID a, const TUID b) { return FUnknownPrivate::iidEqual (a, b); }

// The host's side of the conversation: a name and nothing it can create.
struct HostContext : public Vst::IHostApplication
{
    // String128 has room for 128 UTF-16 units; the 11 letters go to 0 to 10 and the terminating
    // zero to index 11.
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "OrvelleHost";
        int i = 0;
        for (; text[i] != 0; ++i)
            name[i] = (char16) text[i];
        name[i] = 0;
        return kResultOk;
    }

    // A plug-in that asks the host for a message object gets null and an error code here.
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }

    // Hands out the pointer without addRef, since counting is off for this object.
    tresult PLUGIN_API queryInterface (const TUID id, void** object) override
    {
        if (sameId (id, FUnknown_iid) || sameId (id, Vst::IHostApplication_iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    // Lives as long as the view: no counting.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host window's frame, with the run loop a Linux host lends the plug-in: the
// plug-in's file descriptors are polled and its timers called from the host's thread.
struct Frame : public IPlugFrame,
               public Linux::IRunLoop
{
    tresult PLUGIN_API resizeView (IPlugView*, ViewRect* size) override
    {
        // The size stays the host's; the request is only noted.
        if (size != nullptr)
            ++resizeRequests;
        return kResultTrue;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // Removes each entry of this handler, so one registered for several descriptors loses them
        // all in one call.
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.handler == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        // The interval is kept at 1 ms or more, and the first call falls due one interval after
        // registration, not at once.
        timers.push_back ({ handler, juce::jmax ((juce::uint32) 1, (juce::uint32) milliseconds),
                            juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; }),
                      timers.end());
        return kResultTrue;
    }

    // Frame has two interface bases, each with its own FUnknown part, so the static_cast must pick
    // the base that was asked for; a plain `this` would hand over the wrong function table. A
    // plug-in given only the IPlugFrame reaches the run loop by asking here.
    tresult PLUGIN_API queryInterface (const TUID id, void** object) override
    {
        if (sameId (id, FUnknown_iid) || sameId (id, IPlugFrame_iid))
        {
            *object = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        if (sameId (id, Linux::IRunLoop_iid))
        {
            *object = static_cast<Linux::IRunLoop*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    // Frame is a member of Impl, so its lifetime is Impl's and a release from the plug-in must not
    // delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // One turn: every readable descriptor's handler, then every timer that is due.
    void serve()
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({ h.fd, POLLIN, 0 });

        // A timeout of 0 makes poll return at once, so a turn without events doesn't hold up the
        // timers.
        if (! fds.empty() && ::poll (fds.data(), (nfds_t) fds.size(), 0) > 0)
        {
            // A handler may register or unregister others while it runs. The copy keeps index i in
            // step with fds, and isRegistered asks the live list, so a handler removed earlier in
            // this turn is not called.
            const auto registered = handlers;
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0 && isRegistered (registered[i].handler))
                    registered[i].handler->onFDIsSet (fds[i].fd);
        }

        // Due times are compared through a signed difference, which survives the wrap of the
        // 32-bit counter: with due at 0xfffffffb and now at 5 the difference is 10, so the timer
        // is due, where a plain now >= due would say no.
        const auto now = juce::Time::getMillisecondCounter();
        // Goes by index and reads the size afresh each time, because onTimer may add or remove
        // timers and would invalidate an iterator.
        for (size_t i = 0; i < timers.size(); ++i)
            if ((juce::int32) (now - timers[i].due) >= 0)
            {
                // Set before the call, after which entry i may be gone or be another timer.
                // Counting from now drops missed ticks: a 10 ms timer served 35 ms late is called
                // once, then again 10 ms on.
                timers[i].due = now + timers[i].interval;
                timers[i].handler->onTimer();
            }
    }

    bool isRegistered (Linux::IEventHandler* handler) const
    {
        return std::any_of (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.handler == handler; });
    }

    struct Handler { Linux::IEventHandler* handler; Linux::FileDescriptor fd; };
    struct Timer { Linux::ITimerHandler* handler; juce::uint32 interval, due; };
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
    int resizeRequests = 0;
};

// Takes the pointer by reference and accepts null, so ~Impl can call it for steps open never
// reached.
template <typename Interface>
void releaseAndClear (Interface*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}
} // namespace

//==============================================================================
struct HostedView::Impl
{
    Impl (const juce::File& bundle, void* componentPointer)
    {
        // A failure comes back as text, not as an exception, so the object is complete and ~Impl
        // runs to release what was acquired so far.
        error = open (bundle, static_cast<Vst::IComponent*> (componentPointer));
    }

    ~Impl()
    {
        if (view != nullptr)
        {
            // The frame is still set during removed(), so the plug-in can reach the run loop to
            // unregister its handlers and timers.
            if (attached)
                view->removed();
            view->setFrame (nullptr);
        }
        // The view goes before the controller that created it is terminated.
        releaseAndClear (view);

        if (controllerPoint != nullptr && componentPoint != nullptr)
            controllerPoint->disconnect (componentPoint);
        releaseAndClear (controllerPoint);
        releaseAndClear (componentPoint);

        if (controller != nullptr)
            controller->terminate();
        releaseAndClear (controller);
        releaseAndClear (factory);

        // The window outlives the view embedded in it. The library is closed last, since the
        // release and terminate calls above run code inside it.
        window = nullptr;
        if (library != nullptr)
            dlclose (library);
    }

    juce::String open (const juce::File& bundle, Vst::IComponent* component)
    {
        if (component == nullptr)
            return "no component";

        const auto binaries = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        if (binaries.isEmpty())
            return "no binary in the bundle";

        // The framework's host has loaded it already: this only takes one more reference.
        library = dlopen (binaries.getFirst().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return "dlopen failed";

        using GetFactory = IPluginFactory* (PLUGIN_API*)();
        const auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
        // The factory comes with a reference that belongs to the caller, given back in ~Impl.
        factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr)
            return "no factory";

        TUID controllerId {};
        if (component->getControllerClassId (controllerId) != kResultOk)
            return "no controller class";

        if (factory->createInstance (controllerId, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller == nullptr)
            return "the controller was not created";

        // The controller may keep this pointer until terminate; context is a member, so it is
        // still there then.
        if (controller->initialize (&context) != kResultOk)
            return "the controller did not initialise";

        // Each successful query adds a reference, which ~Impl releases. Only the controller's
        // point is told of its peer: connect is not called on the component's.
        component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint));
        if (componentPoint == nullptr || controllerPoint == nullptr || controllerPoint->connect (componentPoint) != kResultOk)
            return "the controller could not connect to the component";

        view = controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr)
            return "no editor view";

        if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return "the view does not embed in an X11 window";

        // Set before attached(), so the plug-in can already find the run loop while it builds its
        // window.
        view->setFrame (&frame);

        ViewRect size;
        view->getSize (&size);
        window = std::make_unique<juce::Component>();
        window->setOpaque (true);
        // A view that reports no size leaves the rectangle at zero, which becomes a 1 by 1 window.
        window->setSize (juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()));
        // Creates the native window; without it getWindowHandle below would return null.
        window->addToDesktop (0);
        window->setTopLeftPosition (60, 60);
        window->setVisible (true);
        settle (100);

        if (window->getWindowHandle() == nullptr
            || view->attached (window->getWindowHandle(), kPlatformTypeX11EmbedWindowID) != kResultOk)
            return "the view did not attach to the host window";

        // Set only once attaching succeeded: setSize refuses to work without it, and ~Impl calls
        // removed() only with it.
        attached = true;
        settle (300);
        return {};
    }

    void settle (int milliseconds)
    {
        // Each pass gives JUCE about 5 ms and then the plug-in one turn, so settle (100) makes
        // some 20 turns at most. Zero or a negative time returns without serving anything.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while ((juce::int32) (end - juce::Time::getMillisecondCounter()) > 0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            frame.serve();
        }
    }

    // The raw pointers from factory to view each hold one reference of this object's own.
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    IPlugView* view = nullptr;
    bool attached = false;
    HostContext context;
    Frame frame;
    std::unique_ptr<juce::Component> window;
    juce::String error;
};

//==============================================================================
HostedView::HostedView (const juce::File& bundle, void* component)
    : impl (std::make_unique<Impl> (bundle, component))
{
}

HostedView::~HostedView() = default;

juce::String HostedView::openingError() const { return impl->error; }

bool HostedView::setSize (int width, int height)
{
    if (! impl->attached)
        return false;

    // The window is resized first, so the view already has the room when onSize arrives; the wait
    // then lets both sides handle the events that follow.
    impl->window->setSize (width, height);
    ViewRect size (0, 0, width, height);
    const auto result = impl->view->onSize (&size);
    impl->settle (500);
    return result == kResultTrue;
}

juce::Rectangle<int> HostedView::viewSize() const
{
    ViewRect size;
    // An empty rectangle stands for no view as well as for a view that gave no size.
    if (impl->view == nullptr || impl->view->getSize (&size) != kResultTrue)
        return {};
    return { size.left, size.top, size.getWidth(), size.getHeight() };
}

void HostedView::settle (int milliseconds) { impl->settle (milliseconds); }

juce::Image HostedView::capture() const
{
    if (impl->window == nullptr)
        return {};

    const int width = impl->window->getWidth(), height = impl->window->getHeight();
    // An X11 window handle is a number that JUCE carries in a pointer, hence the casts.
    const auto pixels = captureWindowPixels ((unsigned long) (juce::pointer_sized_uint) impl->window->getWindowHandle(), width, height);
    // A failed capture gives an empty vector, which becomes a null image here instead of being
    // read out of range below.
    if (pixels.size() != (size_t) width * (size_t) height)
        return {};

    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.setPixelColour (x, y, juce::Colour (pixels[(size_t) (y * width + x)]));
    return image;
}
