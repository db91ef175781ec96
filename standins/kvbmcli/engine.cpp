#include "engine.h"

#include "engine_exclusions.h"
#include "reports.h"

#include <winsim/unique_handle.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace kvbmcli
{
namespace
{
constexpr const char16_t* kExceptionList = standin::kEngineExceptionList;

// One open context: the callback, and the thread that delivers its reports.
class Context
{
public:
    Context(ReportCallback* callback, PVOID userData) : m_callback(callback), m_userData(userData) {}
    ~Context() { Stop(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Starts delivering `count` reports of each category and report type.
    void StartReports(DWORD count)
    {
        m_count = count;
        m_stop.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        m_thread.Reset(::CreateThread(nullptr, 0, &Context::Deliver, this, 0, nullptr));
        if (!m_thread)
            Settings().Journal("cannot start the report thread: " + std::to_string(::GetLastError()));
    }
    // Returns once no report is being delivered and none will be.
    void Stop()
    {
        if (m_stop)
            ::SetEvent(m_stop.Get());
        if (m_thread)
            ::WaitForSingleObject(m_thread.Get(), INFINITE);
        m_thread.Close();
        m_stop.Close();
    }

private:
    static DWORD WINAPI Deliver(LPVOID parameter)
    {
        auto* self = static_cast<Context*>(parameter);
        DWORD sequence = 0;
        for (DWORD category : kCategories)
            for (DWORD reportType : kReportTypes)
                for (DWORD i = 0; i < self->m_count; ++i, ++sequence)
                {
                    if (::WaitForSingleObject(self->m_stop.Get(), 0) == WAIT_OBJECT_0)
                        return 0;
                    Report report(category, reportType, sequence);
                    const Status status =
                        self->m_callback(report.Raw(), self->m_userData, report.Record(), report.Feedback());
                    Settings().Journal("report category=" + std::to_string(category) + " type=" + Hex(reportType) +
                                       " status=" + Hex(static_cast<DWORD>(status)));
                }
        return 0;
    }

    ReportCallback* m_callback;
    PVOID m_userData;
    DWORD m_count = 0;
    winsim::UniqueHandle m_stop;
    winsim::UniqueHandle m_thread;
};

// The state outlives static destruction: the host process may close its contexts from
// its own static destructors, which can run after this library's.
std::mutex& Lock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// The open contexts by handle.
std::map<PVOID, std::unique_ptr<Context>>& Contexts()
{
    static auto* contexts = new std::map<PVOID, std::unique_ptr<Context>>;
    return *contexts;
}

// Ends the report threads when the library is unloaded or the process exits, before the
// code they run goes away; the contexts stay open until they are closed.
struct ReportThreadsGuard
{
    ~ReportThreadsGuard()
    {
        std::lock_guard<std::mutex> guard(Lock());
        for (auto& [handle, context] : Contexts())
            context->Stop();
    }
} g_reportThreads;
} // namespace

const standin::Behaviour& Settings()
{
    static const auto* behaviour = new standin::Behaviour(STANDIN_FILE_NAME);
    return *behaviour;
}

std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

std::string Hex(const void* pointer)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
}

bool Failing(const char* exportName)
{
    std::u16string name;
    for (const char* c = exportName; *c; ++c)
        name += static_cast<char16_t>(*c);
    return Settings().Lists(u"Fail", name);
}

Status Finish(const char* exportName, const std::string& arguments, Status status)
{
    Settings().Journal(std::string(exportName) + "(" + arguments + ") = " + Hex(static_cast<DWORD>(status)));
    return status;
}

bool ServerRunning()
{
    winsim::UniqueScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    winsim::UniqueScHandle service(manager ? ::OpenServiceW(manager.Get(), u"KVBMServer", SERVICE_QUERY_STATUS)
                                           : nullptr);
    SERVICE_STATUS status{};
    return service && ::QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
}

Status AddException(DWORD processId)
{
    winsim::UniqueKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kExceptionList, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr,
                          key.Out(), nullptr) != ERROR_SUCCESS)
        return kAccess;
    standin::DropEndedExclusions(key.Get(), Settings());
    const LONG result = ::RegSetValueExW(key.Get(), standin::ExclusionName(processId).c_str(), 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&processId), sizeof processId);
    return result == ERROR_SUCCESS ? kOk : kAccess;
}

Status RemoveException(DWORD processId)
{
    winsim::UniqueKey key;
    const LONG opened =
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kExceptionList, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, key.Out());
    if (opened == ERROR_FILE_NOT_FOUND)
        return kOk; // nothing is excluded
    if (opened != ERROR_SUCCESS)
        return kAccess;
    standin::DropEndedExclusions(key.Get(), Settings());
    const LONG result = ::RegDeleteValueW(key.Get(), standin::ExclusionName(processId).c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? kOk : kAccess;
}

Status OpenContext(PVOID* handle, DWORD flags, ReportCallback* callback, PVOID userData)
{
    if (!handle || !callback)
        return kBadArgument;
    auto context = std::make_unique<Context>(callback, userData);
    Context* opened = context.get();
    {
        std::lock_guard<std::mutex> guard(Lock());
        Contexts().emplace(opened, std::move(context));
    }
    *handle = opened; // set before the first report can arrive
    if (DWORD count = Settings().Dword(u"Reports"))
        opened->StartReports(count);
    return kOk;
}

Status CloseContext(PVOID handle)
{
    std::unique_ptr<Context> closing;
    {
        std::lock_guard<std::mutex> guard(Lock());
        auto found = Contexts().find(handle);
        if (found == Contexts().end())
            return kBadArgument;
        closing = std::move(found->second);
        Contexts().erase(found);
    }
    closing->Stop();
    return kOk;
}

bool IsOpen(PVOID handle)
{
    std::lock_guard<std::mutex> guard(Lock());
    return Contexts().count(handle) != 0;
}

void CloseAllContexts()
{
    std::map<PVOID, std::unique_ptr<Context>> closing;
    {
        std::lock_guard<std::mutex> guard(Lock());
        closing.swap(Contexts());
    }
    closing.clear(); // each ends its reports
}
} // namespace kvbmcli
