// `winsim reg add ...` and `winsim reg delete ...`.
#include "reg_command.h"
#include "reg_text.h"
#include "reg_tree.h"

#include "core/machine.h"
#include "core/text.h"

namespace winsim::tool::reg
{
namespace
{
std::u16string ValueNameOf(const Switches& sw)
{
    return sw.Has("VE") ? std::u16string() : text::FromUtf8(sw.Value("V").value_or(std::string()));
}

bool IsOneCharacter(const std::u16string& s)
{
    return s.size() == 1 ||
           (s.size() == 2 && s[0] >= 0xD800 && s[0] <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF);
}

std::string Shown(const std::u16string& name)
{
    return name.empty() ? "(Default)" : text::ToUtf8(name);
}
} // namespace

int Add(const std::vector<std::string>& args)
{
    KeyPath path;
    if (args.empty())
        return Syntax("ADD");
    if (!ParseKeyPath(text::FromUtf8(args[0]), path))
        return Error("ERROR: Invalid key name.");
    Switches sw;
    std::string error;
    if (!sw.Parse(args, 1, {"v", "t", "s", "d"}, {"ve", "f"}, error))
        return Syntax("ADD", error);
    if (sw.Has("V") && sw.Has("VE"))
        return Syntax("ADD", "/v and /ve exclude each other");
    bool withValue = sw.Has("V") || sw.Has("VE");
    if (!withValue && (sw.Has("T") || sw.Has("D") || sw.Has("S")))
        return Syntax("ADD", "/t, /s and /d need /v or /ve");

    DWORD type = REG_SZ;
    if (sw.Has("T") && !ParseType(*sw.Value("T"), type))
        return Syntax("ADD", "unknown type '" + *sw.Value("T") + "'");
    std::u16string separator = sw.Has("S") ? text::FromUtf8(*sw.Value("S")) : std::u16string(u"\\0");
    if (sw.Has("S") && !IsOneCharacter(separator))
        return Syntax("ADD", "/s takes exactly one character");
    std::u16string data = text::FromUtf8(sw.Value("D").value_or(std::string()));
    if (!sw.Has("D") && (type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN || type == REG_QWORD))
        data = u"0";
    std::string bytes;
    if (withValue && !ParseData(type, data, separator, bytes, error))
        return Error(error);
    const std::u16string name = ValueNameOf(sw);
    if (std::string problem = ValueNameProblem(name); !problem.empty())
        return Error("ERROR: Invalid value name: " + problem + ".");

    OwnedKey key;
    LSTATUS rc = RegCreateKeyExW(path.root, path.subkey.c_str(), 0, nullptr, 0,
                                 KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.Out(), nullptr);
    if (rc != ERROR_SUCCESS)
        return Error(ErrorText(rc));
    if (!withValue)
        return Done();
    if (!sw.Has("F") &&
        RegQueryValueExW(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
        !Confirm("Value " + Shown(name) + " exists, overwrite"))
        return Error("The operation was canceled.");
    rc = RegSetValueExW(key.Get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()));
    return rc == ERROR_SUCCESS ? Done() : Error(ErrorText(rc));
}

int Delete(const std::vector<std::string>& args)
{
    KeyPath path;
    if (args.empty())
        return Syntax("DELETE");
    if (!ParseKeyPath(text::FromUtf8(args[0]), path))
        return Error("ERROR: Invalid key name.");
    Switches sw;
    std::string error;
    if (!sw.Parse(args, 1, {"v"}, {"ve", "va", "f"}, error))
        return Syntax("DELETE", error);
    if (sw.Has("V") + sw.Has("VE") + sw.Has("VA") > 1)
        return Syntax("DELETE", "/v, /ve and /va exclude each other");
    if (std::string problem = ValueNameProblem(ValueNameOf(sw)); !problem.empty())
        return Error("ERROR: Invalid value name: " + problem + ".");
    bool confirmed = sw.Has("F");

    if (!sw.Has("V") && !sw.Has("VE") && !sw.Has("VA"))
    {
        if (path.subkey.empty())
            return Error("ERROR: A root key cannot be deleted.");
        if (!confirmed && !Confirm("Permanently delete the registry key " + text::ToUtf8(path.Full())))
            return Error("The operation was canceled.");
        machine::Transaction transaction(machine::Space::Frees);
        LSTATUS rc = DeleteTree(path.root, path.subkey);
        if (rc != ERROR_SUCCESS)
            return Error(ErrorText(rc));
        transaction.Commit();
        return Done();
    }

    OwnedKey key;
    LSTATUS rc = RegOpenKeyExW(path.root, path.subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.Out());
    if (rc != ERROR_SUCCESS)
        return Error(ErrorText(rc));
    if (sw.Has("VA"))
    {
        if (!confirmed && !Confirm("Delete all values under the registry key " + text::ToUtf8(path.Full())))
            return Error("The operation was canceled.");
        std::vector<ValueData> values;
        if ((rc = ReadValues(key.Get(), values)) != ERROR_SUCCESS)
            return Error(ErrorText(rc));
        machine::Transaction transaction(machine::Space::Frees);
        for (const auto& v : values)
            if ((rc = RegDeleteValueW(key.Get(), v.name.c_str())) != ERROR_SUCCESS)
                return Error(ErrorText(rc));
        transaction.Commit();
        return Done();
    }
    std::u16string name = ValueNameOf(sw);
    if (!confirmed && !Confirm("Delete the registry value " + Shown(name)))
        return Error("The operation was canceled.");
    rc = RegDeleteValueW(key.Get(), name.c_str());
    return rc == ERROR_SUCCESS ? Done() : Error(ErrorText(rc));
}
} // namespace winsim::tool::reg
