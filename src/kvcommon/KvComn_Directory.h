// Directory listing: a folder and the iterator over its entries. The iterator keeps a stack of
// open searches (a search handle with the entry it found last), so that it can descend into
// subfolders and come back; every search still open is closed when it goes. First, Next and
// Close throw KvCommon::Storage::Exception only where stated; the ends of a search are results.
#pragma once

#include <windows.h>

#include "KvComn_Exception.h"

#include <string>
#include <vector>

namespace KvCommon::Storage
{
class Directory
{
public:
    explicit Directory(std::u16string path);
    virtual ~Directory();

    // The folder, as given.
    const std::u16string& GetPath() const { return m_strPath; }

    class const_iterator
    {
    public:
        explicit const_iterator(const Directory& directory);
        virtual ~const_iterator();
        const_iterator(const const_iterator&) = delete;
        const_iterator& operator=(const const_iterator&) = delete;

        // Starts a search for the pattern. The handle must be invalid on entry (183 otherwise);
        // an empty pattern throws 160. False when nothing is found (errors 2, 3, 5, 267); any
        // other error is thrown.
        virtual bool First(WIN32_FIND_DATAW* data, HANDLE* handle, const std::u16string& pattern);
        // Ends a search: the handle becomes INVALID_HANDLE_VALUE and 0 is reported; when
        // FindClose fails the handle is put back and its error reported. An invalid handle
        // throws 160.
        virtual bool Close(HANDLE* handle, DWORD* error);
        // The search's next entry; false after the last one. An invalid handle throws 160,
        // any error other than 18 is thrown.
        virtual bool Next(WIN32_FIND_DATAW* data, HANDLE* handle);

        // The stack of searches: Enter starts a search of the directory's folder (or of a
        // folder below it, `relative` to it) for the pattern and pushes it when it found
        // something; Step moves the innermost search on; Leave closes and pops it.
        bool Enter(const std::u16string& relative, const std::u16string& pattern = u"*");
        bool Step();
        bool Leave(DWORD* error = nullptr);
        // The innermost search's entry, or null when no search is open.
        const WIN32_FIND_DATAW* Current() const;
        // How many searches are open.
        size_t Depth() const { return m_searches.size(); }

    private:
        struct Search
        {
            HANDLE handle;
            WIN32_FIND_DATAW data;
        };

        std::u16string m_strFolder;  // the directory's folder
        std::u16string m_strPattern; // the pattern of the innermost search
        std::vector<Search> m_searches;
    };

private:
    std::u16string m_strPath;
};
} // namespace KvCommon::Storage
