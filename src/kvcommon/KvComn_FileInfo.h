// The file-information record of the common library: thirteen texts describing one file
// (name, folder, version and company data of its version resource, and the like). Nothing in
// the system fills it; it is only destroyed.
#pragma once

#include <string>

class KvFileInfo
{
public:
    virtual ~KvFileInfo() = default;

    std::u16string m_strFileName;
    std::u16string m_strFilePath;
    std::u16string m_strFileVersion;
    std::u16string m_strProductVersion;
    std::u16string m_strProductName;
    std::u16string m_strCompanyName;
    std::u16string m_strFileDescription;
    std::u16string m_strInternalName;
    std::u16string m_strOriginalFileName;
    std::u16string m_strLegalCopyright;
    std::u16string m_strComments;
    std::u16string m_strCreationTime;
    std::u16string m_strLastWriteTime;
};
