#include "saved_values.h"

#include "registry_test_support.h"

#include <algorithm>

namespace rxtest
{
SavedValues::SavedValues(HKEY root, std::u16string path, std::vector<std::u16string> names)
    : m_root(root), m_path(std::move(path)), m_names(std::move(names))
{
    Key key;
    if (Open(m_root, m_path, key, KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return;
    for (const auto& name : m_names.empty() ? ValueNames(key.Get()) : m_names)
    {
        Value value{name, 0, {}};
        LSTATUS rc = ERROR_SUCCESS;
        value.bytes = Get(key.Get(), name, &value.type, &rc);
        if (rc == ERROR_SUCCESS)
            m_values.push_back(std::move(value));
    }
}

void SavedValues::Restore() const
{
    Key key;
    if (Open(m_root, m_path, key, KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS &&
        (m_values.empty() || Create(m_root, m_path, key, KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS))
        return;
    for (const auto& name : m_names.empty() ? ValueNames(key.Get()) : m_names)
    {
        const bool saved = std::any_of(m_values.begin(), m_values.end(), [&](const Value& v) { return v.name == name; });
        if (!saved)
            RegDeleteValueW(key.Get(), name.c_str());
    }
    for (const auto& value : m_values)
    {
        DWORD type = 0;
        LSTATUS rc = ERROR_SUCCESS;
        const std::string bytes = Get(key.Get(), value.name, &type, &rc);
        if (rc != ERROR_SUCCESS || type != value.type || bytes != value.bytes)
            SetBytes(key.Get(), value.name, value.type, value.bytes);
    }
}
} // namespace rxtest
