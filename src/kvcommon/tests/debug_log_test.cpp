// The debug log: configuration into the trace library's block, gates, the line, the last
// error, the library's lifecycle and the "%LocalAppDataLow%" folder.
#include "KvComn_DebugLog.h"
#include "KvComn_DebugLogConfig.h"
#include "KvComn_DebugLogLine.h"

#include "recorder_install.h"
#include "testlib.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>
#include <winsim/unique_handle.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using KvCommon::DebugLog;
using rxtest::Recorder;
using KvCommon::Library::KvDbgConfigBlock;
using KvCommon::Storage::Key;
namespace Level = KvCommon::TraceLevel;

constexpr char16_t kLocation[] = u"Software\\DebugLogTest";

struct Value
{
    const char16_t* name;
    DWORD type;
    std::string bytes;
};

Value Dword(const char16_t* name, DWORD value)
{
    return {name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

Value Text(const char16_t* name, const std::u16string& text)
{
    return {name, REG_SZ, std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2)};
}

// HKLM\Software\DebugLogTest\<location>\InteractiveSession with exactly these values.
void Configure(const std::u16string& location, const std::vector<Value>& values)
{
    const std::u16string path = std::u16string(kLocation) + u"\\" + location + u"\\InteractiveSession";
    rxtest::Key key;
    ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, path, key, KEY_SET_VALUE), 0);
    for (const auto& v : values)
        ASSERT_EQ(rxtest::SetBytes(key.Get(), v.name, v.type, v.bytes), 0);
}

std::u16string LocationPath(const std::u16string& location)
{
    return std::u16string(kLocation) + u"\\" + location;
}

std::u16string Field(const WCHAR* field)
{
    return field;
}

// One line through a logger of the test's own.
bool TraceWith(DebugLog& log, LPCSTR file, DWORD line, DWORD level, LPCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    const bool result = log.TraceV(file, line, level, format, args);
    va_end(args);
    return result;
}

// The block as the library received it.
KvDbgConfigBlock BlockOf(const std::vector<BYTE>& bytes)
{
    KvDbgConfigBlock block{};
    EXPECT_EQ(bytes.size(), sizeof block);
    std::memcpy(&block, bytes.data(), std::min(bytes.size(), sizeof block));
    return block;
}

// A logger initialised at HKLM\Software\DebugLogTest\<location> with the recorder.
struct Logger
{
    Logger(Recorder& recorder, const std::u16string& location)
        : path(LocationPath(location)), key(HKEY_LOCAL_MACHINE, path.c_str())
    {
        initialized = log.Initialize(u"RXMdCt", key, recorder.Folder());
    }
    std::u16string path;
    Key key;
    DebugLog log;
    bool initialized = false;
};

TEST(DebugLog, RegistryValuesFillTheBlock)
{
    Recorder recorder("DebugLogBlock");
    const std::u16string longText(300, u'x');
    struct Case
    {
        const char* name;
        const char16_t* location;
        std::vector<Value> values;
        bool enabled;
        DWORD mask;
        BYTE robust, debugger;
        DWORD logProcess, logUnitType;
        std::u16string folder, prefix, file, extension;
    };
    const Case cases[] = {
        {"no session subkey", u"None", {}, false, 0x100, 0, 0, 0, 0, u"", u"qzt", u"", u"log"},
        {"enabled without level",
         u"NoLevel",
         {Dword(u"Enable", 1)},
         true, 0x100, 0, 0, 0, 0, u"", u"qzt", u"", u"log"},
        {"prefix missing",
         u"NoPrefix",
         {Dword(u"Enable", 1), Dword(u"Level", 0x10111), Text(u"LogExtension", u"txt")},
         true, 0x10111, 0, 0, 0, 0, u"", u"qzt", u"", u"txt"},
        {"every value",
         u"Every",
         {Dword(u"Enable", 7), Dword(u"Level", 0x1111), Dword(u"LogProcess", 1), Dword(u"LogUnitType", 3),
          Text(u"LogFolder", u"C:\\Logs"), Text(u"LogPrefix", u"kv"), Text(u"LogFile", u"trace"),
          Text(u"LogExtension", u"dbg"), Dword(u"Robust", 5), Dword(u"Debugger", 9)},
         true, 0x1111, 1, 1, 1, 3, u"C:\\Logs", u"kv", u"trace", u"dbg"},
        {"values of the wrong type take their defaults",
         u"WrongTypes",
         {Text(u"Enable", u"1"), Text(u"Level", u"0x1"), Dword(u"LogPrefix", 1), Dword(u"LogExtension", 2)},
         false, 0x100, 0, 0, 0, 0, u"", u"qzt", u"", u"log"},
        {"texts longer than their fields are cut",
         u"Long",
         {Text(u"LogFolder", longText), Text(u"LogPrefix", longText)},
         false, 0x100, 0, 0, 0, 0, std::u16string(259, u'x'), std::u16string(255, u'x'), u"", u"log"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!c.values.empty())
            Configure(c.location, c.values);
        recorder.State().blocks.clear();
        SYSTEMTIME before{};
        GetLocalTime(&before);
        Logger logger(recorder, c.location);
        ASSERT_TRUE(logger.initialized);
        ASSERT_EQ(recorder.State().blocks.size(), 1u);
        const KvDbgConfigBlock block = BlockOf(recorder.State().blocks[0]);
        EXPECT_EQ(block.session, 0);
        EXPECT_EQ(block.robust, c.robust);
        EXPECT_EQ(block.debugger, c.debugger);
        EXPECT_EQ(block.reserved, 0);
        EXPECT_EQ(block.time.wYear, before.wYear);
        EXPECT_EQ(block.logProcess, c.logProcess);
        EXPECT_EQ(block.logUnitType, c.logUnitType);
        EXPECT_EQ(Field(block.moduleName), u"RXMdCt");
        EXPECT_EQ(Field(block.folder), c.folder);
        EXPECT_EQ(Field(block.prefix), c.prefix);
        EXPECT_EQ(Field(block.file), c.file);
        EXPECT_EQ(Field(block.extension), c.extension);
        EXPECT_EQ(logger.log.IsEnabled(), c.enabled);
        for (DWORD bit = 1; bit; bit <<= 1)
            EXPECT_EQ(logger.log.IsLevelEnabled(bit), (c.mask & bit) != 0) << bit;
    }
}

TEST(DebugLog, IniFileLocationFillsTheBlock)
{
    Recorder recorder("DebugLogIni");
    ASSERT_TRUE(CreateDirectoryW(u"C:\\DebugIni", nullptr));
    const char16_t* file = u"C:\\DebugIni\\log.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"InteractiveSession", u"Enable", u"1", file));
    ASSERT_TRUE(WritePrivateProfileStringW(u"InteractiveSession", u"Level", u"4096", file)); // 0x1000
    ASSERT_TRUE(WritePrivateProfileStringW(u"InteractiveSession", u"LogPrefix", u"kv", file));
    recorder.State().blocks.clear();
    const Key location(u"C:\\DebugIni", u"log.ini");
    DebugLog log;
    ASSERT_TRUE(log.Initialize(u"RXMdCt", location, recorder.Folder()));
    ASSERT_EQ(recorder.State().blocks.size(), 1u);
    const KvDbgConfigBlock block = BlockOf(recorder.State().blocks[0]);
    EXPECT_EQ(Field(block.prefix), u"kv");
    EXPECT_EQ(Field(block.extension), u"log"); // missing: the default
    EXPECT_TRUE(log.IsEnabled());
    EXPECT_TRUE(log.IsLevelEnabled(0x1000));
    EXPECT_FALSE(log.IsLevelEnabled(0x100));
}

TEST(DebugLog, GatesDecideWhatIsWritten)
{
    Recorder recorder("DebugLogGates");
    Configure(u"Off", {Dword(u"Enable", 0), Dword(u"Level", 0xFFFFFFFF)});
    Configure(u"Failures", {Dword(u"Enable", 1)});
    struct Case
    {
        const char* name;
        const char16_t* location; // null: never initialised
        DWORD level;
        DWORD traceResult;
        bool result;
        bool written;
    };
    const Case cases[] = {
        {"not initialised", nullptr, Level::Failure, 0, false, false},
        {"disabled", u"Off", Level::Failure, 0, true, false},
        {"level outside the mask", u"Failures", Level::EnterLeave, 0, false, false},
        {"library refuses the line", u"Failures", Level::Failure, 31, false, true},
        {"written", u"Failures", Level::Failure, 0, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        recorder.State().lines.clear();
        recorder.State().traceResult = c.traceResult;
        DebugLog unused;
        Logger* logger = nullptr;
        std::unique_ptr<Logger> owned;
        if (c.location)
        {
            owned = std::make_unique<Logger>(recorder, c.location);
            ASSERT_TRUE(owned->initialized);
            logger = owned.get();
        }
        DebugLog& log = logger ? logger->log : unused;
        SetLastError(0xBEEF);
        EXPECT_EQ(TraceWith(log, __FILE__, __LINE__, c.level, u"*** X() - [%d]", 5), c.result);
        EXPECT_EQ(GetLastError(), 0xBEEFu);
        EXPECT_EQ(recorder.State().lines.size(), c.written ? 1u : 0u);
    }
    recorder.State().traceResult = 0;
}

TEST(DebugLog, LineHasItsFixedFormat)
{
    SYSTEMTIME time{};
    time.wYear = 2019;
    time.wMonth = 3;
    time.wDay = 7;
    time.wHour = 14;
    time.wMinute = 5;
    time.wSecond = 9;
    time.wMilliseconds = 42;
    struct Case
    {
        const char* name;
        DWORD level;
        const char* source;
        std::u16string expected;
    };
    const Case cases[] = {
        {"fact from a Linux path", Level::Fact, "/work/src/kvcommon/Source.cpp",
         u"07/03/2019 14:05:09.042 04d2:0010 @@@ <RXMdCt> CX::Run() - [5] - Source.cpp(42)\r\n"},
        {"failure from a Windows path", Level::Failure, "D:\\build\\src\\Source.cpp",
         u"07/03/2019 14:05:09.042 04d2:0010 !!! <RXMdCt> CX::Run() - [5] - Source.cpp(42)\r\n"},
        {"enter", Level::EnterLeave, "Source.cpp",
         u"07/03/2019 14:05:09.042 04d2:0010 .w. <RXMdCt> CX::Run() - [5] - Source.cpp(42)\r\n"},
        {"detail", Level::Detail, "a/Source.cpp",
         u"07/03/2019 14:05:09.042 04d2:0010 +++ <RXMdCt> CX::Run() - [5] - Source.cpp(42)\r\n"},
        {"fine", Level::Fine, "a/Source.cpp",
         u"07/03/2019 14:05:09.042 04d2:0010 ### <RXMdCt> CX::Run() - [5] - Source.cpp(42)\r\n"},
        {"unknown level", 3, "a/Source.cpp",
         u"07/03/2019 14:05:09.042 04d2:0010 ??? <RXMdCt> CX::Run() - [5] - Source.cpp(42)\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvCommon::DebugLogLine::Build(time, 0x4d2, 0x10, c.level, u"RXMdCt", u"CX::Run() - [5]", c.source, 42),
                  c.expected)
            << c.name;
}

TEST(DebugLog, TraceHandsOverTheWholeLine)
{
    Recorder recorder("DebugLogLine");
    Configure(u"All", {Dword(u"Enable", 1), Dword(u"Level", 0xFFFFFFFF)});
    Logger logger(recorder, u"All");
    ASSERT_TRUE(logger.initialized);
    const std::u16string longText(300, u'y');
    ASSERT_TRUE(TraceWith(logger.log, "/src/dir/Caller.cpp", 42, Level::Fact, u"CX::Run() - %s [%d]",
                          longText.c_str(), 7));
    ASSERT_TRUE(TraceWith(logger.log, "/src/dir/Caller.cpp", 43, Level::Fact, u"bad %", 7));
    ASSERT_EQ(recorder.State().lines.size(), 2u);
    const RecordedLine& line = recorder.State().lines[0];
    EXPECT_EQ(line.handle, recorder.State().handle);
    EXPECT_EQ(line.text, KvCommon::DebugLogLine::Build(line.time, GetCurrentProcessId(), GetCurrentThreadId(),
                                                        Level::Fact, u"RXMdCt", u"CX::Run() - " + longText + u" [7]",
                                                        "Caller.cpp", 42));
    // A format that cannot be formatted gives an empty message, not a lost line.
    const RecordedLine& unformattable = recorder.State().lines[1];
    EXPECT_EQ(unformattable.text, KvCommon::DebugLogLine::Build(unformattable.time, GetCurrentProcessId(),
                                                                 GetCurrentThreadId(), Level::Fact, u"RXMdCt", u"",
                                                                 "Caller.cpp", 43));
}

TEST(DebugLog, LibraryIsHandedBackOnEveryWayOut)
{
    Recorder recorder("DebugLogLife");
    Configure(u"Life", {Dword(u"Enable", 1)});
    struct Case
    {
        const char* name;
        DWORD initializeResult;
        bool giveHandle;
        bool initialized;
        std::vector<PVOID> uninitialized;
    };
    const Case cases[] = {
        {"success", 0, true, true, {}},
        {"no handle", 0, false, false, {}},
        {"failure with a handle", 5, true, false, {recorder.State().handle}},
        {"failure without a handle", 5, false, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        recorder.State().initializeResult = c.initializeResult;
        recorder.State().giveHandle = c.giveHandle;
        recorder.State().uninitialized.clear();
        Logger logger(recorder, u"Life");
        EXPECT_EQ(logger.initialized, c.initialized);
        EXPECT_EQ(recorder.State().uninitialized, c.uninitialized);
    }
    recorder.State().initializeResult = 0;
    recorder.State().giveHandle = true;

    // After a failed start the library is unloaded: a later Initialize loads it again.
    recorder.State().uninitialized.clear();
    DebugLog log;
    const std::u16string path = LocationPath(u"Life"); // the key keeps a pointer to it
    Key key(HKEY_LOCAL_MACHINE, path.c_str());
    EXPECT_FALSE(log.Uninitialize());
    EXPECT_FALSE(log.Initialize(u"RXMdCt", key, u"C:\\NoSuchFolder"));
    EXPECT_TRUE(log.Initialize(u"RXMdCt", key, recorder.Folder()));
    EXPECT_TRUE(log.IsInitialized());
    EXPECT_TRUE(log.Uninitialize());
    EXPECT_FALSE(log.IsInitialized());
    EXPECT_FALSE(log.IsEnabled());
    EXPECT_FALSE(log.Uninitialize());
    EXPECT_EQ(recorder.State().uninitialized, std::vector<PVOID>{recorder.State().handle});

    // A logger destroyed while initialised hands its handle back too.
    recorder.State().uninitialized.clear();
    {
        Logger logger(recorder, u"Life");
        ASSERT_TRUE(logger.initialized);
    }
    EXPECT_EQ(recorder.State().uninitialized, std::vector<PVOID>{recorder.State().handle});
}

TEST(DebugLog, LibraryWithoutItsEntryPointsIsUnloaded)
{
    rxtest::InstallTestLib("DebugLogBind", "KvDbg64.dll");
    Configure(u"Bind", {Dword(u"Enable", 1)});
    DebugLog log;
    const std::u16string path = LocationPath(u"Bind");
    Key key(HKEY_LOCAL_MACHINE, path.c_str());
    EXPECT_FALSE(log.Initialize(u"RXMdCt", key, u"C:\\DebugLogBind"));
    Recorder recorder("DebugLogBind");
    EXPECT_TRUE(log.Initialize(u"RXMdCt", key, recorder.Folder()));
}

TEST(DebugLog, NoLibraryFolderLoadsNoLibrary)
{
    // The recorder is loaded under the library's file name: the name alone would find it.
    Recorder recorder("DebugLogNoFolder");
    Configure(u"NoFolder", {Dword(u"Enable", 1)});
    recorder.State().blocks.clear();
    DebugLog log;
    const std::u16string path = LocationPath(u"NoFolder");
    Key key(HKEY_LOCAL_MACHINE, path.c_str());
    EXPECT_FALSE(log.Initialize(u"RXMdCt", key, u""));
    EXPECT_FALSE(log.IsInitialized());
    EXPECT_TRUE(recorder.State().blocks.empty());
    EXPECT_FALSE(TraceWith(log, __FILE__, __LINE__, Level::Failure, u"*** X()"));
}

TEST(DebugLog, SecondInitializeRereadsTheSwitchesOnly)
{
    Recorder recorder("DebugLogAgain");
    Configure(u"Again", {Dword(u"Enable", 0)});
    Logger logger(recorder, u"Again");
    ASSERT_TRUE(logger.initialized);
    EXPECT_FALSE(logger.log.IsEnabled());
    Configure(u"Again", {Dword(u"Enable", 1), Dword(u"Level", Level::Fact)});
    EXPECT_TRUE(logger.log.Initialize(u"Second", logger.key, recorder.Folder()));
    EXPECT_TRUE(logger.log.IsEnabled());
    EXPECT_TRUE(logger.log.IsLevelEnabled(Level::Fact));
    EXPECT_EQ(logger.log.GetModuleName(), u"Second");
    EXPECT_EQ(recorder.State().blocks.size(), 1u);
}

TEST(DebugLog, ProcessLoggerTracesThroughTheMacro)
{
    Recorder recorder("DebugLogGlobal");
    Configure(u"Global", {Dword(u"Enable", 1), Dword(u"Level", Level::Failure)});
    recorder.State().lines.clear();
    EXPECT_FALSE(KVTRACE(Level::Failure, u"*** before the start"));
    const std::u16string path = LocationPath(u"Global");
    ASSERT_TRUE(KvCommon::InitializeDebugLog(recorder.Folder(), u"RXMdCt", Key(HKEY_LOCAL_MACHINE, path.c_str())));
    SetLastError(77);
    const DWORD line = __LINE__ + 1;
    EXPECT_TRUE(KVTRACE(Level::Failure, u"*** X() - Y() failed. [0x%08x]", 0x80040201u));
    EXPECT_EQ(GetLastError(), 77u);
    EXPECT_FALSE(KVTRACE(Level::Fact, u"masked off"));
    EXPECT_TRUE(KvCommon::UninitializeDebugLog());
    EXPECT_FALSE(KvCommon::UninitializeDebugLog());
    ASSERT_EQ(recorder.State().lines.size(), 1u);
    const std::u16string& text = recorder.State().lines[0].text;
    const std::string lineText = std::to_string(line);
    const std::u16string tail = u"!!! <RXMdCt> *** X() - Y() failed. [0x80040201] - debug_log_test.cpp(" +
                                std::u16string(lineText.begin(), lineText.end()) + u")\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(DebugLog, InitializeCreatesTheLogFolderWithItsParents)
{
    Recorder recorder("DebugLogFolder");
    const std::u16string low = u"C:\\Users\\User\\AppData\\LocalLow";
    const struct
    {
        const char16_t* location;
        const char16_t* folder;
        std::u16string created;
    } cases[] = {
        {u"FolderLow", u"%LocalAppDataLow%\\X\\Y", low + u"\\X\\Y"},
        {u"FolderDrive", u"C:\\Logs\\Sub", u"C:\\Logs\\Sub"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.created.begin(), c.created.end()));
        ASSERT_EQ(::GetFileAttributesW(c.created.c_str()), INVALID_FILE_ATTRIBUTES);
        Configure(c.location, {Dword(u"Enable", 1), Text(u"LogFolder", c.folder)});
        Logger logger(recorder, c.location);
        ASSERT_TRUE(logger.initialized);
        const DWORD attributes = ::GetFileAttributesW(c.created.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "the folder is there before the first line";
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
        Logger again(recorder, c.location);
        EXPECT_TRUE(again.initialized) << "an existing folder is kept";
    }
}

TEST(DebugLog, LocalAppDataLowIsExpandedAtTheStartOnly)
{
    const std::u16string low = u"C:\\Users\\User\\AppData\\LocalLow";
    struct Case
    {
        std::u16string folder;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"%LocalAppDataLow%\\Korvalenti", low + u"\\Korvalenti"},
        {u"%localappdatalow%\\Korvalenti", low + u"\\Korvalenti"},
        {u"%LOCALAPPDATALOW%", low},
        {u"%LocalAppDataLow%Logs", low + u"Logs"},
        {u"%LocalAppData%\\Korvalenti", u"%LocalAppData%\\Korvalenti"},
        {u"%LocalAppDataLow\\Korvalenti", u"%LocalAppDataLow\\Korvalenti"},
        {u"C:\\%LocalAppDataLow%\\Korvalenti", u"C:\\%LocalAppDataLow%\\Korvalenti"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvCommon::DebugLogConfig::ExpandLocalAppDataLow(c.folder), c.expected)
            << std::string(c.folder.begin(), c.folder.end());
}
} // namespace
