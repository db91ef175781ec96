#include "manifest.h"

#include "programs.h"

#include <winsim/unique_handle.h>

#include <windows.h>

#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace rxtest
{
namespace
{
constexpr const char16_t* kProductFolder = u"C:\\Program Files\\Korvalenti\\Brindlex\\";

struct Row
{
    std::string kind;
    std::string name;
    std::vector<std::string> columns; // the columns after the name; a service's display name is the rest
};

std::vector<Row> ManifestRows()
{
    std::ifstream file(SourceDir() / "standins" / "manifest.txt");
    std::vector<Row> rows;
    for (std::string line; std::getline(file, line);)
    {
        std::istringstream words(line);
        Row row;
        if (!(words >> row.kind >> row.name) || row.kind[0] == '#')
            continue;
        for (std::string word; row.columns.size() < 5 && words >> word;)
            row.columns.push_back(word);
        std::string display;
        std::getline(words >> std::ws, display);
        row.columns.push_back(display);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Imports the .reg files beside the manifest through the machine's own import, all in one
// run of the tool.
bool ImportValues(const std::vector<std::string>& files)
{
    if (files.empty())
        return true;
    char path[] = "/tmp/rx-reprovision-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    std::ofstream joined(path, std::ios::binary);
    joined << "Windows Registry Editor Version 5.00\r\n";
    for (const std::string& file : files)
    {
        std::ifstream values(SourceDir() / "standins" / file, std::ios::binary);
        std::string header;
        std::getline(values, header); // the format's line, written once above
        joined << "\r\n" << values.rdbuf();
    }
    joined.close();
    const bool imported = joined && Winsim({"reg", "import", path}).status == 0;
    std::remove(path);
    return imported;
}

// A service row: name, then kind, start, protection, values, image, display. The values of a
// service it creates are added to `imports`.
bool InstallService(const Row& row, const std::map<std::string, std::string>& protections,
                    std::vector<std::string>& imports)
{
    const std::string& kind = row.columns[0];
    const std::string& start = row.columns[1];
    const std::string& protection = row.columns[2];
    const std::string& values = row.columns[3];
    const std::string& image = row.columns[4];
    const std::string& display = row.columns[5];
    std::u16string path = image.rfind(".\\", 0) == 0 ? kProductFolder + Wide(image.substr(2)) : Wide(image);
    if (kind == "own")
        path = u"\"" + path + u"\"";
    const DWORD type = kind == "own" ? SERVICE_WIN32_OWN_PROCESS : SERVICE_KERNEL_DRIVER;
    const DWORD startType = start == "auto" ? SERVICE_AUTO_START
                            : start == "system" ? SERVICE_SYSTEM_START
                                                : SERVICE_DEMAND_START;
    winsim::UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    winsim::UniqueScHandle service(CreateServiceW(manager.Get(), Wide(row.name).c_str(), Wide(display).c_str(),
                                                  WRITE_DAC, type, startType, SERVICE_ERROR_NORMAL, path.c_str(),
                                                  nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service && GetLastError() != ERROR_SERVICE_EXISTS)
        return false;
    if (service && values != "-")
        imports.push_back(values);
    if (protection == "-")
        return true;
    if (!service)
        service.Reset(OpenServiceW(manager.Get(), Wide(row.name).c_str(), WRITE_DAC));
    const auto sddl = protections.find(protection);
    winsim::UniqueLocal descriptor;
    return service && sddl != protections.end() &&
           ConvertStringSecurityDescriptorToSecurityDescriptorW(Wide(sddl->second).c_str(), SDDL_REVISION_1,
                                                                descriptor.Out(), nullptr) &&
           SetServiceObjectSecurity(service.Get(), DACL_SECURITY_INFORMATION, descriptor.Get());
}
} // namespace

int Reprovision(const std::vector<std::string>& names)
{
    const std::vector<Row> rows = ManifestRows();
    std::map<std::string, std::string> protections;
    for (const Row& row : rows)
        if (row.kind == "protection")
            protections[row.name] = row.columns[0];
    std::vector<std::string> imports;
    std::vector<std::string> others;
    for (const std::string& name : names)
    {
        const Row* found = nullptr;
        for (const Row& row : rows)
            if (row.name == name && (row.kind == "service" || (row.kind == "values" && row.columns[0] == "-")))
                found = &row;
        if (!found)
            others.push_back(name);
        else if (found->kind == "values")
            imports.push_back(name);
        else if (found->columns.size() != 6 || !InstallService(*found, protections, imports))
        {
            std::fprintf(stderr, "Reprovision: service %s not installed (error %u)\n", name.c_str(),
                         static_cast<unsigned>(GetLastError()));
            return 1;
        }
    }
    if (!ImportValues(imports))
    {
        std::fprintf(stderr, "Reprovision: the values were not imported\n");
        return 1;
    }
    return others.empty() ? 0 : ProvisionOnly(others);
}
} // namespace rxtest
