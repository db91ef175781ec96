// The machine's object namespaces and the handles that name their objects. "Global\" names
// are machine-wide; "Local\" names and names without a prefix belong to the caller's session
// (session 0's own namespace is the machine-wide one, as on Windows). Names compare with case.
#include "server/process_object.h"
#include "server/server.h"

#include <winerror.h>

#include <string>

namespace winsim::server
{
namespace
{
constexpr std::u16string_view kGlobal = u"Global\\";
constexpr std::u16string_view kLocal = u"Local\\";
constexpr size_t kMaxName = 260;

bool StartsWith(const std::u16string& s, std::u16string_view prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::u16string SessionRoot(uint32_t session)
{
    if (session == 0)
        return u"\\BaseNamedObjects\\";
    std::string number = std::to_string(session);
    return u"\\Sessions\\" + std::u16string(number.begin(), number.end()) + u"\\BaseNamedObjects\\";
}
} // namespace

DWORD Server::NameKey(const Connection& c, const std::u16string& name, std::u16string& key) const
{
    if (name.size() > kMaxName)
        return ERROR_FILENAME_EXCED_RANGE;
    std::u16string root, rest;
    if (StartsWith(name, kGlobal))
    {
        root = u"\\BaseNamedObjects\\";
        rest = name.substr(kGlobal.size());
    }
    else
    {
        root = SessionRoot(c.process->record.identity.sessionId);
        rest = StartsWith(name, kLocal) ? name.substr(kLocal.size()) : name;
    }
    if (rest.empty())
        return ERROR_INVALID_NAME;
    if (rest.find(u'\\') != std::u16string::npos)
        return ERROR_PATH_NOT_FOUND;
    key = root + rest;
    return ERROR_SUCCESS;
}

std::shared_ptr<Object> Server::FindNamed(const std::u16string& key)
{
    auto it = m_names.find(key);
    if (it == m_names.end())
        return nullptr;
    auto object = it->second.lock();
    if (!object)
        m_names.erase(it);
    return object;
}

void Server::CreateNamed(Connection& c, const std::u16string& name, std::string descriptor,
                         std::shared_ptr<Object> fresh)
{
    if (name.empty())
    {
        uint32_t handle = c.process->handles.Add(std::move(fresh));
        return Reply(c, Writer(ERROR_SUCCESS).U32(handle).Bytes(""));
    }
    std::u16string key;
    if (DWORD error = NameKey(c, name, key); error != ERROR_SUCCESS)
        return Fail(c, error);
    if (auto existing = FindNamed(key))
    {
        if (existing->GetKind() != fresh->GetKind())
            return Fail(c, ERROR_INVALID_HANDLE);
        std::string existingDescriptor = existing->descriptor;
        uint32_t handle = c.process->handles.Add(std::move(existing));
        return Reply(c, Writer(ERROR_ALREADY_EXISTS).U32(handle).Bytes(existingDescriptor));
    }
    fresh->name = key;
    fresh->descriptor = std::move(descriptor);
    m_names[key] = fresh;
    uint32_t handle = c.process->handles.Add(std::move(fresh));
    Reply(c, Writer(ERROR_SUCCESS).U32(handle).Bytes(""));
}

void Server::Release(std::shared_ptr<Object> object)
{
    if (!object)
        return;
    std::u16string key = object->name;
    object.reset();
    if (key.empty())
        return;
    auto it = m_names.find(key);
    if (it != m_names.end() && it->second.expired())
        m_names.erase(it);
}

std::shared_ptr<Object> Server::FindRequested(Connection& c, Reader& in)
{
    auto kind = static_cast<Kind>(in.U32());
    std::u16string name = in.Str();
    if (!in.Ok())
        return nullptr;
    std::u16string key;
    DWORD error = NameKey(c, name, key);
    std::shared_ptr<Object> object;
    if (error == ERROR_SUCCESS)
    {
        object = FindNamed(key);
        error = !object ? ERROR_FILE_NOT_FOUND : object->GetKind() != kind ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    }
    if (error == ERROR_SUCCESS)
        return object;
    Fail(c, error);
    return nullptr;
}

// QueryNamed: the security descriptor of the named object of that kind, for the caller's
// access check (ERROR_FILE_NOT_FOUND, or ERROR_INVALID_HANDLE for another kind).
void Server::OnQueryNamed(Connection& c, Reader& in)
{
    if (auto object = FindRequested(c, in))
        Reply(c, Writer(ERROR_SUCCESS).Bytes(object->descriptor));
}

// OpenNamed: a handle to the named object of that kind.
void Server::OnOpenNamed(Connection& c, Reader& in)
{
    if (auto object = FindRequested(c, in))
        Reply(c, Writer(ERROR_SUCCESS).U32(c.process->handles.Add(std::move(object))));
}

// Close: the handle goes; the object ends with its last handle.
void Server::OnClose(Connection& c, Reader& in)
{
    uint32_t handle = in.U32();
    if (!in.Ok())
        return;
    auto object = c.process->handles.Remove(handle);
    if (!object)
        return Fail(c, ERROR_INVALID_HANDLE);
    Release(std::move(object));
    Fail(c, ERROR_SUCCESS);
}
} // namespace winsim::server
