#include "reg_tree.h"

#include <cstdio>

namespace winsim::tool::reg
{
LSTATUS ReadValues(HKEY key, std::vector<ValueData>& values)
{
    DWORD count = 0, maxName = 0, maxData = 0;
    LSTATUS rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName,
                                  &maxData, nullptr, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::u16string name(maxName + 1, u'\0');
    std::string data(maxData, '\0');
    for (DWORD i = 0;; ++i)
    {
        DWORD nameSize = maxName + 1, dataSize = maxData, type = 0;
        rc = RegEnumValueW(key, i, name.data(), &nameSize, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS)
            return rc;
        values.push_back({name.substr(0, nameSize), type, data.substr(0, dataSize)});
    }
}

LSTATUS ReadSubkeys(HKEY key, std::vector<std::u16string>& names)
{
    WCHAR buffer[256];
    for (DWORD i = 0;; ++i)
    {
        DWORD size = 256;
        LSTATUS rc = RegEnumKeyExW(key, i, buffer, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS)
            return rc;
        names.emplace_back(buffer, size);
    }
}

LSTATUS ForEachSubkey(HKEY key, const std::u16string& fullName,
                      const std::function<LSTATUS(HKEY child, const std::u16string& childName)>& visit)
{
    std::vector<std::u16string> subkeys;
    LSTATUS rc = ReadSubkeys(key, subkeys);
    for (size_t i = 0; rc == ERROR_SUCCESS && i < subkeys.size(); ++i)
    {
        OwnedKey child;
        rc = RegOpenKeyExW(key, subkeys[i].c_str(), 0, KEY_READ, child.Out());
        if (rc == ERROR_SUCCESS)
            rc = visit(child.Get(), fullName + u"\\" + subkeys[i]);
    }
    return rc;
}

LSTATUS DeleteTree(HKEY root, const std::u16string& path)
{
    OwnedKey key;
    LSTATUS rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | DELETE, key.Out());
    if (rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::u16string> children;
    if ((rc = ReadSubkeys(key.Get(), children)) != ERROR_SUCCESS)
        return rc;
    for (const auto& child : children)
        if ((rc = DeleteTree(key.Get(), child)) != ERROR_SUCCESS)
            return rc;
    return RegDeleteKeyW(key.Get(), u"");
}

std::string ErrorText(LSTATUS rc)
{
    switch (rc)
    {
    case ERROR_FILE_NOT_FOUND:
        return "ERROR: The system was unable to find the specified registry key or value.";
    case ERROR_ACCESS_DENIED:
        return "ERROR: Access is denied.";
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return "ERROR: Invalid key name.";
    default:
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "ERROR: The registry call failed with error %ld.",
                      static_cast<long>(rc));
        return buffer;
    }
}
} // namespace winsim::tool::reg
