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
    if (name.size() > kMaxObjectName)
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
        return Answer(c, ERROR_SUCCESS, ObjectReply{handle, ""});
    }
    std::u16string key;
    if (DWORD error = NameKey(c, name, key); error != ERROR_SUCCESS)
        return AnswerStatus(c, error);
    if (auto existing = FindNamed(key))
    {
        if (existing->GetKind() != fresh->GetKind())
            return AnswerStatus(c, ERROR_INVALID_HANDLE);
        std::string existingDescriptor = existing->descriptor;
        uint32_t handle = c.process->handles.Add(std::move(existing));
        return Answer(c, ERROR_ALREADY_EXISTS, ObjectReply{handle, std::move(existingDescriptor)});
    }
    fresh->name = key;
    fresh->descriptor = std::move(descriptor);
    m_names[key] = fresh;
    uint32_t handle = c.process->handles.Add(std::move(fresh));
    Answer(c, ERROR_SUCCESS, ObjectReply{handle, ""});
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

// OpenNamed: a handle to the named object of that kind, with its descriptor, in one step, so
// that the caller checks its access against the very object it holds; a caller denied
// closes the handle again.
void Server::On(Connection& c, const OpenNamedRequest& request)
{
    std::u16string key;
    if (DWORD error = NameKey(c, request.name, key); error != ERROR_SUCCESS)
        return AnswerStatus(c, error);
    auto object = FindNamed(key);
    if (!object)
        return AnswerStatus(c, ERROR_FILE_NOT_FOUND);
    if (object->GetKind() != request.kind)
        return AnswerStatus(c, ERROR_INVALID_HANDLE);
    std::string descriptor = object->descriptor;
    Answer(c, ERROR_SUCCESS, ObjectReply{c.process->handles.Add(std::move(object)), std::move(descriptor)});
}

// Close: the handle goes; the object ends with its last handle.
void Server::On(Connection& c, const CloseRequest& request)
{
    auto object = c.process->handles.Remove(request.handle);
    if (!object)
        return AnswerStatus(c, ERROR_INVALID_HANDLE);
    Release(std::move(object));
    AnswerStatus(c, ERROR_SUCCESS);
}
} // namespace winsim::server
