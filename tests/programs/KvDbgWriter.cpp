// Traces a number of numbered lines through the debug log:
//     KvDbgWriter <library folder> <configuration key below HKLM> <tag> <count>
// as the module "Writer". Each line's message reads "<tag> <n> " followed by padding; the exit status is 0 when every line
// was handed over.
#include "KvComn_DebugLog.h"

#include <cstdlib>
#include <string>

namespace
{
std::u16string Wide(const char* text)
{
    const std::string narrow(text);
    return std::u16string(narrow.begin(), narrow.end()); // ASCII arguments only
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const std::u16string folder = Wide(argv[1]);
    const std::u16string key = Wide(argv[2]);
    const std::u16string tag = Wide(argv[3]);
    const int count = std::atoi(argv[4]);
    if (!KvCommon::InitializeDebugLog(folder, u"Writer", KvCommon::Storage::Key(HKEY_LOCAL_MACHINE, key.c_str())))
        return 3;
    int failed = 0;
    for (int n = 0; n < count; ++n)
        if (!KVTRACE(KvCommon::TraceLevel::Failure, u"%s %d %s", tag.c_str(), n,
                     u"................................................................"))
            ++failed;
    KvCommon::UninitializeDebugLog();
    return failed == 0 ? 0 : 1;
}
