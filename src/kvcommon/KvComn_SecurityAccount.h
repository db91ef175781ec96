// Windows user and group accounts, looked up through the network-management functions of
// "netapi32.dll" (bound at run time for each call), and security identifiers with their
// texts. Each lookup and query comes as a pair: one raises KvCommon::AccessControl::Exception
// (created with new, thrown as a pointer) and returns true; the other takes an error
// out-parameter, raises nothing and returns bool.
#pragma once

#include <windows.h>

#include <string>

namespace KvCommon::AccessControl
{
class AccountBase
{
public:
    AccountBase();
    virtual ~AccountBase();

    virtual bool LookupByType(const std::u16string& name, const DWORD& type, LPCWSTR server, DWORD* error) = 0;
    virtual bool LookupByType(const std::u16string& name, const DWORD& type, LPCWSTR server) = 0;
    virtual bool Lookup(const std::u16string& name, LPCWSTR server, DWORD* error) = 0;
    virtual bool Lookup(const std::u16string& name, LPCWSTR server) = 0;
    virtual bool QueryString(std::u16string& out, const DWORD& what, DWORD* error);
    virtual bool QueryString(std::u16string& out, const DWORD& what) = 0;
    virtual bool QueryDword(DWORD& out, const DWORD& what, DWORD* error);
    virtual bool QueryDword(DWORD& out, const DWORD& what) = 0;
    // No account: name and server empty, type 0.
    virtual void Reset();

    const std::u16string& GetName() const { return m_strName; }
    void SetName(const std::u16string& name) { m_strName = name; }
    const std::u16string& GetServer() const { return m_strServer; }
    void SetServer(const std::u16string& server) { m_strServer = server; }
    DWORD GetType() const { return m_dwType; }
    void SetType(const DWORD& type) { m_dwType = type; }
    // True (error 0) when the object holds an account; else false with 87.
    bool IsValid(DWORD* error = nullptr) const;

protected:
    std::u16string m_strName;
    std::u16string m_strServer; // empty: the local computer
    DWORD m_dwType;             // 0 while no account is held
};

// A user account. Types: 1 normal, 2 temporary duplicate, 3 workstation trust, 4 server
// trust, 5 interdomain trust. QueryString 1: the full name; QueryDword 1: the privilege
// level, 2: the settable flags.
class UserAccount : public AccountBase
{
public:
    using AccountBase::QueryDword;
    using AccountBase::QueryString;

    bool LookupByType(const std::u16string& name, const DWORD& type, LPCWSTR server, DWORD* error) override;
    bool LookupByType(const std::u16string& name, const DWORD& type, LPCWSTR server) override;
    bool Lookup(const std::u16string& name, LPCWSTR server, DWORD* error) override;
    bool Lookup(const std::u16string& name, LPCWSTR server) override;
    bool QueryString(std::u16string& out, const DWORD& what) override;
    bool QueryDword(DWORD& out, const DWORD& what) override;
};

// A group account. Types: 1 local group, 2 global group. Nothing to query.
class GroupAccount : public AccountBase
{
public:
    using AccountBase::QueryDword;
    using AccountBase::QueryString;

    bool LookupByType(const std::u16string& name, const DWORD& type, LPCWSTR server, DWORD* error) override;
    bool LookupByType(const std::u16string& name, const DWORD& type, LPCWSTR server) override;
    bool Lookup(const std::u16string& name, LPCWSTR server, DWORD* error) override;
    bool Lookup(const std::u16string& name, LPCWSTR server) override;
    bool QueryString(std::u16string& out, const DWORD& what) override;
    bool QueryDword(DWORD& out, const DWORD& what) override;
};

// A security identifier (a buffer the object owns) with its texts and SID use. Valid when
// the identifier, its length and the use are all set.
class AccountId
{
public:
    AccountId();
    virtual ~AccountId();
    AccountId(const AccountId&) = delete;
    AccountId& operator=(const AccountId&) = delete;

    // No identifier, no texts, use 0; the identifier's buffer is freed.
    virtual void Reset();
    // Takes the account and domain texts, the use and a copy of the identifier of another
    // (raises 183 when this one is valid; an invalid other changes nothing).
    virtual bool Assign(const AccountId& other);
    virtual bool IsEqual(const AccountId& other) const;

    bool IsValid(DWORD* error = nullptr) const;
    // A copy of the identifier (raises 183 when valid, 160 for none, 6 without memory).
    void SetSid(const void* sid, const size_t& length);
    // Frees the identifier and resets the object (raises 87 when not valid).
    void FreeSid();

    const BYTE* GetSid() const { return m_pSid; }
    size_t GetSidLength() const { return m_cbSid; }
    const std::u16string& GetAccountName() const { return m_strAccountName; }
    void SetAccountName(const std::u16string& name) { m_strAccountName = name; }
    const std::u16string& GetDomainName() const { return m_strDomainName; }
    void SetDomainName(const std::u16string& name) { m_strDomainName = name; }
    const std::u16string& GetSidText() const { return m_strSidText; }
    void SetSidText(const std::u16string& text) { m_strSidText = text; }
    DWORD GetSidUse() const { return m_dwSidUse; }
    void SetSidUse(const DWORD& use) { m_dwSidUse = use; }

private:
    void Release();

    BYTE* m_pSid;
    size_t m_cbSid;
    std::u16string m_strAccountName;
    std::u16string m_strDomainName;
    std::u16string m_strSidText;
    DWORD m_dwSidUse;
};

class SecurityAccount
{
public:
    virtual ~SecurityAccount() = default;

    std::u16string m_strAccount;
};
} // namespace KvCommon::AccessControl
