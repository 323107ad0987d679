/*
 * Loads a CLAP plug-in module from a fixed build path and plays its host so that tests can drive
 * it. The module, its entry and its factory are opened once and cached in function-local statics.
 * ClapInstance creates and initialises a plug-in through that factory, passing a ClapTestHost
 * whose callbacks record the plug-in's rescans, timers, file descriptors and resize requests. The
 * event and stream classes wrap byte vectors in CLAP's C callback tables, using ctx to find their
 * owning object again.
 */
#include "ClapTestHost.h"

#include "ModuleLibrary.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace
{
const ModuleLibrary& openModule()
{
    // A function-local static, so the library is opened on first use and stays loaded for the rest
    // of the process, which keeps every symbol and pointer taken from it valid.
    static const ModuleLibrary module (PORVENDA_CLAP_PATH);
    return module;
}
} // namespace

const clap_plugin_entry_t& ClapModule::entry()
{
    // init runs once per process. If this lambda throws, the static is left uninitialised and the
    // next call tries again.
    static const auto* entry = [] {
        auto* e = openModule().symbol<const clap_plugin_entry_t*> ("clap_entry");

        if (e == nullptr || ! e->init (PORVENDA_CLAP_PATH))
            throw std::runtime_error ("no usable clap_entry");

        return e;
    }();

    return *entry;
}

const clap_plugin_factory_t& ClapModule::factory()
{
    return *static_cast<const clap_plugin_factory_t*> (entry().get_factory (CLAP_PLUGIN_FACTORY_ID));
}

//==============================================================================
ClapTestHost::ClapTestHost()
{
    host.clap_version = CLAP_VERSION;
    // The static callbacks get only the clap_host_t, so host_data is how they reach this object.
    // The host must therefore stay at the same address while a plug-in uses it.
    host.host_data = this;
    host.name = "Porvenda test host";
    host.vendor = "Hollwen";
    host.url = "";
    host.version = "1.0";
    host.get_extension = getExtension;
    // Restart, process and callback requests are accepted and ignored.
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t*) {};
}

const void* ClapTestHost::getExtension (const clap_host_t*, const char* id)
{
    // These tables are shared by every host. Per-host state is reached through the clap_host_t
    // passed to each callback.
    static const clap_host_params_t params {
        [] (const clap_host_t* h, clap_param_rescan_flags flags) { ++from (h).rescans; from (h).lastRescanFlags = flags; },
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t* h) { ++from (h).flushRequests; }
    };

    static const clap_host_timer_support_t timerSupport {
        [] (const clap_host_t* h, uint32_t period, clap_id* timer) {
            *timer = from (h).nextTimer++;
            from (h).timers.push_back (*timer);
            from (h).timerPeriods[*timer] = period;
            return true;
        },
        [] (const clap_host_t* h, clap_id timer) {
            auto& timers = from (h).timers;
            const auto found = std::find (timers.begin(), timers.end(), timer);

            // Unregistering an id that was never registered, or one already removed, reports
            // failure.
            if (found == timers.end())
                return false;

            timers.erase (found);
            from (h).timerPeriods.erase (timer);
            return true;
        }
    };

    static const ClapHostPosixFdSupport fdSupport {
        [] (const clap_host_t* h, int fd, uint32_t) {
            auto& fds = from (h).fds;

            // A second registration of the same fd is refused. Modify accepts any fd without
            // checking it.
            if (std::find (fds.begin(), fds.end(), fd) != fds.end())
                return false;

            fds.push_back (fd);
            return true;
        },
        [] (const clap_host_t*, int, uint32_t) { return true; },
        [] (const clap_host_t* h, int fd) {
            auto& fds = from (h).fds;
            const auto found = std::find (fds.begin(), fds.end(), fd);

            if (found == fds.end())
                return false;

            fds.erase (found);
            return true;
        }
    };

    static const clap_host_gui_t gui {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* h, uint32_t width, uint32_t height) {
            // Each requested size is kept in order and always granted.
            from (h).resizeRequests.emplace_back (width, height);
            return true;
        },
        [] (const clap_host_t*) { return true; },
        [] (const clap_host_t*) { return true; },
        [] (const clap_host_t*, bool) {}
    };

    if (id == nullptr)
        return nullptr;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timerSupport;
    if (std::strcmp (id, clapExtPosixFdSupport) == 0)
        return &fdSupport;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &gui;

    return nullptr;
}

//==============================================================================
ClapInstance::ClapInstance (ClapTestHost& hostToUse)
    : host (hostToUse)
{
    // host.get() supplies the clap_host_t built above, and the plug-in id passed to the factory is
    // fixed.
    plugin = ClapModule::factory().create_plugin (&ClapModule::factory(), host.get(), "com.hollwen.porvenda");

    if (plugin == nullptr || ! plugin->init (plugin))
        throw std::runtime_error ("the plug-in could not be created");
}

ClapInstance::~ClapInstance()
{
    if (plugin != nullptr)
        plugin->destroy (plugin);
}

void ClapInstance::pumpMessages (int milliseconds)
{
    // The extension pointer is used only inside the loop, so it is dereferenced only when at least
    // one timer is registered.
    const auto* timerSupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    // A do-while, so registered timers fire at least once even for zero milliseconds.
    do
    {
        for (auto timer : host.timers)
            timerSupport->on_timer (plugin, timer);

        // With a 2 ms pause between rounds, a 10 ms pump gives about five rounds.
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    } while (std::chrono::steady_clock::now() < end);
}

//==============================================================================
InputEvents::InputEvents()
{
    list.ctx = this;
    list.size = size;
    list.get = at;
}

void InputEvents::addValue (clap_id id, double value, uint32_t time)
{
    // Zero-initialised, then the note, port, channel and key fields are set to -1, which CLAP
    // treats as a wildcard, so the value applies to the parameter as a whole.
    clap_event_param_value_t event {};
    event.header.size = sizeof (event);
    event.header.time = time;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    addRaw (event.header);
}

void InputEvents::addRaw (const clap_event_header_t& header)
{
    const auto* bytes = reinterpret_cast<const char*> (&header);
    // Copies header.size bytes, so the whole event is stored and not just its header.
    events.emplace_back (bytes, bytes + header.size);
}

uint32_t InputEvents::size (const clap_input_events_t* l)
{
    return (uint32_t) static_cast<const InputEvents*> (l->ctx)->events.size();
}

const clap_event_header_t* InputEvents::at (const clap_input_events_t* l, uint32_t index)
{
    const auto& events = static_cast<const InputEvents*> (l->ctx)->events;
    // An index past the end yields null.
    return index < events.size() ? reinterpret_cast<const clap_event_header_t*> (events[index].data()) : nullptr;
}

OutputEvents::OutputEvents()
{
    list.ctx = this;
    list.try_push = tryPush;
}

bool OutputEvents::tryPush (const clap_output_events_t* l, const clap_event_header_t* header)
{
    auto& self = *static_cast<OutputEvents*> (l->ctx);

    // Value events keep their value. Any other type is read as a gesture event, and only its
    // param_id is recorded, with a value of 0.0.
    if (header->type == CLAP_EVENT_PARAM_VALUE)
    {
        const auto* event = reinterpret_cast<const clap_event_param_value_t*> (header);
        self.events.push_back ({ header->type, event->param_id, event->value });
    }
    else
    {
        const auto* event = reinterpret_cast<const clap_event_param_gesture_t*> (header);
        self.events.push_back ({ header->type, event->param_id, 0.0 });
    }

    // Never reports a full queue.
    return true;
}

//==============================================================================
OutputStream::OutputStream (size_t bytes, bool shouldFail)
    : bytesPerCall (bytes), fails (shouldFail)
{
    stream.ctx = this;
    stream.write = write;
}

int64_t OutputStream::write (const clap_ostream_t* s, const void* buffer, uint64_t size)
{
    auto& self = *static_cast<OutputStream*> (s->ctx);

    // A failing stream stores nothing.
    if (self.fails)
        return -1;

    // Each call stores at most bytesPerCall bytes. With bytesPerCall 3, a 10-byte write stores 3
    // bytes and returns 3, so the caller has to loop.
    const auto n = (size_t) std::min<uint64_t> (size, self.bytesPerCall);
    const auto* bytes = static_cast<const char*> (buffer);
    self.data.insert (self.data.end(), bytes, bytes + n);
    return (int64_t) n;
}

InputStream::InputStream (std::vector<char> bytes, size_t perCall, bool shouldFail)
    : data (std::move (bytes)), bytesPerCall (perCall), fails (shouldFail)
{
    stream.ctx = this;
    stream.read = read;
}

int64_t InputStream::read (const clap_istream_t* s, void* buffer, uint64_t size)
{
    auto& self = *static_cast<InputStream*> (s->ctx);

    // A failing stream hands out its first piece before it starts to fail.
    if (self.fails && self.position > 0)
        return -1;

    // Bounded by the request, the per-call limit and the bytes left. With 10 bytes, position 8, a
    // limit of 4 and a request of 100, n is 2.
    const auto n = (size_t) std::min<uint64_t> ({ size, (uint64_t) self.bytesPerCall, (uint64_t) (self.data.size() - self.position) });
    // An empty vector's data() may be null, and memcpy wants a valid source
    // even for no bytes.
    if (n > 0)
        std::memcpy (buffer, self.data.data() + self.position, n);

    self.position += n;

    // A failing stream hands out one piece, then breaks.
    if (self.fails && n == 0)
        return -1;

    // A stream that does not fail returns 0 once all the data has been read.
    return (int64_t) n;
}
