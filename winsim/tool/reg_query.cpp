// `winsim reg query KEY [/v NAME | /ve] [/s]`.
#include "reg_command.h"
#include "reg_text.h"
#include "reg_tree.h"

#include "core/text.h"

#include <cstdio>

namespace winsim::tool::reg
{
namespace
{
void PrintValue(const ValueData& v)
{
    std::string name = v.name.empty() ? "(Default)" : text::ToUtf8(v.name);
    std::printf("    %s    %s    %s\n", name.c_str(), TypeName(v.type).c_str(),
                FormatData(v.type, v.bytes).c_str());
}

void PrintKeyName(const std::u16string& fullName)
{
    std::printf("\n%s\n", text::ToUtf8(fullName).c_str());
}

// One key's name and values.
LSTATUS ShowValues(HKEY key, const std::u16string& fullName)
{
    std::vector<ValueData> values;
    LSTATUS rc = ReadValues(key, values);
    if (rc != ERROR_SUCCESS)
        return rc;
    PrintKeyName(fullName);
    for (const auto& v : values)
        PrintValue(v);
    return ERROR_SUCCESS;
}

// One key: its name and values, then its subkeys (their names, or with /s each in full).
LSTATUS ShowKey(HKEY key, const std::u16string& fullName, bool recurse)
{
    if (recurse)
        return WalkTree(key, fullName, ShowValues);
    std::vector<std::u16string> subkeys;
    LSTATUS rc = ReadSubkeys(key, subkeys);
    if (rc == ERROR_SUCCESS)
        rc = ShowValues(key, fullName);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (!subkeys.empty())
        std::printf("\n");
    for (const auto& s : subkeys)
        std::printf("%s\n", text::ToUtf8(fullName + u"\\" + s).c_str());
    return ERROR_SUCCESS;
}

// The one value of a key, and with /s of every key below it; counts the matches.
LSTATUS FindValue(HKEY key, const std::u16string& fullName, const std::u16string& name, bool recurse,
                  int& matches)
{
    auto inKey = [&](HKEY k, const std::u16string& keyName)
    {
        std::vector<ValueData> values;
        LSTATUS rc = ReadValues(k, values);
        if (rc != ERROR_SUCCESS)
            return rc;
        for (const auto& v : values)
        {
            if (text::EqualNoCase(v.name, name))
            {
                PrintKeyName(keyName);
                PrintValue(v);
                ++matches;
            }
        }
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    };
    return recurse ? WalkTree(key, fullName, inKey) : inKey(key, fullName);
}
} // namespace

int Query(const std::vector<std::string>& args)
{
    KeyPath path;
    if (args.empty() || !ParseKeyPath(text::FromUtf8(args[0]), path))
        return args.empty() ? Syntax("QUERY") : Error("ERROR: Invalid key name.");
    Switches sw;
    std::string error;
    if (!sw.Parse(args, 1, {"v"}, {"ve", "s"}, error))
        return Syntax("QUERY", error);
    if (sw.Has("V") && sw.Has("VE"))
        return Syntax("QUERY", "/v and /ve exclude each other");
    const std::u16string name = sw.Has("V") ? text::FromUtf8(*sw.Value("V")) : std::u16string();
    if (std::string problem = ValueNameProblem(name); !problem.empty())
        return Error("ERROR: Invalid value name: " + problem + ".");
    OwnedKey key;
    LSTATUS rc = RegOpenKeyExW(path.root, path.subkey.c_str(), 0, KEY_READ, key.Out());
    if (rc != ERROR_SUCCESS)
        return Error(ErrorText(rc));
    bool recurse = sw.Has("S");
    if (!sw.Has("V") && !sw.Has("VE"))
    {
        rc = ShowKey(key.Get(), path.Full(), recurse);
        return rc == ERROR_SUCCESS ? 0 : Error(ErrorText(rc));
    }
    int matches = 0;
    rc = FindValue(key.Get(), path.Full(), name, recurse, matches);
    if (rc != ERROR_SUCCESS)
        return Error(ErrorText(rc));
    if (recurse)
    {
        std::printf("End of search: %d match(es) found.\n", matches);
        return 0;
    }
    // A key without a default value still has one to show, as reg.exe shows it.
    if (matches == 0 && sw.Has("VE"))
    {
        PrintKeyName(path.Full());
        std::printf("    (Default)    REG_SZ    (value not set)\n");
        ++matches;
    }
    if (matches == 0)
        return Error(ErrorText(ERROR_FILE_NOT_FOUND));
    std::printf("\n");
    return 0;
}
} // namespace winsim::tool::reg
