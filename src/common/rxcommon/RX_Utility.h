// Small helpers of the product's common code that many places share: where the product is
// installed, whether its user interface runs, the Windows system folder, the major number of
// a version text, and two string splitters.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// HKLM "Software\Korvalenti\Brindlex" "InstalledFolder" as stored (no separator added or
// removed); empty when it cannot be read.
std::u16string GetInstalledFolder();

// Whether the user interface's mutex exists machine-wide ("Global\ZARO_MUTEX_RXUI") or in the
// caller's session ("Local\ZARO_MUTEX_RXUI_Local"). A mutex that the caller may not open
// (error 5: another user's) exists; any other failed open counts as no, with its error in the
// optional output (2 when there is no such mutex; 0 when it exists and could be opened).
bool IsExistedRxUiInstanceGlobal(DWORD* error = nullptr);
bool IsExistedRxUiInstanceLocal(DWORD* error = nullptr);

// The Windows system folder; empty on failure, with the Windows error in the optional output
// (0 on success).
std::u16string GetSystemDirectory(DWORD* error = nullptr);

// A token is a maximal run of characters none of which is in the delimiter set; delimiters
// at either end give no empty token.
//
// The first token of the text, and the rest after the delimiters that follow it (later
// delimiters stay in the rest): "1.2.3" at "." gives "1" and "2.3".
void SplitFirstToken(const std::u16string& text, std::u16string& token, std::u16string& rest,
                     const std::u16string& delimiters);
// Appends every token of the text, in order; the vector is not cleared first.
void TokenizeString(const std::u16string& text, std::vector<std::u16string>& tokens,
                    const std::u16string& delimiters);

namespace RX::Utility
{
// The text before the first "." of a version ("2.0.1234" gives "2", ".5" gives "5"):
// 0x00040200, or 0x80040204 with the output empty when there is none.
HRESULT GetMajorVersionString(const std::u16string& version, std::u16string& major);
} // namespace RX::Utility
