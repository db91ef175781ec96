#include "reg_tree.h"
#include "system_message.h"

#include "registry/names.h"

#include <algorithm>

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
    std::u16string buffer(registry::kMaxKeyNameLength + 1, u'\0');
    for (DWORD i = 0;;)
    {
        DWORD size = static_cast<DWORD>(buffer.size());
        LSTATUS rc = RegEnumKeyExW(key, i, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
        {
            // A name longer than a key's may be (one an earlier machine let in): the buffer
            // grows to the key's longest, at least twice, and the same subkey is read again.
            DWORD longest = 0;
            rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
            if (rc != ERROR_SUCCESS)
                return rc;
            buffer.resize(std::max<size_t>(size_t{longest} + 1, 2 * buffer.size()));
            continue;
        }
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS)
            return rc;
        names.emplace_back(buffer.data(), size);
        ++i;
    }
}

namespace
{
// One key on the way down: its handle, its subkeys' names and the next one to visit.
struct Level
{
    OwnedKey owned; // empty for the key the caller passed
    HKEY key = nullptr;
    std::u16string fullName;
    std::vector<std::u16string> subkeys;
    size_t next = 0;
};

std::unique_ptr<Level> Enter(HKEY key, std::u16string fullName, LSTATUS& rc)
{
    auto level = std::make_unique<Level>();
    level->key = key;
    level->fullName = std::move(fullName);
    rc = ReadSubkeys(key, level->subkeys);
    return level;
}

// Opens the next subkey of the deepest level with `sam`; null when it has none left.
std::unique_ptr<Level> Descend(Level& parent, REGSAM sam, LSTATUS& rc)
{
    rc = ERROR_SUCCESS;
    if (parent.next == parent.subkeys.size())
        return nullptr;
    const std::u16string& name = parent.subkeys[parent.next++];
    OwnedKey child;
    rc = RegOpenKeyExW(parent.key, name.c_str(), 0, sam, child.Out());
    if (rc != ERROR_SUCCESS)
        return nullptr;
    auto level = Enter(child.Get(), parent.fullName + u"\\" + name, rc);
    level->owned = std::move(child);
    return level;
}
} // namespace

LSTATUS WalkTree(HKEY key, const std::u16string& fullName,
                 const std::function<LSTATUS(HKEY key, const std::u16string& fullName)>& visit,
                 const LeftOut& leftOut)
{
    LSTATUS rc = visit(key, fullName);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::unique_ptr<Level>> path;
    path.push_back(Enter(key, fullName, rc));
    while (rc == ERROR_SUCCESS && !path.empty())
    {
        auto child = Descend(*path.back(), KEY_READ, rc);
        if (!child && (rc == ERROR_ACCESS_DENIED || rc == ERROR_INVALID_PARAMETER) && leftOut)
        {
            const Level& parent = *path.back();
            leftOut(parent.fullName + u"\\" + parent.subkeys[parent.next - 1], rc);
            rc = ERROR_SUCCESS;
            continue;
        }
        if (rc != ERROR_SUCCESS)
            break;
        if (!child)
        {
            path.pop_back();
            continue;
        }
        if ((rc = visit(child->key, child->fullName)) == ERROR_SUCCESS)
            path.push_back(std::move(child));
    }
    return rc;
}

LSTATUS DeleteTree(HKEY root, const std::u16string& path)
{
    OwnedKey top;
    LSTATUS rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | DELETE, top.Out());
    if (rc != ERROR_SUCCESS)
        return rc;
    // Each key goes once its subkeys have gone.
    std::vector<std::unique_ptr<Level>> levels;
    levels.push_back(Enter(top.Get(), path, rc));
    while (rc == ERROR_SUCCESS && !levels.empty())
    {
        auto child = Descend(*levels.back(), KEY_READ | DELETE, rc);
        if (rc != ERROR_SUCCESS)
            break;
        if (child)
        {
            levels.push_back(std::move(child));
            continue;
        }
        rc = RegDeleteKeyW(levels.back()->key, u"");
        levels.pop_back();
    }
    return rc;
}

std::string ErrorText(LSTATUS rc)
{
    switch (rc)
    {
    case ERROR_FILE_NOT_FOUND:
        return "ERROR: The system was unable to find the specified registry key or value.";
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return "ERROR: Invalid key name.";
    default:
        return "ERROR: " + SystemMessage(static_cast<DWORD>(rc));
    }
}
} // namespace winsim::tool::reg
