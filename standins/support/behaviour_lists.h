// The list settings of a stand-in: REG_MULTI_SZ values under its settings key, read, looked
// up and consumed one string at a time.
#pragma once

#include "behaviour.h"

#include <optional>
#include <string>
#include <vector>

namespace standin
{
// The strings of a REG_MULTI_SZ setting in order; empty when missing or of another type.
std::vector<std::u16string> Texts(const Behaviour& behaviour, const char16_t* name);
// Takes the first string of a REG_MULTI_SZ setting and stores the others back; nothing
// when the list is missing, empty or cannot be rewritten.
std::optional<std::u16string> TakeFirst(const Behaviour& behaviour, const char16_t* name);
// Whether a REG_MULTI_SZ setting holds the text (compared without case).
bool Listed(const Behaviour& behaviour, const char16_t* name, const std::u16string& text);
} // namespace standin
