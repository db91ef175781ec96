// The recording trace library "KvDbgRecorder.dll", and how a test installs it as
// C:\<folder>\KvDbg64.dll and reaches what it recorded. The test holds its own reference to
// the library, so the record outlives the logger's unloading.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct RecordedLine
{
    PVOID handle;
    SYSTEMTIME time;
    std::u16string text;
};

struct RecorderState
{
    // The answers: KvDbgInitialize's result and whether it gives a handle, KvDbgTrace's
    // result. KvDbgTrace also sets the thread's last error to traceLastError.
    DWORD initializeResult = 0;
    bool giveHandle = true;
    DWORD traceResult = 0;
    DWORD traceLastError = 1234;
    // The handle KvDbgInitialize gives.
    PVOID handle = nullptr;
    // What was received.
    std::vector<std::vector<BYTE>> blocks;
    std::vector<RecordedLine> lines;
    std::vector<PVOID> uninitialized;
};

extern "C" RecorderState* Recorder_State();
