#include "server/objects.h"

namespace winsim::server
{
uint32_t HandleTable::Add(std::shared_ptr<Object> object)
{
    uint32_t handle = m_next;
    m_next += 4;
    m_handles.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<Object> HandleTable::Get(uint32_t handle) const
{
    auto it = m_handles.find(handle);
    return it == m_handles.end() ? nullptr : it->second;
}

std::shared_ptr<Object> HandleTable::Remove(uint32_t handle)
{
    auto it = m_handles.find(handle);
    if (it == m_handles.end())
        return nullptr;
    auto object = std::move(it->second);
    m_handles.erase(it);
    return object;
}

std::vector<std::shared_ptr<Object>> HandleTable::TakeAll()
{
    std::vector<std::shared_ptr<Object>> objects;
    objects.reserve(m_handles.size());
    for (auto& [handle, object] : m_handles)
        objects.push_back(std::move(object));
    m_handles.clear();
    return objects;
}
} // namespace winsim::server
