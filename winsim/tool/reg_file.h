// The "Windows Registry Editor Version 5.00" text of .reg files: parsed into a list of
// changes for `winsim reg import`, written for `winsim reg export`. Export writes UTF-16LE
// with a BOM, as Windows does; import reads that and UTF-8, and the older "REGEDIT4" form.
#pragma once

#include "reg_text.h"
#include "reg_tree.h"

#include <string>
#include <vector>

namespace winsim::tool::reg
{
struct RegChange
{
    enum Kind
    {
        CreateKey,  // [KEY]
        DeleteKey,  // [-KEY], with its subtree
        SetValue,   // "name"=data
        DeleteValue // "name"=-
    } kind = CreateKey;
    KeyPath key;
    std::u16string name;
    DWORD type = 0;
    std::string bytes;
};

// Parses a whole file; false with "line N: ..." in `error` at the first malformed line.
bool ParseRegFile(const std::string& file, std::vector<RegChange>& changes, std::string& error);

// Writes one key's section: its header and values, then a blank line.
void AppendKeySection(std::u16string& out, const std::u16string& fullName,
                      const std::vector<ValueData>& values);
// The file's first line with its blank line.
std::u16string RegFileHeader();
// The file's bytes: UTF-16LE with a BOM, lines ending in CR LF.
std::string EncodeRegFile(const std::u16string& text);
} // namespace winsim::tool::reg
