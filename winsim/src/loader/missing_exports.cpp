#include "loader/missing_exports.h"

#include "core/settings.h"
#include "core/text.h"

namespace winsim::loader
{
std::vector<std::u16string> MissingExports()
{
    return settings::MultiString(u"Loader", u"MissingExports").value_or(std::vector<std::u16string>{});
}

bool IsMissing(const std::vector<std::u16string>& missing, std::u16string_view module, std::string_view exportName)
{
    auto wanted = text::FromUtf8(exportName);
    for (std::u16string_view entry : missing)
    {
        auto bang = entry.find(u'!');
        if (bang != std::u16string_view::npos && text::EqualNoCase(entry.substr(0, bang), module) &&
            entry.substr(bang + 1) == wanted)
            return true;
    }
    return false;
}
} // namespace winsim::loader
